// This file implements the file layer of CSV reading: opening with Go's error texts, decoding and ReadCSVWithEncoding.
#include "moxela/internal/csv/read_csv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "govalue/errors.h"
#include "govalue/fmt.h"

namespace moxela::internal::csv {

using govalue::Value;

// Closes the descriptor already held before taking over the other's, and leaves -1 there so that
// only one handle closes it. The self check matters: without it, a handle moved onto itself would
// close its descriptor and end up invalid.
FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

// strerror begins its text with a capital on common systems, so the first letter is lowered to
// match Go's form.
Value pathError(std::string_view op, std::string_view path, int err) {
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
  return govalue::errors::New(std::string(op) + " " + std::string(path) + ": " + text);
}

std::pair<FileHandle, Value> openFile(std::string_view path) {
  // A string_view need not end in a zero byte, which open requires, hence the copy.
  std::string p(path);
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {FileHandle(), pathError("open", path, errno)};
  return {FileHandle(fd), Value()};
}

std::pair<FileHandle, Value> createFile(std::string_view path) {
  std::string p(path);
  int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return {FileHandle(), pathError("open", path, errno)};
  return {FileHandle(fd), Value()};
}

Value writeAll(int fd, std::string_view path, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return pathError("write", path, errno);
    }
    // write may take fewer bytes than offered, so only those taken are dropped and the loop offers
    // the rest.
    bytes.remove_prefix(std::size_t(n));
  }
  return Value();
}

namespace {

// Large raw reads keep system calls few; the decoder carries cut sequences between them.
constexpr std::size_t kReadSize = 64 * 1024;

// State behind one byte source. Raw bytes go from fd through the decoder into decoded, and
// decodedPos marks how much of that has been handed out. The descriptor is borrowed: it must stay
// open while the source is in use.
struct DecodingSourceState {
  int fd;
  std::string path;
  TextDecoder decoder;
  std::string decoded;
  std::size_t decodedPos = 0;
  bool atEnd = false;
  std::string error;
  std::vector<char> raw;

  DecodingSourceState(int f, std::string p, Decoding d) : fd(f), path(std::move(p)), decoder(d), raw(kReadSize) {}

  govalue::csv::SourceChunk next(char* buf, std::size_t cap) {
    // Reads again only once all decoded text is handed out. It loops because a read can decode to
    // nothing, for instance when it brings just the first byte of a character; returning 0 bytes
    // then would give the caller no text although more follows.
    while (decodedPos == decoded.size() && !atEnd) {
      decoded.clear();
      decodedPos = 0;
      ssize_t n;
      do {
        n = ::read(fd, raw.data(), raw.size());
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        error = govalue::fmt::toString(pathError("read", path, errno));
        atEnd = true;
        // Flushes what the decoder still holds, so text read before the failure is delivered ahead
        // of the error.
        decoder.decode({}, true, decoded);
      } else {
        atEnd = n == 0;
        decoder.decode(std::string_view(raw.data(), std::size_t(n)), atEnd, decoded);
      }
    }
    std::size_t n = std::min(cap, decoded.size() - decodedPos);
    std::memcpy(buf, decoded.data() + decodedPos, n);
    decodedPos += n;
    // The end or the error is reported only with the last decoded bytes. With 100 bytes left and a
    // cap of 60, the first call returns 60 and neither, the second 40 and the outcome.
    bool done = atEnd && decodedPos == decoded.size();
    return {n, done && error.empty(), done ? error : std::string()};
  }
};

}  // namespace

govalue::csv::ByteSource decodingSource(int fd, std::string path, Decoding decoding) {
  // Copies of the returned callable share this state, so they continue from one common position.
  auto state = std::make_shared<DecodingSourceState>(fd, std::move(path), decoding);
  return [state](char* buf, std::size_t cap) { return state->next(buf, cap); };
}

std::pair<std::string, Value> ReadCSVWithEncoding(int fd, std::string_view path, std::string_view encoding) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return {"", pathError("seek", path, errno)};
  govalue::csv::Reader reader(decodingSource(fd, std::string(path), decodingForName(encoding)));
  std::vector<std::vector<std::string>> records;
  if (reader.ReadAll(records) != govalue::csv::Reader::Status::Ok)
    return {"", govalue::errors::New(reader.error().Error())};
  if (!records.empty() && !records[0].empty()) stripLeadingMark(records[0][0]);
  std::string out;
  std::vector<std::string_view> views;
  for (const auto& r : records) {
    // The views point into the strings of records, which outlive them; reusing the vector saves an
    // allocation per record.
    views.assign(r.begin(), r.end());
    govalue::csv::Writer::appendRecord(out, views);
  }
  return {std::move(out), Value()};
}

}  // namespace moxela::internal::csv
