// This file implements the per-program record of open descriptors.
#include "gointerp/stdlib/program_files.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {
namespace {

struct OpenFds {
  std::mutex mu;
  std::unordered_map<const void*, std::unordered_set<int>> byProgram;
};

OpenFds& openFds() {
  static OpenFds* fds = new OpenFds();  // never destroyed: goroutines may close files at exit
  return *fds;
}

}  // namespace

const void* currentProgram() {
  vm::Goroutine* g = vm::Goroutine::current();
  return g ? static_cast<const void*>(&g->runtime()) : nullptr;
}

void trackProgramFd(const void* program, int fd) {
  if (!program || fd < 0) return;
  OpenFds& fds = openFds();
  std::lock_guard lock(fds.mu);
  fds.byProgram[program].insert(fd);
}

int closeProgramFd(const void* program, int fd) {
  OpenFds& fds = openFds();
  std::lock_guard lock(fds.mu);
  if (program) {
    auto it = fds.byProgram.find(program);
    if (it != fds.byProgram.end()) {
      it->second.erase(fd);
      if (it->second.empty()) fds.byProgram.erase(it);
    }
  }
  return ::close(fd) == 0 ? 0 : errno;
}

int closeProgramFds(const void* program) {
  OpenFds& fds = openFds();
  std::lock_guard lock(fds.mu);
  auto it = fds.byProgram.find(program);
  if (it == fds.byProgram.end()) return 0;
  int closed = 0;
  for (int fd : it->second) closed += ::close(fd) == 0 ? 1 : 0;
  fds.byProgram.erase(it);
  return closed;
}

}  // namespace gointerp::stdlib
