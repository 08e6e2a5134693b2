// Tests of the notebook bridge through the backend's bound methods, with notebooks running in
// kernel processes: events per cell, run forms, Stop, Restart Kernel and executor keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "brimvale/app/app.h"
#include "platform/webview/scripted_dialogs.h"
#include "brimvale/kernel/protocol.h"
#include "brimvale/tests/test_support.h"
#include "brimvale/workspace/queries.h"

namespace brimvale {
namespace {

using namespace std::chrono_literals;
using bridge::Json;

std::string notebook(const std::vector<std::string>& sources) {
  Json cells = Json::array();
  for (const std::string& s : sources) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // "md:# notes" becomes a markdown cell with the source "# notes".
    bool md = s.rfind("md:", 0) == 0;
    cells.push_back({{"id", ""}, {"language", md ? "markdown" : "go"}, {"source", md ? s.substr(3) : s},
                     {"output", ""}, {"error", ""}});
  }
  return Json{{"version", 1}, {"cells", cells}, {"metadata", {{"createdAt", "2026-01-01"}}}}.dump();
}

class NotebookBridge : public ::testing::Test, protected testing::FolderWorkspace {
 protected:
  void SetUp() override {
    mcp::ServerOptions options;
    options.port = 0;
    // The options have to be in place before startup.
    app.set_mcp_options(options);
    app.startup();
    // Runs may be started from a second thread, so the handler takes the lock before it touches
    // the list.
    app.events().subscribe([this](std::string_view name, const Json& payload) {
      if (name != "gonote:cell-result") return;
      std::lock_guard lock(mu);
      events.push_back(payload);
    });
    testing::write_text(dir / "a/nb.gonote", "{}");
    testing::write_text(dir / "b/nb.gonote", "{}");
    ws = testing::use_folder(app.workspace(), dir.str());
    workspace::list_files(app.workspace());
    activate("a/nb.gonote");
  }
  // The handler uses mu and events, which are declared after app and so destroyed before it;
  // shutting down here happens while both still exist.
  void TearDown() override { app.shutdown(); }

  void activate(const std::string& path) { ASSERT_TRUE(call("SetActiveFile", {path}).ok) << path; }
  bridge::CallResult call(const std::string& method, Json args = Json::array()) {
    return app.methods().call(method, args);
  }
  // An index of -1 runs the whole notebook, n >= 0 runs cells 0 to n, and -(n + 2) runs cell n
  // alone: -2 is cell 0, -4 is cell 2. Old events are dropped first, so seen() reports the latest
  // run. The lock is released before the call because the handler takes the same non-recursive
  // mutex while the run is going on.
  bridge::CallResult run(const std::vector<std::string>& cells, std::int64_t index = -1) {
    {
      std::lock_guard lock(mu);
      events.clear();
    }
    return call("ExecuteGonoteCells", {notebook(cells), index});
  }
  std::vector<Json> seen() {
    std::lock_guard lock(mu);
    return events;
  }

  // Kernels inherit it: a cell printing the crash directive crashes its kernel.
  bool test_hooks = ::setenv(kernel::kTestHooksVariable.data(), "1", 1) == 0;
  platform::webview::ScriptedDialogs dialogs;
  // Members are initialised in declaration order: the environment variable is set and the dialogs
  // exist before the app that refers to them is built.
  App app{dialogs, InterpreterHooks{.kernel_program = BRIMVALE_KERNEL_PROGRAM}};
  std::mutex mu;
  std::vector<Json> events;
};

std::vector<std::int64_t> indices(const Json& list) {
  std::vector<std::int64_t> out;
  for (const Json& r : list) out.push_back(r["index"].get<std::int64_t>());
  return out;
}

TEST_F(NotebookBridge, RunFormsEventsAndResults) {
  // The doubled backslashes leave the escape for Go to interpret, so it is the running cell that
  // prints the ESC byte. The last cell also needs x from the first.
  std::vector<std::string> cells = {"x := 20", "md:# notes", "fmt.Println(\"\\x1b[31mred\\x1b[0m\")\nx + 1"};
  auto all = run(cells);
  ASSERT_TRUE(all.ok) << all.error;
  EXPECT_EQ(indices(all.value), (std::vector<std::int64_t>{0, 1, 2}));
  // Comparing whole vectors checks the number, the order and the payload of the events in one go.
  EXPECT_EQ(seen(), std::vector<Json>(all.value.begin(), all.value.end())) << "one event per cell, before the call returns";
  EXPECT_EQ(all.value[1], (Json{{"index", 1}, {"language", "markdown"}, {"output", ""}}));
  // Outputs arrive as HTML: the colour sequence became a styled span.
  std::string html = all.value[2]["output"];
  EXPECT_NE(html.find("red"), std::string::npos) << html;
  EXPECT_EQ(html.find("\x1b"), std::string::npos) << html;
  EXPECT_FALSE(all.value[2].contains("error"));

  EXPECT_EQ(indices(run(cells, 1).value), (std::vector<std::int64_t>{0, 1}));
  EXPECT_EQ(indices(run(cells, -4).value), (std::vector<std::int64_t>{2}));
  auto beyond = run(cells, 5);
  ASSERT_FALSE(beyond.ok);
  EXPECT_EQ(beyond.error, "cell index out of range: 5");
  // The rest of the message depends on the JSON parser, so only its prefix is compared.
  auto broken = call("ExecuteGonoteCells", {"{", -1});
  ASSERT_FALSE(broken.ok);
  EXPECT_EQ(broken.error.rfind("invalid gonote json: ", 0), 0u) << broken.error;
  // ExecuteGonote runs every cell.
  EXPECT_EQ(indices(call("ExecuteGonote", {notebook(cells)}).value), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST_F(NotebookBridge, AFailingCellEndsTheRunWithoutACallError) {
  auto r = run({"ok := 1", "nope + ok", "after := 2"});
  ASSERT_TRUE(r.ok) << r.error;
  // Two results for three cells: the failing cell has one of its own, and the cell after it never
  // ran.
  ASSERT_EQ(r.value.size(), 2u);
  EXPECT_NE(r.value[1]["error"].get<std::string>().find("undefined: nope"), std::string::npos);
  auto only = run({"panic(\"boom\")"}, -2);
  ASSERT_TRUE(only.ok);
  ASSERT_EQ(only.value.size(), 1u);
  EXPECT_EQ(only.value[0]["error"], "boom");
}

TEST_F(NotebookBridge, VariablesLiveOnPerNotebookUntilRestart) {
  ASSERT_TRUE(run({"v := 41"}).ok);
  EXPECT_EQ(run({"v + 1"}).value[0]["output"], "42\n");
  // The notebook of the same name in another folder has an executor of its own.
  activate("b/nb.gonote");
  EXPECT_NE(run({"v"}).value[0]["error"].get<std::string>().find("undefined: v"), std::string::npos);
  activate("a/nb.gonote");
  // Coming back finds 41 still there, so changing the active notebook does not end the other one's
  // session.
  EXPECT_EQ(run({"v"}).value[0]["output"], "41\n");
  ASSERT_TRUE(call("ResetGonoteEnvironment").ok);
  EXPECT_NE(run({"v"}).value[0]["error"].get<std::string>().find("undefined: v"), std::string::npos);
  // Runs work in the workspace folder.
  EXPECT_EQ(run({"import \"os\"\nwd, _ := os.Getwd()\nwd"}).value[0]["output"], dir.str() + "\n");
}

TEST_F(NotebookBridge, StopEndsABlockedCellAndALongLibraryCallAndKeepsTheNotebookUsable) {
  ASSERT_TRUE(run({"kept := 7"}).ok);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string cell;
    bool survives;  // the interpreter ends it: the kernel and its variables stay
  } cases[] = {
      {"for {}", true},
      {"time.Sleep(time.Hour)", true},
      // A library call running script code (a mapping function) stops through the interpreter.
      {"l := moxela.NewDataList(1, 2, 3)\nl.Map(func(i int, v any) any {\n for {}\n return v\n})", true},
      // Opening a FIFO nobody writes blocks inside the C library, where stops are not seen: the
      // kernel is replaced.
      {"import \"os\"\nfmt.Println(\"opening\")\nos.ReadFile(\"fifo\")", false},
  };
  for (const Case& c : cases) {
    // Checks that kept is still defined before each case and imports time for the case that
    // sleeps.
    ASSERT_TRUE(run({"import \"time\"\nkept"}).ok);
    // The explicit launch policy matters: a deferred task would not start until get(), which comes
    // after the Stop. The second cell shows that a stopped run goes no further, hence one result
    // below.
    auto running = std::async(std::launch::async, [&] { return run({c.cell, "never := 1"}); });
    // The cell must already be running when Stop arrives. The FIFO case gets longer because it
    // also has to have printed "opening" and be blocked in the open.
    std::this_thread::sleep_for(c.survives ? 300ms : 1500ms);
    // The clock starts at the Stop, so the 10 s limit does not include the sleep above.
    auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(call("StopGonoteExecution").ok);
    auto r = running.get();
    auto took = std::chrono::steady_clock::now() - asked;
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.value.size(), 1u) << c.cell;
    EXPECT_EQ(r.value[0]["error"].get<std::string>().rfind("execution stopped", 0), 0u) << r.value[0];
    EXPECT_LT(took, 10s) << c.cell;
    auto after = run({"kept"});
    if (c.survives) {
      EXPECT_EQ(after.value[0]["output"], "7\n") << c.cell;
    } else {
      EXPECT_NE(r.value[0]["error"].get<std::string>().find("kernel was restarted"), std::string::npos);
      EXPECT_EQ(r.value[0]["output"], "opening\n") << "what the cell printed before is kept";
      EXPECT_NE(after.value[0]["error"].get<std::string>().find("undefined: kept"), std::string::npos);
      // The replaced kernel starts without variables; kept is defined again for the check after
      // the loop.
      ASSERT_TRUE(run({"kept := 7"}).ok);
    }
  }
  // Stop with nothing running changes nothing.
  ASSERT_TRUE(call("StopGonoteExecution").ok);
  EXPECT_EQ(run({"kept"}).value[0]["output"], "7\n");
}

TEST_F(NotebookBridge, StopWhileTheNotebookStartsIsNotLost) {
  // The first run makes the executor (library packages, default imports); Stops keep coming from
  // the moment the run is asked for until it ends.
  auto running = std::async(std::launch::async, [&] { return run({"for {}"}); });
  while (running.wait_for(20ms) != std::future_status::ready) ASSERT_TRUE(call("StopGonoteExecution").ok);
  auto r = running.get();
  ASSERT_TRUE(r.ok) << r.error;
  // An empty result is accepted too, since a Stop can land before the first cell starts.
  if (!r.value.empty()) EXPECT_EQ(r.value[0]["error"].get<std::string>().rfind("execution stopped", 0), 0u);
  // A Stop meant for the earlier run must not carry over and end this one.
  auto next = run({"1 + 1"});
  ASSERT_TRUE(next.ok) << next.error;
  EXPECT_EQ(next.value[0]["output"], "2\n") << next.value;
}

TEST_F(NotebookBridge, AKernelThatCrashesFailsItsCellKeepsItsOutputAndIsReplaced) {
  ASSERT_TRUE(run({"x := 1"}).ok);
  // The directive is printed after "before", so the test can tell that output from ahead of the
  // crash survives it. It works because the fixture sets the test-hooks variable.
  auto r = run({"x", "fmt.Println(\"before\")\nfmt.Println(\"" + std::string(kernel::kTestCrashDirective) + "\")", "never := 1"});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.value.size(), 2u) << r.value;
  EXPECT_EQ(r.value[0]["output"], "1\n");
  EXPECT_NE(r.value[1]["output"].get<std::string>().find("before"), std::string::npos) << r.value[1];
  EXPECT_EQ(r.value[1]["error"].get<std::string>().rfind("the notebook's kernel ended", 0), 0u) << r.value[1];
  // No reset is called in between: the next run gets a new kernel by itself, without x.
  EXPECT_NE(run({"x"}).value[0]["error"].get<std::string>().find("undefined: x"), std::string::npos);
  EXPECT_EQ(run({"2 * 21"}).value[0]["output"], "42\n");
}

TEST_F(NotebookBridge, WithoutAWorkspaceTheDefaultExecutorServes) {
  // With the workspace gone, the two runs below must still share one set of variables.
  app.workspace().set(nullptr);
  ASSERT_TRUE(run({"d := 3"}).ok);
  EXPECT_EQ(run({"d"}).value[0]["output"], "3\n");
}

}  // namespace
}  // namespace brimvale
