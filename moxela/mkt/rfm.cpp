// RFM analysis: recency, frequency and monetary scores per customer.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "loomkit/conv/conv.h"
#include "moxela/internal/utils.h"
#include "moxela/mkt/columns.h"
#include "moxela/mkt/mkt.h"
#include "moxela/mkt/time_scale.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"

namespace moxela::mkt {
namespace {

// Folds the table's usable rows into one record per customer during a single AtomicDo pass, then
// scores each record against percentile limits taken over all customers. Three concurrent jobs
// derive the limits for recency, frequency and monetary value, and the first also stores the
// recency that scoring reads, so the scoring loop has to come after them. The vector of names
// keeps the samples and the result rows in order of first appearance, which the hash map alone
// would not give.
constexpr std::string_view kFn = "RFM";

struct Customer {
  // Keys of the periods already counted for this customer; formatTradingPeriod makes them.
  std::set<std::string> periods;
  uint64_t frequency = 0;
  // The lowest start value lets the first accepted row replace it, even one dated before 1970.
  int64_t latest = INT64_MIN;  // Unix seconds
  double monetary = 0;
  // Whole units of the time scale from the latest row to now; negative when that row lies in a
  // later unit.
  int64_t recency = 0;
};

// The percentiles 100·(i+1)/G, i < G − 1, of the values.
std::vector<double> thresholds(const std::vector<Value>& values, uint64_t groups) {
  DataListRef list = NewDataList(values);
  std::vector<double> out;
  // Five groups give four limits, at percentiles 20, 40, 60 and 80.
  for (uint64_t i = 0; i + 1 < groups; ++i) out.push_back(list->Percentile(100.0 * double(i + 1) / double(groups)));
  return out;
}

// 1 + the number of thresholds passed.
template <class Passes>
int64_t score(const std::vector<double>& limits, Passes passes) {
  // With G − 1 limits the result runs from 1 to G. Equal limits are passed together, so ties can
  // leave scores unused: with limits 1, 1, 1, 4 the test 2 > t gives 4, while 1 > t gives 1.
  int64_t s = 1;
  for (double t : limits)
    if (passes(t)) ++s;
  return s;
}

}  // namespace

DataTableRef RFM(IDataTable* table, const RFMConfig& config) {
  auto columns = customerAndDateColumns(kFn, table, config);
  if (!columns) return nullptr;
  auto amountCol = resolveColumn(table, config.AmountColIndex, config.AmountColName);
  if (!amountCol) {
    warn(kFn, "AmountColIndex or AmountColName must be provided, returning nil");
    return nullptr;
  }
  const uint64_t groups = config.NumGroups;
  if (groups < 2) {
    warn(kFn, "NumGroups must be at least 2, returning nil");
    return nullptr;
  }
  const std::string format =
      orDefault(kFn, config.DateFormat, "YYYY-MM-DD", "No DateFormat specified, using default format YYYY-MM-DD");
  const std::string scale =
      orDefault(kFn, config.TimeScale, TimeScaleDaily, "No TimeScale specified, using default scale 'daily'");
  // One layout both renders a date cell to text and parses that text back.
  const std::string layout = internal::ConvertDateFormat(format);

  // Customers in order of first appearance.
  std::vector<std::string> order;
  std::unordered_map<std::string, Customer> customers;
  table->AtomicDo([&](DataTable& t) {
    const int64_t rows = t.getMaxColLength();
    for (int64_t row = 0; row < rows; ++row) {
      const std::string date = internal::ConvertToDateString(t.GetElement(row, columns->date), layout);
      const std::string customer = cellText(t.GetElement(row, columns->customer));
      const double amount = loomkit::conv::ParseF64(t.GetElement(row, *amountCol));
      if (date.empty() || customer.empty()) continue;
      auto parsed = govalue::gotime::Parse(layout, date);
      if (!parsed.ok()) {
        warn(kFn, "Failed to parse date: %s, skipping the row", date);
        continue;
      }
      const Time when = parsed.value.UTC();
      // The record is created only after the row has passed its checks, so a customer whose rows
      // were all skipped gets no result row.
      auto [it, fresh] = customers.try_emplace(customer);
      if (fresh) order.push_back(customer);
      Customer& c = it->second;
      // insert reports whether the key is new: on the daily scale, rows at 09:00 and 17:00 of one
      // day add one to frequency, but both amounts still count.
      if (c.periods.insert(formatTradingPeriod(when, scale)).second) ++c.frequency;
      c.latest = std::max(c.latest, when.UnixSec());
      c.monetary += amount;
    }
  });

  // Read once, so that each customer's recency is measured from the same instant.
  const Time now = Time::Now().UTC();
  std::vector<double> tR, tF, tM;
  stats::runConcurrently({
      [&] {
        std::vector<Value> rs;
        for (const auto& name : order) {
          // Each name in order is already a key, so this finds the record and inserts nothing
          // while the other jobs look up in the same map.
          Customer& c = customers[name];
          c.recency = calculateTimeDifference(now, govalue::gotime::Unix(c.latest, 0).UTC(), scale);
          rs.push_back(Value::Int64(c.recency));
        }
        tR = thresholds(rs, groups);
      },
      [&] {
        std::vector<Value> fs;
        for (const auto& name : order) fs.push_back(Value::Uint64(customers.at(name).frequency));
        tF = thresholds(fs, groups);
      },
      [&] {
        std::vector<Value> ms;
        for (const auto& name : order) ms.push_back(Value::Float64(customers.at(name).monetary));
        tM = thresholds(ms, groups);
      },
  });

  std::vector<RowValueMap> rows;
  for (const auto& name : order) {
    const Customer& c = customers.at(name);
    // Recency runs the other way: fewer units pass more limits. With limits 2, 5, 9 and 20, a
    // recency of 2 passes all four and scores 5. Frequency and monetary value must exceed a limit,
    // so a value equal to it does not pass.
    const int64_t r = score(tR, [&](double t) { return double(c.recency) <= t; });
    const int64_t f = score(tF, [&](double t) { return double(c.frequency) > t; });
    const int64_t m = score(tM, [&](double t) { return c.monetary > t; });
    rows.push_back({{"A", Value::String(name)},
                    {"B", Value::Int64(r)},
                    {"C", Value::Int64(f)},
                    {"D", Value::Int64(m)},
                    {"E", Value::Int64(r + f + m)}});
  }
  DataTableRef result = NewDataTable();
  result->AppendRowsByColIndex(rows);
  const char* names[][2] = {{"A", "CustomerID"}, {"B", "R_Score"}, {"C", "F_Score"}, {"D", "M_Score"}, {"E", "RFM_Score"}};
  for (const auto& [letters, name] : names) result->SetColNameByIndex(letters, name);
  return result;
}

}  // namespace moxela::mkt
