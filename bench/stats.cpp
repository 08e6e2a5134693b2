// Kendall's tau at growing sizes: its count must grow as n log n. The statistics themselves are
// compared with scipy and statsmodels by bench/stats_compare.sh (bench/peer/stats.cpp), which also
// writes the inputs read here.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "moxela/stats/internal.h"

namespace {

using namespace moxela;
constexpr size_t kN = 1'000'000;

std::vector<double> readDoubles(const std::string& name, size_t count) {
  const char* dir = std::getenv("BENCH_STATS_DIR");
  std::ifstream in(std::string(dir ? dir : ".") + "/" + name + ".bin", std::ios::binary);
  std::vector<double> v(count);
  in.read(reinterpret_cast<char*>(v.data()), std::streamsize(count * sizeof(double)));
  if (!in) {
    std::fprintf(stderr, "missing input %s.bin: run bench/stats_compare.sh\n", name.c_str());
    std::exit(1);
  }
  return v;
}

// Kendall's count alone at growing sizes (at most the kN samples read): the time grows as n log n.
void BM_kendall_tau_n(benchmark::State& s) {
  static const std::vector<double> xs = readDoubles("x", kN), ys = readDoubles("y", kN);
  const size_t n = size_t(s.range(0));
  std::span<const double> x(xs.data(), n), y(ys.data(), n);
  for (auto _ : s) benchmark::DoNotOptimize(stats::kendallTau(x, y));
  s.SetComplexityN(s.range(0));
}
BENCHMARK(BM_kendall_tau_n)
    ->Arg(1 << 12)->Arg(1 << 14)->Arg(1 << 16)->Arg(1 << 18)->Arg(int64_t(kN))
    ->Complexity(benchmark::oNLogN)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
