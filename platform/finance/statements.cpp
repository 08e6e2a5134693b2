// This file implements the financial-statement request of a ticker: the service's time series of each
// statement item, gathered into entries per item, the statement's dates and its currency.
#include <algorithm>
#include <array>
#include <ctime>
#include <set>

#include "platform/finance/client.h"
#include "platform/finance/json_access.h"

namespace platform::finance {

namespace {

using nlohmann::json;

// The items asked for per statement.
const std::map<std::string_view, std::vector<std::string_view>> kItems = {
    {"IncomeStatement",
     {"TotalRevenue", "CostOfRevenue", "GrossProfit", "OperatingExpense", "OperatingIncome", "PretaxIncome",
      "TaxProvision", "NetIncome", "BasicEPS", "DilutedEPS", "EBITDA"}},
    {"BalanceSheet",
     {"TotalAssets", "CurrentAssets", "CashAndCashEquivalents", "TotalLiabilitiesNetMinorityInterest",
      "CurrentLiabilities", "LongTermDebt", "TotalDebt", "StockholdersEquity", "RetainedEarnings"}},
    {"CashFlow",
     {"OperatingCashFlow", "InvestingCashFlow", "FinancingCashFlow", "CapitalExpenditure", "FreeCashFlow",
      "RepurchaseOfCapitalStock", "CashDividendsPaid"}},
};

// Year-month-day at midnight UTC as Unix seconds.
std::optional<int64_t> dayStamp(const std::string& text) {
  // The zeroed tm matters: strptime fills in the date it parses and leaves the hours, minutes and
  // seconds at 0. timegm then reads it as UTC, where mktime would use the local zone. "2023-09-30"
  // gives 1696032000.
  std::tm tm{};
  if (!strptime(text.c_str(), "%Y-%m-%d", &tm)) return std::nullopt;
  return int64_t(timegm(&tm));
}

}  // namespace

// Entries are appended to out and its currency is kept if already set, while its dates are
// replaced, so a caller should pass a fresh Statement. Failures are returned before out is
// touched.
Failure Ticker::statement(std::string_view kind, std::string_view period, Statement& out) {
  auto items = kItems.find(kind);
  if (items == kItems.end()) return {FailureKind::Other, "unknown statement " + std::string(kind)};
  // The service names its series by frequency: "yearly" is its "annual".
  std::string prefix = period == "yearly" ? "annual" : std::string(period);
  std::string types;
  // A yearly income statement asks for "annualTotalRevenue,annualCostOfRevenue" and so on. The
  // loop over the results strips the same prefix, so the key in out.items is TotalRevenue.
  for (std::string_view item : items->second) types += (types.empty() ? "" : ",") + prefix + std::string(item);
  Client::Json got = client_.getJson("/ws/fundamentals-timeseries/v1/finance/timeseries/" + http::pathEscape(symbol_) +
                                     "?type=" + http::queryEscape(types) + "&period1=0&period2=" +
                                     std::to_string(int64_t(std::time(nullptr))));
  if (got.failure) return got.failure;
  const json& series = at(got.doc, "timeseries");
  if (Failure f = answerError(at(series, "error"))) return f;
  const json& results = at(series, "result");
  if (!results.is_array()) return {FailureKind::Other, "malformed answer: no time series"};
  std::set<int64_t> dates;
  for (const json& r : results) {
    // The type in a series' meta is also the name of the member that holds its points, so it has
    // to be read before they can be found.
    const json& type = first(at(at(r, "meta"), "type"));
    if (!type.is_string()) continue;
    std::string name = type.get<std::string>();
    if (!name.starts_with(prefix)) continue;
    const json& points = at(r, name);
    std::string item = name.substr(prefix.size());
    // This comes before the check of the points, so an item that came back without any is still
    // present with an empty list.
    std::vector<StatementEntry>& entries = out.items[item];
    if (!points.is_array()) continue;
    for (const json& p : points) {
      if (!p.is_object()) continue;
      std::optional<int64_t> day =
          at(p, "asOfDate").is_string() ? dayStamp(at(p, "asOfDate").get<std::string>()) : std::nullopt;
      if (!day) continue;
      StatementEntry e;
      e.asOfDate = *day;
      e.currencyCode = at(p, "currencyCode").is_string() ? at(p, "currencyCode").get<std::string>() : "";
      e.periodType = at(p, "periodType").is_string() ? at(p, "periodType").get<std::string>() : "";
      // The reported value may be a {"raw", "fmt"} object or a plain number. For a plain number
      // at() finds no fmt and the text comes from numberText; a missing value becomes 0 with the
      // text "0".
      e.value = numberOf(at(p, "reportedValue")).value_or(0);
      const json& fmt = at(at(p, "reportedValue"), "fmt");
      e.formatted = fmt.is_string() ? fmt.get<std::string>() : numberText(e.value);
      // The first entry that has a currency sets the statement's. This and the dates must read e
      // before push_back moves it away.
      if (out.currency.empty()) out.currency = e.currencyCode;
      dates.insert(e.asOfDate);
      entries.push_back(std::move(e));
    }
  }
  // The set has merged the dates that several items share and holds them in ascending order.
  out.dates.assign(dates.begin(), dates.end());
  return {};
}

}  // namespace platform::finance
