// A temporary file for the tests, removed at the end.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/parquet/encodings.h"

namespace platform::parquet {

// Creates a uniquely named file under /tmp that stays open until the destructor closes and deletes
// it, and reads whole files into strings as raw bytes.
class TempFile {
 public:
  TempFile() {
    // mkstemp overwrites the X characters in place, so this must be a writable array and path_ is
    // copied afterwards.
    char name[] = "/tmp/parquet-test-XXXXXX";
    fd_ = mkstemp(name);
    path_ = name;
  }
  ~TempFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

inline std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace platform::parquet
