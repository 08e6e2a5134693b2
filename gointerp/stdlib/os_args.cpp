// This file implements the per-runtime table of program arguments.
#include "gointerp/stdlib/os_args.h"

#include <map>
#include <mutex>

#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {

namespace {

// Both functions below hold this lock for their whole access to the table, and programArgs copies
// its result out before releasing it.
std::mutex gMu;
std::map<const vm::Runtime*, std::vector<std::string>>& table() {
  static std::map<const vm::Runtime*, std::vector<std::string>> t;
  return t;
}

}  // namespace

void setProgramArgs(const vm::Runtime* rt, std::vector<std::string> args) {
  std::lock_guard<std::mutex> lock(gMu);
  table()[rt] = std::move(args);
}

std::vector<std::string> programArgs() {
  vm::Goroutine* g = vm::Goroutine::current();
  std::lock_guard<std::mutex> lock(gMu);
  // Outside a goroutine there is no runtime to look up, so the caller gets the default list.
  if (g) {
    auto it = table().find(&g->runtime());
    if (it != table().end()) return it->second;
  }
  return {"main"};
}

}  // namespace gointerp::stdlib
