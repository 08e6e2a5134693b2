// A file's text in windows for tableFromText, read in pieces side by side.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "moxela/internal/csv/csv_table.h"

namespace moxela::internal::csv {

// Windows over a regular file from its start. Read errors carry Go's text ("read <path>: ...").
class FileWindows final : public TextWindows {
 public:
  FileWindows(int fd, std::string path, std::size_t size) : fd_(fd), path_(std::move(path)), size_(size) {}
  std::string_view next(std::size_t done, std::size_t more) override;
  bool atEnd() const override { return atEnd_; }
  govalue::Value error() const override { return error_; }
  std::size_t sizeHint() const override { return size_; }

 private:
  int fd_;
  std::string path_;
  std::size_t size_;
  std::vector<char> buf_;
  std::size_t begin_ = 0, end_ = 0;  // the current window in buf_
  off_t fileOffset_ = 0;             // where the next read starts
  bool atEnd_ = false;
  govalue::Value error_;
};

}  // namespace moxela::internal::csv
