// This file implements the price requests of a ticker: the price history (bars with dividends and splits)
// and the current quote, each turned into the library's answer records.
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "platform/finance/client.h"
#include "platform/finance/json_access.h"

namespace platform::finance {

namespace {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

// The order here is the order of members in the quote's JSON, because ordered_json keeps insertion
// order. A key listed in neither kQuoteTimes nor kQuoteTexts is read as a number, so a new text
// key must also go into kQuoteTexts or its string would be lost.
constexpr std::array<std::string_view, 54> kQuoteKeys = {
    "symbol", "shortName", "longName", "quoteType", "exchange", "exchangeName", "exchangeTimezoneName", "currency",
    "regularMarketPrice", "regularMarketChange", "regularMarketChangePercent", "regularMarketDayHigh",
    "regularMarketDayLow", "regularMarketOpen", "regularMarketPreviousClose", "regularMarketVolume",
    "regularMarketTime", "preMarketPrice", "preMarketChange", "preMarketChangePercent", "preMarketTime",
    "postMarketPrice", "postMarketChange", "postMarketChangePercent", "postMarketTime", "fiftyTwoWeekHigh",
    "fiftyTwoWeekLow", "fiftyTwoWeekChange", "fiftyTwoWeekChangePercent", "fiftyDayAverage", "fiftyDayAverageChange",
    "fiftyDayAverageChangePercent", "twoHundredDayAverage", "twoHundredDayAverageChange",
    "twoHundredDayAverageChangePercent", "averageDailyVolume3Month", "averageDailyVolume10Day", "marketCap",
    "sharesOutstanding", "trailingAnnualDividendRate", "trailingAnnualDividendYield", "dividendDate", "trailingPE",
    "forwardPE", "epsTrailingTwelveMonths", "epsForward", "epsCurrentYear", "bookValue", "priceToBook", "bid",
    "bidSize", "ask", "askSize", "marketState"};
const std::set<std::string_view> kQuoteTexts = {"symbol",   "shortName",           "longName",
                                                "quoteType", "exchange",           "exchangeName",
                                                "exchangeTimezoneName", "currency", "marketState"};
const std::set<std::string_view> kQuoteTimes = {"regularMarketTime", "preMarketTime", "postMarketTime"};
// Keys left out of the record when zero or absent.
const std::set<std::string_view> kQuoteOptional = {
    "preMarketPrice", "preMarketChange", "preMarketChangePercent", "postMarketPrice", "postMarketChange",
    "postMarketChangePercent", "trailingAnnualDividendRate", "trailingAnnualDividendYield", "dividendDate",
    "trailingPE", "forwardPE", "epsTrailingTwelveMonths", "epsForward", "epsCurrentYear", "bookValue", "priceToBook",
    "bid", "bidSize", "ask", "askSize"};

}  // namespace

// Dividends and splits are first gathered by Unix time, then the chart's parallel arrays are
// walked by index and a bar picks up the events whose time equals its own. An event that matches
// no bar's second does not appear in the answer.
Answer Ticker::history(const HistoryParams& p) {
  std::string path = "/v8/finance/chart/" + http::pathEscape(symbol_) +
                     "?interval=" + http::queryEscape(p.interval.empty() ? "1d" : p.interval);
  // Either bound switches from a named range to explicit times, and p.period is then ignored. A
  // missing start becomes 0, the epoch, and a missing end becomes the current time.
  if (p.start || p.end) {
    path += "&period1=" + std::to_string(p.start.value_or(0));
    path += "&period2=" + std::to_string(p.end.value_or(int64_t(std::time(nullptr))));
  } else {
    path += "&range=" + http::queryEscape(p.period.empty() ? "1mo" : p.period);
  }
  path += std::string("&includePrePost=") + (p.prePost ? "true" : "false") + "&events=div%2Csplits";
  Client::Json got = client_.getJson(path);
  if (got.failure) return {got.failure, {}};
  // These references point into got.doc or at a static null, so got has to live until the bars are
  // built. Absent levels need no check of their own: a missing indicators member gives null all
  // the way down.
  const json& chart = at(got.doc, "chart");
  if (Failure f = answerError(at(chart, "error"))) return {f, {}};
  const json& result = first(at(chart, "result"));
  if (!result.is_object()) return {{FailureKind::Other, "malformed answer: no chart result"}, {}};
  const json& stamps = at(result, "timestamp");
  const json& quote = first(at(at(result, "indicators"), "quote"));
  const json& adj = at(first(at(at(result, "indicators"), "adjclose")), "adjclose");
  std::map<int64_t, double> dividends, splits;
  // A missing dividends member is null, and iterating over null runs zero times. If two dividends
  // share a date, the last one visited stays.
  for (const auto& [key, d] : at(at(result, "events"), "dividends").items())
    if (auto ts = unixOf(at(d, "date")); ts && numberOf(at(d, "amount"))) dividends[*ts] = *numberOf(at(d, "amount"));
  for (const auto& [key, s] : at(at(result, "events"), "splits").items()) {
    auto ts = unixOf(at(s, "date"));
    auto num = numberOf(at(s, "numerator")), den = numberOf(at(s, "denominator"));
    // Numerator 4 with denominator 1 gives 4.0, and 1 with 10 gives 0.1. A zero denominator drops
    // the split.
    if (ts && num && den && *den != 0) splits[*ts] = *num / *den;
  }
  ordered bars = ordered::array();
  if (stamps.is_array()) {
    // The arrays are matched to the timestamps by index, so one that is short, missing or holds a
    // null yields no value for the bar instead of a read past its end.
    auto series = [&](const json& arr, size_t i) -> std::optional<double> {
      return arr.is_array() && i < arr.size() ? numberOf(arr[i]) : std::nullopt;
    };
    for (size_t i = 0; i < stamps.size(); ++i) {
      auto ts = unixOf(stamps[i]);
      if (!ts) return {{FailureKind::Other, "malformed answer: a bar without a time"}, {}};
      auto open = series(at(quote, "open"), i), high = series(at(quote, "high"), i), low = series(at(quote, "low"), i),
           close = series(at(quote, "close"), i), volume = series(at(quote, "volume"), i);
      // A bar without a close is dropped unless keepNA is set. When it is kept, put() writes the
      // missing values as 0.0, not as null.
      if (!close && !p.keepNA) continue;
      auto adjClose = series(adj, i);
      if (!adjClose) adjClose = close;
      // With close 200 and adjClose 190 the factor is 0.95, so an open of 198 becomes 188.1 and
      // close becomes 190. The factor is taken before the loop because the loop changes close too.
      // Volume is not scaled, and where adjClose was filled in from close the factor is 1.
      if (p.autoAdjust && close && adjClose && *close != 0) {
        double f = *adjClose / *close;
        for (auto* v : {&open, &high, &low, &close})
          if (*v) **v *= f;
      }
      auto put = [](ordered& rec, const char* key, std::optional<double> v) {
        if (v) rec[key] = *v;
        else rec[key] = 0.0;
      };
      ordered bar;
      bar["date"] = rfc3339(ts);
      put(bar, "open", open);
      put(bar, "high", high);
      put(bar, "low", low);
      put(bar, "close", close);
      put(bar, "adjClose", adjClose);
      put(bar, "volume", volume);
      if (auto d = dividends.find(*ts); d != dividends.end() && d->second != 0) bar["dividends"] = d->second;
      if (auto s = splits.find(*ts); s != splits.end() && s->second != 0) bar["splits"] = s->second;
      bars.push_back(std::move(bar));
    }
  }
  return {{}, bars.dump()};
}

Answer Ticker::quote() {
  Client::Json got = client_.getJson("/v7/finance/quote?symbols=" + http::queryEscape(symbol_));
  if (got.failure) return {got.failure, {}};
  const json& response = at(got.doc, "quoteResponse");
  if (Failure f = answerError(at(response, "error"))) return {f, {}};
  const json& results = at(response, "result");
  // A missing list is a malformed answer, while an empty one is taken as an unknown symbol, so the
  // two give different failure kinds.
  if (!results.is_array()) return {{FailureKind::Other, "malformed answer: no quote result"}, {}};
  if (results.empty()) return {{FailureKind::InvalidSymbol, "no quote for the symbol"}, {}};
  const json& q = results[0];
  ordered rec;
  for (std::string_view key : kQuoteKeys) {
    std::string k(key);
    const json& v = at(q, key);
    if (kQuoteTimes.count(key)) {
      rec[k] = rfc3339(unixOf(v));
    } else if (kQuoteTexts.count(key)) {
      rec[k] = v.is_string() ? v.get<std::string>() : std::string();
    } else {
      std::optional<double> n = numberOf(v);
      // A bid of 0 leaves bid out, while a missing marketCap, which is not optional, is written as
      // 0.0.
      if (kQuoteOptional.count(key) && (!n || *n == 0)) continue;
      rec[k] = n.value_or(0.0);
    }
  }
  return {{}, rec.dump()};
}

}  // namespace platform::finance
