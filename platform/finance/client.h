// The quote service client: one session (cookie and crumb, renewed when the service refuses them) shared
// by per-symbol tickers; each request's answer comes back as JSON records or as a failure of one of the
// kinds the library tells apart.
#pragma once

#include <cstdint>
#include <map>
#include <vector>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/http/client.h"

namespace platform::finance {

// The client's name, as failures of operations it does not offer mention it.
inline constexpr std::string_view kClientName = "brimvale-quotes";

enum class FailureKind { None, RateLimited, Timeout, InvalidSymbol, Other };

struct Failure {
  FailureKind kind = FailureKind::None;
  std::string message;
  explicit operator bool() const { return kind != FailureKind::None; }
};

// Where the service lives. The defaults can be replaced through the environment
// (BRIMVALE_FINANCE_QUERY_URL, BRIMVALE_FINANCE_SESSION_URL) or by the caller.
struct Endpoints {
  std::string query;    // data requests and the crumb
  std::string session;  // the page that hands out the session cookie
};
Endpoints defaultEndpoints();

struct ClientOptions {
  int64_t timeoutSeconds = 15;  // 0 or below: the HTTP client's minimum
  std::string userAgent;
  Endpoints endpoints = defaultEndpoints();
};

// Price-history request parameters; times are Unix seconds.
struct HistoryParams {
  std::string period;
  std::string interval;
  std::optional<int64_t> start, end;
  bool prePost = false, autoAdjust = false, actions = false, repair = false, keepNA = false;
};

class Client {
 public:
  explicit Client(ClientOptions options);
  void close();
  bool closed() const;

  struct Json {
    Failure failure;
    nlohmann::json doc;
  };
  // GET of the query address plus `pathAndQuery` (already escaped), carrying the session's crumb.
  Json getJson(const std::string& pathAndQuery);

 private:
  Failure ensureSession(std::unique_lock<std::mutex>& lock);

  ClientOptions options_;
  http::Client http_;
  std::mutex mu_;
  std::string crumb_;
  bool closed_ = false;
};

// Answers as JSON text: an array of records, or one record.
struct Answer {
  Failure failure;
  std::string json;
};

// One option chain: the contracts as JSON arrays of records, the underlying quote as one JSON record.
struct OptionChain {
  std::string calls = "[]", puts = "[]";
  std::optional<std::string> underlying;
  std::optional<int64_t> expiration;  // Unix seconds
};

struct StatementEntry {
  int64_t asOfDate = 0;  // Unix seconds, midnight UTC
  std::string currencyCode, periodType;
  double value = 0;
  std::string formatted;
};

// A financial statement: entries per item, the statement's dates in order, and its currency.
struct Statement {
  std::map<std::string, std::vector<StatementEntry>> items;
  std::vector<int64_t> dates;
  std::string currency;
};

class Ticker {
 public:
  // Fails ("symbol cannot be empty") for an empty symbol; uses the client without owning it.
  static std::unique_ptr<Ticker> make(Client& client, std::string symbol, std::string& error);
  void close() {}

  Answer history(const HistoryParams& params);
  Answer quote();
  Answer dividends();
  Answer splits();
  Answer actions();
  // Profile, calendar, holders, insiders, compact prices, estimates and analysts' views (records).
  Answer info();
  Answer calendar();
  Answer majorHolders();
  Answer institutionalHolders();
  Answer mutualFundHolders();
  Answer insiderTransactions();
  Answer fastInfo();
  Answer earningsEstimate();
  Answer earningsHistory();
  Answer epsTrend();
  Answer epsRevisions();
  Answer recommendations();
  Answer analystPriceTargets();
  Answer revenueEstimate();
  Answer growthEstimates();
  Answer news(int64_t count, std::string_view tab);
  // Expiration dates as records with an "expirationDate".
  Answer options();
  // The chain of an expiration date written year-month-day, or the nearest one for "".
  Failure optionChain(std::string_view date, OptionChain& out);
  // kind: "IncomeStatement", "BalanceSheet" or "CashFlow"; period: "annual", "quarterly", "yearly" or another text.
  Failure statement(std::string_view kind, std::string_view period, Statement& out);

 private:
  // One module of the service's summary of the symbol.
  Failure summary(std::string_view modules, nlohmann::json& result);
  Ticker(Client& client, std::string symbol) : client_(client), symbol_(std::move(symbol)) {}
  Client& client_;
  std::string symbol_;
};

// Unix seconds as the RFC 3339 text of that instant in UTC; the zero time for nothing.
std::string rfc3339(std::optional<int64_t> unixSeconds);

}  // namespace platform::finance
