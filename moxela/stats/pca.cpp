// Principal component analysis of a table's float columns through the correlation matrix.
#include <cmath>
#include <numeric>
#include <vector>

#include <Eigen/Dense>

#include "govalue/fmt.h"
#include "moxela/internal/sort.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"

namespace moxela::stats {

std::unique_ptr<PCAResult> PCA(IDataTable* table, std::span<const int64_t> components) {
  constexpr std::string_view fn = "PCA";
  Eigen::MatrixXd x;
  int64_t k = 0;
  // The cells are copied into x within one step, so the later decomposition works on its own data
  // and does not hold the table.
  table->AtomicDo([&](DataTable& t) {
    auto [n, p] = t.Size();
    k = p;
    // A single count of 0, below 0 or above p silently keeps all p components; only a list of
    // several counts warns.
    if (components.size() > 1) warn(fn, "Invalid number of components, extracting all components");
    else if (components.size() == 1 && components[0] > 0 && components[0] <= p) k = components[0];
    // Only float64 cells count; every other cell (and the tail of a short column) stays 0.
    x = Eigen::MatrixXd::Zero(n, p);
    const govalue::Type* f64 = govalue::types::Float64();
    for (int64_t j = 0; j < p; ++j) {
      const auto& col = t.columns()[size_t(j)]->values();
      // Eigen stores a MatrixXd by columns by default, so a column is contiguous and can be filled
      // through a plain pointer.
      double* out = x.col(j).data();
      for (size_t i = 0; i < col.size() && int64_t(i) < n; ++i)
        if (col[i].type() == f64) out[i] = col[i].toFloat();
    }
  });
  const Eigen::Index n = x.rows(), p = x.cols();
  auto result = std::make_unique<PCAResult>();
  result->Components = NewDataTable();
  // A table without columns yields a result with empty parts, whereas null is kept for a failed
  // decomposition.
  if (p == 0) return result;

  // Standardise each column (two passes; a zero spread counts as 1).
  for (Eigen::Index j = 0; j < p; ++j) {
    // The column is a view, so centring and scaling change x in place.
    auto col = x.col(j);
    const double mean = col.mean();
    col.array() -= mean;
    // With a single row this is 0/0, a NaN that passes the zero test and ends in the failure
    // warning below.
    double sd = std::sqrt(col.squaredNorm() / double(n - 1));
    if (sd == 0) sd = 1;
    col /= sd;
  }
  Eigen::MatrixXd c = Eigen::MatrixXd::Zero(p, p);
  // Only the lower triangle is computed here; the next statement mirrors it into a full symmetric
  // matrix.
  c.selfadjointView<Eigen::Lower>().rankUpdate(x.transpose(), 1.0 / double(n - 1));
  c = c.selfadjointView<Eigen::Lower>();
  x.resize(0, 0);
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig;
  if (c.allFinite()) eig.compute(c);
  // The finiteness test comes first so that info() is consulted only after compute() has run.
  if (!c.allFinite() || eig.info() != Eigen::Success) {
    warn(fn, "Eigenvalue decomposition failed");
    return nullptr;
  }
  const Eigen::VectorXd& values = eig.eigenvalues();
  std::vector<int64_t> order(static_cast<size_t>(p));
  std::iota(order.begin(), order.end(), int64_t(0));
  // Eigen returns eigenvalues in ascending order, so indices are sorted to put the largest first.
  // Sorting indices keeps each value paired with its eigenvector.
  internal::ParallelSortStableFunc(std::span<int64_t>(order), [&](int64_t a, int64_t b) {
    return values[a] > values[b] ? -1 : (values[a] < values[b] ? 1 : 0);
  });
  // The total covers all p eigenvalues even when k is smaller. Two columns correlated at 0.6 give
  // 1.6 and 0.4, so asking for one component reports 80 percent.
  const double total = values.sum();
  std::vector<DataListRef> cols;
  for (int64_t r = 0; r < k; ++r) {
    Eigen::VectorXd v = eig.eigenvectors().col(order[size_t(r)]);
    // An eigenvector is determined only up to its sign; making the first entry non-negative gives
    // a stable choice.
    if (v[0] < 0) v = -v;
    std::vector<Value> cells;
    for (Eigen::Index i = 0; i < p; ++i) cells.push_back(Value::Float64(v[i]));
    DataListRef col = NewDataList(cells);
    col->SetName(govalue::fmt::sprintf("PC%d", r + 1));
    cols.push_back(col);
    const double lambda = values[order[size_t(r)]];
    result->Eigenvalues.push_back(lambda);
    result->ExplainedVariance.push_back(lambda / total * 100);
  }
  result->Components->AppendCols(cols);
  return result;
}

}  // namespace moxela::stats
