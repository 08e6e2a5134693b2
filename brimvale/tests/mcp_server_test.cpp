// The MCP server over loopback HTTP: the result endpoint, Host and Origin checks, waiting calls, start and stop.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "brimvale/app/app.h"
#include "platform/webview/scripted_dialogs.h"
#include "brimvale/mcp/mcp_server.h"
#include "brimvale/mcp/request_guard.h"

namespace brimvale::mcp {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
// Exercises the server over loopback HTTP from three sides: the page that posts answers, agents
// that hold event streams, and clients with a foreign Host or Origin. The fixture starts an App on
// a free port and records each event sent to the page; a test dispatches a call, reads its request
// id from the recorded event and posts the answer with the key of this start. Further tests build
// their own App to set limits, occupy the port or leave the server unstarted. Those that hold a
// stream open have to stop the server before they join the agent's thread.
constexpr const char* kPageOrigin = "app://localhost";

// A backend whose MCP server listens on a free port; records the events sent to the page.
class McpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions options;
    options.port = 0;
    options.tool_timeout = 5s;
    app.set_mcp_options(options);
    // Subscribed before startup so that the numbering used by request_id_of_event() starts with
    // the first event.
    app.events().subscribe([this](std::string_view name, const Json& payload) {
      std::lock_guard lock(mu);
      events.emplace_back(std::string(name), payload);
      changed.notify_all();
    });
    app.startup();
    server = app.mcp_server();
    ASSERT_TRUE(server);
    port = server->wait_until_listening(10s);
    ASSERT_GT(port, 0);
  }
  void TearDown() override { app.shutdown(); }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10, 0);
    return c;
  }

  // Posts an answer the way the page does, with this start's key.
  httplib::Result post_result(const std::string& id, const std::string& result) {
    // Without the key the endpoint answers 403, so tests that expect a delivery go through here.
    const Json body{{"request_id", id}, {"result", result}, {"result_key", server->result_key()}};
    return client().Post("/mcp/result", body.dump(), "application/json");
  }

  // The request id of the n-th event (1-based), once it was sent.
  std::string request_id_of_event(std::size_t n) {
    std::unique_lock lock(mu);
    changed.wait_for(lock, 10s, [&] { return events.size() >= n; });
    // If the event did not come within 10 s, the id is empty instead of an access past the end.
    return events.size() >= n ? events[n - 1].second.value("request_id", "") : "";
  }

  platform::webview::ScriptedDialogs dialogs;
  App app{dialogs};
  std::shared_ptr<MCPServer> server;
  int port = 0;
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::pair<std::string, Json>> events;  // guarded by mu
};

TEST_F(McpServerTest, ResultEndpointAnswersEachKindOfRequest) {
  struct Case {
    std::string method;
    std::string body;
    int status;
    std::string text;  // the plain-text failure, empty for 204
  };
  // The shape of a body is judged before its key: a numeric request_id or an object as result gets
  // 400 even with no key at all, while a well-formed body without the right key gets 403. A null
  // body counts as an empty object. With the right key, an id nobody waits for still gets 204.
  const Case cases[] = {
      {"OPTIONS", "", 204, ""},
      {"GET", "", 405, "method not allowed\n"},
      {"PUT", "{}", 405, "method not allowed\n"},
      {"DELETE", "", 405, "method not allowed\n"},
      {"POST", "{}", 400, "missing request_id\n"},
      {"POST", "null", 400, "missing request_id\n"},
      {"POST", R"({"request_id": "", "result": "x"})", 400, "missing request_id\n"},
      {"POST", "not json", 400, "invalid json\n"},
      {"POST", "[1, 2]", 400, "invalid json\n"},
      {"POST", R"({"request_id": 12, "result": "x"})", 400, "invalid json\n"},
      {"POST", R"({"request_id": "req-5", "result": {"a": 1}})", 400, "invalid json\n"},
      {"POST", R"({"request_id": "req-5", "result": "nobody waits", "result_key": "$KEY"})", 204, ""},
      {"POST", R"({"request_id": "req-5", "other": true, "result_key": "$KEY"})", 204, ""},
      {"POST", R"({"request_id": "req-5", "result": "forged"})", 403, "forbidden\n"},
      {"POST", R"({"request_id": "req-5", "result": "forged", "result_key": "0123"})", 403, "forbidden\n"},
      {"POST", R"({"request_id": "req-5", "result": "forged", "result_key": 7})", 400, "invalid json\n"},
  };
  for (const auto& c : cases) {
    httplib::Request req;
    req.method = c.method;
    req.path = "/mcp/result";
    req.body = c.body;
    // The key is known only once the server runs, so the table holds a marker of four characters
    // that is replaced here.
    if (auto at = req.body.find("$KEY"); at != std::string::npos) req.body.replace(at, 4, server->result_key());
    req.set_header("Origin", kPageOrigin);
    if (!c.body.empty()) req.set_header("Content-Type", "application/json");
    auto cl = client();
    auto res = cl.send(req);
    ASSERT_TRUE(res) << c.method << " " << c.body;
    EXPECT_EQ(res->status, c.status) << c.method << " " << c.body;
    EXPECT_EQ(res->body, c.text) << c.method << " " << c.body;
    // These headers are expected on refusals too; without them a browser would hide the response
    // from the page's script.
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), kPageOrigin);
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Methods"), "POST, OPTIONS");
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Headers"), "Content-Type");
    if (!c.text.empty()) {
      EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
      EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
    }
  }
  // The accepted answers for "req-5" had no waiting call, and they must not leave an entry behind.
  EXPECT_EQ(server->pending().size(), 0u);
}

TEST_F(McpServerTest, TwoPostsForOneCallDeliverTheFirstAndBothGet204) {
  // Dispatching blocks until the answer comes, so it runs on another thread while the test posts
  // as the page.
  auto call = std::async(std::launch::async, [&] { return server->dispatch_ui_action("read_file", {{"path", "a.go"}}, 10s); });
  const std::string id = request_id_of_event(1);
  ASSERT_FALSE(id.empty());
  {
    // The subscriber can add to events from another thread, so reading them takes the same lock.
    std::lock_guard lock(mu);
    EXPECT_EQ(events[0].first, "mcp:ui_action");
    // The call's arguments lie at the top level of the payload, next to the action, the id and the
    // key.
    EXPECT_EQ(events[0].second, (Json{{"path", "a.go"}, {"action", "read_file"}, {"request_id", id},
                                      {"result_key", server->result_key()}}));
  }
  auto first = post_result(id, "first");
  // 204 says only that the post was well-formed and had the right key, not that a call took the
  // answer. A page that posts twice therefore sees no error.
  auto second = post_result(id, "second");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->status, 204);
  EXPECT_EQ(second->status, 204);
  WaitOutcome outcome = call.get();
  ASSERT_TRUE(outcome.ok()) << outcome.error;
  EXPECT_EQ(*outcome.answer, "first");
}

TEST_F(McpServerTest, ACallWithoutAnswerTimesOutAndTheLatePostIsDropped) {
  // Runs on the test's own thread, as nobody answers and the call returns by itself after 50 ms.
  WaitOutcome outcome = server->dispatch_ui_action("list_files", nullptr, 50ms);
  EXPECT_EQ(outcome.error, "timeout waiting for execution result");
  EXPECT_EQ(server->pending().size(), 0u);
  const std::string id = request_id_of_event(1);
  {
    std::lock_guard lock(mu);
    // An absent map is replaced by a fresh one.
    EXPECT_EQ(events[0].second, (Json{{"action", "list_files"}, {"request_id", id}, {"result_key", server->result_key()}}));
  }
  auto late = post_result(id, "late");
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 204);
  EXPECT_EQ(server->pending().size(), 0u);
}

TEST_F(McpServerTest, TheBoundMethodDeliversLikeThePost) {
  auto call = std::async(std::launch::async, [&] { return server->dispatch_ui_action("get_workspace_info", {}, 10s); });
  const std::string id = request_id_of_event(1);
  // The page's bound method takes just the id and the text; unlike the HTTP endpoint it asks for
  // no key.
  auto r = app.methods().call("MCPExecutionResult", Json::array({id, "{\"initialized\":false}"}));
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(call.get().answer.value_or(""), "{\"initialized\":false}");
  // An id without a waiting call is ignored here as well, and not reported as an error.
  EXPECT_TRUE(app.methods().call("MCPExecutionResult", Json::array({"req-404", "x"})).ok);
}

TEST_F(McpServerTest, ForeignHostsAndOriginsAreRefusedOnEveryPath) {
  struct Case {
    std::string path;
    std::string method;
    std::string host;    // empty = the client's own
    std::string origin;  // empty = none
    int status;
  };
  const std::string own = "127.0.0.1:" + std::to_string(port);
  // Host and Origin must both pass before a path is looked at: an unknown session gives 404 with
  // an allowed host, but 403 once a foreign origin is added. The server's own http address is no
  // allowed origin either; only the page's origin is. The text "null", which browsers send for an
  // opaque origin, is refused too.
  const Case cases[] = {
      {"/mcp/result", "OPTIONS", "", kPageOrigin, 204},
      {"/mcp/result", "OPTIONS", "localhost:" + std::to_string(port), "", 204},
      {"/mcp/result", "OPTIONS", "evil.example:" + std::to_string(port), kPageOrigin, 403},
      {"/mcp/result", "OPTIONS", "", "http://evil.example", 403},
      {"/mcp/result", "OPTIONS", "", "null", 403},
      {"/mcp/result", "POST", "", "http://evil.example", 403},
      {"/mcp/result", "OPTIONS", "127.0.0.1:1", "", 403},
      {"/", "GET", "attacker.test", "", 403},
      {"/", "GET", "", "http://127.0.0.1:" + std::to_string(port), 403},
      {"/?sessionid=nope", "POST", own, "", 404},
      {"/?sessionid=nope", "POST", own, "https://agent.example", 403},
  };
  for (const auto& c : cases) {
    httplib::Request req;
    req.method = c.method;
    req.path = c.path;
    // Set by hand, this replaces the Host that the client would derive from its address.
    if (!c.host.empty()) req.set_header("Host", c.host);
    if (!c.origin.empty()) req.set_header("Origin", c.origin);
    if (c.method == "POST") {
      req.body = R"({"request_id": "req-1", "result": "x"})";
      req.set_header("Content-Type", "application/json");
    }
    auto cl = client();
    auto res = cl.send(req);
    ASSERT_TRUE(res) << c.path << " " << c.host << " " << c.origin;
    EXPECT_EQ(res->status, c.status) << c.method << " " << c.path << " host=" << c.host << " origin=" << c.origin;
  }
  // A host that serves the page from elsewhere names that origin; the old one is then foreign.
  server->set_page_origin("http://127.0.0.1:5555");
  auto cl = client();
  auto moved = cl.Options("/mcp/result", {{"Origin", "http://127.0.0.1:5555"}});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 204);
  EXPECT_EQ(moved->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:5555");
  auto old = cl.Options("/mcp/result", {{"Origin", kPageOrigin}});
  ASSERT_TRUE(old);
  EXPECT_EQ(old->status, 403);
}

TEST(RequestGuard, AcceptsLoopbackNamesOnItsOwnPortOnly) {
  RequestGuard guard{14320, "app://localhost"};
  struct Case {
    std::optional<std::string_view> host;
    bool allowed;
  };
  const Case cases[] = {
      {std::nullopt, true},         {"127.0.0.1:14320", true},  {"localhost:14320", true},
      {"LOCALHOST:14320", true},    {"[::1]:14320", true},      {"localhost", true},
      {"127.0.0.1:14321", false},   {"127.0.0.1:", false},      {"127.0.0.1:14320x", false},
      {"evil.test:14320", false},   {"localhost.evil:14320", false}, {"127.0.0.2:14320", false},
      {"[::1", false},              {"", false},                {"127.0.0.1:14320:1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(guard.host_allowed(c.host), c.allowed) << c.host.value_or("<none>");
  EXPECT_TRUE(guard.origin_allowed(std::nullopt));
  EXPECT_TRUE(guard.origin_allowed("app://localhost"));
  // The origin has to match as a whole; beginning with the allowed one is not enough.
  EXPECT_FALSE(guard.origin_allowed("app://localhost.evil"));
  EXPECT_FALSE(guard.origin_allowed("http://localhost:14320"));
  EXPECT_FALSE((RequestGuard{14320, ""}.origin_allowed("app://localhost")));
}

TEST_F(McpServerTest, StopEndsOpenStreamsAndWaitingCallsPromptly) {
  // An agent's event stream stays open until the server stops.
  std::promise<std::string> endpoint;
  std::thread agent([&, p = port] {
    httplib::Client c("127.0.0.1", p);
    c.set_read_timeout(60, 0);
    std::string seen;
    bool told = false;
    c.Get("/", [&](const char* data, std::size_t len) {
      seen.append(data, len);
      if (!told && seen.find("\n\n") != std::string::npos) {
        endpoint.set_value(seen);
        told = true;
      }
      return true;
    });
    // Keeps the promise even when the stream ends before its first event, so the test fails on the
    // text instead of hanging.
    if (!told) endpoint.set_value(seen);
  });
  const std::string first = endpoint.get_future().get();
  EXPECT_EQ(first.rfind("event: endpoint\ndata: /?sessionid=", 0), 0u) << first;
  auto call = std::async(std::launch::async, [&] { return server->dispatch_ui_action("save_all_files", {}, 60s); });
  // The event shows that the call is under way, so stop() meets a waiting call and not one that
  // has yet to begin.
  ASSERT_FALSE(request_id_of_event(1).empty());

  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(server->stop().ok());
  // The receiver always returns true, so this join succeeds only if the server ends the stream.
  agent.join();
  EXPECT_EQ(call.get().error, "MCP server stopped");
  // Well under the 60 s that the stream and the call would each wait by themselves, so a pass
  // shows that stop() ended both.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  EXPECT_TRUE(server->stop().ok());  // a second stop does nothing
}

TEST(McpServerLimits, OversizedBodiesAndSessionsPastTheCapAreRefused) {
  platform::webview::ScriptedDialogs dialogs;
  App app(dialogs);
  ServerOptions options;
  options.port = 0;
  options.max_body_bytes = 4096;
  options.max_sessions = 1;
  app.set_mcp_options(options);
  app.startup();
  const int port = app.mcp_server()->wait_until_listening(10s);
  ASSERT_GT(port, 0);

  httplib::Client client("127.0.0.1", port);
  // The text alone is twice the limit of 4096 bytes. The body carries no key, so 413 instead of
  // 403 shows that the size is checked first.
  const std::string big = Json{{"request_id", "req-1"}, {"result", std::string(8192, 'x')}}.dump();
  auto oversized = client.Post("/mcp/result", big, "application/json");
  ASSERT_TRUE(oversized);
  EXPECT_EQ(oversized->status, 413);
  // A small body with the right key still passes, so the limit does not stop ordinary answers.
  const std::string keyed = Json{{"request_id", "req-1"}, {"result", "x"}, {"result_key", app.mcp_server()->result_key()}}.dump();
  auto small = client.Post("/mcp/result", keyed, "application/json");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->status, 204);

  // One stream is open; a second agent is turned away instead of taking another thread.
  std::promise<void> opened;
  std::atomic<bool> done{false};
  std::thread agent([&] {
    httplib::Client c("127.0.0.1", port);
    bool told = false;
    c.Get("/", [&](const char*, std::size_t) {
      // A promise can be set only once; a second set_value would throw, hence the flag.
      if (!told) opened.set_value();
      told = true;
      return !done.load();
    });
  });
  // Once the first bytes are here the session is counted, so the next request is sure to meet the
  // cap of 1.
  opened.get_future().wait();
  auto second = httplib::Client("127.0.0.1", port).Get("/");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 503);
  EXPECT_EQ(second->body, "too many sessions\n");
  done = true;
  // The agent sees done only when more data arrives, so the shutdown has to end its stream before
  // the join.
  app.shutdown();
  agent.join();
}

TEST(McpServerLifecycle, APortTakenIsLoggedAndTheIdeRunsOn) {
  httplib::Server squatter;
  // The squatter holds this port until the test ends, so the app's server cannot bind it.
  const int taken = squatter.bind_to_any_port("127.0.0.1");
  ASSERT_GT(taken, 0);
  platform::webview::ScriptedDialogs dialogs;
  App app(dialogs);
  ServerOptions options;
  options.port = taken;
  app.set_mcp_options(options);
  ::testing::internal::CaptureStderr();
  app.startup();
  ASSERT_TRUE(app.mcp_server());
  // -1 tells a server that failed to listen from one that is ready. The server object itself still
  // exists.
  EXPECT_EQ(app.mcp_server()->wait_until_listening(10s), -1);
  // Shut down before the captured text is read, so that it holds everything logged up to the end.
  app.shutdown();
  const std::string log = ::testing::internal::GetCapturedStderr();
  // What follows the port is the system's own error text, which varies, so only the fixed part is
  // compared.
  EXPECT_NE(log.find("[MCP] HTTP server error: listen tcp 127.0.0.1:" + std::to_string(taken) + ": "), std::string::npos)
      << log;
  // The MCPExecutionResult method does nothing harmful without a listening server.
  EXPECT_TRUE(app.methods().call("MCPExecutionResult", Json::array({"req-1", "x"})).ok);
}

TEST(McpServerLifecycle, StopWithoutAStartedServerIsSilent) {
  platform::webview::ScriptedDialogs dialogs;
  App app(dialogs);
  // Built directly from the app's services and not started, so stop() finds nothing to end and
  // must log nothing.
  MCPServer never_started(app.mcp_services(), ServerOptions{});
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(never_started.stop().ok());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Without a start-up there is no server, and the bound method is a no-op.
  EXPECT_FALSE(app.mcp_server());
  EXPECT_TRUE(app.methods().call("MCPExecutionResult", Json::array({"req-1", "x"})).ok);
}

}  // namespace
}  // namespace brimvale::mcp
