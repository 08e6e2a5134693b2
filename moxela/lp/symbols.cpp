// This file implements the lp package's natives for scripts: both solves, stopped with the run.
#include "gointerp/vm/runtime.h"
#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"
#include "moxela/lp/solve.h"

namespace moxela::lp {
namespace {

using Strings = std::vector<std::string>;

// Runs a solve that ends with the calling script's run: once the run is stopped (cancelled, or
// ended elsewhere) the solver is killed, its files removed, and the stop goes on unwinding the
// script instead of handing it a failed solve.
template <class Solve>
SolveResult untilStopped(Solve solve) {
  gointerp::vm::Goroutine* g = gointerp::vm::Goroutine::current();
  if (!g) return solve(platform::process::CancelCheck());
  SolveResult result = solve([g] { return g->stopRequested(); });
  g->checkStop();
  return result;
}

void natives(gointerp::bind::Registry& r) {
  r.fn("solveFromFile", [](std::string_view path, std::vector<int64_t> timeout) {
    return untilStopped([&](const auto& stopped) { return SolveFromFile(path, timeout, stopped); });
  });
  r.fn("solveModel", [](std::string objectiveType, std::string objective, Strings constraints, Strings bounds,
                        Strings integerVars, Strings binaryVars, std::vector<int64_t> timeout) {
    lpgen::LPModel m{std::move(objective), std::move(objectiveType), std::move(constraints), std::move(bounds),
                     std::move(binaryVars), std::move(integerVars)};
    return untilStopped([&](const auto& stopped) { return SolveModel(m, timeout, stopped); });
  });
}

}  // namespace

bindings::PackageNatives symbols() { return {"lp", natives}; }

}  // namespace moxela::lp
