// This file implements the standard streams of natives: the embedding program's writers.
#include "gointerp/stdlib/output.h"

#include <cstdio>

#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {

void writeStdout(std::string_view s) {
  if (vm::Goroutine* g = vm::Goroutine::current()) {
    g->runtime().writeOut(s);
    return;
  }
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

void writeStderr(std::string_view s) {
  if (vm::Goroutine* g = vm::Goroutine::current()) {
    g->runtime().writeErr(s);
    return;
  }
  std::fwrite(s.data(), 1, s.size(), stderr);
}

}  // namespace gointerp::stdlib
