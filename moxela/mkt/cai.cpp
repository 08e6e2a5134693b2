// The customer activity index: mean purchase interval against a mean that weights later intervals more.
#include <string>
#include <unordered_map>
#include <vector>

#include "moxela/internal/sort.h"
#include "moxela/internal/utils.h"
#include "moxela/mkt/columns.h"
#include "moxela/mkt/mkt.h"
#include "moxela/mkt/time_scale.h"
#include "moxela/utils.h"

namespace moxela::mkt {
namespace {

// Sets each customer's plain mean purchase interval (MLE) against one weighted towards later
// intervals (WMLE); CAI is the gap as a percentage of MLE, positive when recent intervals are the
// shorter ones. Rows are first grouped by customer inside AtomicDo, then one common end date is
// derived and added to every customer's times before these are sorted and turned into intervals.
// Customers with fewer than three usable purchases get no row.
constexpr std::string_view kFn = "CustomerActivityIndex";

}  // namespace

CAIFunc CAI = CustomerActivityIndex;

DataTableRef CustomerActivityIndex(IDataTable* table, const CAIConfig& config) {
  auto columns = customerAndDateColumns(kFn, table, config);
  if (!columns) return nullptr;
  const std::string format =
      orDefault(kFn, config.DateFormat, "YYYY-MM-DD", "DateFormat not specified, defaulting to YYYY-MM-DD");
  const std::string scale =
      orDefault(kFn, config.TimeScale, TimeScaleDaily, "TimeScale not specified, defaulting to daily");
  const std::string layout = internal::ConvertDateFormat(format);

  // Purchase times per customer in table order; customers in order of first appearance.
  std::vector<std::string> order;
  std::unordered_map<std::string, std::vector<Time>> purchases;
  table->AtomicDo([&](DataTable& t) {
    const int64_t rows = t.getMaxColLength();
    for (int64_t row = 0; row < rows; ++row) {
      const std::string customer = cellText(t.GetElement(row, columns->customer));
      const std::string date = cellText(t.GetElement(row, columns->date));
      // Only empty text is passed over silently; a nil date reads "<nil>" and goes on to the
      // parse.
      if (customer.empty() || date.empty()) continue;
      auto parsed = govalue::gotime::Parse(layout, date);
      if (!parsed.ok()) {
        warn(kFn, "Failed to parse trading time '%s' with format '%s': %v. Skipping the row", date, layout,
             parsed.error->Error());
        continue;
      }
      // fresh is true only for a customer's first usable row, so order holds each name once. The
      // output follows order because the map's own iteration order is unspecified.
      auto [it, fresh] = purchases.try_emplace(customer);
      if (fresh) order.push_back(customer);
      it->second.push_back(parsed.value);
    }
  });

  const char* columnNames[] = {"CustomerID", "MLE", "WMLE", "CAI"};
  std::vector<DataListRef> resultColumns;
  for (const char* name : columnNames) {
    DataListRef l = NewDataList();
    l->SetName(name);
    resultColumns.push_back(l);
  }
  DataTableRef result = NewDataTable(resultColumns);

  // The common end date: the latest of the last-row times of customers with at least three purchases.
  std::vector<Time> lastRows;
  for (const auto& name : order)
    if (purchases[name].size() >= 3) lastRows.push_back(purchases[name].back());
  if (lastRows.empty()) return result;  // no customer has enough purchases: no rows
  internal::ParallelSortStableFunc(std::span<Time>(lastRows), [](const Time& a, const Time& b) { return a.Compare(b); });
  const Time end = lastRows.back();

  std::vector<RowValueMap> rows;
  for (const auto& name : order) {
    std::vector<Time>& times = purchases[name];
    times.push_back(end);
    // The end date was just added, so four entries mean three purchases, the same threshold as
    // above.
    if (times.size() < 4) continue;
    // Table rows need not be in date order, and the end date may lie before some purchase.
    SortTimes(times);
    const std::vector<int64_t> intervals = calculateIntervals(times, scale);
    if (intervals.empty()) continue;
    std::vector<Value> values;
    for (int64_t i : intervals) values.push_back(Value::Int64(i));
    const double mle = NewDataList(values)->Mean();
    // Interval k of m weighs k/s, and the weights add up to 1. For intervals 10, 20, 30: s = 6,
    // WMLE = (10 + 40 + 90) / 6 = 23.33, MLE = 20 and CAI = -16.67, a customer slowing down.
    const double m = double(intervals.size()), s = m * (m + 1) / 2;
    double wmle = 0;
    for (size_t k = 0; k < intervals.size(); ++k) wmle += double(k + 1) / s * double(intervals[k]);
    rows.push_back({{"CustomerID", Value::String(name)},
                    {"MLE", Value::Float64(mle)},
                    {"WMLE", Value::Float64(wmle)},
                    {"CAI", Value::Float64((mle - wmle) / mle * 100)}});
  }
  result->AppendRowsByColName(rows);
  return result;
}

}  // namespace moxela::mkt
