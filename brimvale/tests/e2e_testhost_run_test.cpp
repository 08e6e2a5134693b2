// End to end through the test host program: workspace files made by bound calls, then Go script runs that use them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "brimvale/kernel/protocol.h"

#include "brimvale/tests/e2e_testhost_client.h"
#include "brimvale/tests/test_support.h"

namespace brimvale::testing {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

class TestHostEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path program = built_program("brimvale-testhost");
    ASSERT_TRUE(fs::exists(program)) << program << " is not built";
    fs::create_directories(host_cwd());
    host_.emplace(program, tmp_.str(), host_cwd().string(), extra_env());
    ASSERT_GT(host_->port(), 0) << "the host never said where it listens:\n" << host_->output();
    bridge_.emplace(host_->port());
    ASSERT_TRUE(bridge_->wait_until_open()) << host_->output();
  }

  void TearDown() override {
    bridge_.reset();
    if (host_) host_.reset();
  }

  // A call that must succeed; its value.
  Json must(const std::string& method, const Json& args = Json::array()) {
    BridgeClient::Result r = bridge_->call(method, args);
    EXPECT_TRUE(r.ok) << method << " failed: " << r.error;
    return r.value;
  }

  // The HTML of one run of `code`.
  std::string run(const std::string& code) {
    Json html = must("ExecuteCode", Json::array({code}));
    return html.is_string() ? html.get<std::string>() : html.dump();
  }

  [[nodiscard]] fs::path host_cwd() const { return tmp_ / "host"; }
  [[nodiscard]] virtual std::vector<std::string> extra_env() const { return {}; }

  ScratchDir tmp_;
  std::optional<TestHostProcess> host_;
  std::optional<BridgeClient> bridge_;
};

TEST_F(TestHostEndToEnd, ScriptReadsAWorkspaceFileAndPrintsColouredEscapedHtml) {
  Json info = must("GetWorkspaceInfo");
  ASSERT_TRUE(info.value("isTemp", false)) << info.dump();
  const fs::path folder = info.value("workDir", std::string());
  // The temporary workspace lives where the host's TMPDIR says.
  ASSERT_EQ(folder.parent_path(), tmp_.path()) << info.dump();

  // What the page does for a new file: create it, push the editor text, let the autosave write it.
  const std::string content = "<b>Tom & \"Jerry\"</b>'s";
  must("CreateNewFile", Json::array({"notes/input.txt"}));
  must("UpdateFileContent", Json::array({"notes/input.txt", content}));
  EXPECT_EQ(read_text(folder / "notes/input.txt"), "") << "nothing is written before the save";
  must("AutoSaveTempWorkspace");
  ASSERT_EQ(read_text(folder / "notes/input.txt"), content);

  const std::string script = R"(import (
	"fmt"
	"os"
)

func main() {
	data, err := os.ReadFile("notes/input.txt")
	if err != nil {
		fmt.Println("read failed:", err)
		return
	}
	fmt.Printf("\x1b[1;31m%s\x1b[0m|\x1b[32mgreen\n", data)
	if err := os.WriteFile("out/copy.txt", data, 0o644); err != nil {
		fmt.Println("write failed:", err)
	}
}
)";
  // Written before the run: the relative write needs the folder.
  must("CreateFolder", Json::array({"out"}));
  EXPECT_EQ(run(script),
            "<span class='ansi-bold'><span class='ansi-fg-31'>&lt;b&gt;Tom &amp; &#34;Jerry&#34;&lt;/b&gt;&#39;s"
            "</span></span>|<span class='ansi-fg-32'>green\n</span>");

  // Relative paths of the script meant the workspace folder, and the page's refresh finds the new file.
  EXPECT_EQ(read_text(folder / "out/copy.txt"), content);
  Json files = must("GetWorkspaceFiles");
  bool listed = false;
  for (const auto& f : files) listed = listed || f.value("name", std::string()) == "out/copy.txt";
  EXPECT_TRUE(listed) << files.dump();

  // Closing the host discards its temporary workspace.
  bridge_.reset();
  std::optional<int> code = host_->stop();
  ASSERT_TRUE(code.has_value()) << "the host did not end:\n" << host_->output();
  EXPECT_EQ(*code, 0) << host_->output();
  EXPECT_NE(host_->output().find("Brimvale is shutting down..."), std::string::npos) << host_->output();
  EXPECT_FALSE(fs::exists(folder));
}

// The script a new file starts with imports the library and runs as it is; the completion
// list names the library's and the standard packages' members.
TEST_F(TestHostEndToEnd, TheDefaultScriptRunsAndTheSymbolListNamesTheLibrary) {
  const std::string code = must("GetDefaultCode").get<std::string>();
  const std::string html = run(code);
  // In order: the greeting, the log line (with its time), the labelled list display.
  const std::string parts[] = {"Hello, World!\n", "this is a log message\n", "--- Showing: My_Data ---",
                               "DataList", "(3 items)", "mean=2.00, min=1.00, max=3.00, range=2.00",
                               "Index", "Value"};
  size_t at = 0;
  for (const std::string& part : parts) {
    size_t found = html.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << " after " << at << " in:\n" << html;
    at = found + part.size();
  }
  EXPECT_EQ(html.find("error-message"), std::string::npos) << html;

  Json symbols = must("GetSymbols");
  auto has = [&](const std::string& s) { return std::find(symbols.begin(), symbols.end(), s) != symbols.end(); };
  for (const char* s : {"moxela.NewDataList", "moxela.Show", "moxs.DL", "parallel.GroupUp", "fmt.Println"}) {
    EXPECT_TRUE(has(s)) << s;
  }
  for (const char* s : {"moxela._IDataList", "moxela._IDataTable", "moxs.UseDT", "moxela.dlSum"}) {
    EXPECT_FALSE(has(s)) << s;
  }
}

TEST_F(TestHostEndToEnd, FailedRunsComeBackAsEscapedTextAfterTheOutput) {
  struct Case {
    std::string name;
    std::string code;
    std::string want_start;  // the HTML begins with this
    std::string want_inside;  // and holds this
  } cases[] = {
      // Output without a line break, then the failure on a line of its own.
      {"panic after partial output", "print(\"half\")\npanic(\"<boom> & 'bang'\")\n",
       "half\nFailed to execute code: ", "&lt;boom&gt; &amp; &#39;bang&#39;"},
      {"compile error", "x := \n", "Failed to execute code: ", ""},
      {"missing file", "import \"os\"\n_, err := os.ReadFile(\"absent.txt\")\nif err != nil {\n\tpanic(err)\n}\n",
       "Failed to execute code: ", "absent.txt"},
      // os.Exit ends the run, not the host.
      {"exit", "import (\n\t\"fmt\"\n\t\"os\"\n)\nfmt.Println(\"bye\")\nos.Exit(3)\n", "bye\nFailed to execute code: ",
       "exit status 3"},
  };
  for (const auto& c : cases) {
    std::string html = run(c.code);
    EXPECT_EQ(html.substr(0, c.want_start.size()), c.want_start) << c.name << "\n" << html;
    EXPECT_NE(html.find(c.want_inside), std::string::npos) << c.name << "\n" << html;
  }
  // The host is still there and runs the next script normally.
  EXPECT_EQ(run("print(6 * 7)\n"), "42");
}

TEST_F(TestHostEndToEnd, LargeAndOverlappingRunsKeepTheirOutputWhole) {
  // Two megabytes of output, with characters to escape, come back whole in one answer.
  const std::string big = R"(import (
	"fmt"
	"strings"
)

line := strings.Repeat("x", 1021) + "<&\n"
for i := 0; i < 2048; i++ {
	fmt.Print(line)
}
fmt.Print("end")
)";
  std::string html = run(big);
  const std::string line = std::string(1021, 'x') + "&lt;&amp;\n";
  ASSERT_EQ(html.size(), 2048 * line.size() + 3) << html.substr(0, 200);
  EXPECT_EQ(html.substr(0, line.size()), line);
  EXPECT_EQ(html.substr(html.size() - line.size() - 3), line + "end");

  // Two runs posted at once: each answer holds its own output only, in its own order.
  auto script = [](const std::string& tag) {
    return "import (\n\t\"fmt\"\n\t\"time\"\n)\n"
           "fmt.Print(\"" + tag + "1 \")\n"
           "time.Sleep(300 * time.Millisecond)\n"
           "fmt.Print(\"" + tag + "2\")\n";
  };
  std::optional<BridgeClient::Result> first;
  std::thread other([&] { first = bridge_->call("ExecuteCode", Json::array({script("A")})); });
  BridgeClient::Result second = bridge_->call("ExecuteCode", Json::array({script("B")}));
  other.join();
  ASSERT_TRUE(first && first->ok && second.ok);
  EXPECT_EQ(first->value, "A1 A2");
  EXPECT_EQ(second.value, "B1 B2");
}

TEST_F(TestHostEndToEnd, RunsFollowTheWorkspaceFolderAndLeaveTheHostWhereItWas) {
  const fs::path project = tmp_ / "project";
  EXPECT_EQ(must("CreateWorkspaceAt", Json::array({project.string()})), project.string());
  must("CreateNewFile", Json::array({"data/input.csv"}));
  must("UpdateFileContent", Json::array({"data/input.csv", "a,b\n1,2\n"}));
  must("SaveFile", Json::array({"data/input.csv"}));

  const std::string where = R"(import (
	"fmt"
	"os"
)

data, err := os.ReadFile("data/input.csv")
if err != nil {
	panic(err)
}
wd, _ := os.Getwd()
fmt.Print(wd, "|", string(data))
err = os.WriteFile("written.txt", []byte("here"), 0o644)
if err != nil {
	panic(err)
}
)";
  EXPECT_EQ(run(where), fs::canonical(project).string() + "|a,b\n1,2\n");
  EXPECT_EQ(read_text(project / "written.txt"), "here");

  // Without a workspace a run stays in the host's own folder: the first run's switch was undone.
  must("CleanupWorkspace");
  EXPECT_TRUE(fs::exists(project / "data/input.csv")) << "a folder workspace is never removed";
  const std::string after = R"(import (
	"fmt"
	"os"
)

wd, _ := os.Getwd()
fmt.Print(wd)
os.WriteFile("after.txt", []byte("x"), 0o644)
)";
  EXPECT_EQ(run(after), fs::canonical(host_cwd()).string());
  EXPECT_TRUE(fs::exists(host_cwd() / "after.txt"));
  EXPECT_FALSE(fs::exists(project / "after.txt"));
}

TEST_F(TestHostEndToEnd, TermDuringARunStopsTheHostAndRemovesItsTemporaryWorkspace) {
  const fs::path folder = must("GetWorkspaceInfo").value("workDir", std::string());
  ASSERT_TRUE(fs::is_directory(folder));
  // A run that never ends by itself is still going when the host is asked to stop.
  std::thread endless([&] { (void)bridge_->call("ExecuteCode", Json::array({"for {\n}\n"}), std::chrono::seconds(30)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto started = std::chrono::steady_clock::now();
  const std::optional<int> code = host_->stop(std::chrono::seconds(20));
  EXPECT_EQ(code, 0) << host_->output();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_FALSE(fs::exists(folder)) << "the temporary workspace was left behind";
  endless.join();  // the call ends with the host's stream
}

// The host's kernels with the test-only crash trigger switched on.
class TestHostKernels : public TestHostEndToEnd {
 protected:
  [[nodiscard]] std::vector<std::string> extra_env() const override {
    return {std::string(kernel::kTestHooksVariable) + "=1"};
  }

  // Starts a run of `code` on a call of its own, waits until it has made the file `marker` in the
  // workspace folder (after printing), presses Stop and gives the run's HTML and how long Stop
  // took to end it. No fixed sleep: a loaded machine may take long to start the run.
  std::pair<std::string, std::chrono::steady_clock::duration> run_and_stop(const std::string& code,
                                                                           const fs::path& marker) {
    std::string html;
    std::thread running([&] { html = run(code); });
    for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         !fs::exists(marker) && std::chrono::steady_clock::now() < give_up;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_EQ(must("StopExecution"), Json(true));
    running.join();
    return {html, std::chrono::steady_clock::now() - pressed};
  }
};

TEST_F(TestHostKernels, AKernelCrashIsReportedWithItsOutputAndTheIdeLivesOn) {
  // Unsaved work in the editor: pushed to the backend, not saved.
  must("CreateNewFile", Json::array({"draft.go"}));
  must("UpdateFileContent", Json::array({"draft.go", "unsaved edit"}));

  const std::string html = run(std::string(kernel::kTestCrashDirective) + R"(
import "fmt"

func main() { fmt.Println("before the crash") }
)");
  EXPECT_NE(html.find("before the crash\nFailed to execute code: the run&#39;s process ended: segmentation fault"),
            std::string::npos)
      << html;

  // The IDE answers, the edit is still there, and the next run works.
  EXPECT_EQ(must("GetFileContent", Json::array({"draft.go"})), Json("unsaved edit"));
  EXPECT_TRUE(must("IsWorkspaceModified").get<bool>());
  EXPECT_EQ(run("import \"fmt\"\n\nfunc main() { fmt.Println(\"next run\") }\n"), "next run\n");
}

TEST_F(TestHostKernels, StopEndsAnEndlessLoopAndABlockedNativeCall) {
  EXPECT_EQ(must("StopExecution"), Json(false)) << "nothing to stop";

  Json info = must("GetWorkspaceInfo");
  const fs::path folder = info.value("workDir", std::string());
  auto [looping, loop_took] = run_and_stop(R"(import (
	"fmt"
	"os"
)

func main() {
	fmt.Println("looping")
	os.WriteFile("looping.mark", nil, 0600)
	for {
	}
}
)",
                                           folder / "looping.mark");
  // The goal (well under a second) is the benchmark's; here a stop must simply come.
  EXPECT_LT(loop_took, std::chrono::seconds(30));
  EXPECT_EQ(looping, "looping\nFailed to execute code: execution stopped");

  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  auto [blocked, block_took] = run_and_stop(R"(import (
	"fmt"
	"os"
)

func main() {
	fmt.Println("waiting for a writer")
	os.WriteFile("waiting.mark", nil, 0600)
	os.ReadFile("pipe")
}
)",
                                            folder / "waiting.mark");
  EXPECT_LT(block_took, std::chrono::seconds(30));
  EXPECT_EQ(blocked, "waiting for a writer\nFailed to execute code: execution stopped");

  EXPECT_EQ(run("import \"fmt\"\n\nfunc main() { fmt.Println(\"after stop\") }\n"), "after stop\n");
}

}  // namespace
}  // namespace brimvale::testing
