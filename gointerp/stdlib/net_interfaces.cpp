// This file implements the interface list of package net: getifaddrs for addresses and
// hardware addresses, ioctl for flags and MTU.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gointerp/stdlib/net_natives.h"
#include "gointerp/stdlib/net_sockaddr.h"

namespace gointerp::stdlib {

namespace {

// One line per interface: "index\tname\tmtu\tflags\thardware address bytes".
std::vector<std::string> interfaceList() {
  std::vector<std::string> out;
  struct if_nameindex* names = ::if_nameindex();
  if (!names) return out;
  // The socket carries no traffic; it only gives the ioctls below a descriptor. If it can't be
  // opened, every interface is still listed, with MTU and flags 0.
  int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifaddrs* addrs = nullptr;
  ::getifaddrs(&addrs);
  // The array from if_nameindex has no count: an entry with index 0 ends it.
  for (struct if_nameindex* n = names; n->if_index != 0; ++n) {
    ifreq req{};
    // Copying at most IFNAMSIZ - 1 bytes into the zeroed request keeps the name null-terminated.
    std::strncpy(req.ifr_name, n->if_name, IFNAMSIZ - 1);
    // ifr_mtu and ifr_flags share a union in ifreq, so the MTU must be copied out before the flags
    // request overwrites it. The name lies outside that union and serves both calls.
    int mtu = probe >= 0 && ::ioctl(probe, SIOCGIFMTU, &req) == 0 ? req.ifr_mtu : 0;
    int flags = probe >= 0 && ::ioctl(probe, SIOCGIFFLAGS, &req) == 0 ? req.ifr_flags : 0;
    std::string hw;
    for (ifaddrs* a = addrs; a; a = a->ifa_next) {
      if (a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET && std::strcmp(a->ifa_name, n->if_name) == 0) {
        auto* ll = reinterpret_cast<sockaddr_ll*>(a->ifa_addr);
        // An all-zero address, as loopback has, is reported as empty. A zero sll_halen also ends
        // up here, since all_of is true for an empty range.
        bool zero = std::all_of(ll->sll_addr, ll->sll_addr + ll->sll_halen, [](unsigned char c) { return c == 0; });
        if (!zero) hw.assign(reinterpret_cast<const char*>(ll->sll_addr), ll->sll_halen);
      }
    }
    out.push_back(std::to_string(n->if_index) + "\t" + n->if_name + "\t" + std::to_string(mtu) + "\t" +
                  std::to_string(flags) + "\t" + hw);
  }
  if (addrs) ::freeifaddrs(addrs);
  if (probe >= 0) ::close(probe);
  ::if_freenameindex(names);
  return out;
}

int prefixLength(const sockaddr* mask) {
  if (!mask) return 0;
  const unsigned char* p = nullptr;
  size_t n = 0;
  if (mask->sa_family == AF_INET) {
    p = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(mask)->sin_addr);
    n = 4;
  } else {
    p = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in6*>(mask)->sin6_addr);
    n = 16;
  }
  int bits = 0;
  for (size_t i = 0; i < n; ++i) bits += __builtin_popcount(p[i]);
  return bits;
}

// One line per interface address: "index\taddress bytes\tprefix length".
std::vector<std::string> interfaceAddrList() {
  std::vector<std::string> out;
  ifaddrs* addrs = nullptr;
  if (::getifaddrs(&addrs) != 0) return out;
  for (ifaddrs* a = addrs; a; a = a->ifa_next) {
    // Link-layer entries and those without an address are skipped here; interfaceList reads the
    // former.
    if (!a->ifa_addr || (a->ifa_addr->sa_family != AF_INET && a->ifa_addr->sa_family != AF_INET6)) continue;
    sockaddr_storage ss{};
    // The family decides how many bytes are copied, as an IPv4 entry is shorter than an IPv6 one.
    std::memcpy(&ss, a->ifa_addr, a->ifa_addr->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    auto [family, ip, port] = splitAddr(ss, sizeof ss);
    (void)family;
    (void)port;
    out.push_back(std::to_string(::if_nametoindex(a->ifa_name)) + "\t" + ip + "\t" +
                  std::to_string(prefixLength(a->ifa_netmask)));
  }
  ::freeifaddrs(addrs);
  return out;
}

}  // namespace

void netInterfaceNatives(bind::Registry& r) {
  r.fn("interfaceList", interfaceList);
  r.fn("interfaceAddrList", interfaceAddrList);
}

}  // namespace gointerp::stdlib
