// The statistics package on 1,000,000 samples beside scipy and statsmodels (stats_scipy.py), on the
// inputs stats_scipy.py writes. Each task's result is its statistics, compared with the peer's.
#include <memory>

#include "bench/peer/peer_task.h"
#include "moxela/datatable.h"
#include "moxela/init.h"
#include "moxela/stats/stats.h"

namespace {

using namespace moxela;
using bench::peer::number_text;
// Samples per column, predictors of the regression and columns of the PCA table; kOls may not
// exceed kPca, since the predictors are the first kOls of the PCA columns.
constexpr size_t kN = 1'000'000, kOls = 10, kPca = 20;

// Boxes n doubles starting at p into a new list. There is no bounds check, so the caller must own
// at least n values from p on.
DataListRef listOf(const double* p, size_t n) {
  std::vector<Value> vs;
  vs.reserve(n);
  for (size_t i = 0; i < n; ++i) vs.push_back(Value::Float64(p[i]));
  return NewDataList(vs);
}

// Owns every input list for the life of a task. The pointers handed out by groupPtrs and
// predictors are borrowed from these lists, so they hold only while this object lives.
struct Inputs {
  DataListRef x, y, resp;
  std::vector<DataListRef> groups, cols;
  DataTableRef table;
  explicit Inputs(const std::string& dir) {
    EnsureStarted();
    // x, y and resp must each hold at least kN values, and cols.bin at least kPca * kN, that is
    // 20,000,000.
    auto xs = bench::peer::read_floats(dir + "/x.bin"), ys = bench::peer::read_floats(dir + "/y.bin"),
         cs = bench::peer::read_floats(dir + "/cols.bin"), rs = bench::peer::read_floats(dir + "/resp.bin");
    x = listOf(xs.data(), kN);
    y = listOf(ys.data(), kN);
    resp = listOf(rs.data(), kN);
    // Four equal, consecutive slices of y: group 3 starts at 3 * 1,000,000 / 4 = 750,000 and its
    // 250,000 values end exactly at kN.
    for (size_t g = 0; g < 4; ++g) groups.push_back(listOf(ys.data() + g * kN / 4, kN / 4));
    for (size_t j = 0; j < kPca; ++j) {
      // The file stores whole columns one after another, so column j starts at j * kN; column 2
      // covers values 2,000,000 to 2,999,999.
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

// A task from a call that returns its result object and a function that prints it.
template <typename Call, typename Print>
bench::peer::TaskMaker task(Call call, Print print) {
  // Loading happens when the maker is called, outside the timed work. Both closures share the
  // inputs and the last result, which keeps the borrowed list pointers valid across repeated runs.
  return [=](const std::string& dir) {
    auto in = std::make_shared<Inputs>(dir);
    // decltype only names the result type and does not run the call. The slot holds a default
    // value until the first run, so print needs a finished run before it.
    auto last = std::make_shared<decltype(call(*in))>();
    return bench::peer::Work{[=] { *last = call(*in); }, [=] { return print(*last); }};
  };
}

std::string test_result(const auto& r) { return number_text(r->Statistic) + " " + number_text(r->PValue); }
std::string statistic(const auto& r) { return number_text(r->Statistic); }

}  // namespace

int main(int argc, char** argv) {
  using namespace moxela::stats;
  return bench::peer::run_tasks(
      argc, argv,
      {{"ttest_1samp", task([](const Inputs& in) { return SingleSampleTTest(in.x.get(), 0); },
                            [](const auto& r) { return test_result(r); })},
       {"ttest_ind", task([](const Inputs& in) { return TwoSampleTTest(in.x.get(), in.y.get(), true); },
                          [](const auto& r) { return test_result(r); })},
       {"ttest_welch", task([](const Inputs& in) { return TwoSampleTTest(in.x.get(), in.y.get(), false); },
                            [](const auto& r) { return test_result(r); })},
       {"ttest_rel", task([](const Inputs& in) { return PairedTTest(in.x.get(), in.y.get()); },
                          [](const auto& r) { return test_result(r); })},
       {"anova_oneway", task([](const Inputs& in) { return OneWayANOVA(in.groupPtrs()); },
                             [](const auto& r) { return number_text(r->Factor.F) + " " + number_text(r->Factor.P); })},
       {"pearson", task([](const Inputs& in) { return Correlation(in.x.get(), in.y.get(), PearsonCorrelation); },
                        [](const auto& r) { return statistic(r); })},
       {"spearman", task([](const Inputs& in) { return Correlation(in.x.get(), in.y.get(), SpearmanCorrelation); },
                         [](const auto& r) { return statistic(r); })},
       {"kendall", task([](const Inputs& in) { return Correlation(in.x.get(), in.y.get(), KendallCorrelation); },
                        [](const auto& r) { return statistic(r); })},
       {"ols_10", task([](const Inputs& in) { return LinearRegression(in.resp.get(), in.predictors()); },
                       [](const auto& r) {
                         // Index 10 needs at least eleven coefficients, one more than the ten
                         // predictors passed in.
                         return number_text(r->Coefficients[0]) + " " + number_text(r->Coefficients[10]) + " " +
                                number_text(r->StandardErrors[3]) + " " + number_text(r->AdjustedRSquared);
                       })},
       {"pca_20", task([](const Inputs& in) { return PCA(in.table.get()); },
                       [](const auto& r) {
                         // Only the first and last eigenvalues are compared, so the list must not
                         // be empty.
                         return number_text(r->Eigenvalues.front()) + " " + number_text(r->Eigenvalues.back());
                       })}});
}
