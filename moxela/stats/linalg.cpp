// Elimination with partial pivoting, Gauss-Jordan inversion and the determinant by elimination.
#include <cmath>
#include <utility>

#include "moxela/stats/internal.h"

namespace moxela::stats {
namespace {

// The row r ≥ i with the largest |a[r][i]|; a later row wins only when strictly larger.
size_t pivotRow(const Matrix& a, size_t i) {
  // The search starts at row i because the rows above are already reduced and must stay in place.
  // With 2, -5 and 5 in the column, the row of -5 is chosen, since the later 5 is not strictly
  // larger.
  size_t best = i;
  for (size_t r = i + 1; r < a.size(); ++r)
    if (std::fabs(a[r][i]) > std::fabs(a[best][i])) best = r;
  return best;
}

}  // namespace

std::optional<std::vector<double>> gaussianElimination(const Matrix& a, const std::vector<double>& b) {
  const size_t m = a.size();
  if (m == 0 || b.size() != m) return std::nullopt;
  Matrix aug(m, std::vector<double>(m + 1));
  for (size_t i = 0; i < m; ++i) {
    // Each row must have as many entries as there are rows, so a non-square or ragged matrix ends
    // in null, as does a bad b.
    if (a[i].size() != m) return std::nullopt;
    for (size_t j = 0; j < m; ++j) aug[i][j] = a[i][j];
    aug[i][m] = b[i];
  }
  for (size_t i = 0; i < m; ++i) {
    std::swap(aug[i], aug[pivotRow(aug, i)]);
    // The swap has just brought up the largest candidate, so a tiny value here means the rest of
    // the column is tiny too. The bound is absolute and is not scaled to the matrix.
    if (std::fabs(aug[i][i]) < 1e-12) return std::nullopt;
    for (size_t j = i + 1; j < m; ++j) {
      const double f = aug[j][i] / aug[i][i];
      // Columns left of i are already cleared in these rows, so the update starts at i. It runs
      // through column m to carry the right-hand side along.
      for (size_t c = i; c <= m; ++c) aug[j][c] -= f * aug[i][c];
    }
  }
  std::vector<double> x(m);
  // Back substitution from the last row up, as x[i] needs each x[j] with j > i. The
  // test-then-decrement form lets the unsigned index stop after 0.
  for (size_t i = m; i-- > 0;) {
    double s = aug[i][m];
    for (size_t j = i + 1; j < m; ++j) s -= aug[i][j] * x[j];
    x[i] = s / aug[i][i];
  }
  return x;
}

std::optional<Matrix> invertMatrix(const Matrix& a) {
  const size_t m = a.size();
  if (m == 0) return std::nullopt;
  Matrix aug(m, std::vector<double>(2 * m, 0.0));
  for (size_t i = 0; i < m; ++i) {
    if (a[i].size() != m) return std::nullopt;
    for (size_t j = 0; j < m; ++j) aug[i][j] = a[i][j];
    aug[i][m + i] = 1;
  }
  for (size_t i = 0; i < m; ++i) {
    std::swap(aug[i], aug[pivotRow(aug, i)]);
    const double pivot = aug[i][i];
    if (std::fabs(pivot) < 1e-12) return std::nullopt;
    // Scaling the pivot row to a leading 1 first makes aug[j][i] itself the factor for the other
    // rows.
    for (double& v : aug[i]) v /= pivot;
    // Rows above the pivot are cleared as well as those below, so no back substitution follows and
    // the right half ends up as the inverse.
    for (size_t j = 0; j < m; ++j) {
      if (j == i) continue;
      const double f = aug[j][i];
      for (size_t c = 0; c < 2 * m; ++c) aug[j][c] -= aug[i][c] * f;
    }
  }
  Matrix inv(m);
  for (size_t i = 0; i < m; ++i) inv[i].assign(aug[i].begin() + std::ptrdiff_t(m), aug[i].end());
  return inv;
}

double determinantGauss(const Matrix& a) {
  const size_t m = a.size();
  if (m == 0) return 1;
  // The closed forms for sizes 1 and 2 bypass the pivot cutoff, so a single entry of 1e-11 is
  // returned as it is, not as 0.
  if (m == 1) return a[0][0];
  if (m == 2) return a[0][0] * a[1][1] - a[1][0] * a[0][1];
  Matrix w = a;
  double d = 1;
  for (size_t i = 0; i < m; ++i) {
    const size_t p = pivotRow(w, i);
    if (std::fabs(w[p][i]) < 1e-10) return 0;
    if (p != i) {
      std::swap(w[i], w[p]);
      // Exchanging two rows flips the determinant's sign; the product of the pivots is built up on
      // top of that sign.
      d = -d;
    }
    for (size_t j = i + 1; j < m; ++j) {
      const double f = w[j][i] / w[i][i];
      for (size_t c = i; c < m; ++c) w[j][c] -= f * w[i][c];
    }
    d *= w[i][i];
  }
  return d;
}

}  // namespace moxela::stats
