// The result channel's listener: a Unix stream socket inside a private folder (mode 0700) that
// only processes of this user can reach, each peer's credentials checked again on accept.
#pragma once

#include <string>
#include <utility>

namespace moxela::py::ipc {

// An owned socket descriptor.
class Conn {
 public:
  Conn() = default;
  explicit Conn(int fd) : fd_(fd) {}
  Conn(Conn&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Conn& operator=(Conn&& o) noexcept;
  ~Conn();
  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; the error text or "".
  std::string close();

 private:
  int fd_ = -1;
};

class Listener {
 public:
  Listener() = default;
  Listener(Listener&&) noexcept;
  Listener& operator=(Listener&&) noexcept;
  ~Listener();  // closes the socket and removes it with its folder

  // The socket's path: the address that children connect to.
  const std::string& address() const { return address_; }

  // Waits for the next connection from a process of this user; connections from other users
  // are closed unread. An accept failure gives an invalid Conn and the error text.
  std::pair<Conn, std::string> accept();

 private:
  friend std::pair<Listener, std::string> Listen(const std::string& name);
  int fd_ = -1;
  std::string folder_;
  std::string address_;
};

// Makes a new private folder in the temporary folder and listens on the socket `name` inside it.
// On failure the listener is empty and the error text says why.
std::pair<Listener, std::string> Listen(const std::string& name);

}  // namespace moxela::py::ipc
