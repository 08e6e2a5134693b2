// This file implements the natives of package net: TCP connections and listeners over POSIX
// sockets. Every blocking step polls in short slices so a stop of the run is noticed, and
// sockets are recorded under their program like os files, so those a script leaves open
// are closed with it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <tuple>

#include "gointerp/bind/values.h"
#include "gointerp/stdlib/os_natives.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/program_files.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

constexpr int64_t kTimedOut = -1;  // the "errno" of a passed deadline

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Waits for events on fd until the deadline (Unix nanoseconds, 0: none); 0 when ready,
// kTimedOut when the deadline passed. Throws when the run is stopped.
int64_t await(int fd, short events, int64_t deadlineNs) {
  vm::Goroutine* g = vm::Goroutine::current();
  for (;;) {
    int sliceMs = 20;
    if (deadlineNs != 0) {
      int64_t left = deadlineNs - nowNs();
      if (left <= 0) return kTimedOut;
      sliceMs = int(std::min<int64_t>(20, (left + 999999) / 1000000));
    }
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, sliceMs);
    if (n > 0) return 0;
    if (n < 0 && errno != EINTR) return 0;  // the following call reports the error
    if (g) g->checkStop();
  }
}

std::string addrText(const sockaddr_storage& ss) {
  char host[INET6_ADDRSTRLEN] = {};
  int port = 0;
  if (ss.ss_family == AF_INET) {
    auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
    ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    port = ntohs(a->sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
  ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
  port = ntohs(a->sin6_port);
  return "[" + std::string(host) + "]:" + std::to_string(port);
}

std::string localAddr(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  return ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0 ? addrText(ss) : "";
}

std::string remoteAddr(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0 ? addrText(ss) : "";
}

struct AddrInfo {
  addrinfo* list = nullptr;
  ~AddrInfo() {
    if (list) ::freeaddrinfo(list);
  }
};

// Resolves host and port for a stream socket: 0, or getaddrinfo's message.
std::string resolve(const std::string& host, const std::string& port, bool passive, AddrInfo& out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  int rc = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &out.list);
  if (rc != 0) return rc == EAI_NONAME ? "no such host" : ::gai_strerror(rc);
  return "";
}

using DialResult = std::tuple<int64_t, std::string, std::string, int64_t, std::string>;

DialResult dial(const std::string& host, const std::string& port, int64_t deadlineNs) {
  AddrInfo ai;
  if (std::string e = resolve(host, port, false, ai); !e.empty()) return {-1, "", "", 0, e};
  int64_t lastErr = ECONNREFUSED;
  for (addrinfo* a = ai.list; a; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      lastErr = errno;
      continue;
    }
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      try {
        if (await(fd, POLLOUT, deadlineNs) == kTimedOut) {
          ::close(fd);
          return {-1, "", "", kTimedOut, ""};
        }
      } catch (...) {
        ::close(fd);
        throw;
      }
      int soErr = 0;
      socklen_t len = sizeof soErr;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
      rc = soErr == 0 ? 0 : -1;
      errno = soErr;
    }
    if (rc != 0) {
      lastErr = errno;
      ::close(fd);
      continue;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    trackProgramFd(currentProgram(), fd);
    return {fd, localAddr(fd), remoteAddr(fd), 0, ""};
  }
  return {-1, "", "", lastErr, ""};
}

}  // namespace

void netNatives(bind::Registry& r) {
  r.fn("dial", [](std::string host, std::string port, int64_t deadlineNs) { return dial(host, port, deadlineNs); });
  r.fn("listen", [](std::string host, std::string port) {
    AddrInfo ai;
    if (std::string e = resolve(host, port, true, ai); !e.empty()) {
      return std::tuple<int64_t, std::string, int64_t, std::string>{-1, "", 0, e};
    }
    int64_t lastErr = EADDRNOTAVAIL;
    for (addrinfo* a = ai.list; a; a = a->ai_next) {
      int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
      if (fd < 0) {
        lastErr = errno;
        continue;
      }
      int one = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 128) != 0) {
        lastErr = errno;
        ::close(fd);
        continue;
      }
      trackProgramFd(currentProgram(), fd);
      return std::tuple<int64_t, std::string, int64_t, std::string>{fd, localAddr(fd), 0, ""};
    }
    return std::tuple<int64_t, std::string, int64_t, std::string>{-1, "", lastErr, ""};
  });
  r.fn("accept", [](int64_t lfd, int64_t deadlineNs) {
    using Result = std::tuple<int64_t, std::string, std::string, int64_t>;
    for (;;) {
      int fd = ::accept4(int(lfd), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        trackProgramFd(currentProgram(), fd);
        return Result{fd, localAddr(fd), remoteAddr(fd), 0};
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return Result{-1, "", "", errno};
      if (await(int(lfd), POLLIN, deadlineNs) == kTimedOut) return Result{-1, "", "", kTimedOut};
    }
  });
  r.fn("sockRead", [](int64_t fd, const Value& b, int64_t deadlineNs) {
    int64_t n = b.len();
    std::string buf(size_t(n), '\0');
    for (;;) {
      ssize_t got = ::recv(int(fd), buf.data(), buf.size(), 0);
      if (got >= 0) {
        govalue::SliceObj* s = b.sliceObj();
        for (ssize_t i = 0; i < got; ++i) s->at(i)->u = uint8_t(buf[size_t(i)]);
        return std::tuple<int64_t, int64_t>{int64_t(got), 0};
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return std::tuple<int64_t, int64_t>{0, errno};
      if (await(int(fd), POLLIN, deadlineNs) == kTimedOut) return std::tuple<int64_t, int64_t>{0, kTimedOut};
    }
  });
  r.fn("sockWrite", [](int64_t fd, const Value& b, int64_t deadlineNs) {
    std::string data = bind::bytesOf(b);
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::send(int(fd), data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n >= 0) {
        done += size_t(n);
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return std::tuple<int64_t, int64_t>{int64_t(done), errno};
      if (await(int(fd), POLLOUT, deadlineNs) == kTimedOut) {
        return std::tuple<int64_t, int64_t>{int64_t(done), kTimedOut};
      }
    }
    return std::tuple<int64_t, int64_t>{int64_t(done), 0};
  });
  // Wakes whatever waits on the socket (a cancelled request) without freeing its number.
  r.fn("sockShutdown", [](int64_t fd, int64_t how) { return ::shutdown(int(fd), int(how)) == 0 ? int64_t(0) : int64_t(errno); });
  r.fn("sockClose", [](int64_t fd) { return int64_t(closeProgramFd(currentProgram(), int(fd))); });
  r.fn("errnoText", [](int64_t e) { return errnoGoText(int(e)); });
  r.fn("lookupHost", [](std::string host) {
    AddrInfo ai;
    std::vector<std::string> out;
    if (std::string e = resolve(host, "0", false, ai); !e.empty()) return std::pair<std::vector<std::string>, std::string>{out, e};
    for (addrinfo* a = ai.list; a; a = a->ai_next) {
      sockaddr_storage ss{};
      std::memcpy(&ss, a->ai_addr, a->ai_addrlen);
      std::string t = addrText(ss);
      t = t.substr(0, t.rfind(':'));
      if (!t.empty() && t.front() == '[') t = t.substr(1, t.size() - 2);
      if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
    return std::pair<std::vector<std::string>, std::string>{out, ""};
  });
}

PackageSource netPackage() { return embeddedPackage("net", netNatives); }

}  // namespace gointerp::stdlib
