// This file implements the finance object: configuration checks, construction, tickers, the failure
// classification and the retry loop of the price requests.
#include "moxela/datafetch/yfinance.h"

#include <thread>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "gointerp/stdlib/runes.h"
#include "moxela/internal/utils.h"

namespace moxela::datafetch {

using internal::Errorf;
namespace errors = govalue::errors;
using platform::finance::FailureKind;

namespace {

// Nanoseconds in a second; the durations in the configuration are plain nanosecond counts.
constexpr int64_t kSecond = 1'000'000'000;

}  // namespace

// Works on its own copy, fills in defaults for zero values and stops at the first field that is
// out of range, returning an empty configuration with the error.
std::pair<YFinanceConfig, Value> normalize(YFinanceConfig c) {
  auto fail = [](std::string_view text) { return std::pair{YFinanceConfig{}, errors::New(text)}; };
  // A negative timeout is replaced by 15 seconds, whereas the other numbers are rejected when
  // negative.
  if (c.Timeout <= 0) c.Timeout = 15 * kSecond;
  // Zero stays zero here and in Retries: both are valid settings, not requests for a default.
  if (c.Interval < 0) return fail("yfinance: Interval must be >= 0");
  if (c.UserAgent.empty()) c.UserAgent = kDefaultUserAgent;
  if (c.Retries < 0) return fail("yfinance: Retries must be >= 0");
  if (c.RetryBackoff < 0) return fail("yfinance: RetryBackoff must be >= 0");
  // The default pause is 300 milliseconds.
  if (c.RetryBackoff == 0) c.RetryBackoff = 300'000'000;
  if (c.Concurrency < 0) return fail("yfinance: Concurrency must be >= 0");
  if (c.Concurrency == 0) c.Concurrency = 6;
  return {c, Value()};
}

// The value is created on the first call and the same one is returned afterwards, so errors can be
// recognised by comparing with it. ErrTimeout and ErrInvalidSymbol work alike.
const Value& ErrRateLimited() {
  static const Value e = errors::New("yfinance: rate limited");
  return e;
}
const Value& ErrTimeout() {
  static const Value e = errors::New("yfinance: timeout");
  return e;
}
const Value& ErrInvalidSymbol() {
  static const Value e = errors::New("yfinance: invalid symbol");
  return e;
}

// The three known kinds give the shared sentinels and lose the client's message; other failures
// keep the message but match no sentinel.
Value classifyError(const platform::finance::Failure& f) {
  switch (f.kind) {
    case FailureKind::None: return Value();
    case FailureKind::RateLimited: return ErrRateLimited();
    case FailureKind::Timeout: return ErrTimeout();
    case FailureKind::InvalidSymbol: return ErrInvalidSymbol();
    case FailureKind::Other: break;
  }
  return errors::New(f.message);
}

// Only a rate limit or a timeout is worth another try; an invalid symbol or an unclassified
// failure would end the loop in fetchTable at once.
bool retryable(const Value& err) {
  if (err.isNil()) return false;
  return errors::Is(err, ErrRateLimited()) || errors::Is(err, ErrTimeout());
}

// The limiter reports trouble as text, and an empty text means the request may go ahead.
Value YahooFinance::beforeRequest() {
  std::string err = limiter->Wait();
  return err.empty() ? Value() : errors::New(err);
}

// The pause grows linearly with the number of failed tries: at 300 ms it is 300, then 600, then
// 900 ms.
void YahooFinance::sleepBackoff(int64_t attempts) {
  if (cfg.RetryBackoff <= 0) return;
  auto pause = std::chrono::nanoseconds(attempts * cfg.RetryBackoff);
  if (sleeper) sleeper(pause);
  else std::this_thread::sleep_for(pause);
}

void YahooFinance::close() {
  // The client is assigned only after the object has been made, so it can still be null here.
  if (client) client->close();
}

std::pair<YahooFinanceRef, Value> YFinance(const YFinanceConfig& given, const Environment& env) {
  auto [cfg, err] = normalize(given);
  if (!err.isNil()) return {nullptr, err};
  auto yf = std::make_shared<YahooFinance>();
  yf->cfg = cfg;
  // Whole seconds are passed on and the fraction is dropped, so 2.5 seconds become 2.
  yf->timeoutSeconds = cfg.Timeout / kSecond;
  yf->client = std::make_unique<platform::finance::Client>(
      platform::finance::ClientOptions{yf->timeoutSeconds, cfg.UserAgent, env.endpoints});
  yf->limiter = std::make_unique<limiter::IntervalLimiter>(std::chrono::nanoseconds(cfg.Interval), env.clock);
  return {yf, Value()};
}

// Returns a ticker even without a finance object. The error is stored inside it and comes out of
// checkError at the first operation, so callers need no null check.
TickerRef MakeTicker(const YahooFinanceRef& yf, std::string_view symbol) {
  if (!yf) return std::make_shared<Ticker>(nullptr, "", errors::New("yfinance: yahooFinance is nil"));
  return std::make_shared<Ticker>(yf, std::string(symbol), Value());
}

// The order matters: the stored error explains best what went wrong, and yf_ has to be tested
// before its client is looked at.
Value Ticker::checkError() const {
  if (!err_.isNil()) return err_;
  if (!yf_) return errors::New("yfinance: yahooFinance is nil");
  if (!yf_->client) return errors::New("yfinance: client is nil");
  return Value();
}

// Each operation gets a client ticker of its own, which the caller must close. checkError runs
// first because the client is dereferenced right after it.
std::pair<std::unique_ptr<platform::finance::Ticker>, Value> Ticker::clientTicker() {
  if (Value err = checkError(); !err.isNil()) return {nullptr, err};
  std::string why;
  std::unique_ptr<platform::finance::Ticker> client = platform::finance::Ticker::make(*yf_->client, symbol_, why);
  if (!client) return {nullptr, errors::New(why)};
  return {std::move(client), Value()};
}

// The shared path of the table reads. An empty wrapText means one request, with no limiter, no
// retries and the client's own message as the error; a text turns on all three steps of the price
// requests: waiting, classifying and retrying.
ReadResult Ticker::fetchTable(const Request& request, std::string_view nameFormat, bool dates,
                              std::string_view wrapText) {
  auto [client, err] = clientTicker();
  if (!client) return {DataTableRef(), err};
  // Closes the client ticker on each way out, including the early returns. It is declared after
  // client and so destroyed before it, while the reference is still valid.
  struct Closer {
    platform::finance::Ticker& t;
    ~Closer() { t.close(); }
  } closer{*client};

  platform::finance::Answer answer;
  if (wrapText.empty()) {
    answer = request(*client);
    if (answer.failure) return {DataTableRef(), errors::New(answer.failure.message)};
  } else {
    Value last;
    int64_t attempt = 0;
    // Retries counts the extra tries: with 2 there are up to three requests, and pauses follow
    // only the first two.
    for (; attempt <= yf_->cfg.Retries; ++attempt) {
      // The limiter is asked before each try, so retries are spaced like first requests, on top of
      // the backoff.
      if (Value err = yf_->beforeRequest(); !err.isNil()) return {DataTableRef(), err};
      answer = request(*client);
      if (!answer.failure) break;
      last = classifyError(answer.failure);
      // A final failure is returned as it is; only running out of tries adds the wrapping text.
      if (!retryable(last)) return {DataTableRef(), last};
      if (attempt < yf_->cfg.Retries) yf_->sleepBackoff(attempt + 1);
    }
    // A success breaks out with attempt still at most Retries, so a larger value means that each
    // try failed and last holds the latest reason.
    if (attempt > yf_->cfg.Retries) return {DataTableRef(), Errorf(wrapText, last)};
  }
  ReadResult read = ReadJSON(Value::String(answer.json));
  if (!read.second.isNil()) return read;
  DataTableRef table = dates ? normalizeDateColumns(*read.first) : read.first;
  // The title uses the symbol in capitals, as in "ABC.History" for "abc".
  table->SetName(govalue::fmt::sprintf(nameFormat, upperSymbol(symbol_)));
  return {table, Value()};
}

// Passing a wrapping text puts the request on the retry path; Quote does the same. The lambda may
// refer to params because fetchTable runs it before returning.
ReadResult Ticker::History(const platform::finance::HistoryParams& params) {
  return fetchTable([&](platform::finance::Ticker& t) { return t.history(params); }, "%s.History", true,
                    "yfinance: history failed: %w");
}

ReadResult Ticker::Quote() {
  return fetchTable([](platform::finance::Ticker& t) { return t.quote(); }, "%s.Quote", true,
                    "yfinance: quote failed: %w");
}

ReadResult Ticker::Table(std::string_view operation) {
  using T = platform::finance::Ticker;
  // Ties a script's operation name to the client method and says whether date columns are
  // converted; the name also becomes the end of the table's title.
  struct Op {
    std::string_view name;
    platform::finance::Answer (T::*request)();
    bool dates;
  };
  static constexpr Op ops[] = {
      {"Info", &T::info, true},
      {"Dividends", &T::dividends, true},
      {"Splits", &T::splits, true},
      {"Actions", &T::actions, true},
      {"Options", &T::options, true},
      {"Calendar", &T::calendar, true},
      {"MajorHolders", &T::majorHolders, true},
      {"InstitutionalHolders", &T::institutionalHolders, true},
      {"MutualFundHolders", &T::mutualFundHolders, true},
      {"InsiderTransactions", &T::insiderTransactions, true},
      {"FastInfo", &T::fastInfo, true},
      {"EarningsEstimate", &T::earningsEstimate, true},
      {"EarningsHistory", &T::earningsHistory, true},
      {"EPSTrend", &T::epsTrend, true},
      {"EPSRevisions", &T::epsRevisions, false},
      {"Recommendations", &T::recommendations, false},
      {"AnalystPriceTargets", &T::analystPriceTargets, false},
      {"RevenueEstimate", &T::revenueEstimate, false},
      {"GrowthEstimates", &T::growthEstimates, false},
  };
  for (const Op& op : ops) {
    // Names are compared exactly, including case.
    if (op.name != operation) continue;
    // The format is built in a local string because fetchTable takes only a view of it, which has
    // to stay valid until the call ends.
    std::string format = "%s." + std::string(op.name);
    return fetchTable([&](T& t) { return (t.*op.request)(); }, format, op.dates, "");
  }
  return {DataTableRef(), errors::New("yfinance: unknown operation " + std::string(operation))};
}

// Like the named tables, news is requested once and not retried.
ReadResult Ticker::News(int64_t count, std::string_view tab) {
  return fetchTable([&](platform::finance::Ticker& t) { return t.news(count, tab); }, "%s.News", true, "");
}

// Same request, title and date handling as Table("Dividends"), so a change to one belongs in the
// other. Splits, Actions and Options mirror their entries in the same way.
ReadResult Ticker::Dividends() {
  return fetchTable([](platform::finance::Ticker& t) { return t.dividends(); }, "%s.Dividends", true, "");
}

ReadResult Ticker::Splits() {
  return fetchTable([](platform::finance::Ticker& t) { return t.splits(); }, "%s.Splits", true, "");
}

ReadResult Ticker::Actions() {
  return fetchTable([](platform::finance::Ticker& t) { return t.actions(); }, "%s.Actions", true, "");
}

ReadResult Ticker::Options() {
  return fetchTable([](platform::finance::Ticker& t) { return t.options(); }, "%s.Options", true, "");
}

Built<YFOptionChainTables> Ticker::OptionChain(std::string_view date) {
  auto [client, err] = clientTicker();
  if (!client) return {nullptr, err};
  platform::finance::OptionChain chain;
  platform::finance::Failure f = client->optionChain(date, chain);
  // Closing comes before the failure check, so both outcomes release the client ticker; the chain
  // is a local copy and is used afterwards.
  client->close();
  if (f) return {nullptr, errors::New(f.message)};
  // The date is passed on as the caller gave it; when it is empty, the builder takes the label
  // from the chain's expiration.
  return buildOptionChainTables(symbol_, date, &chain);
}

// The name serves twice, as the statement the client is asked for and as part of the table titles.
Built<YFFinancialStatementTables> Ticker::statement(std::string_view name, std::string_view period) {
  auto [client, err] = clientTicker();
  if (!client) return {nullptr, err};
  platform::finance::Statement record;
  platform::finance::Failure f = client->statement(name, period, record);
  client->close();
  if (f) return {nullptr, errors::New(f.message)};
  return buildFinancialStatementTables(symbol_, name, period, &record);
}

Built<YFFinancialStatementTables> Ticker::IncomeStatement(std::string_view period) {
  return statement("IncomeStatement", period);
}
Built<YFFinancialStatementTables> Ticker::BalanceSheet(std::string_view period) {
  return statement("BalanceSheet", period);
}
Built<YFFinancialStatementTables> Ticker::CashFlow(std::string_view period) { return statement("CashFlow", period); }

// No request is sent. A broken ticker reports its own error first, so the text about the backend
// appears only for a usable one.
ReadResult Ticker::notSupported(std::string_view operation, bool installed) {
  if (Value err = checkError(); !err.isNil()) return {DataTableRef(), err};
  std::string text = "yfinance: " + std::string(operation) + " not supported by the " +
                     (installed ? "installed " : "") + std::string(platform::finance::kClientName) + " backend";
  return {DataTableRef(), errors::New(text)};
}

// The flag only decides whether the message says "installed".
ReadResult Ticker::Earnings() { return notSupported("Earnings", false); }
ReadResult Ticker::Sustainability() { return notSupported("Sustainability", true); }
ReadResult Ticker::FundsData() { return notSupported("FundsData", true); }
ReadResult Ticker::TopHoldings() { return notSupported("TopHoldings", true); }

// Serves the titles and the Symbol column; requests use the symbol as the caller wrote it.
std::string upperSymbol(std::string_view symbol) {
  return gointerp::stdlib::runes::mapRunes(symbol, gointerp::stdlib::runes::toUpper);
}

}  // namespace moxela::datafetch
