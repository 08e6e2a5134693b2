// Socket addresses in the form package net's natives exchange with its Go side: the raw IP
// bytes (4 or 16) and a port for the IP families, the path for Unix sockets (a leading '@'
// names the abstract namespace).
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <tuple>

namespace gointerp::stdlib {

struct SockAddr {
  sockaddr_storage ss{};
  socklen_t len = 0;
};

// Fills out from (family, addr, port); false when they do not make an address of the family.
bool makeAddr(int family, const std::string& addr, int64_t port, SockAddr& out);

// The (family, address, port) of a socket address of len bytes.
std::tuple<int64_t, std::string, int64_t> splitAddr(const sockaddr_storage& ss, socklen_t len);

}  // namespace gointerp::stdlib
