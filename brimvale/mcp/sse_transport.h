// The server-sent-events transport of MCP: GET opens a session's stream, POSTs to its endpoint carry requests.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <httplib.h>

#include "brimvale/mcp/protocol_server.h"

namespace brimvale::mcp {

// One agent connection: GET `path` answers an "endpoint" event naming `path?sessionid=<id>`;
// each JSON-RPC message POSTed there is answered 202 at once, and its response follows on the
// stream as a "message" event. Tool calls run on threads of their own, so a slow tool never
// holds up the session's other requests or the HTTP server.
class SseTransport {
 public:
  struct Limits {
    std::size_t max_sessions = 128;             // open streams at once
    std::size_t max_sessions_per_process = 64;  // open streams of one peer process
    int keepalive_seconds = 3;                  // an idle stream carries a comment this often
  };

  // Names the process at the other end of a request; requests whose process is unknown share one name.
  using PeerProcess = std::function<long(const httplib::Request&)>;

  SseTransport(std::shared_ptr<const ProtocolServer> protocol, Limits limits, PeerProcess peer_process = {});
  ~SseTransport();
  SseTransport(const SseTransport&) = delete;
  SseTransport& operator=(const SseTransport&) = delete;

  // Installs the GET and POST handlers of `path` on `server`.
  void mount(httplib::Server& server, const std::string& path);

  // Ends every stream, refuses new sessions and waits for running tool calls to return.
  // Whatever they wait on must be woken first (see PendingResults::close).
  void close();

  [[nodiscard]] std::size_t session_count() const;

 private:
  struct Session;
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace brimvale::mcp
