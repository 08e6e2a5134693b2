// One-way, two-way and repeated-measures analyses of variance.
#include <cmath>
#include <memory>
#include <vector>

#include "moxela/internal/numeric.h"
#include "moxela/stats/distributions.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"
#include "moxela/utils.h"

namespace moxela::stats {
namespace {

// A source row tested against the error row: its F, upper-tail P and effect size.
ANOVAResultComponent sourceRow(double ss, int64_t df, double errorSS, int64_t errorDF, double eta) {
  // F is the source's mean square over the error's mean square. With sums of squares 6 and 4 on 1
  // and 4 degrees of freedom it is 6 / 1 = 6.
  double f = (ss / double(df)) / (errorSS / double(errorDF));
  return {ss, df, f, dist::fisherFSf(double(df), double(errorDF), f), eta};
}

// NaN marks the F, P and effect size of a row that is not tested itself.
ANOVAResultComponent plainRow(double ss, int64_t df) { return {ss, df, kNaN, kNaN, kNaN}; }

double asNumber(const Value& v) { return ToFloat64Safe()(v).first; }

}  // namespace

// Splits the total variation into a part between the group means and a part within the groups. For
// {1, 2, 3} and {3, 4, 5} the grand mean is 3, the between part 3 + 3 = 6 and the within part 2 +
// 2 = 4, so F is 6 and the effect size 0.6.
std::unique_ptr<OneWayANOVAResult> OneWayANOVA(std::span<IDataList* const> groups) {
  constexpr std::string_view fn = "OneWayANOVA";
  const size_t k = groups.size();
  if (k < 2) {
    warn(fn, "At least two groups are required");
    return nullptr;
  }
  // Groups of numbers only are read once into doubles; a group holding anything
  // else goes through the list statistics, which report what they skip.
  int64_t total = 0;
  double sum = 0;
  std::vector<char> numeric(k, 0);
  // An entry is filled only where numeric is set, so that flag must be tested before a spread is
  // read.
  std::vector<Spread> spreads(k);
  for (size_t i = 0; i < k; ++i) {
    int64_t n = 0;
    groups[i]->AtomicDo([&](DataList& l) {
      n = l.Len();
      if (n == 0) return;
      bool skipped = false;
      auto [s, count] = internal::sumNumbers(l.values(), [&](const Value&) { skipped = true; });
      numeric[i] = !skipped;
      if (numeric[i]) {
        const double mean = s / double(count);
        spreads[i] = {s, mean, internal::sumSquaredDeviations(l.values(), mean)};
        sum += s;
      } else {
        sum += l.Sum();
      }
    });
    // The lambda can only leave itself, so the empty group is handled here, before its missing
    // mean could be used.
    if (n == 0) {
      warn(fn, "Group %d is empty", int64_t(i));
      return nullptr;
    }
    total += n;
  }
  const double grand = sum / double(total);

  double ssb = 0, ssw = 0;
  // The two tasks share only data they read; ssb belongs to the first and ssw to the second, so no
  // lock is needed. Both must have finished before the rows below are built.
  runConcurrently({
      [&] {
        for (size_t i = 0; i < k; ++i) {
          const double d = (numeric[i] ? spreads[i].mean : groups[i]->Mean()) - grand;
          // The squared distance is weighted by the group's length, so larger groups count for
          // more.
          ssb += double(groups[i]->Len()) * d * d;
        }
      },
      [&] {
        internal::NumericReader reader;
        for (size_t i = 0; i < k; ++i) {
          if (numeric[i]) {
            ssw += spreads[i].squares;
            continue;
          }
          bool invalid = false;
          groups[i]->AtomicDo([&](DataList& l) {
            const double m = l.Mean();
            const auto& data = l.values();
            for (size_t j = 0; j < data.size(); ++j) {
              double x;
              if (!reader.read(data[j], x)) {
                warn(fn, "Invalid data at group %d index %d", int64_t(i), int64_t(j));
                invalid = true;
                return;
              }
              ssw += (x - m) * (x - m);
            }
          });
          if (invalid) return;
        }
      },
  });

  // Three groups with 12 values together give 2 and 9.
  const int64_t dfB = int64_t(k) - 1, dfW = total - int64_t(k);
  auto r = std::make_unique<OneWayANOVAResult>();
  r->Factor = sourceRow(ssb, dfB, ssw, dfW, ssb / (ssw + ssb));
  r->Within = plainRow(ssw, dfW);
  r->TotalSS = ssw + ssb;
  return r;
}

// Tests two factors and their interaction from a list of cells, one per pair of levels. A first
// pass pools the values to get the grand and level means; a second compares each cell's mean and
// values with them.
std::unique_ptr<TwoWayANOVAResult> TwoWayANOVA(int64_t a, int64_t b, std::span<IDataList* const> cells) {
  constexpr std::string_view fn = "TwoWayANOVA";
  if (a <= 1 || b <= 1 || int64_t(cells.size()) != a * b) {
    warn(fn, "Invalid levels or cells");
    return nullptr;
  }
  struct Pooled {
    double x;
    int64_t i, j;
  };
  std::vector<Pooled> pooled;
  std::vector<int64_t> cellN(cells.size());
  for (int64_t i = 0; i < a; ++i) {
    for (int64_t j = 0; j < b; ++j) {
      // Cells are ordered by the level of A, then of B: with b = 3, cell (1, 2) is at 2 + 3 * 1 =
      // 5.
      const size_t c = size_t(j + b * i);
      bool empty = false;
      cells[c]->AtomicDo([&](DataList& l) {
        cellN[c] = l.Len();
        if (cellN[c] == 0) {
          empty = true;
          return;
        }
        // Each value carries both of its levels, so levelMeans can group the same pool by either
        // factor.
        for (const Value& v : l.values()) pooled.push_back({asNumber(v), i, j});
      });
      if (empty) {
        warn(fn, "Empty cell");
        return nullptr;
      }
    }
  }
  double grandSum = 0;
  for (const auto& p : pooled) grandSum += p.x;
  const double grand = grandSum / double(pooled.size());

  // Level means of A (rows) and B (columns) over the pooled values.
  auto levelMeans = [&](int64_t levels, bool byA, std::vector<double>& means, double& ss) {
    std::vector<double> sums(size_t(levels), 0.0);
    std::vector<int64_t> counts(size_t(levels), 0);
    for (const auto& p : pooled) {
      size_t g = size_t(byA ? p.i : p.j);
      sums[g] += p.x;
      ++counts[g];
    }
    means.assign(size_t(levels), 0.0);
    for (size_t g = 0; g < size_t(levels); ++g) {
      // No count is 0 here, because an empty cell has already ended the call and each level owns
      // at least two cells.
      means[g] = sums[g] / double(counts[g]);
      ss += double(counts[g]) * std::pow(means[g] - grand, 2);
    }
  };
  std::vector<double> meanA, meanB;
  double ssa = 0, ssb = 0;
  // Each task has its own means and sum to write, and both only read pooled and grand.
  runConcurrently({[&] { levelMeans(a, true, meanA, ssa); }, [&] { levelMeans(b, false, meanB, ssb); }});

  double ssab = 0, ssw = 0;
  for (int64_t i = 0; i < a; ++i) {
    for (int64_t j = 0; j < b; ++j) {
      IDataList* cell = cells[size_t(j + b * i)];
      const double m = cell->Mean();
      // The interaction is what the two level means do not explain. With a grand mean of 10 and
      // level means of 12 and 9, the cell is expected at 11; a cell mean of 14 leaves 3.
      const double d = m - (meanA[size_t(i)] + meanB[size_t(j)] - grand);
      ssab += double(cellN[size_t(j + b * i)]) * d * d;
      for (const Value& v : cell->Data()) {
        double e = asNumber(v) - m;
        ssw += e * e;
      }
    }
  }
  // For a = 2, b = 3 and 12 values these are 1, 2, 2 and 6, which add up to 11, one less than the
  // number of values.
  const int64_t dfA = a - 1, dfB = b - 1, dfAB = dfA * dfB, dfW = int64_t(pooled.size()) - a * b;
  auto r = std::make_unique<TwoWayANOVAResult>();
  // Each effect is set against itself plus the error, not against the total, so the three effect
  // sizes need not add up to 1.
  r->FactorA = sourceRow(ssa, dfA, ssw, dfW, ssa / (ssa + ssw));
  r->FactorB = sourceRow(ssb, dfB, ssw, dfW, ssb / (ssb + ssw));
  r->Interaction = sourceRow(ssab, dfAB, ssw, dfW, ssab / (ssab + ssw));
  r->Within = plainRow(ssw, dfW);
  r->TotalSS = ssb + ssa + ssab + ssw;
  return r;
}

// Each list is one subject and each position in it one condition. Differences between subjects are
// taken out of the error before the conditions are tested.
std::unique_ptr<RepeatedMeasuresANOVAResult> RepeatedMeasuresANOVA(std::span<IDataList* const> subjects) {
  constexpr std::string_view fn = "RepeatedMeasuresANOVA";
  const size_t k = subjects.size();
  if (k < 2) {
    warn(fn, "At least two subjects are required");
    return nullptr;
  }
  const int64_t c = subjects[0]->Len();
  for (size_t i = 0; i < k; ++i) {
    if (subjects[i]->Len() != c) {
      warn(fn, "Inconsistent condition count at subject %d", int64_t(i));
      return nullptr;
    }
  }
  if (c <= 1) {
    warn(fn, "Less than two conditions");
    return nullptr;
  }
  // m[r][j]: subject j under condition r.
  std::vector<std::vector<double>> m(size_t(c), std::vector<double>(k, 0.0));
  double sum = 0;
  for (size_t j = 0; j < k; ++j) {
    std::vector<Value> data = subjects[j]->Data();
    // The second bound keeps the read inside this copy if the list has become shorter since the
    // lengths were compared.
    for (size_t r = 0; r < size_t(c) && r < data.size(); ++r) {
      m[r][j] = asNumber(data[r]);
      sum += m[r][j];
    }
  }
  const double grand = sum / double(int64_t(k) * c);
  double sst = 0, ssc = 0, sss = 0;
  // Each task adds to a sum of its own and only reads m and grand, so the three can run side by
  // side.
  runConcurrently({
      [&] {
        for (const auto& row : m)
          for (double v : row) sst += (v - grand) * (v - grand);
      },
      [&] {
        for (const auto& row : m) {
          double s = 0;
          for (double v : row) s += v;
          double d = s / double(k) - grand;
          ssc += double(k) * d * d;
        }
      },
      [&] {
        for (size_t j = 0; j < k; ++j) {
          double s = 0;
          for (const auto& row : m) s += row[j];
          double d = s / double(c) - grand;
          sss += double(c) * d * d;
        }
      },
  });
  // The error is what remains, so all three sums must be complete. For subjects {1, 3} and {2, 6}
  // they are 14, 9 and 4, which leaves 1; with one degree of freedom on each side, F is 9.
  const double sse = sst - ssc - sss;
  const int64_t dfC = c - 1, dfE = (c - 1) * (int64_t(k) - 1);
  auto r = std::make_unique<RepeatedMeasuresANOVAResult>();
  // The effect size is taken against the full total, subjects included: 9 / 14, about 0.64, in the
  // same example.
  r->Factor = sourceRow(ssc, dfC, sse, dfE, ssc / sst);
  r->Subject = plainRow(sss, int64_t(k) - 1);
  r->Within = plainRow(sse, dfE);
  r->TotalSS = sst;
  return r;
}

}  // namespace moxela::stats
