// The MCP server against hostile peers: deeply nested JSON, other accounts, forged answers and stream hoarding.
#include <gtest/gtest.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "brimvale/app/app.h"
#include "brimvale/bridge/bounded_json.h"
#include "platform/webview/scripted_dialogs.h"
#include "brimvale/mcp/mcp_server.h"
#include "brimvale/mcp/peer_socket.h"

namespace brimvale::mcp {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Runs a real server on loopback and checks what it answers to peers that send over-nested JSON,
// answer with a wrong key, connect as another user or open too many streams. The fixture starts an
// App on a free port and keeps the latest event sent to the page; an agent stream reads
// server-sent events on its own thread. A test posts to the endpoint that the stream announces and
// finds the JSON-RPC answer on the stream. For UI calls the test plays the page, copying
// request_id and result_key from the event into its post. In fixture tests start() must come
// first, since it sets port and server.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// One agent's event stream: collects the events, and knows the session's endpoint.
class AgentStream {
 public:
  explicit AgentStream(int port) : client_("127.0.0.1", port) {
    client_.set_read_timeout(60, 0);
    // The thread starts in the body, not in the initializer list: mu_, changed_ and the flags are
    // declared after reader_ and would not exist yet.
    reader_ = std::thread([this] {
      // Get blocks as long as the stream is open. The receiver sees stop_ only when another chunk
      // comes in.
      auto res = client_.Get("/", [this](const char* data, std::size_t len) {
        std::lock_guard lock(mu_);
        seen_.append(data, len);
        changed_.notify_all();
        return !stop_;
      });
      std::lock_guard lock(mu_);
      status_ = res ? res->status : -1;
      closed_ = true;
      changed_.notify_all();
    });
  }
  ~AgentStream() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    // An idle stream brings no chunk that would show stop_ to the reader, so the socket is shut
    // down to end Get; otherwise join() could wait out the 60 s read timeout. The lock is released
    // before this because the reader needs mu_ to finish.
    client_.stop();
    reader_.join();
  }

  // The path to post messages to, once the endpoint event came; empty when the stream was refused.
  std::string endpoint() {
    std::unique_lock lock(mu_);
    // A blank line ends the first event, so its data line is whole by then. "event:
    // endpoint\ndata: /?sessionid=ab\n\n" yields "/?sessionid=ab".
    changed_.wait_for(lock, 10s, [&] { return closed_ || seen_.find("\n\n") != std::string::npos; });
    constexpr std::string_view kPrefix = "event: endpoint\ndata: ";
    if (seen_.rfind(kPrefix, 0) != 0) return {};
    return seen_.substr(kPrefix.size(), seen_.find('\n', kPrefix.size()) - kPrefix.size());
  }

  // Waits until the stream carries `text`.
  bool wait_for(const std::string& text) {
    std::unique_lock lock(mu_);
    // Searches everything received since the stream opened, so text that arrived before this call
    // counts too.
    return changed_.wait_for(lock, 10s, [&] { return seen_.find(text) != std::string::npos; });
  }

  // The status is known only once Get has returned: 0 means the stream was still open after 10 s,
  // -1 that no response came.
  int refused_status() {
    std::unique_lock lock(mu_);
    changed_.wait_for(lock, 10s, [&] { return closed_; });
    return status_;
  }

 private:
  httplib::Client client_;
  std::thread reader_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::string seen_;     // guarded by mu_
  bool stop_ = false;    // guarded by mu_
  bool closed_ = false;  // guarded by mu_
  int status_ = 0;       // guarded by mu_
};

class HostilePeers : public ::testing::Test {
 protected:
  void start(ServerOptions options = {}) {
    // Port and tool timeout are overwritten whatever the caller passes; the other options, such as
    // the session limits, are kept.
    options.port = 0;
    options.tool_timeout = 5s;
    app.set_mcp_options(options);
    // Subscribed before startup so that no event is missed. Only the latest payload is kept,
    // whatever the event's name.
    app.events().subscribe([this](std::string_view, const Json& payload) {
      std::lock_guard lock(mu);
      last_event = payload;
      changed.notify_all();
    });
    app.startup();
    server = app.mcp_server();
    port = server->wait_until_listening(10s);
    ASSERT_GT(port, 0);
  }
  void TearDown() override { app.shutdown(); }

  httplib::Result post(const std::string& path, const std::string& body) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10, 0);
    return c.Post(path, body, "application/json");
  }

  Json wait_for_event() {
    std::unique_lock lock(mu);
    changed.wait_for(lock, 10s, [&] { return !last_event.is_null(); });
    Json event = last_event;
    // Taking the event clears it, so the next wait cannot return the same one. After a timeout the
    // result is null.
    last_event = nullptr;
    return event;
  }

  platform::webview::ScriptedDialogs dialogs;
  App app{dialogs};
  std::shared_ptr<MCPServer> server;
  int port = 0;
  std::mutex mu;
  std::condition_variable changed;
  Json last_event;  // guarded by mu
};

TEST(BoundedJson, CountsOnlyBracketsOutsideStrings) {
  struct Case {
    std::string text;
    std::size_t limit;
    bool within;
  };
  // In the sixth case the escaped backslash ends the string, so the brackets after it count and
  // reach depth 3, over the limit of 2. In the seventh, a count that wrapped below zero on the
  // stray closers would be over the limit.
  const std::vector<Case> cases = {
      {"[[1]]", 2, true},
      {"[[1]]", 1, false},
      {R"({"a": {"b": [1]}})", 3, true},
      {R"({"a": {"b": [1]}})", 2, false},
      {R"(["[[[[", "\"[[[["])", 1, true},
      {R"(["\\", [[]]])", 2, false},
      {"]]]][[", 2, true},
      {"", 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(bridge::json_nesting_within(c.text, c.limit), c.within) << c.text;
  // 512 levels is the deepest text accepted. One more is refused as too deep, not as invalid,
  // though it is well-formed.
  EXPECT_TRUE(bridge::parse_bounded_json(nested(512)).ok());
  EXPECT_EQ(bridge::parse_bounded_json(nested(513)).refusal, bridge::JsonRefusal::too_deep);
  EXPECT_EQ(bridge::parse_bounded_json("{").refusal, bridge::JsonRefusal::invalid);
}

TEST_F(HostilePeers, DeepJsonInEveryPartOfARequestIsAnsweredWithAnErrorAndTheServerServesOn) {
  start();
  AgentStream agent(port);
  const std::string endpoint = agent.endpoint();
  ASSERT_FALSE(endpoint.empty());
  const std::string deep = nested(100000);
  // The same 200,000 brackets stand in turn as a tool argument, the params, the method, the id and
  // the whole body, so no part of a message escapes the limit.
  const std::vector<std::string> bodies = {
      R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "read_file", "arguments": {"path": )" +
          deep + "}}}",
      R"({"jsonrpc": "2.0", "id": 2, "method": "tools/call", "params": )" + deep + "}",
      R"({"jsonrpc": "2.0", "id": 3, "method": )" + deep + "}",
      R"({"jsonrpc": "2.0", "id": )" + deep + R"(, "method": "ping"})",
      deep,
  };
  for (const auto& body : bodies) {
    auto res = post(endpoint, body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(res->body, "json nested too deep\n");
  }
  EXPECT_TRUE(agent.wait_for(R"("code":-32700,"message":"parse error: JSON nested more than 512 levels deep")"));

  // The post itself is only acknowledged with 202; the result comes on the stream, its keys sorted
  // because nlohmann::json orders object keys by name.
  auto ping = post(endpoint, R"({"jsonrpc": "2.0", "id": 77, "method": "ping"})");
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->status, 202);
  EXPECT_TRUE(agent.wait_for(R"({"id":77,"jsonrpc":"2.0","result":{}})"));

  // The result endpoint refuses the same and still hands the next answer over.
  auto refused = post("/mcp/result", R"({"request_id": "req-1", "result": )" + deep + "}");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(refused->body, "invalid json\n");
  // The dispatch blocks until it is answered, so it runs on another thread while this one acts as
  // the page.
  auto call = std::async(std::launch::async, [&] { return server->dispatch_ui_action("list_files", {}, 10s); });
  const Json event = wait_for_event();
  const Json answer{{"request_id", event["request_id"]}, {"result", "fine"}, {"result_key", event["result_key"]}};
  auto delivered = post("/mcp/result", answer.dump());
  ASSERT_TRUE(delivered);
  EXPECT_EQ(delivered->status, 204);
  EXPECT_EQ(call.get().answer.value_or(""), "fine");
}

TEST_F(HostilePeers, AForgedAnswerNeverReachesTheWaitingCall) {
  start();
  auto call = std::async(std::launch::async, [&] { return server->dispatch_ui_action("read_file", {{"path", "a"}}, 10s); });
  const Json event = wait_for_event();
  // Reading a missing key through operator[] of a const Json is undefined, so the key is checked
  // for first.
  ASSERT_TRUE(event.contains("result_key"));
  auto forged = post("/mcp/result", Json{{"request_id", event["request_id"]}, {"result", "forged"}}.dump());
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->status, 403);
  auto guessed = post("/mcp/result",
                      Json{{"request_id", event["request_id"]}, {"result", "forged"}, {"result_key", std::string(32, '0')}}.dump());
  ASSERT_TRUE(guessed);
  EXPECT_EQ(guessed->status, 403);
  auto page = post("/mcp/result",
                   Json{{"request_id", event["request_id"]}, {"result", "real"}, {"result_key", event["result_key"]}}.dump());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 204);
  // The first delivered answer wins, so "real" shows that neither refused post got through to the
  // call.
  EXPECT_EQ(call.get().answer.value_or(""), "real");
  // Each start has a key of its own.
  platform::webview::ScriptedDialogs other_dialogs;
  App other(other_dialogs);
  MCPServer second(other.mcp_services(), ServerOptions{});
  EXPECT_NE(second.result_key(), server->result_key());
}

// Runs a small HTTP client under /usr/bin/python3, optionally as another user; its output.
std::string run_client(const std::string& prefix, const std::string& url, const std::string& body = "") {
  // On success only the first line is read, because an event stream does not end by itself; an
  // error body is read whole.
  const std::string script =
      "import sys, urllib.request, urllib.error\n"
      "data = sys.argv[2].encode() if len(sys.argv) > 2 and sys.argv[2] else None\n"
      "req = urllib.request.Request(sys.argv[1], data=data, headers={'Content-Type': 'application/json'})\n"
      "try:\n"
      "    r = urllib.request.urlopen(req, timeout=10)\n"
      "    print(r.status, r.readline().decode().strip())\n"
      "except urllib.error.HTTPError as e:\n"
      "    print(e.code, e.read().decode().strip())\n"
      "except Exception as e:\n"
      "    print('failed', e)\n";
  // The script travels in an environment variable, so the shell need not quote it. The url and
  // body stand in single quotes and must not contain any.
  const std::string command = prefix + " /usr/bin/python3 -c \"$BRIMVALE_CLIENT\" '" + url + "' '" + body + "' 2>&1";
  ::setenv("BRIMVALE_CLIENT", script.c_str(), 1);
  // If popen fails the pointer is null: pclose is not called, the loop is skipped and the output
  // is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

TEST_F(HostilePeers, AConnectionFromAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  if (::access("/usr/bin/setpriv", X_OK) != 0 || ::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  start();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  // The client runs with user and group 65534 and no extra groups, so its socket belongs to a user
  // other than the server's.
  const std::string nobody = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups --";
  EXPECT_EQ(run_client(nobody, base + "/"), "403 forbidden\n");
  EXPECT_EQ(run_client(nobody, base + "/mcp/result", R"({"request_id": "req-1", "result": "x"})"), "403 forbidden\n");
  // The same client as this user gets the stream.
  EXPECT_EQ(run_client("", base + "/"), "200 event: endpoint\n");
}

TEST_F(HostilePeers, OneProcessCannotTakeEveryStream) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3";
  ServerOptions options;
  // The total of 10 is far above the three streams opened here, so the third can be refused only
  // for the per-process limit of 2.
  options.max_sessions = 10;
  options.max_sessions_per_process = 2;
  start(options);
  AgentStream first(port), second(port);
  // Waiting for both endpoints makes sure both sessions are counted before the third stream asks.
  ASSERT_FALSE(first.endpoint().empty());
  ASSERT_FALSE(second.endpoint().empty());
  AgentStream third(port);
  EXPECT_EQ(third.refused_status(), 503);
  // Another process still gets in.
  EXPECT_EQ(run_client("", "http://127.0.0.1:" + std::to_string(port) + "/"), "200 event: endpoint\n");
}

TEST(PeerSocket, FindsThisProcessAsTheOwnerOfItsOwnConnection) {
  httplib::Server server;
  std::promise<std::pair<uid_t, pid_t>> seen;
  server.Get("/", [&](const httplib::Request& req, httplib::Response& res) {
    // The client's end of the connection comes first, so the lookup finds the client's socket and
    // not the server's.
    auto peer = find_peer_socket({req.remote_addr, req.remote_port}, {req.local_addr, req.local_port});
    auto pid = peer ? process_holding_socket(peer->inode) : std::nullopt;
    // A failed lookup is reported as -1, which fails the comparisons below instead of leaving the
    // promise unset.
    seen.set_value({peer ? peer->uid : static_cast<uid_t>(-1), pid.value_or(-1)});
    res.set_content("ok", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread listener([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(1ms);
  httplib::Client("127.0.0.1", port).Get("/");
  auto [uid, pid] = seen.get_future().get();
  server.stop();
  listener.join();
  EXPECT_EQ(uid, ::geteuid());
  EXPECT_EQ(pid, ::getpid());
  EXPECT_FALSE(find_peer_socket({"127.0.0.1", 1}, {"127.0.0.1", 2}).has_value());
}

}  // namespace
}  // namespace brimvale::mcp
