// The loopback test host: the backend's calls, events and dialogs over 127.0.0.1 HTTP with one event stream per page.
#include "brimvale/testhost/loopback_server.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "brimvale/assets/assets.h"
#include "brimvale/bridge/bounded_json.h"
#include "brimvale/bridge/page_call.h"
#include "brimvale/internal/listen_socket.h"

namespace brimvale::testhost {
namespace {

using Json = nlohmann::json;

// Pending messages of one page's event stream.
struct Stream {
  std::deque<std::string> messages;  // guarded by Hub::mutex
};

// Only the page this host serves may drive the backend: a request carrying another site's
// Origin, or a Host that is not this loopback address (DNS rebinding), is refused.
bool from_own_page(const httplib::Request& req, int port) {
  const std::string suffix = ":" + std::to_string(port);
  auto own_host = [&](std::string_view host) { return host == "127.0.0.1" + suffix || host == "localhost" + suffix; };
  if (req.has_header("Host") && !own_host(req.get_header_value("Host"))) return false;
  if (!req.has_header("Origin")) return true;  // not a browser page: a test driver on this machine
  std::string origin = req.get_header_value("Origin");
  constexpr std::string_view kScheme = "http://";
  return origin.rfind(kScheme, 0) == 0 && own_host(std::string_view(origin).substr(kScheme.size()));
}

std::string sse_message(std::string_view event, const Json& data) {
  return "event: " + std::string(event) + "\ndata: " + data.dump() + "\n\n";
}

}  // namespace

struct LoopbackServer::State {
  App& app;
  platform::webview::ScriptedDialogs& dialogs;
  httplib::Server server;
  std::thread listener;
  bridge::EventEmitter::SubscriptionId subscription = 0;

  // One lock orders every message across all streams: events and results leave in the order
  // they happened.
  std::mutex mutex;
  std::condition_variable changed;
  std::list<std::shared_ptr<Stream>> streams;  // guarded by mutex
  bool stopping = false;                        // guarded by mutex
  int port = 0;                                 // set once before serving
  int calls_running = 0;                        // guarded by mutex

  State(App& a, platform::webview::ScriptedDialogs& d) : app(a), dialogs(d) {}

  void broadcast(std::string message) {
    std::lock_guard lock(mutex);
    for (auto& s : streams) s->messages.push_back(message);
    changed.notify_all();
  }
};

LoopbackServer::LoopbackServer(App& app, platform::webview::ScriptedDialogs& dialogs)
    : state_(std::make_shared<State>(app, dialogs)) {}

LoopbackServer::~LoopbackServer() { stop(); }

int LoopbackServer::start(int port) {
  auto st = state_;
  // Calls, results and events are small: sent at once, not held back waiting for an ACK.
  st->server.set_tcp_nodelay(true);
  // Each open event stream holds one worker for its whole life.
  st->server.new_task_queue = [] { return new httplib::ThreadPool(32); };  // NOLINT: httplib owns it

  // Handlers live inside the state's own server: they hold it weakly, since a shared_ptr there
  // would be a cycle that keeps the state (and its server) alive forever.
  std::weak_ptr<State> weak = st;
  st->server.set_pre_routing_handler([weak](const httplib::Request& req, httplib::Response& res) {
    auto st = weak.lock();
    if (!st) return httplib::Server::HandlerResponse::Handled;
    if (req.path.rfind("/bridge/", 0) != 0 || from_own_page(req, st->port)) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    res.set_content("forbidden", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });

  st->subscription = st->app.events().subscribe([weak](std::string_view name, const Json& payload) {
    if (auto s = weak.lock()) s->broadcast(sse_message("event", Json{{"name", name}, {"payload", payload}}));
  });

  st->server.Get("/bridge/events", [weak](const httplib::Request&, httplib::Response& res) {
    auto st = weak.lock();
    if (!st) return;
    auto stream = std::make_shared<Stream>();
    {
      std::lock_guard lock(st->mutex);
      st->streams.push_back(stream);
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "text/event-stream",
        [st, stream](std::size_t, httplib::DataSink& sink) {
          std::unique_lock lock(st->mutex);
          st->changed.wait_for(lock, std::chrono::seconds(kKeepaliveSeconds),
                               [&] { return st->stopping || !stream->messages.empty(); });
          if (st->stopping) return false;
          std::string out;
          if (stream->messages.empty()) {
            out = ": keepalive\n\n";
          } else {
            while (!stream->messages.empty()) {
              out += stream->messages.front();
              stream->messages.pop_front();
            }
          }
          lock.unlock();
          return sink.is_writable() && sink.write(out.data(), out.size());
        },
        [st, stream](bool) {
          std::lock_guard lock(st->mutex);
          st->streams.remove(stream);
        });
  });

  st->server.Post("/bridge/call", [weak](const httplib::Request& req, httplib::Response& res) {
    auto st = weak.lock();
    if (!st) return;
    auto parsed = bridge::parse_page_call(req.body);
    if (auto* refusal = std::get_if<std::string>(&parsed)) {
      res.status = 400;
      res.set_content(*refusal, "text/plain");
      return;
    }
    bridge::PageCall call = std::move(std::get<bridge::PageCall>(parsed));
    {
      std::lock_guard lock(st->mutex);
      if (st->stopping) {
        res.status = 503;
        return;
      }
      ++st->calls_running;
    }
    std::thread([st, call = std::move(call)] {
      bridge::CallResult r = st->app.methods().call(call.method, call.args);
      Json out = r.ok ? Json{{"id", call.id}, {"ok", true}, {"value", r.value}}
                      : Json{{"id", call.id}, {"ok", false}, {"error", r.error}};
      st->broadcast(sse_message("result", out));
      std::lock_guard lock(st->mutex);
      --st->calls_running;
      st->changed.notify_all();
    }).detach();
    res.status = 202;
  });

  st->server.Post("/bridge/dialog", [weak](const httplib::Request& req, httplib::Response& res) {
    auto st = weak.lock();
    if (!st) return;
    bridge::BoundedJson parsed = bridge::parse_bounded_json(req.body);
    Json& body = parsed.value;
    if (!parsed.ok() || !body.is_object() || !body.contains("answers") || !body["answers"].is_array()) {
      res.status = 400;
      res.set_content("invalid dialog answers", "text/plain");
      return;
    }
    std::vector<std::string> answers;
    for (const auto& a : body["answers"]) answers.push_back(a.is_string() ? a.get<std::string>() : a.dump());
    st->dialogs.add_answers(answers);
    res.status = 204;
  });

  st->server.Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
    auto asset = assets::find(req.path);
    if (!asset) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    // Served from the embedded bytes as they are: compressing the 4 MB page script for every
    // load (the server's default) cost seconds per page, and on loopback it saves nothing.
    // A sized content provider is sent without compression.
    const std::string_view text = asset->text();
    res.set_content_provider(text.size(), std::string(asset->content_type),
                             [text](size_t offset, size_t length, httplib::DataSink& sink) {
                               return sink.write(text.data() + offset, length);
                             });
  });

  auto listen_socket = internal::own_listen_socket(st->server);
  int bound = port == 0 ? st->server.bind_to_any_port("127.0.0.1")
                        : (st->server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) return -1;
  internal::widen_backlog(*listen_socket);
  st->port = bound;
  st->listener = std::thread([st] { st->server.listen_after_bind(); });
  while (!st->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return bound;
}

bool LoopbackServer::stop(std::chrono::milliseconds grace) {
  auto st = state_;
  if (!st) return true;
  bool all_done = true;
  {
    std::unique_lock lock(st->mutex);
    if (st->stopping) return st->calls_running == 0;
    st->stopping = true;
    st->changed.notify_all();
    // Calls still running finish first, so none of them outlives the App it uses.
    auto finished = [&] { return st->calls_running == 0; };
    if (grace == std::chrono::milliseconds::max()) {
      st->changed.wait(lock, finished);
    } else {
      all_done = st->changed.wait_for(lock, grace, finished);
    }
  }
  if (st->subscription) st->app.events().unsubscribe(st->subscription);
  st->server.stop();
  if (st->listener.joinable()) st->listener.join();
  return all_done;
}

}  // namespace brimvale::testhost
