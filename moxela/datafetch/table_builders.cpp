// This file implements the table builders of option chains and financial statements, the Unix-seconds
// column step and the chain label.
#include <algorithm>
#include <cmath>
#include <set>

#include "gointerp/stdlib/runes.h"
#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/time_value.h"
#include "moxela/datafetch/yfinance.h"

namespace moxela::datafetch {

namespace gotime = govalue::gotime;
namespace runes = gointerp::stdlib::runes;
using platform::finance::StatementEntry;

namespace {

// Only the zone is set to UTC; a time of day in the seconds is kept, not cut off.
gotime::Time utcDay(int64_t unixSeconds) { return gotime::Unix(unixSeconds, 0).UTC(); }

DataListRef namedList(std::string_view name, std::span<const Value> values = {}) {
  DataListRef l = NewDataList(values);
  l->SetName(name);
  return l;
}

}  // namespace

// The caller's own date wins, even over a different expiration in the chain. With no date, an
// expiration of 1705622400 gives "2024-01-19", and with neither the label is "Nearest".
std::string optionChainLabel(std::string_view date, const gotime::Time& expiration) {
  if (!date.empty()) return std::string(date);
  // The layout is Go's reference date, standing for year, month and day; other digits would not
  // work as a pattern.
  if (!expiration.IsZero()) return expiration.Format("2006-01-02");
  return "Nearest";
}

// Column names are compared without regard to case. With no table or no usable name the given
// table itself is returned, not a copy.
DataTableRef normalizeUnixSecondsColumns(const DataTableRef& table, std::span<const std::string> names) {
  if (!table || names.empty()) return table;
  std::set<std::string> wanted;
  for (const std::string& n : names)
    if (!n.empty()) wanted.insert(runes::mapRunes(n, runes::toLower));
  if (wanted.empty()) return table;
  DataTable& t = *table;
  return t.Map([&](int64_t, std::string_view letters, const Value& cell) -> Value {
    // The callback receives the column's letters, so the name has to be looked up before it can be
    // compared; nil cells leave before that look-up.
    if (cell.isNil() || !wanted.count(runes::mapRunes(t.GetColNameByIndex(letters), runes::toLower))) return cell;
    double seconds;
    switch (cell.kind()) {
      case govalue::Kind::Int:
      case govalue::Kind::Int32:
      case govalue::Kind::Int64: seconds = double(cell.toInt()); break;
      case govalue::Kind::Float32:
      // Fractions are cut towards zero, so 1700000000.9 becomes 1700000000.
      case govalue::Kind::Float64: seconds = std::trunc(cell.toFloat()); break;
      // Text, times and other kinds stay as they are, so a column that already holds times passes
      // through unchanged.
      default: return cell;
    }
    // NaN and the infinities have no whole-number form, and converting them would be undefined, so
    // the cell keeps its value.
    if (!std::isfinite(seconds)) return cell;
    return govalue::timeValue(gotime::Unix(int64_t(seconds), 0));
  });
}

Built<YFOptionChainTables> buildOptionChainTables(std::string_view symbol, std::string_view date,
                                                  const platform::finance::OptionChain* chain) {
  if (!chain) return {nullptr, govalue::errors::New("yfinance: option chain is nil")};
  auto out = std::make_shared<YFOptionChainTables>();
  // A missing expiration becomes the zero time, which is what optionChainLabel tests for; the
  // label must therefore be made after this line.
  out->Expiration = chain->expiration ? utcDay(*chain->expiration) : gotime::Time();
  std::string label = optionChainLabel(date, out->Expiration);
  std::string upper = upperSymbol(symbol);
  // The column lists are static because the sides below hold only spans over them.
  static const std::string contractTimes[] = {"expiration", "lastTradeDate"};
  static const std::string quoteTimes[] = {"regularMarketTime"};
  // One row per table: where its JSON is, which columns hold times, how it is titled and where the
  // result goes. The pointers refer to chain and out, so neither may be replaced while the loop
  // runs.
  struct Side {
    const std::string* json;
    std::span<const std::string> times;
    const char* format;
    DataTableRef* target;
  } sides[] = {{&chain->calls, contractTimes, "%s.OptionChain_Calls(%s)", &out->Calls},
               {&chain->puts, contractTimes, "%s.OptionChain_Puts(%s)", &out->Puts},
               {chain->underlying ? &*chain->underlying : nullptr, quoteTimes, "%s.OptionChain_Underlying(%s)",
                &out->Underlying}};
  for (const Side& side : sides) {
    // Only the underlying quote can be absent; its table then stays unset and the chain still
    // counts as read.
    if (!side.json) continue;
    ReadResult read = ReadJSON(Value::String(*side.json));
    // One unreadable part fails the whole chain, and tables already built are dropped with out.
    if (!read.second.isNil()) return {nullptr, read.second};
    DataTableRef table = normalizeUnixSecondsColumns(read.first, side.times);
    // For the symbol "abc" and the label "2024-01-19" the calls are titled
    // "ABC.OptionChain_Calls(2024-01-19)".
    table->SetName(govalue::fmt::sprintf(side.format, upper, label));
    *side.target = table;
  }
  return {out, Value()};
}

// Makes three views of one record: Values with a row per date and a column per item, Items with a
// row per entry, and Meta with a single row about the statement.
Built<YFFinancialStatementTables> buildFinancialStatementTables(std::string_view symbol, std::string_view statement,
                                                                std::string_view frequency,
                                                                const platform::finance::Statement* record) {
  if (!record) return {nullptr, govalue::errors::New("yfinance: financial statement is nil")};
  auto out = std::make_shared<YFFinancialStatementTables>();
  std::string upper = upperSymbol(symbol);
  std::vector<std::string> names;
  for (const auto& [name, entries] : record->items) names.push_back(name);  // the map keeps byte order

  out->Values = NewDataTable({});
  // With neither items nor dates, Values stays without columns; as soon as one of them exists it
  // has at least AsOfDate.
  if (!names.empty() || !record->dates.empty()) {
    std::vector<Value> dates;
    for (int64_t d : record->dates) dates.push_back(govalue::timeValue(utcDay(d)));
    std::vector<DataListRef> cols = {namedList("AsOfDate", dates)};
    for (const std::string& name : names) {
      // The later entry of one date wins.
      std::map<int64_t, double> byDate;
      for (const StatementEntry& e : record->items.at(name)) byDate[e.asOfDate] = e.value;
      std::vector<Value> values;
      // Walking the record's dates gives each column the same length and order as AsOfDate. With
      // dates D1 and D2 and an entry for D2 alone, the column is nil, then the value; an entry
      // whose date is not in the list appears only in Items.
      for (int64_t d : record->dates) {
        auto it = byDate.find(d);
        values.push_back(it == byDate.end() ? Value() : Value::Float64(it->second));
      }
      cols.push_back(namedList(name, values));
    }
    out->Values->AppendCols(cols);
  }
  out->Values->SetName(govalue::fmt::sprintf("%s.%s_Values(%s)", upper, statement, frequency));

  // These six lists form the columns of Items and must grow together, or the rows would shift
  // against each other. Entries with the same date are kept here, unlike in Values.
  std::vector<Value> field, asOf, currency, periodType, value, formatted;
  for (const std::string& name : names) {
    for (const StatementEntry& e : record->items.at(name)) {
      field.push_back(Value::String(name));
      asOf.push_back(govalue::timeValue(utcDay(e.asOfDate)));
      currency.push_back(Value::String(e.currencyCode));
      periodType.push_back(Value::String(e.periodType));
      value.push_back(Value::Float64(e.value));
      formatted.push_back(Value::String(e.formatted));
    }
  }
  std::vector<DataListRef> itemCols = {namedList("Field", field),         namedList("AsOfDate", asOf),
                                       namedList("CurrencyCode", currency), namedList("PeriodType", periodType),
                                       namedList("Value", value),          namedList("Formatted", formatted)};
  out->Items = NewDataTable({});
  out->Items->AppendCols(itemCols);
  out->Items->SetName(govalue::fmt::sprintf("%s.%s_Items(%s)", upper, statement, frequency));

  // Meta is filled from a map by column name, so its one row does not depend on the order of the
  // pairs.
  out->Meta = NewDataTable({});
  RowValueMap meta = {{"Symbol", Value::String(upper)},
                      {"Statement", Value::String(statement)},
                      {"Frequency", Value::String(frequency)},
                      {"Currency", Value::String(record->currency)}};
  // The span covers the single local map, which therefore has to be a named variable and not a
  // temporary.
  out->Meta->AppendRowsByColName(std::span<const RowValueMap>(&meta, 1));
  out->Meta->SetName(govalue::fmt::sprintf("%s.%s_Meta(%s)", upper, statement, frequency));
  return {out, Value()};
}

}  // namespace moxela::datafetch
