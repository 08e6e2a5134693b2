// This file converts between socket addresses and the form package net's Go side uses.
#include "gointerp/stdlib/net_sockaddr.h"

#include <netinet/in.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>

namespace gointerp::stdlib {

bool makeAddr(int family, const std::string& addr, int64_t port, SockAddr& out) {
  out = SockAddr{};
  if (family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&out.ss);
    a->sin_family = AF_INET;
    a->sin_port = htons(uint16_t(port));
    if (addr.size() == 16) {
      std::memcpy(&a->sin_addr, addr.data() + 12, 4);
    } else if (addr.size() == 4) {
      std::memcpy(&a->sin_addr, addr.data(), 4);
    } else if (!addr.empty()) {
      return false;
    }
    out.len = sizeof(sockaddr_in);
    return true;
  }
  if (family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&out.ss);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(uint16_t(port));
    if (addr.size() == 4) {  // an IPv4 address on a dual-stack socket
      a->sin6_addr.s6_addr[10] = a->sin6_addr.s6_addr[11] = 0xff;
      std::memcpy(&a->sin6_addr.s6_addr[12], addr.data(), 4);
    } else if (addr.size() == 16) {
      std::memcpy(&a->sin6_addr, addr.data(), 16);
    } else if (!addr.empty()) {
      return false;
    }
    out.len = sizeof(sockaddr_in6);
    return true;
  }
  if (family == AF_UNIX) {
    auto* a = reinterpret_cast<sockaddr_un*>(&out.ss);
    a->sun_family = AF_UNIX;
    if (addr.size() >= sizeof a->sun_path) return false;
    std::memcpy(a->sun_path, addr.data(), addr.size());
    bool abstract = !addr.empty() && addr[0] == '@';
    if (abstract) a->sun_path[0] = '\0';
    // A path name counts its terminating NUL; an abstract name is exactly its bytes.
    out.len = socklen_t(offsetof(sockaddr_un, sun_path) + addr.size() + (abstract || addr.empty() ? 0 : 1));
    return true;
  }
  return false;
}

std::tuple<int64_t, std::string, int64_t> splitAddr(const sockaddr_storage& ss, socklen_t len) {
  if (ss.ss_family == AF_INET) {
    auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
    return {AF_INET, std::string(reinterpret_cast<const char*>(&a->sin_addr), 4), ntohs(a->sin_port)};
  }
  if (ss.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
    return {AF_INET6, std::string(reinterpret_cast<const char*>(&a->sin6_addr), 16), ntohs(a->sin6_port)};
  }
  if (ss.ss_family == AF_UNIX) {
    // As Go shows them: a leading NUL (abstract names, and unnamed sockets) becomes '@', and
    // the name ends at the first NUL.
    auto* a = reinterpret_cast<const sockaddr_un*>(&ss);
    std::string path(a->sun_path, sizeof a->sun_path);
    if (len <= offsetof(sockaddr_un, sun_path)) path.assign(sizeof a->sun_path, '\0');
    if (path[0] == '\0') path[0] = '@';
    path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
    return {AF_UNIX, path, 0};
  }
  return {int64_t(ss.ss_family), "", 0};
}

}  // namespace gointerp::stdlib
