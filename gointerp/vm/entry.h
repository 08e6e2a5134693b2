// Running a function as the main goroutine of an evaluation, on the calling thread.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "govalue/func.h"
#include "govalue/value.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::vm {

struct RunOutcome {
  std::vector<govalue::Value> results;
  // An unrecovered panic: its value and Go's text ("panic: ...\n\ngoroutine 1 [running]:").
  bool panicked = false;
  govalue::Value panicValue;
  std::string panicText;
  // The run was stopped: cancelled, os.Exit, or a fatal error (deadlock...).
  std::optional<Stopped> stopped;
};

// Runs fn(args) as a goroutine of rt on this thread, with the given stop token
// (a fresh one when null). Other goroutines it starts keep running.
RunOutcome runMain(Runtime& rt, std::shared_ptr<StopToken> token, const govalue::FuncObj& fn,
                   std::span<const govalue::Value> args);

}  // namespace gointerp::vm
