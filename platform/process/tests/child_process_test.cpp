// Tests of child processes: exit codes, merged output, fed input, deadline, cancellation, lookup.
#include "platform/process/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace platform::process {
namespace {

using namespace std::chrono_literals;

Command shell(std::string script) { return Command{"sh", {"-c", std::move(script)}, std::nullopt, std::nullopt, {}}; }

// Sets PATH for one test and puts it back.
class PathGuard {
 public:
  explicit PathGuard(const std::string& value) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", value.c_str(), 1);
  }
  ~PathGuard() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

// Running, as opposed to gone or a zombie that nobody has reaped yet.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  if (!(stat >> pidText >> name >> state)) return false;
  return state != "Z" && state != "X";
}

TEST(ChildProcess, ExitCodesAndErrorTexts) {
  struct Case {
    std::string script;
    Ending ending;
    std::string error;
  };
  const Case cases[] = {
      {"exit 0", Ending::Exited, ""},
      {"exit 3", Ending::Exited, "exit status 3"},
      {"kill -TERM $$", Ending::Signalled, "signal: terminated"},
  };
  for (const auto& c : cases) {
    Outcome o = run(shell(c.script));
    EXPECT_EQ(o.ending, c.ending) << c.script;
    EXPECT_EQ(o.errorText(), c.error) << c.script;
    EXPECT_EQ(o.ok(), c.error.empty()) << c.script;
  }
}

TEST(ChildProcess, BothStreamsInTheOrderWritten) {
  Outcome o = run(shell("echo one; echo two >&2; echo three"));
  EXPECT_TRUE(o.ok());
  EXPECT_EQ(o.output, "one\ntwo\nthree\n");
}

TEST(ChildProcess, InputIsFedWhileOutputIsDrained) {
  // More than any pipe buffer in both directions, so a loop that did one after the other would hang.
  std::string big(4 << 20, 'x');
  Command c{"cat", {}, big, std::nullopt, {}};
  Outcome o = run(c);
  EXPECT_TRUE(o.ok()) << o.errorText();
  EXPECT_EQ(o.output.size(), big.size());
}

TEST(ChildProcess, ChildThatStopsReadingDoesNotEndUs) {
  Command c{"sh", {"-c", "exec 0<&-; echo closed"}, std::string(1 << 20, 'y'), std::nullopt, {}};
  Outcome o = run(c);
  EXPECT_TRUE(o.ok()) << o.errorText();
  EXPECT_EQ(o.output, "closed\n");
}

TEST(ChildProcess, DeadlineKillsTheWholeGroup) {
  // The grandchild holds the output pipe; killing only the child would leave the read hanging.
  auto dir = std::filesystem::temp_directory_path() / ("proc-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto pidFile = dir / "grandchild";
  Command c = shell("sleep 30 & echo $! > " + pidFile.string() + "; echo started; wait");
  c.deadline = Clock::now() + 300ms;
  auto t0 = Clock::now();
  Outcome o = run(c);
  EXPECT_EQ(o.ending, Ending::DeadlineExceeded);
  EXPECT_LT(Clock::now() - t0, 20s);  // killed, not waited for (30 s); generous for a loaded machine
  EXPECT_NEAR(o.seconds, 0.3, 0.25);
  EXPECT_EQ(o.output, "started\n");
  std::ifstream in(pidFile);
  pid_t grandchild = 0;
  in >> grandchild;
  ASSERT_GT(grandchild, 0);
  for (int i = 0; i < 100 && alive(grandchild); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(alive(grandchild));
  std::filesystem::remove_all(dir);
}

TEST(ChildProcess, CancellationKillsTheChild) {
  std::atomic<bool> stop{false};
  Command c = shell("sleep 30");
  c.cancelled = [&] { return stop.load(); };
  std::thread t([&] {
    std::this_thread::sleep_for(100ms);
    stop = true;
  });
  auto t0 = Clock::now();
  Outcome o = run(c);
  t.join();
  EXPECT_EQ(o.ending, Ending::Cancelled);
  EXPECT_LT(Clock::now() - t0, 20s);  // killed, not waited for (30 s); generous for a loaded machine
}

TEST(ChildProcess, WorkingFolderAndInheritedStreams) {
  std::string dir = std::filesystem::temp_directory_path() / ("child-cwd-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Command pwd = shell("pwd; echo err >&2");
  pwd.workingDirectory = dir;
  Outcome o = run(pwd);
  EXPECT_EQ(o.output, dir + "\nerr\n");

  pwd.inheritErrors = true;
  testing::internal::CaptureStderr();
  o = run(pwd);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "err\n");
  EXPECT_EQ(o.output, dir + "\n") << "standard output is still captured";

  pwd.inheritOutput = true;
  testing::internal::CaptureStdout();
  o = run(pwd);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), dir + "\n");
  EXPECT_TRUE(o.ok());
  EXPECT_EQ(o.output, "");
  std::filesystem::remove_all(dir);
}

TEST(ChildProcess, ProgramNotFound) {
  PathGuard path("/nonexistent-dir");
  Outcome o = run(Command{"glpsol", {}, std::nullopt, std::nullopt, {}});
  EXPECT_EQ(o.ending, Ending::NotStarted);
  EXPECT_EQ(o.errorText(), "exec: \"glpsol\": executable file not found in $PATH");
}

TEST(LookPath, SearchesPathFoldersInOrderAndRefusesRelativeOnes) {
  auto dir = std::filesystem::temp_directory_path() / ("lookpath-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  for (const char* sub : {"a", "b"}) {
    auto p = dir / sub / "tool";
    std::ofstream(p) << "#!/bin/sh\n";
  }
  std::filesystem::permissions(dir / "b" / "tool", std::filesystem::perms::owner_all);
  {
    // a/tool is not executable: b/tool is found.
    PathGuard path((dir / "a").string() + ":" + (dir / "b").string());
    EXPECT_EQ(lookPath("tool").path, (dir / "b" / "tool").string());
  }
  {
    // A relative folder of PATH that holds the program is refused, not searched past.
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    PathGuard path("b:/usr/bin");
    LookPathResult r = lookPath("tool");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r.error, "exec: \"tool\": cannot run executable found relative to current directory");
  }
  EXPECT_EQ(lookPath((dir / "a" / "tool").string()).path, "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform::process
