// The system's temporary folder as Go's os.TempDir names it: $TMPDIR, or /tmp when it is empty.
#pragma once

#include <cstdlib>
#include <string>

namespace moxela::lp {

inline std::string tempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && dir[0] ? dir : "/tmp";
}

}  // namespace moxela::lp
