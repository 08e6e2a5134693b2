// Diag: identity and diagonal matrices, or the diagonal of a matrix.
#include <algorithm>

#include "govalue/methods.h"
#include "moxela/internal/utils.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"

namespace moxela::stats {
namespace {

// Builds a matrix or extracts a diagonal depending on which type the input variant holds. Nothing
// or a number gives an identity matrix, a vector is laid on the diagonal of a zero matrix, and a
// matrix gives back its diagonal as a vector. One rule works out the sizes, and the zero-filled
// allocation then rejects impossible ones. Bad sizes and surplus dimensions throw, while an
// unsupported type only warns and returns the empty alternative.
[[noreturn]] void fail(std::string_view message) { throw govalue::GoPanic(internal::Errorf("%s", std::string(message))); }

// A rows × cols matrix of zeros; zero and negative sizes stop the call as errors.
Eigen::MatrixXd zeros(int64_t rows, int64_t cols) {
  if (rows == 0 || cols == 0) fail("zero length in matrix dimension");
  if (rows < 0 || cols < 0) fail("negative dimension");
  return Eigen::MatrixXd::Zero(rows, cols);
}

// Rows: the given count, else the fallback; columns: the given count, else the rows.
std::pair<int64_t, int64_t> shape(int64_t r, int64_t c, int64_t fallbackRows) {
  // Counts of 0 or below mean "not given", so a negative size can reach the allocation only
  // through the fallback, as with a scalar input of -2.
  const int64_t rows = r > 0 ? r : fallbackRows;
  return {rows, c > 0 ? c : rows};
}

Eigen::MatrixXd identity(int64_t rows, int64_t cols) {
  Eigen::MatrixXd m = zeros(rows, cols);
  for (int64_t i = 0; i < std::min(rows, cols); ++i) m(i, i) = 1;
  return m;
}

}  // namespace

DiagOutput Diag(const DiagInput& v, std::span<const int64_t> dims) {
  if (dims.size() > 2) fail("too many dimensions specified");
  // A single dimension serves for both, so {4} asks for a 4 × 4 matrix.
  const int64_t r = dims.empty() ? 0 : dims[0], c = dims.size() == 2 ? dims[1] : r;
  return std::visit(
      [&](const auto& x) -> DiagOutput {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          auto [rows, cols] = shape(r, c, 1);
          return identity(rows, cols);
        } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, double>) {
          // A fractional size is cut towards zero: 2.7 gives a 2 × 2 identity.
          auto [rows, cols] = shape(r, c, int64_t(x));
          return identity(rows, cols);
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
          auto [rows, cols] = shape(r, c, int64_t(x.size()));
          Eigen::MatrixXd m = zeros(rows, cols);
          // The shortest of the three lengths limits the loop. {5, 6, 7} with dimensions {2, 4}
          // puts 5 and 6 on the diagonal and drops 7; a shorter vector leaves zeros at the end.
          for (int64_t i = 0; i < std::min({rows, cols, int64_t(x.size())}); ++i) m(i, i) = x[size_t(i)];
          return m;
        } else if constexpr (std::is_same_v<T, Eigen::MatrixXd>) {
          // Requested dimensions play no part for a matrix input, and a non-square one yields as
          // many values as its shorter side.
          std::vector<double> d(size_t(std::min(x.rows(), x.cols())));
          for (size_t i = 0; i < d.size(); ++i) d[i] = x(Eigen::Index(i), Eigen::Index(i));
          return d;
        } else {
          warn("Diag", "Unsupported type for Diag function, returning nil");
          return std::monostate{};
        }
      },
      v);
}

}  // namespace moxela::stats
