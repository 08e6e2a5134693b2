// Frame reading and writing over a stream descriptor, retrying short transfers and interrupts.
#include "moxela/py/internal/ipc/framing.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process/errno_text.h"

namespace moxela::py::ipc {
namespace {

// Reads exactly n bytes; the count read before an end or an error.
size_t readFull(int fd, char* buf, size_t n, int& err) {
  size_t got = 0;
  err = 0;
  while (got < n) {
    ssize_t r = ::read(fd, buf + got, n - got);
    if (r > 0) {
      got += size_t(r);
    } else if (r == 0) {
      break;
    } else if (errno != EINTR) {
      err = errno;
      break;
    }
  }
  return got;
}

std::string writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    // send with MSG_NOSIGNAL: a peer that went away gives EPIPE, not a signal that ends us.
    ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w < 0 && errno == ENOTSOCK) w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return "write: " + platform::process::errnoText(errno);
    }
    data += w;
    n -= size_t(w);
  }
  return "";
}

std::string readError(size_t got, int err) {
  if (err != 0) return "read: " + platform::process::errnoText(err);
  return got == 0 ? "EOF" : "unexpected EOF";
}

}  // namespace

Message ReadMessage(int fd, uint32_t maxPayload) {
  unsigned char head[4];
  int err = 0;
  size_t got = readFull(fd, reinterpret_cast<char*>(head), 4, err);
  if (got < 4) return {"", readError(got, err)};
  uint32_t n = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
  if (n > maxPayload) return {"", "frame of " + std::to_string(n) + " bytes exceeds the limit of " + std::to_string(maxPayload)};
  Message m;
  m.payload.resize(n);
  got = readFull(fd, m.payload.data(), n, err);
  if (got < n) {
    // A stream that ends inside the payload is a short read, whatever the count.
    m.error = err != 0 ? readError(got, err) : "unexpected EOF";
    m.payload.clear();
  }
  return m;
}

std::string WriteMessage(int fd, std::string_view payload) {
  uint32_t n = uint32_t(payload.size());
  const char head[4] = {char(n & 0xff), char(n >> 8 & 0xff), char(n >> 16 & 0xff), char(n >> 24 & 0xff)};
  if (std::string e = writeAll(fd, head, 4); !e.empty()) return e;
  return writeAll(fd, payload.data(), payload.size());
}

}  // namespace moxela::py::ipc
