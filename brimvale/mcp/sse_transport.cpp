// The server-sent-events transport of MCP: sessions, their event streams and the POSTed JSON-RPC messages.
#include "brimvale/mcp/sse_transport.h"

#include "brimvale/mcp/http_replies.h"

#include <chrono>
#include <deque>
#include <thread>

#include "brimvale/bridge/bounded_json.h"
#include "brimvale/mcp/random_token.h"

namespace brimvale::mcp {
namespace {

// Carries JSON-RPC over two HTTP routes: a GET opens a session's event stream, and POSTs bring
// messages for that session. Responses are queued in the session and written by its stream, so a
// POST itself is only acknowledged. Tool calls run on their own threads, other messages on the
// POST's thread. Route handlers and call threads share one state object, whose lock guards the
// session table, the counts and the closing flag. Closing refuses new work, ends the streams and
// then waits for running calls.
std::string sse_event(std::string_view event, std::string_view data) {
  std::string out = "event: ";
  out.append(event).append("\ndata: ").append(data).append("\n\n");
  return out;
}

std::string json_line(const Json& value) {
  // One line, and text that is not UTF-8 is replaced rather than failing the response.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// The outbox between the threads that produce events and the one stream that writes them. Once
// closed it stays closed, and later messages are dropped, such as the answer of a tool that
// outlasts its client.
struct SseTransport::Session {
  std::mutex mu;
  std::condition_variable changed;
  std::deque<std::string> outgoing;  // guarded by mu
  bool closed = false;               // guarded by mu

  void send(std::string message) {
    std::lock_guard lock(mu);
    if (closed) return;
    outgoing.push_back(std::move(message));
    changed.notify_one();
  }
  void close() {
    std::lock_guard lock(mu);
    closed = true;
    changed.notify_all();
  }
};

// Held by shared pointer in the routes and in each call thread, so it outlives the transport
// object while either still uses it.
struct SseTransport::Shared {
  std::shared_ptr<const ProtocolServer> protocol;
  Limits limits;
  PeerProcess peer_process;

  mutable std::mutex mu;
  std::condition_variable calls_done;
  std::map<std::string, std::shared_ptr<Session>> sessions;  // guarded by mu
  std::map<long, std::size_t> sessions_by_process;           // guarded by mu; open streams per peer process
  std::size_t calls_running = 0;                             // guarded by mu
  bool closing = false;                                      // guarded by mu

  void answer(Session& session, const Json& message) const {
    if (auto response = protocol->handle(message)) session.send(sse_event("message", json_line(*response)));
  }

  // Runs a tool call on a thread of its own; false when closing.
  bool start_call(const std::shared_ptr<Shared>& self, std::shared_ptr<Session> session, Json message) {
    {
      std::lock_guard lock(mu);
      if (closing) return false;
      // Counted under the same lock that tested closing; otherwise close() could see zero calls
      // and return just before this one starts.
      ++calls_running;
    }
    std::thread([self, session = std::move(session), message = std::move(message)] {
      self->answer(*session, message);
      // Locked only after the answer is queued, so the tool runs without holding up other
      // sessions, and close() returns only once the call has finished with the protocol object.
      std::lock_guard lock(self->mu);
      if (--self->calls_running == 0) self->calls_done.notify_all();
    }).detach();
    return true;
  }
};

SseTransport::SseTransport(std::shared_ptr<const ProtocolServer> protocol, Limits limits, PeerProcess peer_process)
    : shared_(std::make_shared<Shared>()) {
  shared_->protocol = std::move(protocol);
  shared_->limits = limits;
  shared_->peer_process = std::move(peer_process);
}

SseTransport::~SseTransport() { close(); }

void SseTransport::mount(httplib::Server& server, const std::string& path) {
  auto shared = shared_;

  server.Get(path, [shared, path](const httplib::Request& req, httplib::Response& res) {
    auto session = std::make_shared<Session>();
    std::string id = random_token();
    // One process that keeps opening streams must not lock every other agent out.
    const long process = shared->peer_process ? shared->peer_process(req) : 0;
    {
      std::lock_guard lock(shared->mu);
      if (shared->closing) return plain_failure(res, 503, "server is stopping");
      if (shared->sessions.size() >= shared->limits.max_sessions) return plain_failure(res, 503, "too many sessions");
      // Limit checks, count and insertion happen under one lock, so two simultaneous opens cannot
      // both take the last place.
      std::size_t& of_process = shared->sessions_by_process[process];
      if (of_process >= shared->limits.max_sessions_per_process) {
        return plain_failure(res, 503, "too many sessions from one process");
      }
      ++of_process;
      shared->sessions.emplace(id, session);
    }
    // Queued after the session is registered and before the stream starts, so it is the first
    // event the client reads, and a POST to that address finds the session.
    session->send(sse_event("endpoint", path + "?sessionid=" + id));
    res.set_header("Cache-Control", "no-cache");
    const auto keepalive = std::chrono::seconds(shared->limits.keepalive_seconds);
    res.set_chunked_content_provider(
        "text/event-stream",
        [session, keepalive](std::size_t, httplib::DataSink& sink) {
          std::unique_lock lock(session->mu);
          session->changed.wait_for(lock, keepalive, [&] { return session->closed || !session->outgoing.empty(); });
          // Returning false ends the response; events still queued are not sent.
          if (session->closed) return false;
          std::string out;
          // Reached when the wait ran out with nothing to send. A line that starts with a colon is
          // an SSE comment, which clients ignore.
          if (session->outgoing.empty()) out = ": keepalive\n\n";
          while (!session->outgoing.empty()) {
            out += session->outgoing.front();
            session->outgoing.pop_front();
          }
          // Released before writing, so a slow client does not block the threads that call send().
          lock.unlock();
          return sink.is_writable() && sink.write(out.data(), out.size());
        },
        [shared, session, id, process](bool) {
          // Runs when the stream ends for whatever reason. A call still running keeps its own
          // pointer to the session, and closing it makes that late answer vanish.
          session->close();
          std::lock_guard lock(shared->mu);
          shared->sessions.erase(id);
          if (auto it = shared->sessions_by_process.find(process); it != shared->sessions_by_process.end()) {
            // Two streams of one process count down 2, 1, then the entry goes, so the map does not
            // keep processes that have left.
            if (--it->second == 0) shared->sessions_by_process.erase(it);
          }
        });
  });

  server.Post(path, [shared](const httplib::Request& req, httplib::Response& res) {
    std::string id = req.get_param_value("sessionid");
    std::shared_ptr<Session> session;
    {
      std::lock_guard lock(shared->mu);
      if (auto it = shared->sessions.find(id); it != shared->sessions.end()) session = it->second;
    }
    if (!session) return plain_failure(res, 404, "session not found");
    bridge::BoundedJson parsed = bridge::parse_bounded_json(req.body);
    if (!parsed.ok()) {
      const bool too_deep = parsed.refusal == bridge::JsonRefusal::too_deep;
      // The failure is reported twice: as a JSON-RPC error on the stream and as status 400 on this
      // POST.
      session->send(sse_event("message", json_line(too_deep ? ProtocolServer::too_deep_response()
                                                             : ProtocolServer::parse_error_response())));
      return plain_failure(res, 400, too_deep ? "json nested too deep" : "invalid json");
    }
    Json message = std::move(parsed.value);
    if (ProtocolServer::is_long_request(message)) {
      if (!shared->start_call(shared, session, std::move(message))) return plain_failure(res, 503, "server is stopping");
    } else {
      // Answered on this thread, so the response is already queued when the 202 goes out.
      shared->answer(*session, message);
    }
    res.status = 202;
    res.set_content("Accepted", "text/plain; charset=utf-8");
  });
}

void SseTransport::close() {
  auto shared = shared_;
  std::map<std::string, std::shared_ptr<Session>> sessions;
  {
    std::unique_lock lock(shared->mu);
    shared->closing = true;
    // Copied so that the sessions can be closed without holding the shared lock, which each ending
    // stream needs to remove itself.
    sessions = shared->sessions;
  }
  for (auto& [id, session] : sessions) session->close();
  std::unique_lock lock(shared->mu);
  // Running tools are not interrupted here, so this lasts as long as the slowest call.
  shared->calls_done.wait(lock, [&] { return shared->calls_running == 0; });
}

// A session counts until its stream's cleanup has run, so the number may stay above zero for a
// while after close().
std::size_t SseTransport::session_count() const {
  std::lock_guard lock(shared_->mu);
  return shared_->sessions.size();
}

}  // namespace brimvale::mcp
