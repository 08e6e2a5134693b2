// Drives the loopback test host over HTTP: calls, results and events on the stream, scripted dialogs, page assets.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "brimvale/app/app.h"
#include "platform/webview/scripted_dialogs.h"
#include "brimvale/tests/test_support.h"
#include "brimvale/testhost/loopback_server.h"

namespace brimvale::testhost {
namespace {

using Json = nlohmann::json;

// Reads one event stream in the background and splits it into (event, data) messages.
class StreamReader {
 public:
  // The thread starts in the constructor body and not in the initialiser list, so the mutex,
  // buffer and stop flag declared after thread_ already exist when the callback first touches
  // them.
  explicit StreamReader(int port) : client_("127.0.0.1", port) {
    // Limits how long a read may stay silent, so a dead stream ends the background request instead
    // of holding it open.
    client_.set_read_timeout(10, 0);
    thread_ = std::thread([this] {
      client_.Get("/bridge/events", [this](const char* data, std::size_t len) {
        std::lock_guard lock(mutex_);
        buffer_.append(data, len);
        // A chunk may carry half a message or several at once. Each block closed by a blank line
        // is taken out here, and an unfinished tail stays in buffer_ until the next chunk
        // completes it.
        for (std::size_t end; (end = buffer_.find("\n\n")) != std::string::npos;) {
          std::string block = buffer_.substr(0, end);
          buffer_.erase(0, end + 2);
          // A leading colon marks a comment in the event-stream format. It has no event or data
          // line, so it must be skipped before the fixed offsets below are applied.
          if (block.rfind(":", 0) == 0) {
            ++keepalives_;
            continue;
          }
          auto nl = block.find('\n');
          // Both offsets skip a prefix of 7 characters: "event: " at the start, then the newline
          // plus "data: ". For "event: result\ndata: {}" the newline is at 13, so the name is the
          // 6 characters from 7 and the JSON starts at 20.
          messages_.emplace_back(block.substr(7, nl - 7), Json::parse(block.substr(nl + 7)));
        }
        changed_.notify_all();
        // Returning false makes the client drop the request, but this is only reached when data
        // arrives. The destructor therefore stops the client as well.
        return !stop_;
      });
    });
  }
  ~StreamReader() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    client_.stop();
    // The join has to come before the members are destroyed, because the callback uses the buffer,
    // the mutex and the condition variable until the request returns.
    thread_.join();
  }

  // Waits until `count` messages arrived; returns them.
  std::vector<std::pair<std::string, Json>> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping, so messages that came earlier count. A timeout is
    // not reported: the caller gets whatever has arrived, which is why the tests assert the size
    // before indexing.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return messages_.size() >= count; });
    return messages_;
  }
  int keepalives() {
    std::lock_guard lock(mutex_);
    return keepalives_;
  }

 private:
  httplib::Client client_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string buffer_;
  std::vector<std::pair<std::string, Json>> messages_;
  int keepalives_ = 0;
  bool stop_ = false;
};

class TestHost : public ::testing::Test {
 protected:
  void SetUp() override {
    app.startup();
    app.dom_ready();
    // Port 0 lets the system pick a free port; the returned number is the one the clients connect
    // to.
    port = server.start(0);
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    // The server goes down first, so that no request can reach an app that is already shut down.
    server.stop();
    app.shutdown();
  }
  int post(const std::string& path, const Json& body) {
    httplib::Client client("127.0.0.1", port);
    auto res = client.Post(path.c_str(), body.dump(), "application/json");
    // Gives -1 when no response came at all, so a failed connection shows up as a wrong status. A
    // 202 only means that the call was accepted; its outcome arrives on the stream.
    return res ? res->status : -1;
  }

  platform::webview::ScriptedDialogs dialogs;
  // Declaration order matters here: the app is built on dialogs and the server on both, and
  // destruction runs the other way round.
  App app{dialogs};
  LoopbackServer server{app, dialogs};
  int port = 0;
};

TEST_F(TestHost, CallResultsAndEventsArriveOnTheStreamInOrder) {
  StreamReader stream(port);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the stream register

  EXPECT_EQ(post("/bridge/call", {{"id", 1}, {"method", "GetActiveFile"}, {"args", Json::array()}}), 202);
  auto first = stream.wait_for(1);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].first, "result");
  EXPECT_EQ(first[0].second, (Json{{"id", 1}, {"ok", true}, {"value", "main.go"}}));

  // A dialog route: the scripted folder answer, progress events, then the result.
  testing::ScratchDir dir;
  testing::write_text(dir / "a.txt", "abc");
  // The answer has to be queued before the call that opens the dialog.
  EXPECT_EQ(post("/bridge/dialog", {{"answers", {dir.str()}}}), 204);
  EXPECT_EQ(post("/bridge/call", {{"id", 2}, {"method", "OpenWorkspace"}, {"args", Json::array()}}), 202);
  // The count covers the whole stream so far: the earlier result, three progress events for the
  // single file, and the new result. The events are therefore at indexes 1 to 3.
  auto all = stream.wait_for(5);
  ASSERT_EQ(all.size(), 5u);
  std::vector<std::string> phases;
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(all[i].first, "event");
    EXPECT_EQ(all[i].second["name"], "workspace:open-progress");
    phases.push_back(all[i].second["payload"]["phase"]);
  }
  EXPECT_EQ(phases, (std::vector<std::string>{"start", "progress", "done"}));
  EXPECT_EQ(all[4].first, "result");
  EXPECT_EQ(all[4].second, (Json{{"id", 2}, {"ok", true}, {"value", dir.str()}}));

  EXPECT_EQ(post("/bridge/call", {{"id", 3}, {"method", "GetFileContent"}, {"args", {"../x"}}}), 202);
  auto errors = stream.wait_for(6);
  ASSERT_EQ(errors.size(), 6u);
  // A failing method is still accepted with 202; the failure shows only in this message, with ok
  // false and an error in place of a value.
  EXPECT_EQ(errors[5].second, (Json{{"id", 3}, {"ok", false}, {"error", "invalid path: ../x"}}));
}

TEST_F(TestHost, KeepaliveCommentsFlowOnAnIdleStream) {
  StreamReader stream(port);
  // Waits one full keepalive interval plus a margin, so at least one comment is due whatever the
  // constant is set to.
  std::this_thread::sleep_for(std::chrono::milliseconds(LoopbackServer::kKeepaliveSeconds * 1000 + 700));
  EXPECT_GE(stream.keepalives(), 1);
}

TEST_F(TestHost, OnlyItsOwnPageMayCall) {
  httplib::Client client("127.0.0.1", port);
  const std::string body = Json{{"id", 1}, {"method", "GetVersion"}, {"args", Json::array()}}.dump();
  struct Case {
    httplib::Headers headers;
    int status;
  };
  const std::string own = "http://127.0.0.1:" + std::to_string(port);
  // The fourth origin begins with the page's complete own origin, so a mere prefix comparison
  // would let it through. The text "null" is what browsers send for an opaque origin.
  const std::vector<Case> cases = {
      {{{"Origin", own}}, 202},
      {{{"Origin", "http://localhost:" + std::to_string(port)}}, 202},
      {{{"Origin", "http://evil.example"}}, 403},
      {{{"Origin", own + ".evil.example"}}, 403},
      {{{"Origin", "null"}}, 403},
  };
  for (const auto& c : cases) {
    // Body and content type are the same for each case, which leaves the Origin header alone to
    // decide between 202 and 403.
    auto res = client.Post("/bridge/call", c.headers, body, "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << c.headers.begin()->second;
  }
  httplib::Client rebound("127.0.0.1", port);
  auto res = rebound.Post("/bridge/dialog", {{"Host", "attacker.example:" + std::to_string(port)}},
                          R"({"answers":["/"]})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
}

TEST_F(TestHost, RejectsMalformedRequestsAndServesThePage) {
  // Both bodies are valid JSON of the wrong shape, so parsing succeeds and the 400 has to come
  // from checking the structure.
  EXPECT_EQ(post("/bridge/call", Json::array({1, 2})), 400);
  EXPECT_EQ(post("/bridge/dialog", {{"answers", "not a list"}}), 400);
  httplib::Client client("127.0.0.1", port);
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
  auto missing = client.Get("/no/such/file.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

}  // namespace
}  // namespace brimvale::testhost
