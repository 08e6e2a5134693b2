// Long-lived child processes: their own process group, how they ended, and ending the ones left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process/spawned_process.h"
#include "platform/process/leftover_children.h"

namespace platform::process {
namespace {

using namespace std::chrono_literals;

pid_t shell(const std::string& script) {
  auto [pid, error] = spawn({.argv = {"/bin/sh", "-c", script}});
  EXPECT_GT(pid, 0) << error;
  return pid;
}

// Running, not merely waiting to be reaped by whoever adopted it.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Starts a shell whose script writes a process id to descriptor 5; the shell's pid and that one.
std::pair<pid_t, pid_t> spawn_reporting_pid(const std::string& script, bool own_process_group) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {-1, -1};
  auto [pid, error] = spawn({.argv = {"/bin/sh", "-c", script}, .fds = {{fds[1], 5}}, .own_process_group = own_process_group});
  EXPECT_GT(pid, 0) << error;
  ::close(fds[1]);
  char buf[64] = {};
  ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
  ::close(fds[0]);
  return {pid, n > 0 ? std::stoi(buf) : -1};
}

TEST(SpawnedProcess, TellsHowItEnded) {
  struct Case {
    std::string script;
    std::string expected;
  };
  const Case cases[] = {
      {"exit 0", "exit status 0"},
      {"exit 3", "exit status 3"},
      {"kill -SEGV $$", "segmentation fault"},
      {"kill -ABRT $$", "aborted"},
      {"kill -KILL $$", "killed"},
  };
  for (const Case& c : cases) {
    pid_t pid = shell(c.script);
    std::optional<int> status = wait_for_exit(pid, 10s);
    ASSERT_TRUE(status) << c.script;
    EXPECT_EQ(describe_wait_status(*status), c.expected) << c.script;
  }
}

TEST(SpawnedProcess, MapsDescriptorsAndStartsInItsOwnGroup) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  auto [pid, error] = spawn({.argv = {"/bin/sh", "-c", "echo \"$(ps -o pgid= -p $$ | tr -d ' ') $$ $GREETING\" >&5"},
                             .fds = {{fds[1], 5}},
                             .extra_env = {"GREETING=hello"}});
  ASSERT_GT(pid, 0) << error;
  ::close(fds[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ASSERT_TRUE(wait_for_exit(pid, 10s));
  std::string own = std::to_string(pid);
  EXPECT_EQ(text, own + " " + own + " hello\n");
}

TEST(SpawnedProcess, WaitingGivesUpWhileItRunsAndSignallingTheGroupEndsGrandchildren) {
  // The shell starts a grandchild in its group and prints its pid.
  auto [pid, grandchild] = spawn_reporting_pid("sleep 60 & echo $! >&5; wait", true);
  ASSERT_GT(grandchild, 0);
  EXPECT_FALSE(wait_for_exit(pid, 50ms));
  signal_group(pid, SIGKILL);
  std::optional<int> status = wait_for_exit(pid, 10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_wait_status(*status), "killed");
  // The grandchild was re-parented to init and reaped there; it is gone soon after.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (alive(grandchild) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(alive(grandchild));
}

TEST(LeftoverChildren, EndsChildrenAndTheOrphansTheyLeave) {
  adopt_orphaned_descendants();
  // A child that leaves an orphan in a session of its own, and a plain long sleeper.
  auto [parent, orphan] = spawn_reporting_pid("setsid sleep 60 & echo $! >&5; exit 0", false);
  ASSERT_GT(orphan, 0);
  pid_t sleeper = shell("sleep 60");
  ASSERT_TRUE(wait_for_exit(parent, 10s));

  EXPECT_GE(end_child_processes(), 2);
  EXPECT_FALSE(alive(orphan));
  EXPECT_FALSE(alive(sleeper));
  EXPECT_TRUE(child_processes().empty());
}

}  // namespace
}  // namespace platform::process
