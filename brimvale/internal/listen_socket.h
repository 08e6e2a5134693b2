// The listening socket of our loopback HTTP servers: no port sharing, and room for many
// clients connecting at once.
#pragma once

#include <atomic>
#include <memory>

namespace httplib {
class Server;
}

namespace brimvale::internal {

// Replaces the server's socket options: SO_REUSEADDR only (the library's default, SO_REUSEPORT,
// would let a second program take half of the connections). Call before binding; the result
// holds the listening socket once bound.
std::shared_ptr<std::atomic<int>> own_listen_socket(httplib::Server& server);

// Call after a successful bind: the library listens with a backlog of 5, so agents or pages
// connecting together under load were refused; this raises it to the system's limit.
void widen_backlog(const std::atomic<int>& listen_socket);

}  // namespace brimvale::internal
