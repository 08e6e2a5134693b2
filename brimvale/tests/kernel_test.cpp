// Runs in kernel processes: output kept as written, crashes reported and survived, Stop, executor
// keys, and a run's resources ending with the run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "brimvale/kernel/kernel_pool.h"
#include "brimvale/kernel/protocol.h"
#include "brimvale/runner/notebook_runner.h"
#include "brimvale/tests/test_support.h"

namespace brimvale::kernel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A loaded machine may take long to end a stopped run through the interpreter: tests that expect
// the interpreter to end it give it ample time, so only a run that never ends gets its kernel killed.
KernelOptions test_kernel_options(std::chrono::milliseconds stop_grace = std::chrono::seconds(60)) {
  return {.program = BRIMVALE_KERNEL_PROGRAM, .extra_env = {std::string(kTestHooksVariable) + "=1"}, .stop_grace = stop_grace};
}

// Polls `done` until it holds or a generous time has passed; whether it holds.
template <typename Condition>
bool eventually(Condition done) {
  for (auto give_up = Clock::now() + 120s; !done();) {
    if (Clock::now() > give_up) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

constexpr std::string_view kPrintPid = R"(import (
	"fmt"
	"os"
)

func main() { fmt.Print(os.Getpid()) }
)";

// Makes the file "endless" in its folder once it runs, then loops until stopped.
constexpr std::string_view kEndlessAfterAFile = R"(import "os"

func main() {
	os.WriteFile("endless", nil, 0600)
	for {
	}
}
)";

int open_fds_of(pid_t pid) {
  int count = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    ++count;
  }
  return count;
}

class KernelRuns : public ::testing::Test {
 protected:
  explicit KernelRuns(std::chrono::milliseconds stop_grace = std::chrono::seconds(60))
      : pool_(test_kernel_options(stop_grace)) {}

  KernelRunOutcome run(std::string_view code, std::string_view key = kScriptKernel) {
    return pool_.run(key, {std::string(code), scratch_.str()});
  }

  // Starts `code` in the background and stops it once `ready` holds (polled; a loaded machine
  // may take long to get there, so no fixed sleep decides it); the outcome and how long the stop took.
  template <typename Ready>
  std::pair<KernelRunOutcome, Clock::duration> run_and_stop(std::string_view code, Ready ready) {
    auto running = std::async(std::launch::async, [&] { return run(code); });
    EXPECT_TRUE(eventually(ready));
    auto asked = Clock::now();
    EXPECT_TRUE(pool_.stop(kScriptKernel));
    KernelRunOutcome outcome = running.get();
    return {std::move(outcome), Clock::now() - asked};
  }

  // Runs a trivial script so the script kernel is up; its process id.
  pid_t warm_script_kernel() {
    run(kPrintPid);
    return pool_.kernel_pid(kScriptKernel);
  }

  // True once the script has created `name` in the run's folder.
  auto file_made(std::string name) {
    return [path = scratch_.path() / name] { return fs::exists(path); };
  }

  // True once a thread of process `pid` waits inside an openat system call.
  static auto blocked_in_open(pid_t pid) {
    return [pid] {
      std::error_code ec;
      for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec); !ec && it != fs::directory_iterator();
           it.increment(ec)) {
        std::ifstream syscall(it->path() / "syscall");
        long number = -1;
        if (syscall >> number && number == SYS_openat) return true;
      }
      return false;
    };
  }

  testing::ScratchDir scratch_;
  KernelPool pool_;
};

// Runs whose stop the interpreter cannot see: the kernel is killed once the grace has passed.
class KernelKills : public KernelRuns {
 protected:
  KernelKills() : KernelRuns(std::chrono::milliseconds(400)) {}
};

TEST_F(KernelRuns, OutputArrivesInOrderAndTheKernelLivesOnBetweenRuns) {
  KernelRunOutcome first = run(R"(import (
	"fmt"
	"os"
)

func main() {
	fmt.Println("from the interpreter")
	out, _ := os.OpenFile("/dev/stdout", os.O_WRONLY, 0)
	out.WriteString("through the process's standard output\n")
	out.Close()
	fmt.Println(os.Getwd())
}
)");
  EXPECT_FALSE(first.error) << *first.error;
  EXPECT_EQ(first.interpreter_output, "from the interpreter\n" + fs::canonical(scratch_.path()).string() + " <nil>\n");
  EXPECT_EQ(first.captured_output, "through the process's standard output\n");

  KernelRunOutcome a = run(kPrintPid);
  KernelRunOutcome b = run(kPrintPid);
  EXPECT_EQ(a.interpreter_output, b.interpreter_output) << "one long-lived kernel serves script runs";
  EXPECT_EQ(a.interpreter_output, std::to_string(pool_.kernel_pid(kScriptKernel)));
  EXPECT_NE(a.interpreter_output, std::to_string(::getpid()));

  KernelRunOutcome failed = run("func main() { panic(\"boom\") }");
  ASSERT_TRUE(failed.error);
  EXPECT_NE(failed.error->find("boom"), std::string::npos) << *failed.error;
  EXPECT_FALSE(failed.kernel_ended);
}

TEST_F(KernelRuns, ACrashKeepsTheOutputSoFarNamesTheCauseAndTheNextRunWorks) {
  const pid_t before = pool_.kernel_pid(kScriptKernel);
  KernelRunOutcome crashed = run(std::string(kTestCrashDirective) + R"(
import "fmt"

func main() { fmt.Println("printed before the crash") }
)");
  EXPECT_TRUE(crashed.kernel_ended);
  ASSERT_TRUE(crashed.error);
  EXPECT_EQ(*crashed.error, "the run's process ended: segmentation fault");
  EXPECT_EQ(crashed.interpreter_output, "printed before the crash\n");

  KernelRunOutcome next = run(kPrintPid);
  EXPECT_FALSE(next.error);
  EXPECT_NE(next.interpreter_output, std::to_string(before));
  EXPECT_NE(next.interpreter_output, "");
}

TEST_F(KernelRuns, StopEndsAnEndlessLoopThroughTheInterpreter) {
  const pid_t kernel = warm_script_kernel();
  auto [outcome, took] = run_and_stop(R"(import (
	"fmt"
	"os"
)

func main() {
	fmt.Println("looping")
	os.WriteFile("looping", nil, 0600)
	for {
	}
}
)",
                                      file_made("looping"));
  // The goal (well under a second) is measured by the benchmark; here a stop must simply come.
  EXPECT_LT(took, 30s);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(*outcome.error, "execution stopped");
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.interpreter_output, "looping\n");
  EXPECT_FALSE(outcome.kernel_ended) << "the interpreter ended the run; the kernel stays";
  EXPECT_EQ(pool_.kernel_pid(kScriptKernel), kernel);
}

// Between file runs the kernel prepares the next run's interpreter with the common packages
// loaded. Whether a run finds it ready depends on the pause before it; every run behaves the same.
TEST_F(KernelRuns, RunsAfterAPauseBehaveAsFreshRuns) {
  const pid_t kernel = warm_script_kernel();
  std::this_thread::sleep_for(1500ms);
  KernelRunOutcome unimported = run("func main() { fmt.Println(1) }");
  ASSERT_TRUE(unimported.error);
  EXPECT_NE(unimported.error->find("undefined: fmt"), std::string::npos) << *unimported.error;

  std::this_thread::sleep_for(1500ms);
  KernelRunOutcome library = run(R"(import (
	"fmt"

	"github.com/brimvale-works/moxela"
)

func main() { fmt.Println(moxela.NewDataList(4, 5, 6).Len()) }
)");
  EXPECT_FALSE(library.error) << *library.error;
  EXPECT_EQ(library.interpreter_output, "3\n");

  std::this_thread::sleep_for(1500ms);
  auto [stopped, took] = run_and_stop(R"(import "os"

func main() {
	os.WriteFile("spinning", nil, 0600)
	for {
	}
}
)",
                                      file_made("spinning"));
  EXPECT_LT(took, 30s);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(pool_.kernel_pid(kScriptKernel), kernel);
}

TEST_F(KernelKills, StopEndsABlockedNativeCallByReplacingTheKernel) {
  // Opening a FIFO that nobody writes blocks inside the C library, where stops are not seen.
  ASSERT_EQ(::mkfifo((scratch_ / "fifo").c_str(), 0600), 0);
  const pid_t kernel = warm_script_kernel();
  auto [outcome, took] = run_and_stop(R"(import (
	"fmt"
	"os"
)

func main() {
	fmt.Println("opening")
	os.ReadFile("fifo")
}
)",
                                      blocked_in_open(kernel));
  EXPECT_LT(took, 30s);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(*outcome.error, "execution stopped");
  EXPECT_TRUE(outcome.kernel_ended);
  EXPECT_EQ(outcome.interpreter_output, "opening\n");

  KernelRunOutcome next = run("import \"fmt\"\n\nfunc main() { fmt.Println(\"again\") }\n");
  EXPECT_FALSE(next.error);
  EXPECT_EQ(next.interpreter_output, "again\n");
}

TEST_F(KernelRuns, FilesAScriptLeavesOpenAreClosedWhenTheRunEnds) {
  const pid_t kernel = warm_script_kernel();
  const int before = open_fds_of(kernel);
  // Far more than any descriptor limit would allow if they stayed open across the runs.
  for (int i = 0; i < 5; ++i) {
    KernelRunOutcome r = run(R"(import (
	"fmt"
	"os"
)

func main() {
	for i := 0; i < 500; i++ {
		f, err := os.Create(fmt.Sprintf("f%d.txt", i%10))
		if err != nil {
			fmt.Println(err)
			return
		}
		_ = f
	}
	fmt.Println("left open")
}
)");
    EXPECT_EQ(r.interpreter_output, "left open\n");
  }
  EXPECT_EQ(pool_.kernel_pid(kScriptKernel), kernel);
  EXPECT_LE(open_fds_of(kernel), before);
}

TEST_F(KernelRuns, EachExecutorKeyHasItsOwnKernel) {
  KernelRunOutcome a = run(kPrintPid, "notebook-a");
  KernelRunOutcome b = run(kPrintPid, "notebook-b");
  EXPECT_NE(a.interpreter_output, b.interpreter_output);
  EXPECT_EQ(run(kPrintPid, "notebook-a").interpreter_output, a.interpreter_output);

  // A run stopped under one key leaves the other's kernel and run alone.
  auto endless = std::async(std::launch::async, [&] { return run(kEndlessAfterAFile, "notebook-a"); });
  EXPECT_TRUE(eventually(file_made("endless")));
  EXPECT_FALSE(pool_.stop("notebook-b")) << "nothing runs under that key";
  EXPECT_EQ(run(kPrintPid, "notebook-b").interpreter_output, b.interpreter_output);
  EXPECT_TRUE(pool_.stop("notebook-a"));
  EXPECT_EQ(endless.get().error.value_or(""), "execution stopped");

  pool_.reset("notebook-b");
  EXPECT_EQ(pool_.kernel_pid("notebook-b"), -1);
  EXPECT_NE(run(kPrintPid, "notebook-b").interpreter_output, b.interpreter_output);
}

TEST_F(KernelRuns, StopSinceOnlyReachesRunsStartedAfterThatMoment) {
  auto endless = std::async(std::launch::async, [&] { return run(kEndlessAfterAFile); });
  EXPECT_TRUE(eventually(file_made("endless")));
  EXPECT_FALSE(pool_.stop(kScriptKernel, Clock::now())) << "the run began earlier";
  EXPECT_TRUE(pool_.stop(kScriptKernel, Clock::now() - 10s));
  EXPECT_EQ(endless.get().error.value_or(""), "execution stopped");
}

// True once process `pid` has ended (a zombie not yet reaped counts) or is gone.
bool process_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  auto state = line.find(") ");
  return state == std::string::npos || line[state + 2] == 'Z';
}

TEST(NotebookKernelOutput, OutputAfterTheLastCellTheIdeReadGoesToTheCellItCameFrom) {
  // The IDE is held up in its handler of the first cell until the kernel, running ahead, has
  // finished the second cell and died in the third: all of their output is in the pipe by then.
  auto kernels = std::make_shared<KernelPool>(test_kernel_options());
  runner::NotebookRunner notebooks(kernels);
  nlohmann::json cells = nlohmann::json::array();
  for (const std::string& source : std::vector<std::string>{"fmt.Print(os.Getpid())", "fmt.Println(\"second\")",
                             "fmt.Println(\"third\")\nfmt.Println(\"" + std::string(kTestCrashDirective) + "\")"}) {
    cells.push_back({{"language", "go"}, {"source", "import (\n\"fmt\"\n\"os\"\n)\n" + source}});
  }
  const std::string notebook = nlohmann::json{{"version", 1}, {"cells", cells}}.dump();
  std::vector<gonote::CellResult> seen;
  runner::NotebookRun run = notebooks.execute({.notebook = notebook, .key = "ahead"}, nullptr, [&](const gonote::CellResult& r) {
    seen.push_back(r);
    if (r.index != 0) return;
    const pid_t kernel = std::stoi(r.output);
    EXPECT_TRUE(eventually([kernel] { return process_ended(kernel); }));
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].output, "second\n");
  EXPECT_EQ(seen[1].error, "");
  EXPECT_EQ(seen[2].output.rfind("third\n", 0), 0u) << seen[2].output;
  EXPECT_EQ(seen[2].error.rfind("the notebook's kernel ended", 0), 0u) << seen[2].error;
  EXPECT_TRUE(run.error);
}

}  // namespace
}  // namespace brimvale::kernel
