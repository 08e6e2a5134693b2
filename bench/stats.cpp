// The statistics package on 1,000,000 samples, beside scipy and statsmodels
// (bench/stats_compare.sh writes the inputs, runs both and compares).
// Before timing, the results are printed as "value NAME X" for the agreement check.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "moxela/datatable.h"
#include "moxela/init.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"

namespace {

using namespace moxela;
constexpr size_t kN = 1'000'000, kOls = 10, kPca = 20;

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

DataListRef listOf(const double* p, size_t n) {
  std::vector<Value> vs;
  vs.reserve(n);
  for (size_t i = 0; i < n; ++i) vs.push_back(Value::Float64(p[i]));
  return NewDataList(vs);
}

struct Inputs {
  DataListRef x, y, resp;
  std::vector<DataListRef> groups, cols;
  DataTableRef table;
  Inputs() {
    EnsureStarted();
    std::vector<double> xs = readDoubles("x", kN), ys = readDoubles("y", kN), cs = readDoubles("cols", kN * kPca),
                        rs = readDoubles("resp", kN);
    x = listOf(xs.data(), kN);
    y = listOf(ys.data(), kN);
    resp = listOf(rs.data(), kN);
    for (size_t g = 0; g < 4; ++g) groups.push_back(listOf(ys.data() + g * kN / 4, kN / 4));
    for (size_t j = 0; j < kPca; ++j) {
      cols.push_back(listOf(cs.data() + j * kN, kN));
      cols.back()->SetName("c" + std::to_string(j));
    }
    table = NewDataTable(cols);
  }
  std::vector<IDataList*> groupPtrs() const {
    std::vector<IDataList*> p;
    for (auto& g : groups) p.push_back(g.get());
    return p;
  }
  std::vector<IDataList*> predictors() const {
    std::vector<IDataList*> p;
    for (size_t j = 0; j < kOls; ++j) p.push_back(cols[j].get());
    return p;
  }
};

const Inputs& inputs() {
  static const Inputs in;
  return in;
}

void printValues() {
  const Inputs& in = inputs();
  auto print = [](const char* name, double v) { std::printf("value %s %.17g\n", name, v); };
  auto t1 = stats::SingleSampleTTest(in.x.get(), 0);
  auto t2 = stats::TwoSampleTTest(in.x.get(), in.y.get(), true);
  auto tw = stats::TwoSampleTTest(in.x.get(), in.y.get(), false);
  auto tp = stats::PairedTTest(in.x.get(), in.y.get());
  auto an = stats::OneWayANOVA(in.groupPtrs());
  auto pe = stats::Correlation(in.x.get(), in.y.get(), stats::PearsonCorrelation);
  auto sp = stats::Correlation(in.x.get(), in.y.get(), stats::SpearmanCorrelation);
  auto ke = stats::Correlation(in.x.get(), in.y.get(), stats::KendallCorrelation);
  auto ols = stats::LinearRegression(in.resp.get(), in.predictors());
  auto pca = stats::PCA(in.table.get());
  print("ttest_1samp.t", t1->Statistic), print("ttest_1samp.p", t1->PValue);
  print("ttest_ind.t", t2->Statistic), print("ttest_ind.p", t2->PValue);
  print("ttest_welch.t", tw->Statistic), print("ttest_welch.p", tw->PValue);
  print("ttest_rel.t", tp->Statistic), print("ttest_rel.p", tp->PValue);
  print("anova.F", an->Factor.F), print("anova.p", an->Factor.P);
  print("pearson.r", pe->Statistic), print("spearman.rho", sp->Statistic), print("kendall.tau", ke->Statistic);
  print("ols.b0", ols->Coefficients[0]), print("ols.b10", ols->Coefficients[10]);
  print("ols.se3", ols->StandardErrors[3]), print("ols.adjr2", ols->AdjustedRSquared);
  print("pca.ev1", pca->Eigenvalues.front()), print("pca.ev20", pca->Eigenvalues.back());
  std::fflush(stdout);
}

void BM_ttest_1samp(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(stats::SingleSampleTTest(inputs().x.get(), 0));
}
void BM_ttest_ind(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(stats::TwoSampleTTest(inputs().x.get(), inputs().y.get(), true));
}
void BM_ttest_welch(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(stats::TwoSampleTTest(inputs().x.get(), inputs().y.get(), false));
}
void BM_ttest_rel(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(stats::PairedTTest(inputs().x.get(), inputs().y.get()));
}
void BM_anova_oneway(benchmark::State& s) {
  auto groups = inputs().groupPtrs();
  for (auto _ : s) benchmark::DoNotOptimize(stats::OneWayANOVA(groups));
}
void BM_pearson(benchmark::State& s) {
  for (auto _ : s)
    benchmark::DoNotOptimize(stats::Correlation(inputs().x.get(), inputs().y.get(), stats::PearsonCorrelation));
}
void BM_spearman(benchmark::State& s) {
  for (auto _ : s)
    benchmark::DoNotOptimize(stats::Correlation(inputs().x.get(), inputs().y.get(), stats::SpearmanCorrelation));
}
void BM_kendall(benchmark::State& s) {
  for (auto _ : s)
    benchmark::DoNotOptimize(stats::Correlation(inputs().x.get(), inputs().y.get(), stats::KendallCorrelation));
}
// Kendall's count alone at growing sizes (at most the kN samples read): the time grows as n log n.
void BM_kendall_tau_n(benchmark::State& s) {
  static const std::vector<double> xs = readDoubles("x", kN), ys = readDoubles("y", kN);
  const size_t n = size_t(s.range(0));
  std::span<const double> x(xs.data(), n), y(ys.data(), n);
  for (auto _ : s) benchmark::DoNotOptimize(stats::kendallTau(x, y));
  s.SetComplexityN(s.range(0));
}
void BM_ols_10(benchmark::State& s) {
  auto preds = inputs().predictors();
  for (auto _ : s) benchmark::DoNotOptimize(stats::LinearRegression(inputs().resp.get(), preds));
}
void BM_pca_20(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(stats::PCA(inputs().table.get()));
}

BENCHMARK(BM_ttest_1samp)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ttest_ind)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ttest_welch)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ttest_rel)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_anova_oneway)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pearson)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_spearman)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_kendall)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_kendall_tau_n)
    ->Arg(1 << 12)->Arg(1 << 14)->Arg(1 << 16)->Arg(1 << 18)->Arg(int64_t(kN))
    ->Complexity(benchmark::oNLogN)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ols_10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pca_20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  printValues();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
