// This file implements running a function as the main goroutine of an evaluation.
#include "gointerp/vm/entry.h"

#include "govalue/biased_counts.h"
#include "govalue/cycle_collector.h"
#include "govalue/slot_lock.h"
#include "govalue/stack_guard.h"
#include "gointerp/vm/closure.h"

namespace gointerp::vm {

RunOutcome runMain(Runtime& rt, std::shared_ptr<StopToken> token, const govalue::FuncObj& fn,
                   std::span<const govalue::Value> args) {
  govalue::ScriptThread counted;
  govalue::CountOwner countOwner;  // usually held already, by the evaluation that compiled fn
  if (!token) token = std::make_shared<StopToken>();
  auto g = std::make_shared<Goroutine>(rt, 1, token);  // the main goroutine, as Go numbers it
  rt.attach(g);
  Goroutine* saved = Goroutine::current();
  Goroutine::setCurrent(g.get());
  RunOutcome out;
  try {
    out.results = callFunc(*g, fn, args);
  } catch (GoPanic& e) {
    if (e.goexit) {
      // The main goroutine ended without main returning: Go waits for the others, then
      // reports this; here the run ends at once.
      out.stopped = Stopped(Stopped::Reason::Fatal, "fatal error: no goroutines (main called runtime.Goexit) - deadlock!", 2);
    } else {
      out.panicked = true;
      out.panicValue = g->panics.empty() ? e.value() : g->panics.back().value;
      out.panicText = describeUnrecovered(*g);
    }
  } catch (Stopped& s) {
    out.stopped = s;
  } catch (const govalue::StackExhausted&) {
    // Raised outside any Go frame (a native entry called directly).
    out.stopped = stackOverflowError();
  } catch (const std::bad_alloc&) {
    out.stopped = outOfMemoryError();
  }
  // A fatal error raised elsewhere (a panic in another goroutine) may arrive as
  // a stop only after this goroutine returned: report it too.
  if (!out.stopped && !out.panicked && token->flag.load() != 0) {
    try {
      g->throwStopped();
    } catch (Stopped& s) {
      if (s.reason() != Stopped::Reason::Cancelled) out.stopped = s;
    }
  }
  g->panics.clear();
  g->defers.clear();
  Goroutine::setCurrent(saved);
  rt.detach(*g);
  // The end of a run: cycles it left are reclaimed, unless goroutines of it still run.
  if (counted.outermost() && govalue::scriptThreads() <= 1 && govalue::gc::anyNew()) govalue::gc::collect();
  return out;
}

}  // namespace gointerp::vm
