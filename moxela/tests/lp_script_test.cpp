// The lpgen and lp tables as scripts see them, and a script stopped while the solver runs: the
// solver is killed at once and its report file removed.
#include <algorithm>
#include <thread>

#include "gointerp/interp/interpreter.h"
#include "govalue/context.h"
#include "moxela/bindings/symbols.h"
#include "moxela/lp/solver_setup.h"
#include "moxela/tests/lp_test_support.h"

namespace moxela::lp {
namespace {

using testing::EnvGuard;
using testing::LpTest;
namespace fs = std::filesystem;

// Checks the names that the two script packages export, then stops a script while its solver is
// running. The fake solver writes its process id to a file, and a second thread waits for that
// file before it cancels the context. Eval must then return early with an error and leave the
// temporary folder empty. The environment and the solver settings have to be in place before the
// script starts.
std::vector<std::string> sortedNames(std::string_view package) {
  for (const auto& p : bindings::SymbolNames()) {
    if (p.name != package) continue;
    std::vector<std::string> names = p.names;
    std::sort(names.begin(), names.end());
    return names;
  }
  return {};
}

TEST(LpTables, EntriesAreTheExportedNamesOnly) {
  EXPECT_EQ(sortedNames("lpgen"),
            (std::vector<std::string>{"LPModel", "NewLPModel", "ParseLingoModel_str", "ParseLingoModel_txt"}));
  EXPECT_EQ(sortedNames("lp"), (std::vector<std::string>{"SolveFromFile", "SolveModel"}));
}

class ScriptStopTest : public LpTest {};

TEST_F(ScriptStopTest, CancellingTheRunKillsTheSolver) {
  fs::create_directories(path("fake"));
  fs::create_directories(path("tmp"));
  // With exec, sleep takes over the shell's process, so killing that one process leaves no child
  // behind.
  writeText(path("fake/glpsol"), "#!/bin/sh\necho $$ > \"" + path("pid") + "\"\nexec sleep 30\n");
  fs::permissions(path("fake/glpsol"), fs::perms::owner_all);
  EnvGuard solverPath("PATH", path("fake") + ":/usr/bin:/bin");
  EnvGuard tmp("TMPDIR", path("tmp"));
  processSolverSetup().configure(InstallerSettings{path("no-install"), "", ""});

  gointerp::Interpreter interpreter;
  bindings::Load(interpreter);
  auto [ctx, cancel] = govalue::context::WithCancel(govalue::context::Background());
  std::thread stopper([&, cancel = cancel] {
    // Waits at most 500 times 10 ms, about 5 s, and then cancels in any case, so the join below
    // cannot hang on a solver that never started.
    for (int i = 0; i < 500 && !fs::exists(path("pid")); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel();
  });
  auto t0 = std::chrono::steady_clock::now();
  gointerp::EvalResult r = interpreter.Eval(ctx, R"(package main

import (
	"github.com/brimvale-works/moxela/lp"
	"github.com/brimvale-works/moxela/lpgen"
)

func main() {
	lp.SolveModel(lpgen.NewLPModel().SetObjective("Maximize", "x").AddConstraint("x <= 1"))
	println("not reached")
}
)");
  stopper.join();
  // The bound lies above the 5 s of waiting and well below the 30 s of the sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.errorText().find("context canceled"), std::string::npos) << r.errorText();
  EXPECT_TRUE(fs::is_empty(path("tmp")));
}

}  // namespace
}  // namespace moxela::lp
