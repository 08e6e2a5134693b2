#include "brimvale/internal/listen_socket.h"

#include <httplib.h>
#include <sys/socket.h>

namespace brimvale::internal {

std::shared_ptr<std::atomic<int>> own_listen_socket(httplib::Server& server) {
  auto listen_socket = std::make_shared<std::atomic<int>>(-1);
  server.set_socket_options([listen_socket](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listen_socket->store(sock);
  });
  return listen_socket;
}

void widen_backlog(const std::atomic<int>& listen_socket) {
  // Calling listen again on a listening socket only changes its backlog.
  if (int sock = listen_socket.load(); sock >= 0) ::listen(sock, SOMAXCONN);
}

}  // namespace brimvale::internal
