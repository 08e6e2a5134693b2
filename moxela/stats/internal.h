// Steps shared by the statistics package's analyses: warnings, list reads,
// the elimination, inversion and determinant, and the coefficient kernels.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "moxela/datalist.h"
#include "moxela/logger.h"
#include "moxela/stats/results.h"

namespace moxela::stats {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// One warning under the package name and the operation's name.
template <class... A>
void warn(std::string_view fn, std::string_view format, const A&... a) {
  LogWarning("stats", fn, format, a...);
}

// The first level when it lies strictly between 0 and 1, else 0.95 (NaN passes).
double confidenceLevel(std::span<const double> levels);

// Runs job(first, second) inside the first list's serialised step and, nested,
// the second's: the figures of both lists are read in one step.
template <class F>
void nestedRead(IDataList* first, IDataList* second, F&& job) {
  first->AtomicDo([&](DataList& a) { second->AtomicDo([&](DataList& b) { job(a, b); }); });
}

// Every element as a number, read through ToFloat64Safe (float64 elements on a
// tight path); false at the first element that is not a number. Callers take
// this one pass instead of several list statistics when it succeeds, and fall
// back to the list operations (which report the skipped elements) when not.
bool allNumbers(const std::vector<Value>& data, std::vector<double>& out);
// Mean and sum of squared deviations, summed in order as the list statistics sum them.
struct Spread {
  double sum = 0, mean = 0, squares = 0;
};
Spread spreadOf(const std::vector<double>& v);

// Runs the functions concurrently through a ParallelGroup and waits for all of them.
void runConcurrently(std::vector<std::function<void()>> fns);

// --- Dense steps on row-major matrices ---
using Matrix = std::vector<std::vector<double>>;
// Partial pivoting; null when m = 0, when b's length differs, or at a pivot below 1e-12.
std::optional<std::vector<double>> gaussianElimination(const Matrix& a, const std::vector<double>& b);
// Gauss-Jordan on [A | I]; null when m = 0 or at a pivot below 1e-12.
std::optional<Matrix> invertMatrix(const Matrix& a);
// Elimination with row swaps; 0 once a pivot falls below 1e-10.
double determinantGauss(const Matrix& a);
// Student's t distribution function; NaN for degrees of freedom at most 0.
double studentTCDF(int64_t df, double x);

// --- Correlation kernels ---
// Kendall's tau-a in O(n log n): pairs with a zero difference count as rising.
double kendallTau(std::span<const double> x, std::span<const double> y);
// The same by definition over all pairs (for the exact test and as a check).
double kendallTauPairs(std::span<const double> x, std::span<const double> y);
// Every arrangement of the values sorted ascending (n! of them, repeats kept).
std::vector<std::vector<double>> generatePermutations(std::vector<double> values);

CorrelationResult pearsonCorrelationWithStats(IDataList* x, IDataList* y);
// The record of a Pearson coefficient r over n pairs: its t test, Fisher interval and degrees of freedom.
CorrelationResult pearsonFromCoefficient(double r, int64_t n);
CorrelationResult kendallCorrelationWithStats(IDataList* x, IDataList* y);
CorrelationResult spearmanCorrelationWithStats(IDataList* x, IDataList* y);
double pearsonCorrelation(IDataList* x, IDataList* y);

}  // namespace moxela::stats
