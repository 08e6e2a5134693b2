// Chi-square goodness-of-fit and independence tests, their contingency tables and printout.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "govalue/fmt.h"
#include "govalue/memory.h"
#include "moxela/show.h"
#include "moxela/stats/distributions.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"

namespace moxela::stats {
namespace {

// Counts categories by their trimmed text, turns the counts into parallel observed and expected
// vectors, and hands both to one shared step that computes the statistic and its p-value. The
// goodness-of-fit test takes its expected counts from proportions. The independence test takes
// them from the marginal totals of a cross table held row by row in a flat vector. A refused test
// comes back as a null pointer, so the table of observed and expected pairs is built only once the
// shared step has succeeded, and the printing function accepts that null.
constexpr std::string_view kTableName = "Contingency_Table";

// The category of a value: its text (or default text form), trimmed.
std::string categoryOf(const Value& v) {
  std::string s = v.kind() == govalue::Kind::String ? std::string(v.str()) : govalue::fmt::toString(v);
  const char* ws = " \t\n\r\v\f";
  size_t b = s.find_first_not_of(ws);
  // An empty or all-whitespace value becomes the empty-string category and is still counted like
  // the others.
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// A [2]float64 cell holding the observed and the expected count.
Value countPair(double observed, double expected) {
  // The static local is initialised on the first call only, so all cells share one type
  // descriptor.
  static const govalue::Type* pairType = govalue::arrayOf(2, govalue::types::Float64());
  govalue::Box* box = govalue::Box::makeValue(pairType);
  box->data()[0].f = observed;
  box->data()[1].f = expected;
  return Value::ofObject(pairType, box);
}

// The common step: the statistic and its upper-tail p-value, or the refusal text.
std::unique_ptr<ChiSquareTestResult> chiSquare(std::string_view fn, const std::vector<double>& observed,
                                               const std::vector<double>& expected, int64_t df) {
  double x = 0;
  for (size_t i = 0; i < observed.size(); ++i) {
    // The test has to come before the division, which would otherwise give infinity or NaN. For
    // observed {8, 12} and expected {10, 10} the loop adds 4/10 twice and the statistic is 0.8.
    if (expected[i] == 0) {
      warn(fn, "%s", std::string("Expected values must not be zero"));
      return nullptr;
    }
    double d = observed[i] - expected[i];
    x += d * d / expected[i];
  }
  auto r = std::make_unique<ChiSquareTestResult>();
  r->Statistic = x;
  // With df = 0 a statistic of 0 gives p-value 1, but a non-zero one gives NaN, because the gamma
  // function behind it looks at x before it rejects the shape.
  r->PValue = dist::chiSquareSf(double(df), x);
  r->DF = double(df);
  return r;
}

}  // namespace

// The entries of p belong to the categories in sorted text order, not in order of appearance: for
// data b, a, b and p = {0.25, 0.75}, category a gets 0.25 and b gets 0.75. An empty p means equal
// proportions. The vector is also an output, see the rescaling step.
std::unique_ptr<ChiSquareTestResult> ChiSquareGoodnessOfFit(IDataList* data, std::vector<double>& p, bool rescale) {
  constexpr std::string_view fn = "ChiSquareGoodnessOfFit";
  std::map<std::string, int64_t> counts;
  for (const Value& v : data->Data()) ++counts[categoryOf(v)];
  const size_t k = counts.size();
  if (!p.empty() && p.size() != k) {
    warn(fn, "Length of p does not match number of categories");
    return nullptr;
  }
  std::vector<double> proportions = p.empty() ? std::vector<double>(k, 1.0 / double(k)) : p;
  // Rescaling turns {2, 3, 5} into {0.2, 0.3, 0.5} and writes that back to the caller's vector. An
  // empty p stays empty, so it keeps its meaning of equal proportions in a later call. Without
  // rescaling the proportions are used as given.
  if (rescale) {
    double total = 0;
    for (double x : proportions) total += x;
    for (double& x : proportions) x /= total;
    if (!p.empty()) p = proportions;
  }
  double n = 0;
  std::vector<double> observed;
  // The map's order gives observed[i] the same index as proportions[i]; the row names below rely
  // on that same order.
  for (const auto& [cat, c] : counts) {
    observed.push_back(double(c));
    n += double(c);
  }
  std::vector<double> expected(k);
  for (size_t i = 0; i < k; ++i) expected[i] = proportions[i] * n;
  auto r = chiSquare(fn, observed, expected, int64_t(k) - 1);
  if (!r) return nullptr;

  DataTableRef table = NewDataTable();
  DataListRef col = NewDataList();
  std::vector<Value> cells;
  for (size_t i = 0; i < k; ++i) cells.push_back(countPair(observed[i], expected[i]));
  col->Append(cells);
  DataListRef cols[] = {col};
  table->AppendCols(cols);
  table->SetColNameByNumber(0, "Observed_Expected");
  size_t i = 0;
  for (const auto& entry : counts) table->SetRowNameByIndex(int64_t(i++), entry.first);
  table->SetName(kTableName);
  r->ContingencyTable = table;
  return r;
}

// Values are paired by position, so element m of both lists forms one observation. That is why
// unequal lengths are refused.
std::unique_ptr<ChiSquareTestResult> ChiSquareIndependenceTest(IDataList* first, IDataList* second) {
  constexpr std::string_view fn = "ChiSquareIndependenceTest";
  std::vector<Value> a = first->Data(), b = second->Data();
  if (a.empty() || b.empty()) {
    warn(fn, "Input DataLists cannot be empty");
    return nullptr;
  }
  if (a.size() != b.size()) {
    warn(fn, "Both DataLists must have the same length");
    return nullptr;
  }
  std::vector<std::string> ca(a.size()), cb(b.size());
  std::map<std::string, size_t> rows, cols;
  for (size_t m = 0; m < a.size(); ++m) {
    // The inner assignment keeps the category text for the second pass, while the outer subscript
    // only makes sure the key exists. Its index is set later.
    rows[ca[m] = categoryOf(a[m])];
    cols[cb[m] = categoryOf(b[m])];
  }
  size_t i = 0;
  // A category's sorted position is known only when all keys are in, so the numbering needs its
  // own loop after the first pass.
  for (auto& e : rows) e.second = i++;
  i = 0;
  for (auto& e : cols) e.second = i++;
  const size_t r = rows.size(), c = cols.size();
  std::vector<double> observed(r * c, 0.0), rowTotal(r, 0.0), colTotal(c, 0.0);
  for (size_t m = 0; m < a.size(); ++m) {
    size_t ri = rows[ca[m]], cj = cols[cb[m]];
    // Cells lie row by row: with c = 3, row 1 and column 2 share slot 5.
    observed[ri * c + cj] += 1;
    rowTotal[ri] += 1;
    colTotal[cj] += 1;
  }
  const double n = double(a.size());
  // Row totals 6 and 4 with column totals 5 and 5 over n = 10 give expected counts 3, 3, 2, 2.
  // Each category came from at least one pair, so both totals are at least 1 and no expected count
  // is zero.
  std::vector<double> expected(r * c);
  for (size_t ri = 0; ri < r; ++ri)
    for (size_t cj = 0; cj < c; ++cj) expected[ri * c + cj] = rowTotal[ri] * colTotal[cj] / n;
  auto result = chiSquare(fn, observed, expected, (int64_t(r) - 1) * (int64_t(c) - 1));
  if (!result) return nullptr;

  DataTableRef table = NewDataTable();
  // Columns are appended in map order, which is also the order of the indexes cj, so the name set
  // at the end of each round lands on the column just added.
  for (const auto& [name, cj] : cols) {
    DataListRef col = NewDataList();
    std::vector<Value> cells;
    for (size_t ri = 0; ri < r; ++ri) cells.push_back(countPair(observed[ri * c + cj], expected[ri * c + cj]));
    col->Append(cells);
    DataListRef one[] = {col};
    table->AppendCols(one);
    table->SetColNameByNumber(int64_t(cj), name);
  }
  for (const auto& [name, ri] : rows) table->SetRowNameByIndex(int64_t(ri), name);
  table->SetName(kTableName);
  result->ContingencyTable = table;
  return result;
}

void Show(const ChiSquareTestResult* result) {
  auto out = [](const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
  };
  if (!result) {
    out("Chi-Square Test failed: cannot show results\n");
    return;
  }
  out(govalue::fmt::sprintf("Chi-Square Test Statistic: %v\n", result->Statistic));
  out(govalue::fmt::sprintf("Chi-Square Test P-Value: %v\n", result->PValue));
  // A record built by hand may lack its degrees of freedom: print them as Go prints a nil *float64.
  out(result->DF ? govalue::fmt::sprintf("Chi-Square Test Degrees of Freedom: %v\n", *result->DF)
                 : std::string("Chi-Square Test Degrees of Freedom: <nil>\n"));
  moxela::Show("Contingency Table([2]float64{observed, expected})",
               result->ContingencyTable ? dataTableValue(result->ContingencyTable) : Value());
}

}  // namespace moxela::stats
