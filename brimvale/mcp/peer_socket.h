// Who is at the other end of a loopback TCP connection: the owner and the process of the peer's socket.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace brimvale::mcp {

// One end of a TCP connection as the server sees it.
struct Endpoint {
  std::string address;  // numeric IPv4 or IPv6 text, as the HTTP server reports it
  int port = 0;
};

// The peer's socket as the kernel knows it.
struct PeerSocket {
  uid_t uid = 0;     // the user who created the peer's socket
  ino_t inode = 0;   // the socket's inode, to find the process holding it
};

// Looks up the socket at the other end of the connection `peer` -> `local` on this machine,
// through the kernel's socket diagnostics, else /proc/net/tcp and /proc/net/tcp6. Nothing when
// the peer is not a socket of this machine's network namespace or it is already gone.
std::optional<PeerSocket> find_peer_socket(const Endpoint& peer, const Endpoint& local);

// The process that holds the socket with this inode (the lowest pid when several share it), or
// nothing when no visible process does.
std::optional<pid_t> process_holding_socket(ino_t inode);

}  // namespace brimvale::mcp
