// Writing the LP file of a model with 100,000 variables (bench/lp_compare.sh puts the time beside
// glpsol's own time to read that file). The file goes to LP_BENCH_FILE (default /tmp/lp-bench.lp)
// and stays there for the comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "moxela/init.h"
#include "moxela/lpgen/lp_model.h"

namespace {

constexpr int kVariables = 100000;

std::string x(int i) { return "x" + std::to_string(i); }

// A transport-like model: every variable in the objective and in one of the supply rows, chains
// of pairs as extra rows, a bound on each variable and a tenth of them integer.
moxela::lpgen::LPModel model() {
  moxela::lpgen::LPModel m = moxela::lpgen::NewLPModel();
  std::string objective;
  for (int i = 0; i < kVariables; ++i) {
    if (i) objective += " + ";
    objective += std::to_string(1 + i % 17) + " " + x(i);
  }
  m.SetObjective("Minimize", objective);
  for (int row = 0; row < kVariables / 100; ++row) {
    std::string c;
    for (int k = 0; k < 100; ++k) c += (k ? " + " : "") + x(row * 100 + k);
    m.AddConstraint(c + " >= " + std::to_string(10 + row % 7));
  }
  for (int i = 0; i + 1 < kVariables; i += 2) m.AddConstraint(x(i) + " - " + x(i + 1) + " <= 5");
  for (int i = 0; i < kVariables; ++i) m.AddBound(x(i) + " <= " + std::to_string(50 + i % 13));
  for (int i = 0; i < kVariables; i += 10) m.AddIntegerVar(x(i));
  return m;
}

std::string target() {
  const char* f = std::getenv("LP_BENCH_FILE");
  return f && f[0] ? f : "/tmp/lp-bench.lp";
}

void BM_GenerateLPFile100k(benchmark::State& state) {
  moxela::EnsureStarted();
  moxela::lpgen::LPModel m = model();
  std::string path = target();
  for (auto _ : state) m.GenerateLPFile(path);
  state.counters["variables"] = kVariables;
  state.counters["constraints"] = double(m.Constraints.size());
}
BENCHMARK(BM_GenerateLPFile100k)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
