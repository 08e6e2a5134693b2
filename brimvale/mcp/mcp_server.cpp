// MCPServer: starting and stopping the loopback server, request filtering and the request-id rendezvous.
#include "brimvale/mcp/mcp_server.h"

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "brimvale/internal/listen_socket.h"
#include "brimvale/mcp/http_replies.h"
#include "brimvale/mcp/connection_threads.h"
#include "brimvale/mcp/peer_socket.h"
#include "brimvale/mcp/random_token.h"
#include "brimvale/mcp/request_guard.h"
#include "brimvale/mcp/server_log.h"
#include "brimvale/mcp/sse_transport.h"

namespace brimvale::mcp {
namespace {

std::optional<std::string_view> header(const httplib::Request& req, const char* name) {
  auto it = req.headers.find(name);
  if (it == req.headers.end()) return std::nullopt;
  return std::string_view(it->second);
}

std::optional<PeerSocket> peer_of(const httplib::Request& req) {
  return find_peer_socket({req.remote_addr, req.remote_port}, {req.local_addr, req.local_port});
}

// Only the IDE's own user may drive it: an agent of another account would run code as this one.
bool from_same_user(const httplib::Request& req) {
  auto peer = peer_of(req);
  return peer && peer->uid == ::geteuid();
}

// The process of the peer, or -1 when it cannot be seen; for the per-process stream limit.
long peer_process(const httplib::Request& req) {
  auto peer = peer_of(req);
  if (!peer) return -1;
  auto pid = process_holding_socket(peer->inode);
  return pid ? static_cast<long>(*pid) : -1;
}

}  // namespace

struct MCPServer::State {
  PendingResults pending;
  std::shared_ptr<ProtocolServer> protocol;
  std::unique_ptr<SseTransport> transport;
  std::unique_ptr<httplib::Server> http;  // absent until `start` built it
  std::thread listener;

  mutable std::mutex mu;
  mutable std::condition_variable listening_changed;
  std::string page_origin;  // guarded by mu
  int bound_port = 0;       // guarded by mu; 0 = not yet, -1 = listening failed
  bool listen_finished = false;  // guarded by mu; the listener thread is done serving
  bool stopped = false;     // guarded by mu
};

MCPServer::MCPServer(ProgramServices program, ServerOptions options)
    : program_(std::move(program)), options_(std::move(options)), result_key_(random_token()), state_(std::make_shared<State>()) {
  state_->page_origin = options_.page_origin;
}

MCPServer::~MCPServer() { (void)stop(); }

PendingResults& MCPServer::pending() { return state_->pending; }

void MCPServer::set_page_origin(std::string origin) {
  std::lock_guard lock(state_->mu);
  state_->page_origin = std::move(origin);
}

std::string MCPServer::page_origin() const {
  std::lock_guard lock(state_->mu);
  return state_->page_origin;
}

brimvale::Status MCPServer::start() {
  auto st = state_;
  {
    std::lock_guard lock(st->mu);
    if (st->http || st->stopped) return {};
  }
  // The workspace does not exist yet at start-up: then the process's folder stands in.
  std::string folder = ".";
  if (auto ws = program_.workspace.get()) {
    folder = ws->work_dir();
  }
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  if (ec) return brimvale::Error{"failed to get absolute workspace path: " + ec.message()};
  const std::string workspace_dir = absolute.lexically_normal().string();

  auto protocol = std::make_shared<ProtocolServer>(
      Implementation{std::string(kImplementationName), std::string(kImplementationVersion)}, std::string(kInstructions));
  register_file_tools(*protocol, workspace_dir);
  register_code_execution_tools(*protocol, workspace_dir);
  register_workspace_tools(*protocol, workspace_dir);
  st->protocol = protocol;

  SseTransport::Limits limits;
  limits.max_sessions = options_.max_sessions;
  limits.max_sessions_per_process = options_.max_sessions_per_process;
  st->transport = std::make_unique<SseTransport>(protocol, limits, peer_process);

  auto http = std::make_unique<httplib::Server>();
  const std::size_t max_threads = options_.max_connection_threads;
  http->new_task_queue = [max_threads] { return new ConnectionThreads(max_threads); };  // NOLINT: httplib owns it
  http->set_payload_max_length(options_.max_body_bytes);
  auto listen_socket = internal::own_listen_socket(*http);
  // Answers and stream events are small: sent at once, not held back waiting for an ACK.
  http->set_tcp_nodelay(true);
  // Idle connections are kept 3 s: clients reuse a connection until a second before the server
  // would drop it. A shorter time made every request a new connection, and under load agents and
  // the page ran out of ports or posted on connections the server had just closed. A stop waits
  // at most this long for idle connections to lapse.
  http->set_keep_alive_timeout(3);
  http->set_keep_alive_max_count(1000);  // agents and the page post many small requests
  // The handler lives inside the state's own server, so it holds the state by plain pointer: a
  // shared_ptr here would make a cycle that keeps the whole server alive after the IDE drops it.
  http->set_pre_routing_handler([self = st.get()](const httplib::Request& req, httplib::Response& res) {
    RequestGuard guard;
    {
      std::lock_guard lock(self->mu);
      guard.port = self->bound_port;
      guard.page_origin = self->page_origin;
    }
    if (guard.host_allowed(header(req, "Host")) && guard.origin_allowed(header(req, "Origin")) && from_same_user(req)) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    plain_failure(res, 403, "forbidden");
    return httplib::Server::HandlerResponse::Handled;
  });
  st->transport->mount(*http, "/");
  auto result_handler = [this](const httplib::Request& req, httplib::Response& res) { handle_mcp_result(req, res); };
  http->Options("/mcp/result", result_handler);
  http->Post("/mcp/result", result_handler);
  http->Get("/mcp/result", result_handler);
  http->Put("/mcp/result", result_handler);
  http->Delete("/mcp/result", result_handler);
  http->Patch("/mcp/result", result_handler);

  httplib::Server* server = http.get();
  {
    std::lock_guard lock(st->mu);
    st->http = std::move(http);
  }
  const int port = options_.port;
  st->listener = std::thread([st, server, port, listen_socket] {
    errno = 0;
    int bound = port == 0 ? server->bind_to_any_port("127.0.0.1") : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    const int bind_errno = errno;
    if (bound >= 0) internal::widen_backlog(*listen_socket);
    {
      std::lock_guard lock(st->mu);
      st->bound_port = bound < 0 ? -1 : bound;
      st->listening_changed.notify_all();
    }
    if (bound < 0) {
      log_line("[MCP] HTTP server error: listen tcp 127.0.0.1:" + std::to_string(port) + ": " +
               (bind_errno != 0 ? std::strerror(bind_errno) : "cannot listen"));
    } else {
      log_line("[MCP] Starting MCP server on http://localhost:" + std::to_string(bound));
      server->listen_after_bind();
    }
    std::lock_guard lock(st->mu);
    st->listen_finished = true;
    st->listening_changed.notify_all();
  });
  return {};
}

int MCPServer::wait_until_listening(std::chrono::milliseconds timeout) const {
  auto st = state_;
  std::unique_lock lock(st->mu);
  st->listening_changed.wait_for(lock, timeout, [&] { return st->bound_port != 0; });
  if (st->bound_port <= 0) return -1;
  // Bound is not yet accepting: wait until the accept loop runs.
  httplib::Server* server = st->http.get();
  int port = st->bound_port;
  lock.unlock();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (server && !server->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return server && server->is_running() ? port : -1;
}

brimvale::Status MCPServer::stop() {
  auto st = state_;
  httplib::Server* server = nullptr;
  {
    std::lock_guard lock(st->mu);
    if (st->stopped) return {};
    st->stopped = true;
    server = st->http.get();
  }
  if (!server) return {};
  log_line("[MCP] Stopping MCP server...");
  // Waiting calls and open streams end first; then the listener and the connection threads.
  st->pending.close();
  st->transport->close();
  // A stop that comes before the listener reached its accept loop would be lost: repeat it.
  for (;;) {
    server->stop();
    std::unique_lock lock(st->mu);
    if (st->listening_changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return st->listen_finished; })) break;
  }
  if (st->listener.joinable()) st->listener.join();
  return {};
}

WaitOutcome MCPServer::dispatch_ui_action(std::string_view action, nlohmann::json arguments,
                                          std::chrono::milliseconds timeout) {
  if (!arguments.is_object()) arguments = nlohmann::json::object();
  return rendezvous(timeout, [&](const std::string& id) {
    arguments["action"] = action;
    arguments.update(event_payload(id));
    program_.emit("mcp:ui_action", arguments);
  });
}

nlohmann::json MCPServer::event_payload(const std::string& request_id) const {
  return nlohmann::json{{"request_id", request_id}, {"result_key", result_key_}};
}

WaitOutcome MCPServer::wait_for_execution_result(const std::string& request_id, std::chrono::milliseconds timeout) {
  return state_->pending.wait(request_id, timeout);
}

void MCPServer::deliver_execution_result(std::string_view request_id, std::string result) {
  state_->pending.deliver(request_id, std::move(result));
}

}  // namespace brimvale::mcp
