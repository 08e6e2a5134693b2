// The finance object of datafetch: its configuration, the shared quote-service client and limiter, the
// tickers bound to it, the three typed failures and the retry loop of the price requests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "govalue/time.h"
#include "govalue/value.h"
#include "moxela/datafetch/internal/limiter/interval_limiter.h"
#include "moxela/datatable.h"
#include "moxela/read.h"
#include "platform/finance/client.h"

namespace moxela::datafetch {

using govalue::Value;

inline constexpr std::string_view kDefaultUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/117.0.0.0 "
    "Safari/537.36";

// Durations are counts of nanoseconds.
struct YFinanceConfig {
  int64_t Timeout = 0;
  int64_t Interval = 0;
  std::string UserAgent;
  int64_t Retries = 0;
  int64_t RetryBackoff = 0;
  int64_t Concurrency = 0;
};

// The completed configuration, or an all-zero one and the first failed check.
std::pair<YFinanceConfig, Value> normalize(YFinanceConfig cfg);

// The sentinels, made once; returned errors are these very values or wrap them.
const Value& ErrRateLimited();
const Value& ErrTimeout();
const Value& ErrInvalidSymbol();

// The sentinel a client failure stands for, or the failure's own error.
Value classifyError(const platform::finance::Failure& failure);
// True for ErrRateLimited and ErrTimeout, directly or through a wrapping chain.
bool retryable(const Value& err);

class YahooFinance {
 public:
  ~YahooFinance() { close(); }
  Value beforeRequest();
  void sleepBackoff(int64_t attempts);
  void close();

  YFinanceConfig cfg;
  std::unique_ptr<platform::finance::Client> client;
  std::unique_ptr<limiter::IntervalLimiter> limiter;
  int64_t timeoutSeconds = 0;
  // How a back-off pause is spent; tests replace it.
  std::function<void(std::chrono::nanoseconds)> sleeper;
};
using YahooFinanceRef = std::shared_ptr<YahooFinance>;

// Where and how the finance object talks to the service; tests replace the addresses and the clock.
struct Environment {
  platform::finance::Endpoints endpoints = platform::finance::defaultEndpoints();
  std::shared_ptr<limiter::Clock> clock = limiter::steadyClock();
};
std::pair<YahooFinanceRef, Value> YFinance(const YFinanceConfig& cfg, const Environment& env = {});

// The tables of one option chain; Underlying is null when the chain has no underlying quote.
struct YFOptionChainTables {
  DataTableRef Calls, Puts, Underlying;
  govalue::gotime::Time Expiration;
};
// The tables of one financial statement.
struct YFFinancialStatementTables {
  DataTableRef Values, Items, Meta;
};
template <class T>
using Built = std::pair<std::shared_ptr<T>, Value>;

// One symbol bound to a finance object.
class Ticker {
 public:
  Ticker(YahooFinanceRef yf, std::string symbol, Value err)
      : yf_(std::move(yf)), symbol_(std::move(symbol)), err_(std::move(err)) {}
  Value checkError() const;

  ReadResult History(const platform::finance::HistoryParams& params);
  ReadResult Quote();
  // The one-table operations by name ("Info", "Calendar", ... "GrowthEstimates", and the four below);
  // an unknown name gives an error.
  ReadResult Table(std::string_view operation);
  ReadResult News(int64_t count, std::string_view tab);
  ReadResult Dividends();
  ReadResult Splits();
  ReadResult Actions();
  ReadResult Options();
  Built<YFOptionChainTables> OptionChain(std::string_view date);
  Built<YFFinancialStatementTables> IncomeStatement(std::string_view period);
  Built<YFFinancialStatementTables> BalanceSheet(std::string_view period);
  Built<YFFinancialStatementTables> CashFlow(std::string_view period);
  // Operations the client does not offer.
  ReadResult Earnings();
  ReadResult Sustainability();
  ReadResult FundsData();
  ReadResult TopHoldings();

  const std::string& symbol() const { return symbol_; }

 private:
  using Request = std::function<platform::finance::Answer(platform::finance::Ticker&)>;
  // Ticker check, the client's ticker, the request (retried when `wrapText` is set), the table.
  ReadResult fetchTable(const Request& request, std::string_view nameFormat, bool dates, std::string_view wrapText);
  Built<YFFinancialStatementTables> statement(std::string_view name, std::string_view period);
  // The ticker check and the client's ticker for this symbol; a null ticker with the error otherwise.
  std::pair<std::unique_ptr<platform::finance::Ticker>, Value> clientTicker();
  ReadResult notSupported(std::string_view operation, bool installed);

  YahooFinanceRef yf_;
  std::string symbol_;
  Value err_;
};
using TickerRef = std::shared_ptr<Ticker>;

// Ticker of a finance object; a null object gives a ticker whose every operation fails.
TickerRef MakeTicker(const YahooFinanceRef& yf, std::string_view symbol);

// The table with its date-like text columns turned back into points in time (a new table).
DataTableRef normalizeDateColumns(DataTable& table);
// The last word of a column name, lower-cased: after the last underscore, or the last camel-case word.
std::string lastNameWord(std::string_view name);
Built<YFOptionChainTables> buildOptionChainTables(std::string_view symbol, std::string_view date,
                                                  const platform::finance::OptionChain* chain);
Built<YFFinancialStatementTables> buildFinancialStatementTables(std::string_view symbol, std::string_view statement,
                                                                std::string_view frequency,
                                                                const platform::finance::Statement* record);
// Columns of those names (any letter case) holding numbers become points in time, Unix seconds in the local zone.
DataTableRef normalizeUnixSecondsColumns(const DataTableRef& table, std::span<const std::string> names);
// The chain's label in table names: the requested date, else the expiration's day, else "Nearest".
std::string optionChainLabel(std::string_view date, const govalue::gotime::Time& expiration);

// Unicode upper-casing of a symbol for table names.
std::string upperSymbol(std::string_view symbol);

}  // namespace moxela::datafetch
