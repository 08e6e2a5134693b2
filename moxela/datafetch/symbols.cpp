// This file implements the datafetch package's table for scripts: the finance object and its tickers as
// native objects, the sentinels as variables, and the natives behind moxela/datafetch/symbols.go.
#include <mutex>

#include "gointerp/bind/values.h"
#include "govalue/errors.h"
#include "govalue/memory.h"
#include "govalue/time_value.h"
#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"
#include "moxela/datafetch/stores.h"
#include "moxela/datafetch/yfinance.h"
#include "moxela/internal/object_identity.h"

namespace moxela::datafetch {

namespace {

// The finance object as scripts hold it; the client closes when the last holder lets go.
class FinanceObject final : public govalue::Object {
 public:
  explicit FinanceObject(YahooFinanceRef y) : govalue::Object(govalue::ObjKind::Native), yf(std::move(y)) {}
  YahooFinanceRef yf;
};

// Holds a shared reference, so the library's ticker lives at least as long as the script's object.
class TickerObject final : public govalue::Object {
 public:
  explicit TickerObject(TickerRef t) : govalue::Object(govalue::ObjKind::Native), ticker(std::move(t)) {}
  TickerRef ticker;
};

// The type is built on the first call and kept, so later calls return the same pointer. tickerType
// and crawlerType work the same way.
const govalue::Type* financeType() {
  static const govalue::Type* t = govalue::newNativeType("yahooFinance", bindings::importPathOf("datafetch"),
                                                         "datafetch", internal::identityEqual, internal::identityHash);
  return t;
}

const govalue::Type* tickerType() {
  static const govalue::Type* t = govalue::newNativeType("ticker", bindings::importPathOf("datafetch"), "datafetch",
                                                         internal::identityEqual, internal::identityHash);
  return t;
}

// Wraps the crawler for scripts. GoogleMapsStores below creates one only for a crawler that was
// really built; a failure becomes the zero value instead.
class CrawlerObject final : public govalue::Object {
 public:
  explicit CrawlerObject(StoreCrawlerRef c) : govalue::Object(govalue::ObjKind::Native), crawler(std::move(c)) {}
  StoreCrawlerRef crawler;
};

const govalue::Type* crawlerType() {
  static const govalue::Type* t = govalue::newNativeType("googleMapsStoreCrawler", bindings::importPathOf("datafetch"),
                                                         "datafetch", internal::identityEqual, internal::identityHash);
  return t;
}

// A nil crawler (a failed GoogleMapsStores) finds nothing and sends no request.
StoreCrawler* crawlerOf(const Value& v) {
  govalue::Object* o = v.object();
  // The kind check tells a native object from other objects, not a crawler from a ticker, so
  // callers must pass a value of the crawler type. The pointer is borrowed and valid only while
  // the value keeps its object.
  return o && o->objKind() == govalue::ObjKind::Native ? static_cast<CrawlerObject*>(o)->crawler.get() : nullptr;
}

// A nil *ticker is an operation on no ticker.
Ticker* tickerOf(const Value& v) {
  govalue::Object* o = v.object();
  // As in crawlerOf, the value must be of the ticker type and the returned pointer is borrowed.
  // Null stands for a nil value and leads the natives to nilTicker.
  return o && o->objKind() == govalue::ObjKind::Native ? static_cast<TickerObject*>(o)->ticker.get() : nullptr;
}

// Fields are looked up by their script names but placed by position, so the order here must follow
// the declaration of YFinanceConfig. Nothing is checked at this point; normalize fills in defaults
// and rejects bad values.
YFinanceConfig configOf(const Value& v) {
  return YFinanceConfig{v.fieldByName("Timeout").toInt(),      v.fieldByName("Interval").toInt(),
                        v.fieldByName("UserAgent").toString(), v.fieldByName("Retries").toInt(),
                        v.fieldByName("RetryBackoff").toInt(), v.fieldByName("Concurrency").toInt()};
}

// The common answer of the tk natives for a nil ticker: no table, plus an error. Natives with
// other result shapes take only its second part.
ReadResult nilTicker() { return {DataTableRef(), govalue::errors::New("yfinance: ticker is nil")}; }

// A sentinel as a variable cell of type error, holding the library's own value.
template <const Value& (*Sentinel)()>
govalue::Ref<govalue::Box> sentinelCell(const govalue::Type* t) {
  // These statics exist once per Sentinel argument, so each sentinel has its own lock, type and
  // cell. The lock keeps two first callers from building two cells.
  static std::mutex mu;
  static const govalue::Type* type = nullptr;
  static govalue::Ref<govalue::Box> cell;
  std::lock_guard<std::mutex> lock(mu);
  if (!cell) {
    type = t;
    cell = govalue::Ref<govalue::Box>(govalue::Box::makeItems(t, 1));
    // makeItems has already set up the item's words, so they are destroyed before the sentinel is
    // written over them. In the opposite order the sentinel itself would be destroyed.
    govalue::destroyWords(t, cell->data());
    Sentinel().toWords(t, cell->data());
  }
  // The first caller fixes the type of the cell; a later request with a different type gets an
  // empty reference, because the stored words were laid out for the first type.
  return t == type ? cell : govalue::Ref<govalue::Box>();
}

void natives(gointerp::bind::Registry& r) {
  // Result types come from the script's signature, which is why this native is registered through
  // rawTyped. On failure the first result is the zero value of its type, next to the error.
  r.add("YFinance", gointerp::bind::rawTyped([](const govalue::Type* sig, std::span<const Value> args) {
          auto [yf, err] = YFinance(configOf(args[0]));
          Value object = yf ? Value::ofObject(sig->results()[0], new FinanceObject(yf)) : Value::zero(sig->results()[0]);
          return std::vector<Value>{object, err};
        }));
  // No error is returned from here. A nil finance object becomes a null reference, MakeTicker
  // turns that into a ticker that carries an error, and the script sees it at its first read.
  r.add("yfTicker", gointerp::bind::rawTyped([](const govalue::Type* sig, std::span<const Value> args) {
          govalue::Object* o = args[0].object();
          YahooFinanceRef yf = o ? static_cast<FinanceObject*>(o)->yf : nullptr;
          return std::vector<Value>{Value::ofObject(sig->results()[0], new TickerObject(MakeTicker(yf, args[1].str())))};
        }));
  r.fn("tkHistory", [](const Value& t, int64_t start, bool hasStart, int64_t end, bool hasEnd, const Value& p) {
    Ticker* ticker = tickerOf(t);
    if (!ticker) return nilTicker();
    // Period and Interval fill the first two members by position; the rest are assigned by name
    // below.
    platform::finance::HistoryParams params{p.fieldByName("Period").toString(), p.fieldByName("Interval").toString()};
    // Separate flags tell a bound that was not given from one whose number is 0.
    if (hasStart) params.start = start;
    if (hasEnd) params.end = end;
    params.prePost = p.fieldByName("PrePost").toBool();
    params.autoAdjust = p.fieldByName("AutoAdjust").toBool();
    params.actions = p.fieldByName("Actions").toBool();
    params.repair = p.fieldByName("Repair").toBool();
    params.keepNA = p.fieldByName("KeepNA").toBool();
    return ticker->History(params);
  });
  r.fn("tkQuote", [](const Value& t) {
    Ticker* ticker = tickerOf(t);
    return ticker ? ticker->Quote() : nilTicker();
  });
  // The operation is chosen by name, and a name other than the first three lands on TopHoldings,
  // so a new unsupported operation needs its own line before the last return.
  r.fn("tkUnsupported", [](const Value& t, std::string_view op) {
    Ticker* ticker = tickerOf(t);
    if (!ticker) return nilTicker();
    if (op == "Earnings") return ticker->Earnings();
    if (op == "Sustainability") return ticker->Sustainability();
    if (op == "FundsData") return ticker->FundsData();
    return ticker->TopHoldings();
  });
  // Unlike tkUnsupported, an unknown name is not mapped to a default here; Table answers it with
  // an error.
  r.fn("tkTable", [](const Value& t, std::string_view op) {
    Ticker* ticker = tickerOf(t);
    if (!ticker) return nilTicker();
    return ticker->Table(op);
  });
  r.fn("tkNews", [](const Value& t, int64_t count, std::string_view tab) {
    Ticker* ticker = tickerOf(t);
    return ticker ? ticker->News(count, tab) : nilTicker();
  });
  r.fn("tkOptionChain", [](const Value& t, std::string_view date) {
    using Result = std::tuple<DataTableRef, DataTableRef, DataTableRef, Value, Value>;
    // Scripts receive five results even on failure, so the expiration needs a real zero time value
    // rather than nil.
    Value zeroTime = govalue::timeValue(govalue::gotime::Time());
    Ticker* ticker = tickerOf(t);
    if (!ticker) return Result{{}, {}, {}, zeroTime, nilTicker().second};
    auto [tables, err] = ticker->OptionChain(date);
    // The null pointer, not the error, decides failure. On success the underlying table can still
    // be unset, when the chain had no underlying quote.
    if (!tables) return Result{{}, {}, {}, zeroTime, err};
    return Result{tables->Calls, tables->Puts, tables->Underlying, govalue::timeValue(tables->Expiration), Value()};
  });
  r.fn("tkStatement", [](const Value& t, std::string_view statement, std::string_view period) {
    using Result = std::tuple<DataTableRef, DataTableRef, DataTableRef, Value>;
    Ticker* ticker = tickerOf(t);
    if (!ticker) return Result{{}, {}, {}, nilTicker().second};
    // A statement name other than the first two is read as cash flow.
    auto [tables, err] = statement == "IncomeStatement" ? ticker->IncomeStatement(period)
                         : statement == "BalanceSheet"  ? ticker->BalanceSheet(period)
                                                        : ticker->CashFlow(period);
    if (!tables) return Result{{}, {}, {}, err};
    return Result{tables->Values, tables->Items, tables->Meta, Value()};
  });
  r.add("GoogleMapsStores", gointerp::bind::rawTyped([](const govalue::Type* sig, std::span<const Value>) {
          // The default environment is built on each call, so the configuration address is read
          // from the process environment again each time. Scripts get no error value; the reason
          // for a nil crawler is only in the log.
          StoreCrawlerRef c = GoogleMapsStores();
          return std::vector<Value>{c ? Value::ofObject(sig->results()[0], new CrawlerObject(c))
                                      : Value::zero(sig->results()[0])};
        }));
  // Stores cross to the script as one flat list of id and name in turn, so two stores give four
  // strings. A nil crawler gives an empty list.
  r.fn("crawlerSearch", [](const Value& c, std::string_view name) {
    std::vector<std::string> flat;
    if (StoreCrawler* crawler = crawlerOf(c))
      for (const GoogleMapsStoreData& s : crawler->Search(name)) flat.insert(flat.end(), {s.ID, s.Name});
    return flat;
  });
  // The flag at the end separates a failed download (false) from a successful one that found no
  // reviews (true with empty lists).
  r.fn("crawlerReviews", [](const Value& c, std::string_view id, int64_t pages, std::vector<int64_t> flat) {
    std::vector<std::string> texts;
    std::vector<int64_t> numbers;
    StoreCrawler* crawler = crawlerOf(c);
    if (!crawler) return std::tuple{texts, numbers, false};
    std::vector<GoogleMapsStoreReviewsFetchingOptions> options;
    // Options arrive as pairs of sort order and longest wait. The bound i + 1 drops an unpaired
    // last number, so 3 numbers give one option.
    for (size_t i = 0; i + 1 < flat.size(); i += 2) options.push_back({uint8_t(flat[i]), uint64_t(flat[i + 1])});
    std::optional<GoogleMapsStoreReviews> reviews = crawler->GetReviews(id, pages, options);
    if (!reviews) return std::tuple{texts, numbers, false};
    for (const GoogleMapsStoreReview& r : *reviews) {
      // Each review adds six texts here and two numbers below, in an order that reviewsTable
      // relies on; change both together.
      texts.insert(texts.end(), {r.Reviewer, r.ReviewerID, r.ReviewerState, r.ReviewTime, r.ReviewDate, r.Content});
      numbers.insert(numbers.end(), {r.ReviewerLevel, r.Rating});
    }
    return std::tuple{texts, numbers, true};
  });
  r.fn("reviewsTable", [](std::vector<std::string> texts, std::vector<int64_t> numbers) {
    GoogleMapsStoreReviews reviews;
    // Rebuilds reviews from the lists made by crawlerReviews and stops where either list lacks a
    // full one: 12 texts with 3 numbers give one review, since the second would need numbers[3].
    // The level is the fourth field and the rating the last, which explains the mixed indexes.
    for (size_t i = 0; 2 * i + 1 < numbers.size() && 6 * i + 5 < texts.size(); ++i)
      reviews.push_back({texts[6 * i], texts[6 * i + 1], texts[6 * i + 2], numbers[2 * i], texts[6 * i + 3],
                         texts[6 * i + 4], texts[6 * i + 5], numbers[2 * i + 1]});
    return ToDataTable(reviews);
  });
  // The function itself is registered, not a cell, because the cell can be made only once the
  // error type is passed in.
  r.variable("ErrInvalidSymbol", sentinelCell<ErrInvalidSymbol>);
  r.variable("ErrRateLimited", sentinelCell<ErrRateLimited>);
  r.variable("ErrTimeout", sentinelCell<ErrTimeout>);
}

// The names repeat the strings given to newNativeType above. The functions are listed rather than
// their results, so a type is built when it is first asked for.
const gointerp::stdlib::NativeType kNativeTypes[] = {
    {"yahooFinance", financeType}, {"ticker", tickerType}, {"googleMapsStoreCrawler", crawlerType}};

}  // namespace

bindings::PackageNatives symbols() { return {"datafetch", natives, kNativeTypes}; }

}  // namespace moxela::datafetch
