// Listening, accepting and the same-user check of the result channel.
#include "moxela/py/internal/ipc/ipc.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/process/errno_text.h"

namespace moxela::py::ipc {
namespace {

using platform::process::errnoText;

// A TMPDIR that is set but empty counts as unset.
std::string tempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && dir[0] ? dir : "/tmp";
}

// The kernel supplies the peer's user id, not the peer itself. A failed query counts as another
// user.
bool sameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

}  // namespace

Conn& Conn::operator=(Conn&& o) noexcept {
  if (this != &o) {
    // Without this the descriptor held so far would leak.
    close();
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

Conn::~Conn() { close(); }

std::string Conn::close() {
  if (fd_ < 0) return "";
  // fd_ becomes -1 before the call, so a second close or the destructor does nothing. EINTR counts
  // as success because Linux has already released the descriptor.
  int r = ::close(std::exchange(fd_, -1));
  return r == 0 || errno == EINTR ? "" : "close: " + errnoText(errno);
}

Listener::Listener(Listener&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), folder_(std::move(o.folder_)), address_(std::move(o.address_)) {
  // A moved-from string may keep its text, and the old object's destructor would then remove the
  // new owner's socket and folder.
  o.folder_.clear();
  o.address_.clear();
}

Listener& Listener::operator=(Listener&& o) noexcept {
  if (this != &o) {
    // Takes over the old socket and folder, and its destructor removes them at the end of this
    // block.
    Listener gone(std::move(*this));
    fd_ = std::exchange(o.fd_, -1);
    folder_ = std::move(o.folder_);
    address_ = std::move(o.address_);
    o.folder_.clear();
    o.address_.clear();
  }
  return *this;
}

Listener::~Listener() {
  if (fd_ >= 0) ::close(fd_);
  // The socket goes first, because rmdir removes only an empty folder.
  if (!address_.empty()) ::unlink(address_.c_str());
  if (!folder_.empty()) ::rmdir(folder_.c_str());
}

std::pair<Conn, std::string> Listener::accept() {
  for (;;) {
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return {Conn(), "accept " + address_ + ": " + errnoText(errno)};
    }
    // Owns the descriptor at once, so a refused peer is closed when the loop goes round.
    Conn conn(fd);
    if (sameUser(fd)) return {std::move(conn), ""};
  }
}

std::pair<Listener, std::string> Listen(const std::string& name) {
  // Each member is set only once its resource exists, so an early return lets the destructor
  // remove just what was made.
  Listener l;
  std::string pattern = tempFolder() + "/moxela-ipc-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp makes the folder with mode 0700: nobody else can reach the socket inside.
  if (!::mkdtemp(buf.data())) return {Listener(), "mkdtemp " + pattern + ": " + errnoText(errno)};
  l.folder_ = buf.data();
  std::string path = l.folder_ + "/" + name;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must leave room for its final zero byte: sun_path has 108 bytes on Linux, so 107
  // characters fit.
  if (path.size() >= sizeof addr.sun_path) return {Listener(), "listen unix " + path + ": path too long"};
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  l.fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (l.fd_ < 0) return {Listener(), "socket: " + errnoText(errno)};
  if (::bind(l.fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return {Listener(), "listen unix " + path + ": bind: " + errnoText(errno)};
  // bind has created the socket file, so from here on it must be unlinked.
  l.address_ = path;
  ::chmod(path.c_str(), 0600);
  if (::listen(l.fd_, SOMAXCONN) != 0) return {Listener(), "listen unix " + path + ": " + errnoText(errno)};
  return {std::move(l), ""};
}

}  // namespace moxela::py::ipc
