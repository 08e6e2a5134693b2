// Disk helpers of the workspace: whole-file reads and writes, the chunked parallel reader, streamed copy, base64.
#include "brimvale/workspace/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "brimvale/internal/owned_fd.h"

namespace brimvale::workspace {
namespace {

// A character's position is its 6-bit value; the encoder indexes this string and the decoder
// builds its reverse table from it.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes the error number as an argument, so pread_full's negated codes and plain errno values
// share one format, such as "open /a: No such file or directory".
std::string errno_text(std::string_view op, const std::filesystem::path& path, int err) {
  return std::string(op) + " " + path.string() + ": " + std::strerror(err);
}

using Fd = internal::OwnedFd;

// Reads exactly `size` bytes at `offset` unless the file ends first; returns bytes read or -errno.
long long pread_full(int fd, char* out, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    // pread takes its own offset and leaves the descriptor's position alone, which lets several
    // workers share one descriptor.
    ssize_t n = ::pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    // End of file: the count so far is returned, and the caller decides whether a short read is an
    // error.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

// Repeats after partial writes and interrupted calls. On false, errno still holds the cause, and
// callers put it into their message.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Opens a file for reading only when it is a regular file. Non-blocking, so a named pipe without
// a writer cannot hold the caller in open(); devices such as /dev/zero never end and are refused.
Result<Fd> open_regular_file(const std::filesystem::path& path, struct stat& st) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return Error{errno_text("open", path, errno)};
  // Asks the open descriptor, not the path, so the type and size belong to the very file that will
  // be read.
  if (::fstat(fd.get(), &st) != 0) return Error{errno_text("stat", path, errno)};
  // Opening a directory read-only succeeds, so it has to be turned away here.
  if (S_ISDIR(st.st_mode)) return Error{"read " + path.string() + ": is a directory"};
  if (!S_ISREG(st.st_mode)) return Error{"read " + path.string() + ": not a regular file"};
  return fd;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of four: 5 bytes give (5 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" gives 19, 22, 5, 46, which is
    // "TWFu".
    unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  // One leftover byte fills two characters, so "M" becomes "TQ=="; two leftover bytes fill three,
  // so "Ma" becomes "TWE=".
  if (rest == 1) {
    unsigned v = at(i) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    unsigned v = (at(i) << 16) | (at(i + 1) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  // Built once on first use; -1 marks characters outside the alphabet, so that 0 can stand for
  // 'A'.
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    for (std::size_t k = 0; k < kAlphabet.size(); ++k) t[static_cast<unsigned char>(kAlphabet[k])] = static_cast<int>(k);
    return t;
  }();
  // Unpadded text is refused. Empty text passes and decodes to an empty string.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // Padding is accepted just in the last two places of the final group; elsewhere '=' reaches
      // the table, finds -1 and fails the decoding.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after padding
      v[k] = table[static_cast<unsigned char>(c)];
      if (v[k] < 0) return std::nullopt;
    }
    unsigned triple = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>((triple >> 16) & 0xFF);
    // Each padding character drops one byte: "TQ==" has pad 2 and yields just 'M'.
    if (pad < 2) out += static_cast<char>((triple >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(triple & 0xFF);
  }
  return out;
}

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  struct stat st {};
  auto opened = open_regular_file(path, st);
  if (!opened) return Error{opened.error()};
  const Fd fd = std::move(opened).value();
  // Checked before the buffer is sized, so an oversized file costs no memory; a file of exactly
  // kSizeLimit bytes passes.
  if (st.st_size > kSizeLimit) return Error{"read " + path.string() + ": file too large"};
  std::string out;
  out.resize(static_cast<std::size_t>(st.st_size));
  long long n = pread_full(fd.get(), out.data(), out.size(), 0);
  if (n < 0) return Error{errno_text("read", path, static_cast<int>(-n))};
  // Cuts the buffer back if the file shrank after its size was taken.
  out.resize(static_cast<std::size_t>(n));
  // A file that grew since the size was taken is read to its end, but never past the size limit.
  char buf[65536];
  for (;;) {
    long long more = pread_full(fd.get(), buf, sizeof buf, static_cast<off_t>(out.size()));
    if (more < 0) return Error{errno_text("read", path, static_cast<int>(-more))};
    if (more == 0) break;
    if (static_cast<std::int64_t>(out.size()) + more > kSizeLimit) return Error{"read " + path.string() + ": file too large"};
    out.append(buf, static_cast<std::size_t>(more));
  }
  return out;
}

Status write_file(const std::filesystem::path& path, std::string_view bytes) {
  // Non-blocking and checked: a named pipe or device under the name is refused, never waited on.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
  if (!fd.valid()) return Error{errno_text("open", path, errno)};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Error{errno_text("stat", path, errno)};
  if (!S_ISREG(st.st_mode)) return Error{"open " + path.string() + ": not a regular file"};
  // A failure here leaves the file cut short, as the old content was already dropped by O_TRUNC at
  // open.
  if (!write_all(fd.get(), bytes.data(), bytes.size())) return Error{errno_text("write", path, errno)};
  return {};
}

Status make_directories(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return Error{"mkdir " + path.string() + ": " + ec.message()};
  // A directory that already exists is a success; this second look makes sure that what is at the
  // path really is one.
  if (!std::filesystem::is_directory(path, ec)) return Error{"mkdir " + path.string() + ": not a directory"};
  return {};
}

// Small files are read in one go; from kParallelReadThreshold up, workers take chunks from a
// shared counter and fill one buffer. Unlike read_whole_file, a file that shrinks meanwhile is an
// error, not a shorter result.
Result<std::string> read_file_concurrently(const std::filesystem::path& path, const ProgressReporter& report) {
  auto tell = [&](std::int64_t done, std::int64_t total) {
    if (report) report(done, total);
  };
  struct stat st {};
  auto opened = open_regular_file(path, st);
  if (!opened) return Error{opened.error()};
  const Fd fd = std::move(opened).value();
  const std::int64_t size = st.st_size;
  if (size == 0) {
    tell(0, 0);
    return std::string();
  }
  // Sized in full before the workers start: they write to separate ranges, so they need no lock,
  // and the buffer must not move under them.
  std::string buffer(static_cast<std::size_t>(size), '\0');
  if (size < kParallelReadThreshold) {
    long long n = pread_full(fd.get(), buffer.data(), buffer.size(), 0);
    if (n < 0) return Error{errno_text("read", path, static_cast<int>(-n))};
    if (n < size) return Error{"unexpected EOF"};
    tell(size, size);
    return buffer;
  }

  tell(0, size);
  // Rounds up so that a partial last chunk counts: with chunks of 4, a size of 10 gives (10 + 3) /
  // 4 = 3.
  const std::int64_t chunks = (size + kReadChunkSize - 1) / kReadChunkSize;
  std::atomic<std::int64_t> next_chunk{0};
  std::atomic<std::int64_t> total_read{0};
  std::once_flag error_once;
  std::string first_error;
  auto worker = [&] {
    for (;;) {
      // Hands a chunk number to a single worker. The counter runs past the end as workers finish,
      // which the next check turns into their exit.
      std::int64_t n = next_chunk.fetch_add(1);
      if (n >= chunks) return;
      std::int64_t offset = n * kReadChunkSize;
      // The last chunk may be shorter: with size 10 and chunks of 4, chunk 2 starts at 8 and wants
      // 2 bytes.
      std::int64_t want = std::min(kReadChunkSize, size - offset);
      long long got = pread_full(fd.get(), buffer.data() + offset, static_cast<std::size_t>(want), offset);
      if (got < 0 || got < want) {
        std::string text = got < 0 ? errno_text("read", path, static_cast<int>(-got)) : "unexpected EOF";
        // Keeps the first failure. This worker stops, while the others carry on with the remaining
        // chunks; the text is read after they are joined.
        std::call_once(error_once, [&] { first_error = text; });
        return;
      }
      // fetch_add returns the old total, hence the added want. Reports come from the worker
      // threads and may arrive out of order, so the reporter must cope with concurrent calls.
      std::int64_t now = total_read.fetch_add(want) + want;
      tell(now, size);
    }
  };
  std::vector<std::jthread> workers;
  for (std::int64_t k = 0; k < std::min<std::int64_t>(chunks, kMaxReadWorkers); ++k) workers.emplace_back(worker);
  // The workers use this function's locals by reference, so they must end before the error or the
  // buffer is looked at.
  workers.clear();  // joins
  if (!first_error.empty()) return Error{first_error};
  // Sent after the join, so the last report is the complete one whatever order the workers'
  // reports came in.
  tell(size, size);
  return buffer;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {}, sb {};
  // stat follows symbolic links, so a link to the file, symbolic or hard, counts as the same file.
  // If either path cannot be examined, for example a destination not yet created, the answer is
  // false.
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Status stream_copy_file(const std::filesystem::path& source, const std::filesystem::path& destination) {
  // Must precede the opening of the destination, where O_TRUNC would empty the source if both were
  // one file.
  if (same_file(source, destination)) {
    return Error{"copy " + source.string() + ": source and destination are the same file"};
  }
  struct stat st {};
  auto opened = open_regular_file(source, st);
  if (!opened) return Error{opened.error()};
  const Fd in = std::move(opened).value();
  // Opened after the source, so an unreadable source leaves an existing destination untouched.
  Fd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out.valid()) return Error{errno_text("open", destination, errno)};
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = ::read(in.get(), buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{errno_text("read", source, errno)};
    }
    if (n == 0) break;
    if (!write_all(out.get(), buf.data(), static_cast<std::size_t>(n))) {
      return Error{errno_text("write", destination, errno)};
    }
  }
  // Makes write errors that the system reports late show up here, before the copy is called a
  // success.
  if (::fsync(out.get()) != 0) return Error{errno_text("sync", destination, errno)};
  return {};
}

}  // namespace brimvale::workspace
