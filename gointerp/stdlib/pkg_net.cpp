// This file implements the natives of package net over POSIX sockets: stream, datagram and raw
// sockets of the IPv4, IPv6 and Unix families (lookups and interfaces are in net_lookup.cpp and net_interfaces.cpp).
// Sockets are named by handles (program_files.h): every operation holds a use of its handle, so a
// close from another goroutine wakes it instead of freeing the descriptor under it. Every
// blocking step polls in short slices so a stop of the run and a close are noticed, and sockets
// are recorded under their program like os files, so those a script leaves open are closed with it.
#include <fcntl.h>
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
#include <vector>

#include "gointerp/bind/values.h"
#include "gointerp/stdlib/net_natives.h"
#include "gointerp/stdlib/net_sockaddr.h"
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

// Waits for events on the used socket until its read or write deadline (which another
// goroutine may change meanwhile) or, for a connect, the given one; 0 when ready or closed (the
// following call reports it), kTimedOut when the deadline passed. Throws when the run is stopped.
int64_t await(const FdUse& use, short events, int64_t fixedDeadlineNs = -1) {
  vm::Goroutine* g = vm::Goroutine::current();
  for (;;) {
    int64_t deadlineNs = fixedDeadlineNs >= 0 ? fixedDeadlineNs : use.deadline(events == POLLOUT);
    int sliceMs = 20;
    if (deadlineNs != 0) {
      int64_t left = deadlineNs - nowNs();
      if (left <= 0) return kTimedOut;
      sliceMs = int(std::min<int64_t>(20, (left + 999999) / 1000000));
    }
    pollfd p{use.fd(), events, 0};
    int n = ::poll(&p, 1, sliceMs);
    if (n > 0) return 0;
    if (n < 0 && errno != EINTR) return 0;
    if (use.closing()) return 0;
    if (g) g->checkStop();
  }
}

// A fresh socket, tracked under the running program: (handle, 0) or (-1, errno).
std::tuple<int64_t, int64_t> openSocket(int64_t family, int64_t sotype, int64_t proto, bool v6only) {
  int fd = ::socket(int(family), int(sotype) | SOCK_CLOEXEC | SOCK_NONBLOCK, int(proto));
  if (fd < 0) return {-1, errno};
  int one = 1;
  if (family == AF_INET6) {
    int only = v6only ? 1 : 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
  }
  if (sotype == SOCK_STREAM && family != AF_UNIX) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (sotype == SOCK_DGRAM && family != AF_UNIX) ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  return {trackProgramFd(currentProgram(), fd), 0};
}

int64_t connectSocket(int64_t h, int64_t family, std::string addr, int64_t port, int64_t deadlineNs) {
  FdUse use(h);
  if (use.fd() < 0) return EBADF;
  SockAddr sa;
  if (!makeAddr(int(family), addr, port, sa)) return EINVAL;
  if (::connect(use.fd(), reinterpret_cast<sockaddr*>(&sa.ss), sa.len) == 0) return 0;
  if (errno != EINPROGRESS && errno != EAGAIN) return errno;
  if (await(use, POLLOUT, deadlineNs) == kTimedOut) return kTimedOut;
  int soErr = 0;
  socklen_t len = sizeof soErr;
  ::getsockopt(use.fd(), SOL_SOCKET, SO_ERROR, &soErr, &len);
  if (soErr == 0 && use.closing()) return EBADF;
  return soErr;
}

std::tuple<int64_t, int64_t> acceptSocket(int64_t h) {
  FdUse use(h);
  if (use.fd() < 0) return {-1, EBADF};
  for (;;) {
    int fd = ::accept4(use.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      sockaddr_storage ss{};
      socklen_t len = sizeof ss;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
      if (ss.ss_family != AF_UNIX) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      }
      return {trackProgramFd(currentProgram(), fd), 0};
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {-1, errno};
    if (use.closing()) return {-1, EBADF};
    if (await(use, POLLIN) == kTimedOut) return {-1, kTimedOut};
  }
}

std::tuple<int64_t, std::string, int64_t> sockName(int64_t h, bool peer) {
  FdUse use(h);
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (use.fd() < 0) return {0, "", 0};
  int rc = peer ? ::getpeername(use.fd(), reinterpret_cast<sockaddr*>(&ss), &len)
                : ::getsockname(use.fd(), reinterpret_cast<sockaddr*>(&ss), &len);
  if (rc != 0) return {0, "", 0};
  return splitAddr(ss, len);
}

void storeBytes(const Value& b, const char* data, size_t n) {
  govalue::SliceObj* s = b.sliceObj();
  for (size_t i = 0; i < n; ++i) s->at(int64_t(i))->u = uint8_t(data[i]);
}

// Receives into b; with a source address for datagram sockets. (n, family, addr, port, errno).
std::tuple<int64_t, int64_t, std::string, int64_t, int64_t> receive(int64_t h, const Value& b, bool wantFrom) {
  FdUse use(h);
  if (use.fd() < 0) return {0, 0, "", 0, EBADF};
  std::string buf(size_t(b.len()), '\0');
  for (;;) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    ssize_t got = wantFrom ? ::recvfrom(use.fd(), buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&ss), &len)
                           : ::recv(use.fd(), buf.data(), buf.size(), 0);
    if (got >= 0) {
      if (use.closing()) return {0, 0, "", 0, EBADF};
      storeBytes(b, buf.data(), size_t(got));
      auto [family, addr, port] = wantFrom && len > 0 ? splitAddr(ss, len) : std::tuple<int64_t, std::string, int64_t>{};
      return {int64_t(got), family, addr, port, 0};
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {0, 0, "", 0, errno};
    if (use.closing()) return {0, 0, "", 0, EBADF};
    if (await(use, POLLIN) == kTimedOut) return {0, 0, "", 0, kTimedOut};
  }
}

// Sends b, whole for streams, as one datagram otherwise (to the address when family != 0).
std::tuple<int64_t, int64_t> send(int64_t h, const Value& b, int64_t family, std::string addr, int64_t port) {
  FdUse use(h);
  if (use.fd() < 0) return {0, EBADF};
  SockAddr sa;
  if (family != 0 && !makeAddr(int(family), addr, port, sa)) return {0, EINVAL};
  std::string data = bind::bytesOf(b);
  int sotype = 0;
  socklen_t tlen = sizeof sotype;
  ::getsockopt(use.fd(), SOL_SOCKET, SO_TYPE, &sotype, &tlen);
  size_t done = 0;
  do {
    ssize_t n = family != 0 ? ::sendto(use.fd(), data.data() + done, data.size() - done, MSG_NOSIGNAL,
                                       reinterpret_cast<sockaddr*>(&sa.ss), sa.len)
                            : ::send(use.fd(), data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n >= 0) {
      done += size_t(n);
      if (sotype != SOCK_STREAM) break;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {int64_t(done), errno};
    if (use.closing()) return {int64_t(done), EBADF};
    if (await(use, POLLOUT) == kTimedOut) return {int64_t(done), kTimedOut};
  } while (done < data.size());
  return {int64_t(done), 0};
}

}  // namespace

void netNatives(bind::Registry& r) {
  r.fn("sockOpen", openSocket);
  r.fn("sockBind", [](int64_t h, int64_t family, std::string addr, int64_t port) {
    FdUse use(h);
    if (use.fd() < 0) return int64_t(EBADF);
    SockAddr sa;
    if (!makeAddr(int(family), addr, port, sa)) return int64_t(EINVAL);
    if (family != AF_UNIX) {
      int one = 1;
      ::setsockopt(use.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    return ::bind(use.fd(), reinterpret_cast<sockaddr*>(&sa.ss), sa.len) == 0 ? int64_t(0) : int64_t(errno);
  });
  r.fn("sockConnect", connectSocket);
  r.fn("sockListen", [](int64_t h, int64_t backlog) {
    FdUse use(h);
    if (use.fd() < 0) return int64_t(EBADF);
    return ::listen(use.fd(), int(backlog)) == 0 ? int64_t(0) : int64_t(errno);
  });
  r.fn("sockAccept", acceptSocket);
  r.fn("sockName", [](int64_t h, bool peer) { return sockName(h, peer); });
  r.fn("sockRead", [](int64_t h, const Value& b) {
    auto [n, family, addr, port, e] = receive(h, b, false);
    return std::tuple<int64_t, int64_t>{n, e};
  });
  r.fn("sockRecvFrom", [](int64_t h, const Value& b) { return receive(h, b, true); });
  r.fn("sockWrite", [](int64_t h, const Value& b) { return send(h, b, 0, "", 0); });
  r.fn("sockSendTo", send);
  r.fn("sockSetOpt", [](int64_t h, int64_t level, int64_t name, int64_t value) {
    FdUse use(h);
    if (use.fd() < 0) return int64_t(EBADF);
    int v = int(value);
    if (level == SOL_SOCKET && name == SO_LINGER) {
      linger l{value >= 0 ? 1 : 0, value >= 0 ? int(value) : 0};
      return ::setsockopt(use.fd(), SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? int64_t(0) : int64_t(errno);
    }
    return ::setsockopt(use.fd(), int(level), int(name), &v, sizeof v) == 0 ? int64_t(0) : int64_t(errno);
  });
  // Joins the multicast group (raw address bytes) on the interface index (0: the system's choice).
  r.fn("sockJoinGroup", [](int64_t h, int64_t family, std::string group, int64_t ifindex) {
    FdUse use(h);
    if (use.fd() < 0) return int64_t(EBADF);
    int rc = -1;
    if (family == AF_INET && group.size() == 4) {
      ip_mreqn req{};
      std::memcpy(&req.imr_multiaddr, group.data(), 4);
      req.imr_ifindex = int(ifindex);
      rc = ::setsockopt(use.fd(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &req, sizeof req);
    } else if (family == AF_INET6 && group.size() == 16) {
      ipv6_mreq req{};
      std::memcpy(&req.ipv6mr_multiaddr, group.data(), 16);
      req.ipv6mr_interface = unsigned(ifindex);
      rc = ::setsockopt(use.fd(), IPPROTO_IPV6, IPV6_JOIN_GROUP, &req, sizeof req);
    } else {
      return int64_t(EINVAL);
    }
    return rc == 0 ? int64_t(0) : int64_t(errno);
  });
  // Wakes whatever waits on the socket without freeing its number.
  r.fn("sockShutdown", [](int64_t h, int64_t how) {
    FdUse use(h);
    if (use.fd() < 0) return int64_t(EBADF);
    return ::shutdown(use.fd(), int(how)) == 0 ? int64_t(0) : int64_t(errno);
  });
  r.fn("sockClose", [](int64_t h) { return int64_t(closeProgramHandle(h)); });
  r.fn("sockSetDeadline", [](int64_t h, int64_t deadlineNs, bool read, bool write) {
    return setHandleDeadlines(h, deadlineNs, read, write) ? int64_t(0) : int64_t(EBADF);
  });
  // A socket of the duplicate of an open descriptor: (handle, family, type, errno).
  r.fn("sockFromFd", [](int64_t fd) {
    int dup = ::fcntl(int(fd), F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return std::tuple<int64_t, int64_t, int64_t, int64_t>{-1, 0, 0, errno};
    int family = 0, sotype = 0;
    socklen_t len = sizeof family;
    if (::getsockopt(dup, SOL_SOCKET, SO_DOMAIN, &family, &len) != 0 ||
        ::getsockopt(dup, SOL_SOCKET, SO_TYPE, &sotype, &(len = sizeof sotype)) != 0) {
      int e = errno;
      ::close(dup);
      return std::tuple<int64_t, int64_t, int64_t, int64_t>{-1, 0, 0, e};
    }
    ::fcntl(dup, F_SETFL, ::fcntl(dup, F_GETFL) | O_NONBLOCK);
    return std::tuple<int64_t, int64_t, int64_t, int64_t>{trackProgramFd(currentProgram(), dup), family, sotype, 0};
  });
  // A blocking duplicate of the socket's descriptor, for os.NewFile: (fd, errno).
  r.fn("sockDup", [](int64_t h) {
    FdUse use(h);
    if (use.fd() < 0) return std::tuple<int64_t, int64_t>{-1, EBADF};
    int dup = ::fcntl(use.fd(), F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return std::tuple<int64_t, int64_t>{-1, errno};
    ::fcntl(dup, F_SETFL, ::fcntl(dup, F_GETFL) & ~O_NONBLOCK);
    trackProgramFd(currentProgram(), dup);
    return std::tuple<int64_t, int64_t>{dup, 0};
  });
  r.fn("errnoText", [](int64_t e) { return errnoGoText(int(e)); });
  netLookupNatives(r);
  netInterfaceNatives(r);
}

PackageSource netPackage() { return embeddedPackage("net", netNatives); }

}  // namespace gointerp::stdlib
