// CSV files in any supported encoding read as UTF-8: the decoding byte source and ReadCSVWithEncoding.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "govalue/csv.h"
#include "govalue/value.h"
#include "moxela/internal/encoding.h"

namespace moxela::internal::csv {

// An open file descriptor, closed on every path.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FileHandle& operator=(FileHandle&& o) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Go's os error texts: "open <path>: no such file or directory".
govalue::Value pathError(std::string_view op, std::string_view path, int err);
// os.Open: the handle, or an invalid one and the error.
std::pair<FileHandle, govalue::Value> openFile(std::string_view path);
// os.Create: created or emptied, read-write, mode 0666 before the umask.
std::pair<FileHandle, govalue::Value> createFile(std::string_view path);
// Writes all bytes; nil or the error (Go's "write <path>: ..." text).
govalue::Value writeAll(int fd, std::string_view path, std::string_view bytes);

// Reads a file from its current position through a decoder in 4096-byte reads. Read errors are kept
// with Go's text for the CSV reader to report.
govalue::csv::ByteSource decodingSource(int fd, std::string path, Decoding decoding);

// Moves the file back to its start and returns its records, decoded to UTF-8, with a leading UTF-8
// byte-order mark removed from the first field, in the written CSV form; or the reader's error.
std::pair<std::string, govalue::Value> ReadCSVWithEncoding(int fd, std::string_view path, std::string_view encoding);

// Removes the UTF-8 byte-order mark that starts a first field longer than 2 bytes.
inline void stripLeadingMark(std::string& field) {
  if (field.size() > 2 && field.compare(0, 3, "\xEF\xBB\xBF") == 0) field.erase(0, 3);
}

}  // namespace moxela::internal::csv
