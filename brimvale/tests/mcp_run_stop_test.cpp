// An MCP run tool whose call is abandoned stops the run the page started for it.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "brimvale/app/app.h"
#include "platform/webview/scripted_dialogs.h"
#include "brimvale/mcp/mcp_server.h"
#include "brimvale/runner/go_evaluator.h"

namespace brimvale::mcp {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Follows one tool call through the whole program: the agent posts execute_go_code, the page
// starts the code with ExecuteCode, and the code loops for ever. No answer is posted back, so the
// call times out, and giving up on it must also stop the run. Promises carry the endpoint, the
// answer and the end of the run from their threads to the test, which compares the times of the
// last two.
TEST(McpRunTools, AnAbandonedRunCallStopsItsRun) {
  platform::webview::ScriptedDialogs dialogs;
  App app(dialogs, InterpreterHooks{.make_evaluator = runner::make_go_evaluator, .kernel_program = BRIMVALE_KERNEL_PROGRAM});
  ServerOptions options;
  options.port = 0;
  // Short, because the test has to sit through this timeout before the run is stopped.
  options.tool_timeout = 800ms;
  app.set_mcp_options(options);

  // The page: runs the code of a run event with ExecuteCode, as its Run does.
  std::promise<std::pair<std::string, std::chrono::steady_clock::time_point>> page_run;
  std::thread page_thread;
  std::mutex page_mu;
  app.events().subscribe([&](std::string_view name, const Json& payload) {
    if (name != "mcp:execute_go_code") return;
    std::lock_guard lock(page_mu);
    // ExecuteCode returns only when the run ends, so it gets its own thread and the subscriber can
    // return at once. The code is copied, since payload is a reference that need not outlive the
    // callback.
    page_thread = std::thread([&, code = payload.value("code", "")] {
      bridge::CallResult r = app.methods().call("ExecuteCode", Json::array({code}));
      page_run.set_value({r.value.get<std::string>(), std::chrono::steady_clock::now()});
    });
  });
  app.startup();
  app.dom_ready();
  const int port = app.mcp_server()->wait_until_listening(10s);
  ASSERT_GT(port, 0);

  // The agent: an event stream, then one tools/call whose answer comes on the stream.
  std::promise<std::string> endpoint;
  std::promise<std::string> answer;
  std::thread agent([&] {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(60, 0);
    std::string seen;
    bool told_endpoint = false;
    bool told_answer = false;
    c.Get("/", [&](const char* data, std::size_t len) {
      seen.append(data, len);
      if (!told_endpoint && seen.find("\n\n") != std::string::npos) {
        // 6 is the length of "data: ", so the text from here to the line's end is the path to post
        // to.
        std::size_t at = seen.find("data: ") + 6;
        endpoint.set_value(seen.substr(at, seen.find('\n', at) - at));
        told_endpoint = true;
      }
      if (!told_answer && seen.find("Dispatched") != std::string::npos) {
        answer.set_value(seen);
        told_answer = true;
        // Returning false ends the Get, which lets this thread finish and be joined.
        return false;
      }
      return true;
    });
    // If the stream ends early the promises are still kept; otherwise the test would block on them
    // for ever.
    if (!told_endpoint) endpoint.set_value("");
    if (!told_answer) answer.set_value(seen);
  });
  const std::string path = endpoint.get_future().get();
  ASSERT_FALSE(path.empty());
  httplib::Client poster("127.0.0.1", port);
  const Json call = {{"jsonrpc", "2.0"},
                     {"id", 1},
                     {"method", "tools/call"},
                     {"params", {{"name", "execute_go_code"}, {"arguments", {{"code", "func main() { for {} }"}}}}}};
  auto posted = poster.Post(path, call.dump(), "application/json");
  ASSERT_TRUE(posted);

  const std::string stream = answer.get_future().get();
  const auto abandoned = std::chrono::steady_clock::now();
  EXPECT_NE(stream.find("Dispatched execute_go_code to frontend (no result): timeout waiting for execution result"),
            std::string::npos)
      << stream;
  auto [html, ended] = page_run.get_future().get();
  EXPECT_EQ(html, "Failed to execute code: execution stopped");
  // The loop cannot end by itself, so an end this soon after the timeout shows the stop. The
  // difference may be negative when the run ends before the answer is read.
  EXPECT_LT(ended - abandoned, 1s);

  agent.join();
  {
    // The subscriber sets page_thread under this lock. The page's thread does not take it, so
    // joining here cannot deadlock.
    std::lock_guard lock(page_mu);
    page_thread.join();
  }
  app.shutdown();
}

}  // namespace
}  // namespace brimvale::mcp
