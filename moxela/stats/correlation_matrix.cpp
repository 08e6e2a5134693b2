// Correlation and p-value tables over a table's columns, and Bartlett's sphericity test.
#include <cmath>
#include <string>
#include <vector>

#include "moxela/stats/distributions.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"

namespace moxela::stats {
namespace {

// A k × k table: row i named by column i's name, columns named by the column names.
DataTableRef squareTable(const Matrix& m, const std::vector<std::string>& names) {
  DataTableRef t = NewDataTable();
  std::vector<DataListRef> rows;
  for (size_t i = 0; i < m.size(); ++i) {
    std::vector<Value> cells;
    for (double v : m[i]) cells.push_back(Value::Float64(v));
    DataListRef row = NewDataList(cells);
    row->SetName(names[i]);
    rows.push_back(row);
  }
  // The column names go in as an extra last row, which the call with -1 then turns into the
  // header. Appending anything after it would promote the wrong row.
  std::vector<Value> header;
  for (const auto& n : names) header.push_back(Value::String(n));
  rows.push_back(NewDataList(header));
  t->AppendRowsFromDataList(rows);
  t->SetRowToColNames(-1);
  return t;
}

}  // namespace

// Works on the upper triangle and mirrors each value, so four columns need 6 correlations instead
// of 12. With fewer than two columns both returned references are null.
std::pair<DataTableRef, DataTableRef> CorrelationMatrix(IDataTable* table, int64_t method) {
  DataTableRef coefficients, pvalues;
  table->AtomicDo([&](DataTable& t) {
    const int64_t k = t.Size().second;
    if (k < 2) {
      warn("CorrelationMatrix", "Need at least two columns for correlation");
      return;
    }
    Matrix c(size_t(k), std::vector<double>(size_t(k), 0.0));
    Matrix p = c;
    for (int64_t i = 0; i < k; ++i) {
      for (int64_t j = i; j < k; ++j) {
        if (i == j) {
          c[size_t(i)][size_t(i)] = 1;
          p[size_t(i)][size_t(i)] = 0;
          continue;
        }
        DataListRef a = t.GetColByNumber(i), b = t.GetColByNumber(j);
        auto r = Correlation(a.get(), b.get(), method);
        double cv = kNaN, pv = kNaN;
        // A refused pair becomes NaN in both tables and the loop goes on, so one constant column
        // does not cost the other results.
        if (r && !std::isnan(r->Statistic)) {
          cv = r->Statistic;
          pv = r->PValue;
        } else {
          warn("CorrelationMatrix", "Unable to calculate correlation between column %d and column %d. Setting as NaN",
               i, j);
        }
        c[size_t(i)][size_t(j)] = c[size_t(j)][size_t(i)] = cv;
        p[size_t(i)][size_t(j)] = p[size_t(j)][size_t(i)] = pv;
      }
    }
    // Names are read inside the same atomic section as the columns, so they still fit the numbers.
    std::vector<std::string> names = t.ColNames();
    coefficients = squareTable(c, names);
    pvalues = squareTable(p, names);
  });
  return {coefficients, pvalues};
}

std::tuple<double, double, int64_t> BartlettSphericity(IDataTable* table) {
  // These starting values are what the caller gets from each early exit below.
  std::tuple<double, double, int64_t> result{kNaN, kNaN, 0};
  table->AtomicDo([&](DataTable& t) {
    auto [n, p] = t.Size();
    if (p < 2) {
      warn("BartlettSphericity", "Need at least two columns for sphericity test");
      return;
    }
    Matrix r(size_t(p), std::vector<double>(size_t(p), 0.0));
    for (int64_t i = 0; i < p; ++i) {
      r[size_t(i)][size_t(i)] = 1;
      for (int64_t j = 0; j < p; ++j) {
        if (i == j) continue;
        DataListRef a = t.GetColByNumber(i), b = t.GetColByNumber(j);
        auto c = Correlation(a.get(), b.get(), PearsonCorrelation);
        // A pair without a coefficient counts as uncorrelated here, unlike the NaN in the
        // correlation table, because a NaN entry would spread into the determinant.
        r[size_t(i)][size_t(j)] = c && !std::isnan(c->Statistic) ? c->Statistic : 0;
      }
    }
    const double det = determinantGauss(r);
    // The logarithm below needs a positive determinant. Perfectly correlated columns bring it to
    // 0, as in 1 - 1 * 1 for two of them.
    if (det <= 0) {
      warn("BartlettSphericity", "Correlation matrix is singular or not positive definite");
      return;
    }
    const double P = double(p);
    // For n = 21 rows, p = 2 columns and r = 0.5 the determinant is 0.75 and the factor is 20 -
    // 9/6 = 18.5, so chi is about 5.32 with df = 1. Uncorrelated columns have determinant 1 and
    // give 0.
    const double chi = -(double(n) - 1 - (2 * P + 5) / 6) * std::log(det);
    const int64_t df = p * (p - 1) / 2;
    result = {chi, dist::chiSquareSf(double(df), chi), df};
  });
  return result;
}

std::tuple<DataTableRef, DataTableRef, double, double, int64_t> CorrelationAnalysis(IDataTable* table,
                                                                                    int64_t method) {
  std::tuple<DataTableRef, DataTableRef, double, double, int64_t> out{nullptr, nullptr, kNaN, kNaN, 0};
  // The outer atomic section keeps the table unchanged between the two analyses, each of which
  // enters its own section on the same table. For methods other than Pearson the last three values
  // stay NaN, NaN and 0.
  table->AtomicDo([&](DataTable& t) {
    auto [c, p] = CorrelationMatrix(&t, method);
    std::get<0>(out) = c;
    std::get<1>(out) = p;
    if (method == PearsonCorrelation) {
      auto [chi, pv, df] = BartlettSphericity(&t);
      std::get<2>(out) = chi;
      std::get<3>(out) = pv;
      std::get<4>(out) = df;
    }
  });
  return out;
}

}  // namespace moxela::stats
