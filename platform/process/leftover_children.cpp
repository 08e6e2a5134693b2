// This file implements finding and ending the child processes left behind by a piece of work.
#include "platform/process/leftover_children.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace platform::process {

void adopt_orphaned_descendants() { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }

std::vector<pid_t> child_processes() {
  std::vector<pid_t> children;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return children;
  while (dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(std::string("/proc/self/task/") + entry->d_name + "/children");
    pid_t pid = 0;
    while (in >> pid) children.push_back(pid);
  }
  ::closedir(tasks);
  std::sort(children.begin(), children.end());
  children.erase(std::unique(children.begin(), children.end()), children.end());
  return children;
}

int end_child_processes() {
  int ended = 0;
  // Killing a child can orphan its own children onto us; a few rounds catch them.
  for (int round = 0; round < 8; ++round) {
    std::vector<pid_t> children = child_processes();
    if (children.empty()) break;
    for (pid_t pid : children) {
      if (::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
    }
    for (pid_t pid : children) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      ++ended;
    }
    // Grandchildren of a killed child are re-parented to us shortly after it dies.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ended;
}

}  // namespace platform::process
