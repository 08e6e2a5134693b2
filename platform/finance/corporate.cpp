// This file implements the corporate-action requests of a ticker (dividends, splits, both together) and
// the option requests (expiration dates and one chain).
#include <cstdio>
#include <map>

#include "platform/finance/client.h"
#include "platform/finance/json_access.h"

namespace platform::finance {

namespace {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

// Answers a ticker's requests for dividends, splits and options by fetching one JSON document
// through the client and rebuilding it as records with fixed keys. dividends, splits and actions
// share fetchEvents, which collects both kinds of event by date, and each then prints the part it
// needs. The option requests read another address and build their lists directly. Each request
// checks for a transport failure first, then for an error inside the answer, then for a missing
// result.
struct Events {
  std::map<int64_t, ordered> dividends, splits;  // by date
};

// The whole daily history's events: dividends and splits with their dates.
Failure fetchEvents(Client& client, const std::string& symbol, Events& out) {
  // getJson wants an escaped path, hence pathEscape and the comma written as %2C. As the path
  // already has a '?', the crumb is added with '&'.
  Client::Json got = client.getJson("/v8/finance/chart/" + http::pathEscape(symbol) +
                                    "?interval=1d&range=max&events=div%2Csplits");
  if (got.failure) return got.failure;
  const json& chart = at(got.doc, "chart");
  if (Failure f = answerError(at(chart, "error"))) return f;
  const json& result = first(at(chart, "result"));
  if (!result.is_object()) return {FailureKind::Other, "malformed answer: no chart result"};
  for (const auto& [key, d] : at(at(result, "events"), "dividends").items()) {
    auto ts = unixOf(at(d, "date"));
    // An event without a usable date is skipped, as the date is its key in the map. A later event
    // with the same second replaces the earlier one.
    if (!ts) continue;
    ordered rec;
    rec["date"] = rfc3339(ts);
    rec["amount"] = numberOf(at(d, "amount")).value_or(0);
    out.dividends[*ts] = std::move(rec);
  }
  for (const auto& [key, s] : at(at(result, "events"), "splits").items()) {
    auto ts = unixOf(at(s, "date"));
    if (!ts) continue;
    double num = numberOf(at(s, "numerator")).value_or(0), den = numberOf(at(s, "denominator")).value_or(0);
    ordered rec;
    rec["date"] = rfc3339(ts);
    rec["numerator"] = num;
    rec["denominator"] = den;
    // The answer's own ratio text wins. Without it the ratio is built from the two numbers, or
    // left empty unless both are above zero.
    rec["ratio"] = at(s, "splitRatio").is_string() ? at(s, "splitRatio").get<std::string>()
                                                    : (num > 0 && den > 0 ? numberText(num) + ":" + numberText(den) : "");
    out.splits[*ts] = std::move(rec);
  }
  return {};
}

// The map is sorted by its key, so the records come out oldest first.
ordered listOf(const std::map<int64_t, ordered>& byDate) {
  ordered list = ordered::array();
  for (const auto& [ts, rec] : byDate) list.push_back(rec);
  return list;
}

// Year-month-day as Unix seconds at midnight UTC; nullopt for any other text.
std::optional<int64_t> dayOf(std::string_view date) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // tail is filled only when something follows the day, which makes the count 4: "2024-01-19x" is
  // refused, and so is a text with a part missing.
  if (std::sscanf(std::string(date).c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  // Days from the civil date (proleptic Gregorian).
  y -= m <= 2;
  // Years are counted from March, so that a leap day falls at the end, and grouped into eras of
  // 400. The 399 rounds negative years down: January of year 0 becomes year -1, which belongs to
  // era -1, not 0.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For 2024-01-19
  // the year is 2023, era 5, yoe 23, doy 324 and doe 8724, which gives day 19741 and 1705622400
  // seconds.
  return (era * 146097 + doe - 719468) * 86400;
}

// The records are ordered JSON, so the order of these keys is the order in the output.
const char* kContractKeys[] = {"contractSymbol", "strike",       "currency",     "lastPrice",     "change",
                               "percentChange",  "volume",       "openInterest", "bid",           "ask",
                               "contractSize",   "expiration",   "lastTradeDate", "impliedVolatility", "inTheMoney"};
const char* kUnderlyingKeys[] = {"symbol",           "shortName",          "longName",
                                 "quoteType",        "exchange",           "currency",
                                 "marketState",      "regularMarketPrice", "regularMarketChange",
                                 "regularMarketChangePercent", "regularMarketDayHigh", "regularMarketDayLow",
                                 "regularMarketOpen", "regularMarketPreviousClose", "regularMarketVolume",
                                 "regularMarketTime", "bid", "ask", "bidSize", "askSize", "fiftyTwoWeekHigh",
                                 "fiftyTwoWeekLow"};

// A record of the answer with exactly these keys: texts, booleans and numbers as the answer has them, zero
// values where it has none.
ordered recordOf(const json& v, std::initializer_list<const char*> texts, std::span<const char* const> keys) {
  ordered rec;
  for (const char* key : keys) {
    const json& x = at(v, key);
    bool isText = false;
    // Text keys are settled first, so a missing one becomes an empty string and not the number 0;
    // a missing "inTheMoney" becomes false for the same reason. Each key thus keeps its type in
    // all records.
    for (const char* t : texts) isText = isText || std::string_view(t) == key;
    if (isText) rec[key] = x.is_string() ? x.get<std::string>() : std::string();
    else if (x.is_boolean()) rec[key] = x.get<bool>();
    else if (std::string_view(key) == "inTheMoney") rec[key] = false;
    else rec[key] = numberOf(x).value_or(0);
  }
  return rec;
}

}  // namespace

Answer Ticker::dividends() {
  Events e;
  if (Failure f = fetchEvents(client_, symbol_, e)) return {f, {}};
  return {{}, listOf(e.dividends).dump()};
}

Answer Ticker::splits() {
  Events e;
  if (Failure f = fetchEvents(client_, symbol_, e)) return {f, {}};
  return {{}, listOf(e.splits).dump()};
}

Answer Ticker::actions() {
  Events e;
  if (Failure f = fetchEvents(client_, symbol_, e)) return {f, {}};
  // Made an object at once because an untouched JSON value would print as null; with no events the
  // answer is "{}". An empty kind is left out, whereas dividends() and splits() print "[]".
  ordered rec = ordered::object();
  if (!e.dividends.empty()) rec["dividends"] = listOf(e.dividends);
  if (!e.splits.empty()) rec["splits"] = listOf(e.splits);
  return {{}, rec.dump()};
}

Answer Ticker::options() {
  Client::Json got = client_.getJson("/v7/finance/options/" + http::pathEscape(symbol_));
  if (got.failure) return {got.failure, {}};
  const json& chain = at(got.doc, "optionChain");
  if (Failure f = answerError(at(chain, "error"))) return {f, {}};
  const json& result = first(at(chain, "result"));
  if (!result.is_object()) return {{FailureKind::InvalidSymbol, "no options for the symbol"}, {}};
  ordered list = ordered::array();
  // Entries that do not give a time are skipped.
  for (const json& d : at(result, "expirationDates"))
    if (auto ts = unixOf(d)) list.push_back(ordered{{"expirationDate", rfc3339(ts)}});
  return {{}, list.dump()};
}

Failure Ticker::optionChain(std::string_view date, OptionChain& out) {
  std::string path = "/v7/finance/options/" + http::pathEscape(symbol_);
  if (!date.empty()) {
    // A date that cannot be read fails before any request is sent. "2024-01-19" adds
    // "?date=1705622400"; with no date the path has no query and the service picks the chain.
    std::optional<int64_t> day = dayOf(date);
    if (!day) return {FailureKind::Other, "invalid expiration date " + std::string(date) + ": want year-month-day"};
    path += "?date=" + std::to_string(*day);
  }
  Client::Json got = client_.getJson(path);
  if (got.failure) return got.failure;
  const json& chain = at(got.doc, "optionChain");
  if (Failure f = answerError(at(chain, "error"))) return f;
  const json& result = first(at(chain, "result"));
  if (!result.is_object()) return {FailureKind::InvalidSymbol, "no options for the symbol"};
  const json& options = first(at(result, "options"));
  auto contracts = [&](const char* side) {
    ordered list = ordered::array();
    for (const json& c : at(options, side))
      list.push_back(recordOf(c, {"contractSymbol", "currency", "contractSize"}, kContractKeys));
    return list.dump();
  };
  // Nothing is written to out before this point, so a failed call leaves it as it was. If the
  // quote is not an object, underlying also keeps its earlier value.
  out.calls = contracts("calls");
  out.puts = contracts("puts");
  if (const json& q = at(result, "quote"); q.is_object())
    out.underlying = recordOf(q, {"symbol", "shortName", "longName", "quoteType", "exchange", "currency", "marketState"},
                              kUnderlyingKeys)
                         .dump();
  out.expiration = unixOf(at(options, "expirationDate"));
  return {};
}

}  // namespace platform::finance
