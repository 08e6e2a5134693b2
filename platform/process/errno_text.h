// The text of an errno value as Go prints it: the system's message with a lower-case start.
#pragma once

#include <cstring>
#include <string>

namespace platform::process {

inline std::string lowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = char(s[0] - 'A' + 'a');
  return s;
}

inline std::string errnoText(int err) { return lowerFirst(std::strerror(err)); }

}  // namespace platform::process
