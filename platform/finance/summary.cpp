// This file implements the ticker requests answered from the service's summary modules (profile,
// calendar, holders, insiders, estimates, analysts), the compact price summary and the news search.
#include <algorithm>
#include <array>
#include <span>

#include "platform/finance/client.h"
#include "platform/finance/json_access.h"

namespace platform::finance {

namespace {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

// Selects how record() reads and writes a member. Text and Fmt share one branch. The kinds differ
// in what counts as empty: a zero for Number, an unreadable value for Time, a list without a
// readable time for TimeList.
enum class Kind { Text, Number, Time, TimeList, Fmt, Bool, Copy };

// One key of an answer record: its kind, whether it is left out when zero or empty, and where the
// service keeps it (a dotted path; the key itself when empty).
struct Field {
  // Both strings are bare pointers; the tables point them at literals, which live as long as the
  // program. The source must not be null, because record() dereferences it to see whether it is
  // empty.
  const char* key;
  Kind kind = Kind::Number;
  bool optional = false;
  const char* source = "";
};

// Walks one level per dot: "earnings.earningsDate" looks up earnings, then earningsDate inside it.
// A missing or non-object level makes cur a static null, and the remaining steps stay null. An
// empty path returns v itself. The result refers into v, so v must outlive it, and a key that
// itself contains a dot cannot be reached.
const json& path(const json& v, std::string_view dotted) {
  const json* cur = &v;
  while (!dotted.empty()) {
    size_t dot = dotted.find('.');
    cur = &at(*cur, dotted.substr(0, dot));
    dotted = dot == std::string_view::npos ? std::string_view() : dotted.substr(dot + 1);
  }
  return *cur;
}

// The service's {"raw", "fmt"} values become plain values inside copied members.
ordered plain(const json& v) {
  // Tested before the general object branch, or the pair would be copied as an object with both
  // members. {"raw": 5, "fmt": "5.00"} becomes 5, at any depth, since the branches below recurse.
  if (v.is_object() && v.contains("raw")) return ordered(v["raw"]);
  if (v.is_object()) {
    ordered o = ordered::object();
    for (const auto& [k, x] : v.items()) o[k] = plain(x);
    return o;
  }
  if (v.is_array()) {
    ordered a = ordered::array();
    for (const json& x : v) a.push_back(plain(x));
    return a;
  }
  return ordered(v);
}

// Table order is output order. The source may be null or not an object: lookups then find null,
// and fields get their empty values or are left out, so callers need not check that a module is
// present.
ordered record(const json& src, std::span<const Field> fields) {
  ordered rec = ordered::object();
  for (const Field& f : fields) {
    const json& v = path(src, *f.source ? f.source : f.key);
    switch (f.kind) {
      case Kind::Text:
      case Kind::Fmt: {
        // A plain string wins; otherwise the fmt text is used, so {"raw": 1700000000, "fmt":
        // "2023-11-14"} gives "2023-11-14". A bare number is not converted and gives the empty
        // string.
        std::string text = v.is_string() ? v.get<std::string>()
                           : at(v, "fmt").is_string() ? at(v, "fmt").get<std::string>()
                                                      : std::string();
        if (f.optional && text.empty()) break;
        rec[f.key] = text;
        break;
      }
      case Kind::Number: {
        std::optional<double> n = numberOf(v);
        // Zero counts as absent for an optional number, while a required one that is missing is
        // written as 0.0. Values are stored as doubles, so 12 is printed as 12.0.
        if (f.optional && (!n || *n == 0)) break;
        rec[f.key] = n.value_or(0);
        break;
      }
      case Kind::Time: {
        std::optional<int64_t> t = unixOf(v);
        // Unlike an optional Number, a time of 0 is kept; only a value that is not a finite number
        // is dropped.
        if (f.optional && !t) break;
        rec[f.key] = rfc3339(t);
        break;
      }
      case Kind::TimeList: {
        ordered list = ordered::array();
        if (v.is_array())
          for (const json& x : v)
            if (auto t = unixOf(x)) list.push_back(rfc3339(t));
        if (f.optional && list.empty()) break;
        rec[f.key] = list;
        break;
      }
      // The optional flag has no effect here: anything but true, a missing value included, is
      // written as false.
      case Kind::Bool: rec[f.key] = v.is_boolean() && v.get<bool>(); break;
      case Kind::Copy: {
        // Emptiness is judged on the source value, before plain() unwraps it. Numbers and booleans
        // do not count as empty, so an optional 0 is still copied.
        bool empty = v.is_null() || (v.is_array() && v.empty()) || (v.is_object() && v.empty()) ||
                     (v.is_string() && v.get<std::string>().empty());
        if (f.optional && empty) break;
        rec[f.key] = plain(v);
        break;
      }
    }
  }
  return rec;
}

// Makes one record per element, even for an element that is not an object, so the count matches
// the source. A list that is missing or not an array gives [] rather than a failure.
ordered records(const json& list, std::span<const Field> fields) {
  ordered out = ordered::array();
  if (list.is_array())
    for (const json& x : list) out.push_back(record(x, fields));
  return out;
}

constexpr Kind T = Kind::Text, N = Kind::Number;
constexpr bool O = true;

// The report date is a Fmt field, so dateReported carries the service's formatted text, whereas
// startDate in kInsider is a Time and goes through rfc3339.
const Field kHolder[] = {{"dateReported", Kind::Fmt, false, "reportDate"},
                         {"holder", T, false, "organization"},
                         {"shares", N, false, "position"},
                         {"value", N},
                         {"pctHeld", N},
                         {"pctChange", N}};

const Field kInsider[] = {{"startDate", Kind::Time},
                          {"insider", T, false, "filerName"},
                          {"position", T, false, "filerRelation"},
                          {"url", T, O, "filerUrl"},
                          {"transaction", T, false, "transactionDescription"},
                          {"text", T, O, "transactionText"},
                          {"shares", N},
                          {"value", N},
                          {"ownership", T}};

// fastInfo() applies this table to an element of the quote answer, not to a summary module.
// previousClose and regularMarketPreviousClose both read the same source member.
const Field kFast[] = {{"currency", T},
                       {"quoteType", T},
                       {"exchange", T},
                       {"timezone", T, false, "exchangeTimezoneName"},
                       {"shares", N, false, "sharesOutstanding"},
                       {"marketCap", N},
                       {"lastPrice", N, false, "regularMarketPrice"},
                       {"previousClose", N, false, "regularMarketPreviousClose"},
                       {"open", N, false, "regularMarketOpen"},
                       {"dayHigh", N, false, "regularMarketDayHigh"},
                       {"dayLow", N, false, "regularMarketDayLow"},
                       {"regularMarketPreviousClose", N},
                       {"lastVolume", N, false, "regularMarketVolume"},
                       {"fiftyDayAverage", N},
                       {"twoHundredDayAverage", N},
                       {"tenDayAverageVolume", N, false, "averageDailyVolume10Day"},
                       {"threeMonthAverageVolume", N, false, "averageDailyVolume3Month"},
                       {"yearHigh", N, false, "fiftyTwoWeekHigh"},
                       {"yearLow", N, false, "fiftyTwoWeekLow"},
                       {"yearChange", N, false, "fiftyTwoWeekChangePercent"}};

// A trend element nests its estimate one level down, hence the dotted sources, while period and
// endDate sit on the element itself. kRevenueEstimate, kEpsTrend and kEpsRevisions read the same
// list through other nested members.
const Field kEarningsEstimate[] = {{"period", T},
                                   {"endDate", T},
                                   {"numberOfAnalysts", N, false, "earningsEstimate.numberOfAnalysts"},
                                   {"avg", N, false, "earningsEstimate.avg"},
                                   {"low", N, false, "earningsEstimate.low"},
                                   {"high", N, false, "earningsEstimate.high"},
                                   {"yearAgoEps", N, false, "earningsEstimate.yearAgoEps"},
                                   {"growth", N, false, "earningsEstimate.growth"}};

const Field kRevenueEstimate[] = {{"period", T},
                                  {"endDate", T},
                                  {"numberOfAnalysts", N, false, "revenueEstimate.numberOfAnalysts"},
                                  {"avg", N, false, "revenueEstimate.avg"},
                                  {"low", N, false, "revenueEstimate.low"},
                                  {"high", N, false, "revenueEstimate.high"},
                                  {"yearAgoRevenue", N, false, "revenueEstimate.yearAgoRevenue"},
                                  {"growth", N, false, "revenueEstimate.growth"}};

const Field kEpsTrend[] = {{"period", T},
                           {"current", N, false, "epsTrend.current"},
                           {"7daysAgo", N, false, "epsTrend.7daysAgo"},
                           {"30daysAgo", N, false, "epsTrend.30daysAgo"},
                           {"60daysAgo", N, false, "epsTrend.60daysAgo"},
                           {"90daysAgo", N, false, "epsTrend.90daysAgo"}};

// Lookups are case-sensitive: the source path for downLast7days is spelled with a capital D, while
// the key in the answer is not.
const Field kEpsRevisions[] = {{"period", T},
                               {"upLast7days", N, false, "epsRevisions.upLast7days"},
                               {"upLast30days", N, false, "epsRevisions.upLast30days"},
                               {"downLast7days", N, false, "epsRevisions.downLast7Days"},
                               {"downLast30days", N, false, "epsRevisions.downLast30days"}};

const Field kEarningsHistory[] = {{"period", T},         {"quarter", Kind::Fmt}, {"epsActual", N},
                                  {"epsEstimate", N},    {"epsDifference", N},  {"surprisePercent", N}};

const Field kTrend[] = {{"period", T}, {"strongBuy", N}, {"buy", N}, {"hold", N}, {"sell", N}, {"strongSell", N}};

const Field kTargets[] = {{"current", N, false, "currentPrice"},
                          {"high", N, false, "targetHighPrice"},
                          {"low", N, false, "targetLowPrice"},
                          {"mean", N, false, "targetMeanPrice"},
                          {"median", N, false, "targetMedianPrice"},
                          {"numberOfAnalysts", N, false, "numberOfAnalystOpinions"},
                          {"recommendationKey", T},
                          {"recommendationMean", N}};

const Field kMajor[] = {{"insidersPercentHeld", N},
                        {"institutionsPercentHeld", N},
                        {"institutionsFloatPercentHeld", N},
                        {"institutionsCount", N}};

// Every field is optional, so a symbol without dates or estimates gives {}. The two dividend dates
// are read directly from the module and the rest from its earnings member.
const Field kCalendar[] = {{"dividendDate", Kind::Time, O},
                           {"exDividendDate", Kind::Time, O},
                           {"earningsDate", Kind::TimeList, O, "earnings.earningsDate"},
                           {"earningsHigh", N, O, "earnings.earningsHigh"},
                           {"earningsLow", N, O, "earnings.earningsLow"},
                           {"earningsAverage", N, O, "earnings.earningsAverage"},
                           {"revenueHigh", N, O, "earnings.revenueHigh"},
                           {"revenueLow", N, O, "earnings.revenueLow"},
                           {"revenueAverage", N, O, "earnings.revenueAverage"}};

const Field kOfficer[] = {{"maxAge", N, O},         {"name", T},          {"age", N, O},
                          {"title", T},             {"yearBorn", N, O},   {"fiscalYear", N, O},
                          {"totalPay", N, O},       {"exercisedValue", N, O}, {"unexercisedValue", N, O}};

// The publish time is a Number, so it stays numeric instead of becoming rfc3339 text. The
// thumbnail and the tickers can hold nested values, which only Copy carries over.
const Field kNews[] = {{"uuid", T},  {"title", T}, {"publisher", T}, {"link", T}, {"providerPublishTime", N},
                       {"type", T}, {"thumbnail", Kind::Copy, O}, {"relatedTickers", Kind::Copy, O}};

// The profile: three keys always, every other one only when it has a value.
constexpr std::array<std::string_view, 130> kInfoKeys = {
    "symbol", "shortName", "longName", "sector", "industry", "fullTimeEmployees", "city", "state", "country", "phone",
    "address1", "address2", "zip", "website", "longBusinessSummary", "companyOfficers", "auditRisk", "boardRisk",
    "compensationRisk", "shareHolderRightsRisk", "overallRisk", "governanceEpochDate", "compensationAsOfEpochDate",
    "quoteType", "exchange", "exchangeTimezoneName", "exchangeTimezoneShortName", "currency", "market",
    "firstTradeDateEpochUtc", "gmtOffSetMilliseconds", "timeZoneFullName", "timeZoneShortName", "enterpriseValue",
    "forwardPE", "profitMargins", "floatShares", "sharesOutstanding", "sharesShort", "sharesShortPriorMonth",
    "sharesShortPreviousMonthDate", "dateShortInterest", "sharesPercentSharesOut", "heldPercentInsiders",
    "heldPercentInstitutions", "shortRatio", "shortPercentOfFloat", "beta", "impliedSharesOutstanding", "bookValue",
    "priceToBook", "lastFiscalYearEnd", "nextFiscalYearEnd", "mostRecentQuarter", "earningsQuarterlyGrowth",
    "netIncomeToCommon", "trailingEps", "forwardEps", "pegRatio", "lastSplitFactor", "lastSplitDate",
    "enterpriseToRevenue", "enterpriseToEbitda", "52WeekChange", "SandP52WeekChange", "lastDividendValue",
    "lastDividendDate", "lastCapGain", "annualHoldingsTurnover", "previousClose", "open", "dayLow", "dayHigh",
    "regularMarketPreviousClose", "regularMarketOpen", "regularMarketDayLow", "regularMarketDayHigh", "dividendRate",
    "dividendYield", "exDividendDate", "payoutRatio", "fiveYearAvgDividendYield", "beta5Y", "trailingPE", "volume",
    "regularMarketVolume", "averageVolume", "averageVolume10days", "averageDailyVolume10Day", "bid", "ask", "bidSize",
    "askSize", "marketCap", "fiftyTwoWeekLow", "fiftyTwoWeekHigh", "priceToSalesTrailing12Months", "fiftyDayAverage",
    "twoHundredDayAverage", "trailingAnnualDividendRate", "trailingAnnualDividendYield", "currentPrice",
    "targetHighPrice", "targetLowPrice", "targetMeanPrice", "targetMedianPrice", "recommendationMean",
    "recommendationKey", "numberOfAnalystOpinions", "totalCash", "totalCashPerShare", "ebitda", "totalDebt",
    "quickRatio", "currentRatio", "totalRevenue", "debtToEquity", "revenuePerShare", "returnOnAssets",
    "returnOnEquity", "grossProfits", "freeCashflow", "operatingCashflow", "earningsGrowth", "revenueGrowth",
    "grossMargins", "ebitdaMargins", "operatingMargins", "financialCurrency", "trailingPegRatio"};
// A key of kInfoKeys listed here is written as text; the others, companyOfficers aside, are read
// as numbers. A text key missing from this list would be dropped by info(), because numberOf finds
// no number in a string.
const std::array<std::string_view, 25> kInfoTexts = {
    "symbol", "shortName", "longName", "sector", "industry", "city", "state", "country", "phone", "address1",
    "address2", "zip", "website", "longBusinessSummary", "quoteType", "exchange", "exchangeTimezoneName",
    "exchangeTimezoneShortName", "currency", "market", "timeZoneFullName", "timeZoneShortName", "lastSplitFactor",
    "recommendationKey", "financialCurrency"};

constexpr const char* kInfoModules =
    "assetProfile,summaryProfile,summaryDetail,defaultKeyStatistics,financialData,quoteType,price";

}  // namespace

// On success the result is an object keyed by module name. The assignment copies it out of
// got.doc, which is gone once this returns. An empty or missing result list makes first() give
// null and ends as InvalidSymbol. Callers must not use the result after a failure.
Failure Ticker::summary(std::string_view modules, json& result) {
  Client::Json got = client_.getJson("/v10/finance/quoteSummary/" + http::pathEscape(symbol_) +
                                     "?modules=" + http::queryEscape(modules));
  if (got.failure) return got.failure;
  const json& qs = at(got.doc, "quoteSummary");
  if (Failure f = answerError(at(qs, "error"))) return f;
  result = first(at(qs, "result"));
  if (!result.is_object()) return {FailureKind::InvalidSymbol, "no summary for the symbol"};
  return {};
}

// The body argument refers by name to r, the local that the generated method fills through
// summary(), so it has to be spelled r there. The body is evaluated only after the request has
// succeeded.
#define FROM_MODULE(method, modules, body)        \
  Answer Ticker::method() {                       \
    json r;                                       \
    if (Failure f = summary(modules, r)) return {f, {}}; \
    return {{}, (body).dump()};                   \
  }

// A body that builds an object with braces needs its own parentheses, as in earningsHistory: the
// preprocessor splits macro arguments at commas inside braces but not at those inside parentheses.
// A module absent from the answer yields a record of empty values or an empty list, not a failure.
FROM_MODULE(calendar, "calendarEvents", record(at(r, "calendarEvents"), kCalendar))
FROM_MODULE(majorHolders, "majorHoldersBreakdown", record(at(r, "majorHoldersBreakdown"), kMajor))
FROM_MODULE(institutionalHolders, "institutionOwnership",
            records(path(r, "institutionOwnership.ownershipList"), kHolder))
FROM_MODULE(mutualFundHolders, "fundOwnership", records(path(r, "fundOwnership.ownershipList"), kHolder))
FROM_MODULE(insiderTransactions, "insiderTransactions", records(path(r, "insiderTransactions.transactions"), kInsider))
FROM_MODULE(earningsEstimate, "earningsTrend", records(path(r, "earningsTrend.trend"), kEarningsEstimate))
FROM_MODULE(revenueEstimate, "earningsTrend", records(path(r, "earningsTrend.trend"), kRevenueEstimate))
FROM_MODULE(epsTrend, "earningsTrend", records(path(r, "earningsTrend.trend"), kEpsTrend))
FROM_MODULE(epsRevisions, "earningsTrend", records(path(r, "earningsTrend.trend"), kEpsRevisions))
FROM_MODULE(earningsHistory, "earningsHistory",
            (ordered{{"history", records(path(r, "earningsHistory.history"), kEarningsHistory)}}))
FROM_MODULE(recommendations, "recommendationTrend",
            (ordered{{"trend", records(path(r, "recommendationTrend.trend"), kTrend)}}))
FROM_MODULE(analystPriceTargets, "financialData", record(at(r, "financialData"), kTargets))

#undef FROM_MODULE

Answer Ticker::growthEstimates() {
  json r;
  if (Failure f = summary("earningsTrend,industryTrend,sectorTrend,indexTrend", r)) return {f, {}};
  // Each trend module lists its estimates by period; the stock's own growth is the earnings trend's.
  auto growthOf = [&](const char* module, const std::string& period) -> json {
    // Searches the module's estimates for the same period text. No match, or a missing module,
    // gives null, which numberOf later treats as no value. The lambda states its return type
    // because json and nullptr would not deduce to one.
    for (const json& e : path(r, std::string(module) + ".estimates"))
      if (at(e, "period") == period) return at(e, "growth");
    return nullptr;
  };
  ordered out = ordered::array();
  // The earnings trend drives the loop, so a period that only the industry, sector or index module
  // has does not appear.
  for (const json& t : path(r, "earningsTrend.trend")) {
    std::string period = at(t, "period").is_string() ? at(t, "period").get<std::string>() : "";
    // A braced list of pairs that start with strings becomes a JSON object, so record() can look
    // the keys up in it. If the stock has growth 0.05 for "0q" and the other modules have none,
    // the element holds just period and stockGrowth.
    json src = {{"period", period},
                {"stockGrowth", at(t, "growth")},
                {"industryGrowth", growthOf("industryTrend", period)},
                {"sectorGrowth", growthOf("sectorTrend", period)},
                {"indexGrowth", growthOf("indexTrend", period)}};
    static const Field fields[] = {{"period", T},
                                   {"stockGrowth", N, O},
                                   {"industryGrowth", N, O},
                                   {"sectorGrowth", N, O},
                                   {"indexGrowth", N, O}};
    out.push_back(record(src, fields));
  }
  return {{}, out.dump()};
}

Answer Ticker::info() {
  json r;
  if (Failure f = summary(kInfoModules, r)) return {f, {}};
  // The modules together hold the profile's keys; a later module does not replace an earlier value.
  json merged = json::object();
  // The modules are visited in key order, not in the order of kInfoModules, because json sorts its
  // keys. A key held by both price and summaryDetail therefore keeps the value from price unless
  // that is null; only null gives way to a later module.
  for (const auto& [module, fields] : r.items())
    if (fields.is_object())
      for (const auto& [k, v] : fields.items())
        if (!merged.contains(k) || merged[k].is_null()) merged[k] = v;
  ordered rec = ordered::object();
  for (size_t i = 0; i < kInfoKeys.size(); ++i) {
    std::string key(kInfoKeys[i]);
    const json& v = at(merged, key);
    bool text = std::find(kInfoTexts.begin(), kInfoTexts.end(), kInfoKeys[i]) != kInfoTexts.end();
    // Covers symbol, shortName and longName, which are written even when empty. The test is by
    // position, so reordering kInfoKeys changes which keys the answer guarantees.
    bool always = i < 3;
    if (key == "companyOfficers") {
      ordered officers = records(v, kOfficer);
      if (!officers.empty()) rec[key] = officers;
    } else if (text) {
      std::string s = v.is_string() ? v.get<std::string>() : at(v, "fmt").is_string() ? at(v, "fmt").get<std::string>() : "";
      if (always || !s.empty()) rec[key] = s;
    } else {
      std::optional<double> n = numberOf(v);
      // Zero is treated as no value: a beta of 0 is left out, while 1.2 is written.
      if (always || (n && *n != 0)) rec[key] = n.value_or(0);
    }
  }
  return {{}, rec.dump()};
}

Answer Ticker::fastInfo() {
  Client::Json got = client_.getJson("/v7/finance/quote?symbols=" + http::queryEscape(symbol_));
  if (got.failure) return {got.failure, {}};
  const json& response = at(got.doc, "quoteResponse");
  if (Failure f = answerError(at(response, "error"))) return {f, {}};
  const json& q = first(at(response, "result"));
  // A missing result list and an empty one both come out of first() as null, so both end as
  // InvalidSymbol, where quote() reports the missing list as malformed.
  if (!q.is_object()) return {{FailureKind::InvalidSymbol, "no quote for the symbol"}, {}};
  return {{}, record(q, kFast).dump()};
}

Answer Ticker::news(int64_t count, std::string_view tab) {
  // A count of zero or less asks for 10 items. This local string hides the function path() for the
  // rest of the method, so a dotted lookup cannot be written here without renaming it.
  std::string path = "/v1/finance/search?q=" + http::queryEscape(symbol_) + "&quotesCount=0&newsCount=" +
                     std::to_string(count > 0 ? count : 10);
  if (!tab.empty()) path += "&tab=" + http::queryEscape(tab);
  Client::Json got = client_.getJson(path);
  if (got.failure) return {got.failure, {}};
  // Only the outermost shape is checked: an object without a news list is a success and gives [].
  if (!got.doc.is_object()) return {{FailureKind::Other, "malformed answer: not an object"}, {}};
  return {{}, records(at(got.doc, "news"), kNews).dump()};
}

}  // namespace platform::finance
