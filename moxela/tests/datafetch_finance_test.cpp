// Tests of the finance object against a loopback stand-in of the quote service: configuration, tables,
// each failure kind with its retries, the session's renewal, awkward symbols and request spacing; and
// the date columns of answer tables.
#include <gtest/gtest.h>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/time_value.h"
#include "moxela/datafetch/yfinance.h"
#include "moxela/tests/finance_mock.h"
#include "moxela/tests/read_test_support.h"

namespace moxela::datafetch {
namespace {

using namespace std::chrono_literals;
using testing::FinanceMock;
// Durations in YFinanceConfig are plain nanosecond counts: a RetryBackoff of kSecond is recorded
// below as a 1s pause.
constexpr int64_t kSecond = 1'000'000'000;

// A nil error becomes the text "<nil>", so one comparison checks both success and the exact
// message, and a failing test prints the error it got.
std::string errText(const Value& err) { return err.isNil() ? "<nil>" : govalue::fmt::toString(err); }

// The cell of a row in the column of that name.
Value cell(const DataTableRef& t, int64_t row, std::string_view name) {
  // GetColNumberByName answers -1 for a column that is not there, so tests of absence compare that
  // number directly and do not come through here.
  return t->GetElementByNumberIndex(row, t->GetColNumberByName(name));
}

// A clock that jumps to each wait's end and records how far each wait was from the start.
class JumpClock final : public limiter::Clock {
 public:
  TimePoint now() override { return t; }
  // Sets the time straight to the requested moment, so spacing costs no real time. The true result
  // tells the caller that the wait ran to its end; the stop token is ignored.
  bool sleepUntil(TimePoint until, std::stop_token) override {
    // Measured from start and not from the previous wait: two gaps of 2s are recorded as 2s and
    // 4s.
    waits.push_back(until - start);
    t = until;
    return true;
  }
  // Must stay above t, which copies it: members are initialized in the order of their declaration.
  const TimePoint start = TimePoint{} + 100s;
  TimePoint t = start;
  std::vector<std::chrono::nanoseconds> waits;
};

// The framework builds a new fixture for each test, so request counts, pauses and the clock start
// afresh. Within one test they are shared by all clients that make() returns, and counts add up
// across them.
class Finance : public ::testing::Test {
 protected:
  // Builds a client whose two kinds of waiting are both recorded and not slept: request spacing
  // goes through the clock into clock->waits, retry back-off through the sleeper into pauses. The
  // configuration must be a valid one, since a refused one gives a null client and yf is used
  // right after the check. The sleeper holds this, so the client must not make requests after the
  // fixture is gone.
  YahooFinanceRef make(YFinanceConfig cfg = {}) {
    auto [yf, err] = YFinance(cfg, Environment{mock.endpoints(), clock});
    EXPECT_TRUE(err.isNil()) << errText(err);
    yf->sleeper = [this](std::chrono::nanoseconds d) { pauses.push_back(d); };
    return yf;
  }
  testing::PlainOutput plain_;
  FinanceMock mock;
  std::shared_ptr<JumpClock> clock = std::make_shared<JumpClock>();
  std::vector<std::chrono::nanoseconds> pauses;
};

TEST(FinanceConfig, NormalizeCompletesAndChecksInOrder) {
  auto [zero, ok] = normalize({});
  EXPECT_TRUE(ok.isNil());
  // A time limit of 0 means the default of 15 seconds. A negative one is treated the same way
  // below, while the other negative numbers are refused.
  EXPECT_EQ(zero.Timeout, 15 * kSecond);
  EXPECT_EQ(zero.Interval, 0);
  EXPECT_EQ(zero.UserAgent, kDefaultUserAgent);
  // Pins the length as well, since comparing with kDefaultUserAgent alone would still pass after a
  // change to the constant.
  EXPECT_EQ(zero.UserAgent.size(), 111u);
  EXPECT_EQ(zero.Retries, 0);
  EXPECT_EQ(zero.RetryBackoff, 300'000'000);
  EXPECT_EQ(zero.Concurrency, 6);
  EXPECT_EQ(normalize({.Timeout = -5 * kSecond}).first.Timeout, 15 * kSecond);
  struct Case {
    YFinanceConfig cfg;
    std::string error;
  } cases[] = {
      {{.Interval = -1, .Retries = -1}, "yfinance: Interval must be >= 0"},
      {{.Retries = -1}, "yfinance: Retries must be >= 0"},
      {{.RetryBackoff = -1}, "yfinance: RetryBackoff must be >= 0"},
      {{.Concurrency = -1}, "yfinance: Concurrency must be >= 0"},
  };
  // The first case breaks two rules and reports Interval, which fixes the order of the checks.
  for (const Case& c : cases) {
    auto [done, err] = normalize(c.cfg);
    EXPECT_EQ(errText(err), c.error);
    // A refused configuration comes back without its defaults: Timeout is 0 here, where a
    // completed one would hold 15 seconds.
    EXPECT_EQ(done.Timeout, 0);
    EXPECT_EQ(YFinance(c.cfg).first, nullptr);
  }
  // Whole seconds are cut off, not rounded: 2.9s gives 2 and 0.5s gives 0.
  EXPECT_EQ(YFinance({.Timeout = 2'900'000'000}).first->timeoutSeconds, 2);
  EXPECT_EQ(YFinance({.Timeout = 500'000'000}).first->timeoutSeconds, 0);
}

// The symbol is upper-cased for the table's name, while the request path keeps the caller's
// spelling.
TEST_F(Finance, HistoryTable) {
  auto [t, err] = MakeTicker(make(), "aapl")->History({.period = "5d"});
  ASSERT_TRUE(err.isNil()) << errText(err);
  EXPECT_EQ(t->GetName(), "AAPL.History");
  EXPECT_EQ(t->NumRows(), 3);
  EXPECT_EQ(t->GetColNumberByName("splits"), -1);  // no bar has a split
  Value date = cell(t, 0, "date");
  // Stops the test if the cell holds no time, since timeOf below needs one.
  ASSERT_TRUE(govalue::isTime(date));
  EXPECT_EQ(govalue::timeOf(date).UTC().Format("2006-01-02T15:04:05Z07:00"), "2024-01-02T14:30:00Z");
  // typed() puts the kind in front of the value, so a number that arrived as text would show up in
  // quotes and not as f:.
  EXPECT_EQ(testing::typed(cell(t, 0, "close")), "f:185.64");
  EXPECT_EQ(testing::typed(cell(t, 1, "dividends")), "f:0.24");
  EXPECT_EQ(testing::typed(cell(t, 0, "dividends")), "<nil>");
  // rfind with position 0 is a prefix test, so the rest of the query is left open. The period
  // travels as range, and interval=1d is filled in although the caller gave none.
  EXPECT_EQ(mock.lastTarget().rfind("/v8/finance/chart/aapl?interval=1d&range=5d&includePrePost=false", 0), 0u);
}

TEST_F(Finance, QuoteTable) {
  auto [t, err] = MakeTicker(make(), "brk-b")->Quote();
  ASSERT_TRUE(err.isNil()) << errText(err);
  EXPECT_EQ(t->GetName(), "BRK-B.Quote");
  EXPECT_EQ(t->NumRows(), 1);
  EXPECT_TRUE(govalue::isTime(cell(t, 0, "regularMarketTime")));
  Value pre = cell(t, 0, "preMarketTime");
  ASSERT_TRUE(govalue::isTime(pre));
  // This column holds the zero time and not nil, so code that reads it has to test IsZero as well
  // as the kind.
  EXPECT_TRUE(govalue::timeOf(pre).IsZero());
  // Not turned into a time, although the name ends in Date: 1707955200 stays a count of seconds,
  // printed in the short float form.
  EXPECT_EQ(testing::typed(cell(t, 0, "dividendDate")), "f:1.7079552e+09");
  EXPECT_EQ(testing::typed(cell(t, 0, "shortName")), "\"Apple Inc.\"");
  EXPECT_NE(t->GetColNumberByName("bid"), -1);
  EXPECT_EQ(t->GetColNumberByName("ask"), -1);  // left out when absent
}

TEST_F(Finance, FailuresAndRetries) {
  YahooFinanceRef yf = make({.Retries = 2, .RetryBackoff = kSecond});
  // Rate limited every time: three requests, pauses of one and two back-off steps, the wrapped sentinel.
  auto [none, err] = MakeTicker(yf, "RATE")->History({});
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(errText(err), "yfinance: history failed: yfinance: rate limited");
  // The sentinel is found through the wrapping text, so callers can tell the failure kind without
  // comparing messages.
  EXPECT_TRUE(govalue::errors::Is(err, ErrRateLimited()));
  // Retries counts the repeats and not the attempts: one first request plus two retries.
  EXPECT_EQ(mock.requestsFor("RATE"), 3);
  EXPECT_EQ(pauses, (std::vector<std::chrono::nanoseconds>{1s, 2s}));

  // An invalid symbol: one request, no pause, the sentinel itself.
  pauses.clear();
  Value quoteErr = MakeTicker(yf, "NONE")->Quote().second;
  Value historyErr = MakeTicker(yf, "NONE")->History({}).second;
  for (const Value& e : {quoteErr, historyErr}) {
    EXPECT_EQ(errText(e), "yfinance: invalid symbol");
    EXPECT_EQ(e.object(), ErrInvalidSymbol().object());  // the sentinel itself, not wrapped
  }
  // One request for the quote and one for the history, although the client may retry twice.
  EXPECT_EQ(mock.requestsFor("NONE"), 2);
  EXPECT_TRUE(pauses.empty());

  // Other failures come back unchanged after one request.
  EXPECT_EQ(errText(MakeTicker(yf, "OOPS")->Quote().second), "unexpected HTTP status 500");
  // A server error is not among the retried failures: the client still allows two retries, yet one
  // request is made.
  EXPECT_EQ(mock.requestsFor("OOPS"), 1);
  EXPECT_EQ(errText(MakeTicker(yf, "TRUNC")->History({}).second), "malformed answer: not JSON");

  // Rate limited with no retries: one request, the quote's wrapping.
  auto [q, qe] = MakeTicker(make(), "RATE")->Quote();
  EXPECT_EQ(errText(qe), "yfinance: quote failed: yfinance: rate limited");
  // The mock counts per symbol and across clients: three requests from the first client plus one
  // from this one.
  EXPECT_EQ(mock.requestsFor("RATE"), 4);
}

TEST_F(Finance, SlowAnswersTimeOutAndAreRetried) {
  // A time limit under a second goes to the client as 0 whole seconds, which it raises to its minimum.
  auto [t, err] = MakeTicker(make({.Timeout = 500'000'000, .Retries = 1}), "SLOW")->History({});
  EXPECT_EQ(errText(err), "yfinance: history failed: yfinance: timeout");
  EXPECT_TRUE(govalue::errors::Is(err, ErrTimeout()));
  // One first attempt and one retry; the time limit applies to each attempt, so both end as
  // time-outs.
  EXPECT_EQ(mock.requestsFor("SLOW"), 2);
  // No RetryBackoff was given, so the pause is the default of 300 ms.
  EXPECT_EQ(pauses, (std::vector<std::chrono::nanoseconds>{300ms}));
}

TEST_F(Finance, TickerChecksAndUnsupportedOperations) {
  // Making a ticker without a client succeeds; the error comes from the first operation called on
  // it.
  TickerRef orphan = MakeTicker(nullptr, "AAPL");
  EXPECT_EQ(errText(orphan->History({}).second), "yfinance: yahooFinance is nil");
  EXPECT_EQ(errText(orphan->Earnings().second), "yfinance: yahooFinance is nil");
  TickerRef empty = MakeTicker(make(), "");
  EXPECT_EQ(errText(empty->History({}).second), "symbol cannot be empty");
  EXPECT_EQ(errText(empty->Quote().second), "symbol cannot be empty");
  // The symbol is empty here too, but the answer is about the operation. Together with the
  // orphan's Earnings this fixes the order: first the client, then support for the operation, and
  // the symbol is not reached.
  EXPECT_EQ(errText(empty->Earnings().second), "yfinance: Earnings not supported by the brimvale-quotes backend");
  EXPECT_EQ(errText(empty->TopHoldings().second),
            "yfinance: TopHoldings not supported by the installed brimvale-quotes backend");
}

TEST_F(Finance, SessionIsRenewedWhenRefused) {
  YahooFinanceRef yf = make();
  EXPECT_TRUE(MakeTicker(yf, "AAPL")->Quote().second.isNil());
  EXPECT_TRUE(MakeTicker(yf, "AAPL")->History({}).second.isNil());
  // The quote and the history share one session, so the crumb is fetched once for both.
  EXPECT_EQ(mock.crumbRequests.load(), 1);
  mock.expireSession();
  auto [t, err] = MakeTicker(yf, "AAPL")->Quote();
  // This client has no retries, so the repeat after a refused session is made inside the same call
  // and does not draw on Retries.
  EXPECT_TRUE(err.isNil()) << errText(err);
  EXPECT_EQ(mock.crumbRequests.load(), 2);
}

TEST_F(Finance, AwkwardSymbolsAreEncoded) {
  YahooFinanceRef yf = make();
  // The symbol contains a blank, a slash and a two-byte letter, and the period tries to bring in a
  // second range parameter.
  auto [t, err] = MakeTicker(yf, "BRK B/../é")->History({.period = "1d&range=max"});
  ASSERT_TRUE(err.isNil()) << errText(err);
  // Upper-casing reaches beyond ASCII: é becomes É. The name keeps the symbol unencoded.
  EXPECT_EQ(t->GetName(), "BRK B/../É.History");
  // The slashes become %2F, so the symbol stays one path segment, and é is encoded byte by byte as
  // %C3%A9. With & and = encoded as %26 and %3D, the period remains a single value of range.
  EXPECT_EQ(mock.lastTarget().rfind("/v8/finance/chart/BRK%20B%2F..%2F%C3%A9?interval=1d&range=1d%26range%3Dmax&", 0),
            0u)
      << mock.lastTarget();
  EXPECT_TRUE(MakeTicker(yf, "^GSPC&x=1")->Quote().second.isNil());
  // The crumb cr/umb+1 is encoded as well; a bare + in a query is commonly read as a blank.
  EXPECT_NE(mock.lastTarget().find("symbols=%5EGSPC%26x%3D1&crumb=cr%2Fumb%2B1"), std::string::npos)
      << mock.lastTarget();
}

TEST_F(Finance, PriceRequestsShareTheSpacing) {
  YahooFinanceRef yf = make({.Interval = 2 * kSecond});
  MakeTicker(yf, "A")->History({});
  MakeTicker(yf, "B")->Quote();
  MakeTicker(yf, "C")->History({});
  // A goes out at once, B waits until 2s and C until 4s, so history and quote requests draw on one
  // limiter. The crumb request that the quote needs takes no slot, or a further wait would be
  // recorded.
  EXPECT_EQ(clock->waits, (std::vector<std::chrono::nanoseconds>{2s, 4s}));
}

// A capital or an underscore starts a new word, and the last word is returned in lower case. So
// DATE falls into single letters and gives "e", while date_ ends with an empty word.
TEST(FinanceDates, LastNameWord) {
  struct Case {
    std::string name, word;
  } cases[] = {{"date", "date"},       {"startDate", "date"},   {"regularMarketTime", "time"},
               {"dateReported", "reported"}, {"firstTradeDateEpochUtc", "utc"}, {"7daysAgo", "ago"},
               {"contract_expiry", "expiry"}, {"DATE", "e"},     {"date_", ""},
               {"", ""},                 {"ÄrgerDatum", "datum"}};
  for (const Case& c : cases) EXPECT_EQ(lastNameWord(c.name), c.word) << c.name;
}

TEST(FinanceDates, NormalizeDateColumns) {
  testing::PlainOutput plain;
  // The first row holds convertible and awkward values side by side; the second holds the zero
  // time, null, 0 and an empty list under the same columns.
  auto [t, err] = ReadJSON(Value::String(
      R"([{"date":"2024-03-01","DATE":"2024-03-01T08:30:00.5+02:00","date_":"2024-03-01","when":"2024-03-01",
           "startDate":"not a date","providerPublishTime":1709280000,
           "earningsDate":["2024-04-25T20:00:00Z","soon",3]},
          {"date":"0001-01-01T00:00:00Z","DATE":null,"date_":"x","when":"y","startDate":"2024-01-05",
           "providerPublishTime":0,"earningsDate":[]}])"));
  ASSERT_TRUE(err.isNil()) << errText(err);
  t->SetName("kept?");
  DataTableRef n = normalizeDateColumns(*t);
  // The "time " prefix separates a converted cell from text that merely looks like a date. The
  // .999 layout drops trailing zeros of the fraction, so whole seconds print without one.
  auto text = [&](int64_t row, std::string_view col) {
    Value v = cell(n, row, col);
    return govalue::isTime(v) ? "time " + govalue::timeOf(v).Format("2006-01-02T15:04:05.999Z07:00")
                              : testing::typed(v);
  };
  // A date without a clock time becomes midnight UTC.
  EXPECT_EQ(text(0, "date"), "time 2024-03-01T00:00:00Z");
  // Converted although the last word of DATE is "e", so the last word alone does not decide which
  // columns count as dates. The written offset of +02:00 is kept.
  EXPECT_EQ(text(0, "DATE"), "time 2024-03-01T08:30:00.5+02:00");
  EXPECT_EQ(text(0, "date_"), "\"2024-03-01\"");
  EXPECT_EQ(text(0, "when"), "\"2024-03-01\"");
  // Text that cannot be parsed stays as it was. The decision is made for each cell, since the next
  // row of this column is converted.
  EXPECT_EQ(text(0, "startDate"), "\"not a date\"");
  EXPECT_EQ(text(1, "startDate"), "time 2024-01-05T00:00:00Z");
  // The name ends in Time, but only text is parsed here; numbers stay numbers.
  EXPECT_EQ(text(0, "providerPublishTime"), "f:1.70928e+09");
  // Year 1 is the zero time. It stays a time value and does not become nil.
  EXPECT_TRUE(govalue::timeOf(cell(n, 1, "date")).IsZero());
  EXPECT_EQ(text(1, "DATE"), "<nil>");
  Value list = cell(n, 0, "earningsDate");
  ASSERT_EQ(list.len(), 3);
  // Lists are converted element by element, and elements that are no dates keep their place and
  // kind.
  EXPECT_TRUE(govalue::isTime(list.index(0)));
  EXPECT_EQ(testing::typed(list.index(1)), "\"soon\"");
  EXPECT_EQ(testing::typed(list.index(2)), "f:3");
  // The name set above is not carried over, so a caller that wants a named result must call
  // SetName after this step.
  EXPECT_EQ(n->GetName(), "");
  // The input is left as it was.
  EXPECT_EQ(testing::typed(cell(t, 0, "date")), "\"2024-03-01\"");
}

}  // namespace
}  // namespace moxela::datafetch

namespace moxela::datafetch {
namespace {

// Times are moved to UTC first, so expectations do not depend on the zone a value carries. A cell
// that was not converted shows its kind instead.
std::string timeText(const Value& v) {
  return govalue::isTime(v) ? govalue::timeOf(v).UTC().Format("2006-01-02T15:04:05Z07:00") : testing::typed(v);
}

TEST_F(Finance, CorporateActionsAndOptions) {
  YahooFinanceRef yf = make();
  auto [div, e1] = MakeTicker(yf, "SPLIT")->Dividends();
  ASSERT_TRUE(e1.isNil()) << errText(e1);
  EXPECT_EQ(div->GetName(), "SPLIT.Dividends");
  EXPECT_EQ(div->NumRows(), 2);
  EXPECT_EQ(timeText(cell(div, 0, "date")), "2023-09-29T15:06:40Z");
  auto [splits, e2] = MakeTicker(yf, "SPLIT")->Splits();
  EXPECT_EQ(testing::typed(cell(splits, 0, "ratio")), "\"4:1\"");
  EXPECT_EQ(testing::typed(cell(splits, 0, "numerator")), "f:4");
  auto [actions, e3] = MakeTicker(yf, "SPLIT")->Actions();
  EXPECT_EQ(actions->NumRows(), 1);
  // Actions gives one row whose cells are lists, unlike Dividends, which gives a row for each
  // payment: the same two dividends are one cell here.
  EXPECT_EQ(cell(actions, 0, "dividends").len(), 2);
  auto [none, e4] = MakeTicker(yf, "EMPTY")->Actions();
  // No actions is not an error: the table has no columns but still gets its name.
  EXPECT_EQ(none->NumCols(), 0);
  EXPECT_EQ(none->GetName(), "EMPTY.Actions");

  auto [options, e5] = MakeTicker(yf, "aapl")->Options();
  ASSERT_TRUE(e5.isNil()) << errText(e5);
  EXPECT_EQ(options->GetName(), "AAPL.Options");
  EXPECT_EQ(options->NumRows(), 2);
  EXPECT_EQ(timeText(cell(options, 1, "expirationDate")), "2024-01-26T00:00:00Z");
}

TEST_F(Finance, OptionChainTables) {
  YahooFinanceRef yf = make();
  auto [chain, err] = MakeTicker(yf, "aapl")->OptionChain("");
  ASSERT_TRUE(err.isNil()) << errText(err);
  // An empty date asks for the nearest expiration. The table names take the date from the answer,
  // not the empty argument.
  EXPECT_EQ(chain->Calls->GetName(), "AAPL.OptionChain_Calls(2024-01-19)");
  EXPECT_EQ(chain->Puts->GetName(), "AAPL.OptionChain_Puts(2024-01-19)");
  EXPECT_EQ(chain->Underlying->GetName(), "AAPL.OptionChain_Underlying(2024-01-19)");
  EXPECT_EQ(chain->Expiration.Format("2006-01-02"), "2024-01-19");
  EXPECT_EQ(timeText(cell(chain->Calls, 0, "expiration")), "2024-01-19T00:00:00Z");
  // A count of 0 seconds is converted like any other, giving the start of 1970 and not nil or the
  // zero time.
  EXPECT_EQ(timeText(cell(chain->Calls, 0, "lastTradeDate")), "1970-01-01T00:00:00Z");
  EXPECT_EQ(testing::typed(cell(chain->Calls, 0, "strike")), "f:150");
  EXPECT_EQ(testing::typed(cell(chain->Calls, 0, "inTheMoney")), "bool:true");
  EXPECT_TRUE(govalue::isTime(cell(chain->Underlying, 0, "regularMarketTime")));
  // A side without contracts is a table with no columns, so Puts can be used without a null check
  // here.
  EXPECT_EQ(chain->Puts->NumCols(), 0);

  auto [dated, e2] = MakeTicker(yf, "NOQ")->OptionChain("2024-01-26");
  ASSERT_TRUE(e2.isNil()) << errText(e2);
  EXPECT_EQ(dated->Calls->GetName(), "NOQ.OptionChain_Calls(2024-01-26)");
  // Unlike an empty side, a missing underlying quote is a null table, which callers must check
  // for.
  EXPECT_EQ(dated->Underlying, nullptr);
  // The date is sent as Unix seconds at midnight UTC: day 19748 times 86400 is 1706227200.
  EXPECT_NE(mock.lastTarget().find("?date=1706227200&"), std::string::npos) << mock.lastTarget();
  EXPECT_EQ(errText(MakeTicker(yf, "AAPL")->OptionChain("26/01/2024").second),
            "invalid expiration date 26/01/2024: want year-month-day");
  EXPECT_EQ(errText(buildOptionChainTables("x", "", nullptr).second), "yfinance: option chain is nil");
  platform::finance::OptionChain bare;
  // With neither a date from the caller nor one in the chain, the label falls back to Nearest.
  EXPECT_EQ(buildOptionChainTables("x", "", &bare).first->Calls->GetName(), "X.OptionChain_Calls(Nearest)");
}

TEST_F(Finance, StatementTables) {
  auto [s, err] = MakeTicker(make(), "aapl")->IncomeStatement("annual");
  ASSERT_TRUE(err.isNil()) << errText(err);
  EXPECT_EQ(s->Values->GetName(), "AAPL.IncomeStatement_Values(annual)");
  EXPECT_EQ(s->Items->GetName(), "AAPL.IncomeStatement_Items(annual)");
  EXPECT_EQ(s->Meta->GetName(), "AAPL.IncomeStatement_Meta(annual)");
  // Columns: the dates, then the items in byte order; an item without entries is a column of nils.
  std::vector<std::string> names;
  for (int64_t c = 0; c < s->Values->NumCols(); ++c) names.push_back(s->Values->GetColNameByNumber(c));
  EXPECT_EQ(names, (std::vector<std::string>{"AsOfDate", "BasicEPS", "NetIncome", "TotalRevenue"}));
  EXPECT_EQ(s->Values->NumRows(), 2);
  // The rows are the dates found across the items, so an item with no entry for a date has nil
  // there.
  EXPECT_EQ(testing::typed(cell(s->Values, 0, "NetIncome")), "<nil>");
  EXPECT_EQ(testing::typed(cell(s->Values, 1, "NetIncome")), "f:9.6995e+10");
  // Items has a row for each entry, not for each item. BasicEPS has no entries and so no row,
  // which puts NetIncome first.
  EXPECT_EQ(s->Items->NumRows(), 3);
  EXPECT_EQ(testing::typed(cell(s->Items, 0, "Field")), "\"NetIncome\"");
  EXPECT_EQ(testing::typed(cell(s->Items, 2, "Formatted")), "\"383.29B\"");
  EXPECT_EQ(s->Meta->NumRows(), 1);
  EXPECT_EQ(testing::typed(cell(s->Meta, 0, "Currency")), "\"USD\"");
  // The item names carry the period as a prefix and are joined by commas, encoded as %2C.
  EXPECT_NE(mock.lastTarget().find("type=annualTotalRevenue%2CannualCostOfRevenue"), std::string::npos);
  // "yearly" asks for the service's annual series; the tables keep the caller's word.
  auto [y, e2] = MakeTicker(make(), "aapl")->CashFlow("yearly");
  ASSERT_TRUE(e2.isNil()) << errText(e2);
  EXPECT_EQ(y->Meta->GetName(), "AAPL.CashFlow_Meta(yearly)");
}

TEST(FinanceBuilders, StatementEdges) {
  testing::PlainOutput plain;
  EXPECT_EQ(errText(buildFinancialStatementTables("x", "CashFlow", "annual", nullptr).second),
            "yfinance: financial statement is nil");
  platform::finance::Statement empty;
  auto [e, err] = buildFinancialStatementTables("x", "CashFlow", "annual", &empty);
  // An empty statement is not an error, unlike a null one: Values has no columns, while Meta keeps
  // its four.
  EXPECT_EQ(e->Values->NumCols(), 0);
  EXPECT_EQ(e->Meta->NumCols(), 4);
  platform::finance::Statement clash;
  clash.items["AsOfDate"] = {{86400, "USD", "3M", 1.5, "1.5"}};
  clash.items["Zeta"] = {};
  auto [c, err2] = buildFinancialStatementTables("x", "BalanceSheet", "quarterly", &clash);
  // An item named like the date column gets a suffix, since a second AsOfDate would make lookup by
  // name ambiguous.
  EXPECT_EQ(c->Values->GetColNameByNumber(1), "AsOfDate_1");
  EXPECT_EQ(c->Values->NumCols(), 3);
  EXPECT_EQ(c->Values->NumRows(), 0);
  EXPECT_EQ(c->Items->NumRows(), 1);
  std::string upperCase[] = {"LASTTRADEDATE", ""};
  DataTableRef t = ReadJSON(Value::String(R"([{"lastTradeDate":5,"other":5}])")).first;
  // Column names are matched without regard to case, so LASTTRADEDATE finds lastTradeDate; the
  // empty name matches neither column.
  DataTableRef n = normalizeUnixSecondsColumns(t, upperCase);
  EXPECT_TRUE(govalue::isTime(cell(n, 0, "lastTradeDate")));
  EXPECT_EQ(testing::typed(cell(n, 0, "other")), "f:5");
  // With no columns to convert, the very same table comes back and not a copy, so changing the
  // result would change the input.
  EXPECT_EQ(normalizeUnixSecondsColumns(t, {}).get(), t.get());
}

}  // namespace
}  // namespace moxela::datafetch

namespace moxela::datafetch {
namespace {

TEST_F(Finance, SummaryTables) {
  YahooFinanceRef yf = make();
  TickerRef t = MakeTicker(yf, "aapl");
  // Fetches by operation name and checks the table's name on the way. A failure is recorded
  // without ending the test, and the table may then be null.
  auto table = [&](std::string_view op) {
    auto [tb, err] = t->Table(op);
    EXPECT_TRUE(err.isNil()) << op << ": " << errText(err);
    if (tb) EXPECT_EQ(tb->GetName(), "AAPL." + std::string(op));
    return tb;
  };
  DataTableRef info = table("Info");
  ASSERT_TRUE(info);
  EXPECT_EQ(testing::typed(cell(info, 0, "sector")), "\"Technology\"");
  EXPECT_EQ(testing::typed(cell(info, 0, "fullTimeEmployees")), "f:161000");
  EXPECT_EQ(testing::typed(cell(info, 0, "exDividendDate")), "f:1.7074368e+09");  // Unix seconds stay numbers
  EXPECT_EQ(info->GetColNumberByName("zip"), -1);   // left out when empty
  EXPECT_EQ(cell(info, 0, "companyOfficers").len(), 1);

  DataTableRef cal = table("Calendar");
  Value dates = cell(cal, 0, "earningsDate");
  ASSERT_EQ(dates.len(), 2);
  EXPECT_TRUE(govalue::isTime(dates.index(1)));
  // A time here, while Info above leaves the same field as seconds: conversion is decided by the
  // operation, not by the column's name alone.
  EXPECT_TRUE(govalue::isTime(cell(cal, 0, "exDividendDate")));
  EXPECT_EQ(cal->GetColNumberByName("revenueHigh"), -1);

  EXPECT_EQ(testing::typed(cell(table("MajorHolders"), 0, "institutionsCount")), "f:6000");
  // Stays text because the last word of the name is "reported", not "date".
  EXPECT_EQ(testing::typed(cell(table("InstitutionalHolders"), 0, "dateReported")), "\"2023-09-30\"");
  EXPECT_EQ(testing::typed(cell(table("MutualFundHolders"), 0, "holder")), "\"Index Fund\"");
  DataTableRef insiders = table("InsiderTransactions");
  EXPECT_TRUE(govalue::isTime(cell(insiders, 0, "startDate")));
  EXPECT_EQ(insiders->GetColNumberByName("url"), -1);
  EXPECT_EQ(testing::typed(cell(table("FastInfo"), 0, "lastPrice")), "f:181.91");
  EXPECT_TRUE(govalue::isTime(cell(table("EarningsEstimate"), 0, "endDate")));
  // The same column is a time in EarningsEstimate and text here, so code shared by both tables
  // must accept either.
  EXPECT_EQ(testing::typed(cell(table("RevenueEstimate"), 0, "endDate")), "\"2024-03-31\"");
  EXPECT_EQ(cell(table("EarningsHistory"), 0, "history").len(), 1);
  // The leading digit is kept in the column name.
  EXPECT_EQ(testing::typed(cell(table("EPSTrend"), 0, "7daysAgo")), "f:1.51");
  EXPECT_EQ(testing::typed(cell(table("EPSRevisions"), 0, "upLast30days")), "f:3");
  EXPECT_EQ(cell(table("Recommendations"), 0, "trend").len(), 1);
  EXPECT_EQ(testing::typed(cell(table("AnalystPriceTargets"), 0, "recommendationKey")), "\"buy\"");
  DataTableRef growth = table("GrowthEstimates");
  EXPECT_EQ(testing::typed(cell(growth, 0, "industryGrowth")), "f:0.1");
  EXPECT_EQ(growth->GetColNumberByName("sectorGrowth"), -1);

  auto [news, err] = t->News(3, "news");
  ASSERT_TRUE(err.isNil()) << errText(err);
  EXPECT_EQ(news->GetName(), "AAPL.News");
  // The count is an upper limit: three were asked for, and the answer holds two.
  EXPECT_EQ(news->NumRows(), 2);
  EXPECT_EQ(testing::typed(cell(news, 1, "providerPublishTime")), "f:1.7043e+09");
  EXPECT_EQ(testing::typed(cell(news, 1, "thumbnail")), "<nil>");
  EXPECT_NE(mock.lastTarget().find("newsCount=3&tab=news"), std::string::npos) << mock.lastTarget();

  // Table passes the service's own message through, whereas Quote and History turn the same
  // symbol's failure into the invalid symbol sentinel.
  EXPECT_EQ(errText(MakeTicker(yf, "NONE")->Table("Info").second), "Quote not found");
  EXPECT_EQ(errText(t->Table("Nope").second), "yfinance: unknown operation Nope");
}

}  // namespace
}  // namespace moxela::datafetch
