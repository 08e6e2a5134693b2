// A loopback stand-in for the quote service: a session cookie and crumb that can be expired, price
// histories and quotes per symbol, and symbols that fail in each way the client must tell apart.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/finance/client.h"

namespace moxela::testing {

// Serves canned replies over HTTP on a local port from a thread of its own. A client first gets a
// cookie, trades it for a crumb, and must send both with each data request. All data routes pass
// through serve, which checks the session, counts the request, and then either plays a failure
// chosen by the symbol or sends the JSON built for that route. Cookie and crumb both derive from
// generation_, so raising it ends the session. The mutex guards that number, the request counts
// and the last target, because handlers run on server threads while the test reads them.
class FinanceMock {
 public:
  FinanceMock() {
    server_.Get("/cookie", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard<std::mutex> l(mu_);
      res.set_header("Set-Cookie", "B=" + cookie() + "; Path=/");
      res.status = 404;  // the page itself need not exist
    });
    server_.Get("/v1/test/getcrumb", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> l(mu_);
      // Counted before the cookie check, so refused crumb requests are included.
      ++crumbRequests;
      // The whole header is compared; a further cookie beside B would also be refused.
      if (req.get_header_value("Cookie") != "B=" + cookie()) {
        res.status = 401;
        return;
      }
      res.set_content(crumb(), "text/plain");
    });
    server_.Get(R"(/v8/finance/chart/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      serve(req, res, req.matches[1], [&](const std::string& sym) { return chartOf(sym); });
    });
    server_.Get("/v7/finance/quote", [this](const httplib::Request& req, httplib::Response& res) {
      // The full parameter is taken as one symbol, so a list such as "A,B" would be counted and
      // answered as a single name.
      serve(req, res, req.get_param_value("symbols"), [&](const std::string& sym) { return quoteOf(sym); });
    });
    server_.Get(R"(/v7/finance/options/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::string date = req.get_param_value("date");
      serve(req, res, req.matches[1], [date](const std::string& sym) { return optionsOf(sym, date); });
    });
    server_.Get(R"(/ws/fundamentals-timeseries/v1/finance/timeseries/(.+))",
                [this](const httplib::Request& req, httplib::Response& res) {
                  std::string types = req.get_param_value("type");
                  // The reply depends on the requested types, not on the symbol, although the
                  // symbol can still select a failure in serve.
                  serve(req, res, req.matches[1], [types](const std::string&) { return seriesOf(types); });
                });
    server_.Get(R"(/v10/finance/quoteSummary/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      serve(req, res, req.matches[1], [](const std::string& sym) { return summaryOf(sym); });
    });
    server_.Get("/v1/finance/search", [this](const httplib::Request& req, httplib::Response& res) {
      serve(req, res, req.get_param_value("q"), [](const std::string&) { return kNews; });
    });
    // Binding comes before the thread starts, so the port is known by the time base() is used. A
    // port picked by the system lets several mocks run side by side.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Listening blocks, hence the separate thread. The wait that follows keeps the constructor
    // from returning before the server is up.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FinanceMock() {
    // The order matters: a SLOW handler still waiting is let go first, or it would hold up the
    // shutdown until its 30 seconds are over. Then stop ends the listening call, and join must
    // finish before the thread member is destroyed.
    release_.set_value();
    server_.stop();
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  platform::finance::Endpoints endpoints() const { return {base(), base() + "/cookie"}; }
  // Ends the current session: the next data request is refused until a new crumb is fetched.
  void expireSession() {
    std::lock_guard<std::mutex> l(mu_);
    // Going from 1 to 2 changes the cookie from "session1" to "session2" as well as the crumb, so
    // the old cookie no longer earns a new crumb; the client has to fetch both.
    ++generation_;
  }
  int requestsFor(const std::string& symbol) {
    std::lock_guard<std::mutex> l(mu_);
    // Counts only requests that passed the session check. Asking for an unseen symbol adds an
    // entry of 0 and returns 0.
    return requests_[symbol];
  }
  std::string lastTarget() {
    std::lock_guard<std::mutex> l(mu_);
    // Holds the target as sent, query included, and is set for refused requests too.
    return lastTarget_;
  }
  // Atomic because tests read it directly, without the lock.
  std::atomic<int> crumbRequests{0};

 private:
  // Reads generation_ without locking, so the caller must hold mu_. Locking here would deadlock,
  // as the handlers already own the mutex.
  std::string cookie() const { return "session" + std::to_string(generation_); }
  // The slash and the plus test the client's escaping: an unescaped plus in a query is read as a
  // space, so "cr/umb+1" would arrive as "cr/umb 1" and be refused.
  std::string crumb() const { return "cr/umb+" + std::to_string(generation_); }

  template <class Body>
  void serve(const httplib::Request& req, httplib::Response& res, const std::string& symbol, Body body) {
    {
      // The lock covers only the session check and the bookkeeping. If it lasted through the
      // reply, one SLOW request would block all other requests and the test's own reads.
      std::lock_guard<std::mutex> l(mu_);
      lastTarget_ = req.target;
      if (req.get_param_value("crumb") != crumb() || req.get_header_value("Cookie") != "B=" + cookie()) {
        res.status = 401;
        res.set_content(R"({"finance":{"error":{"code":"Unauthorized","description":"Invalid Crumb"}}})",
                        "application/json");
        return;
      }
      ++requests_[symbol];
    }
    if (symbol == "RATE") {
      res.status = 429;
      res.set_content("Too Many Requests", "text/plain");
    } else if (symbol == "SLOW") {
      // Ends when the destructor sets the promise, or after 30 seconds, so a client's timeout can
      // expire first without leaving the handler stuck.
      released_.wait_for(std::chrono::seconds(30));
      res.set_content("{}", "application/json");
    } else if (symbol == "OOPS") {
      res.status = 500;
    } else if (symbol == "TRUNC") {
      // The status is a normal success and the JSON breaks off inside a number, so the failure
      // shows only when the body is parsed.
      res.set_content(R"({"chart":{"result":[{"timestamp":[1704)", "application/json");
    } else {
      res.set_content(body(symbol), "application/json");
    }
  }

  static std::string chartOf(const std::string& sym) {
    // An unknown symbol gets a null result with an error object, again with a success status.
    if (sym == "NONE")
      return R"({"chart":{"result":null,"error":{"code":"Not Found","description":"No data found, symbol may be delisted"}}})";
    // Dividends are keyed by time with the newer one first, so the order in the reply is not date
    // order. There is one price row, and the older dividend and the split fall before it.
    if (sym == "SPLIT")
      return R"({"chart":{"result":[{"timestamp":[1704205800],"events":{
        "dividends":{"1704292200":{"amount":0.24,"date":1704292200},"1696000000":{"amount":0.23,"date":1696000000}},
        "splits":{"1598832000":{"date":1598832000,"numerator":4,"denominator":1,"splitRatio":"4:1"}}},
        "indicators":{"quote":[{"close":[1.0]}]}}],"error":null}})";
    // A result is present, but it has neither timestamps nor price arrays.
    if (sym == "EMPTY") return R"({"chart":{"result":[{"meta":{},"indicators":{"quote":[{}]}}],"error":null}})";
    // Prices belong to timestamps by position, three of each; the dividend falls on the second
    // one.
    return R"({"chart":{"result":[{"meta":{"symbol":")" + sym + R"("},
      "timestamp":[1704205800,1704292200,1704378600],
      "events":{"dividends":{"1704292200":{"amount":0.24,"date":1704292200}}},
      "indicators":{"quote":[{"open":[187.15,184.22,182.15],"high":[188.44,185.88,183.09],
        "low":[183.89,183.43,180.88],"close":[185.64,184.25,181.91],"volume":[82488700,58414500,71983600]}],
        "adjclose":[{"adjclose":[185.4,184.01,181.67]}]}}],"error":null}})";
  }

  static std::string quoteOf(const std::string& sym) {
    // Here an unknown symbol is an empty list with a null error, unlike the chart reply.
    if (sym == "NONE") return R"({"quoteResponse":{"result":[],"error":null}})";
    return R"({"quoteResponse":{"result":[{"symbol":")" + sym + R"(","shortName":"Apple Inc.","quoteType":"EQUITY",
      "currency":"USD","regularMarketPrice":181.91,"regularMarketTime":1704402000,"regularMarketVolume":71983600,
      "dividendDate":1707955200,"bid":181.5,"marketState":"CLOSED","marketCap":2.8e12}],"error":null}})";
  }

  static std::string optionsOf(const std::string& sym, const std::string& date) {
    // Without a date the first listed expiration is used. A given date goes into the JSON
    // unquoted, so it must be a plain number.
    std::string expiration = date.empty() ? "1705622400" : date;
    // For NOQ the whole quote object is dropped along with its trailing comma, which keeps the
    // JSON valid.
    std::string quote = sym == "NOQ" ? "" : R"("quote":{"symbol":"AAPL","shortName":"Apple","regularMarketPrice":191.5,
        "regularMarketTime":1705612000,"marketState":"CLOSED"},)";
    return R"({"optionChain":{"result":[{"underlyingSymbol":")" + sym + R"(","expirationDates":[1705622400,1706227200],)" +
           quote + R"("options":[{"expirationDate":)" + expiration + R"(,"calls":[
        {"contractSymbol":"AAPL240119C00150000","strike":150,"currency":"USD","lastPrice":41.2,"volume":12,
         "openInterest":340,"bid":41,"ask":42,"contractSize":"REGULAR","expiration":1705622400,"lastTradeDate":0,
         "impliedVolatility":0.9,"inTheMoney":true}],"puts":[]}]}],"error":null}})";
  }

  static std::string seriesOf(const std::string& types) {
    // Takes the text before the first capital letter: "annualTotalRevenue,annualNetIncome" gives
    // "annual", which then starts each series name in the reply.
    std::string prefix = types.substr(0, types.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    auto point = [](const char* day, double v, const char* fmt) {
      // to_string writes six decimals, as in 394328000000.000000, so large amounts appear without
      // an exponent.
      return std::string(R"({"asOfDate":")") + day + R"(","periodType":"12M","currencyCode":"USD","reportedValue":{"raw":)" +
             std::to_string(v) + R"(,"fmt":")" + fmt + R"("}})";
    };
    // The series are uneven on purpose of the reply's shape: two dates for revenue, one for
    // income, and only a meta entry with no points for BasicEPS.
    return R"({"timeseries":{"result":[
      {"meta":{"symbol":["AAPL"],"type":[")" + prefix + R"(TotalRevenue"]},")" + prefix + R"(TotalRevenue":[)" +
           point("2022-09-30", 394328000000, "394.33B") + "," + point("2023-09-30", 383285000000, "383.29B") + R"(]},
      {"meta":{"symbol":["AAPL"],"type":[")" + prefix + R"(NetIncome"]},")" + prefix + R"(NetIncome":[)" +
           point("2023-09-30", 96995000000, "97.00B") + R"(]},
      {"meta":{"symbol":["AAPL"],"type":[")" + prefix + R"(BasicEPS"]}}],"error":null}})";
  }

  static std::string summaryOf(const std::string& sym) {
    if (sym == "NONE") return R"({"quoteSummary":{"result":null,"error":{"code":"Not Found","description":"Quote not found"}}})";
    // All sections are sent whatever the request asked for. Some numbers are wrapped in a "raw"
    // object and others are plain, and "upLast7days" and "downLast7Days" differ in letter case, so
    // readers of these keys must match them exactly.
    return R"({"quoteSummary":{"result":[{
      "price":{"symbol":")" + sym + R"(","shortName":"Apple Inc.","longName":"Apple Inc.","currency":"USD","exchange":"NMS"},
      "assetProfile":{"sector":"Technology","city":"Cupertino","fullTimeEmployees":161000,"zip":"",
        "companyOfficers":[{"maxAge":1,"name":"Tim","title":"CEO","age":62,"totalPay":{"raw":16425933,"fmt":"16.43M"}}]},
      "summaryDetail":{"previousClose":{"raw":185.64},"dividendYield":{"raw":0.005},"exDividendDate":{"raw":1707436800}},
      "financialData":{"currentPrice":{"raw":181.91},"targetHighPrice":{"raw":250},"targetLowPrice":{"raw":158},
        "targetMeanPrice":{"raw":201.5},"targetMedianPrice":{"raw":200},"numberOfAnalystOpinions":{"raw":38},
        "recommendationKey":"buy","recommendationMean":{"raw":2.0}},
      "calendarEvents":{"earnings":{"earningsDate":[{"raw":1706745600},{"raw":1707177600}],"earningsAverage":{"raw":2.1}},
        "exDividendDate":{"raw":1707436800}},
      "majorHoldersBreakdown":{"insidersPercentHeld":{"raw":0.0007},"institutionsPercentHeld":{"raw":0.61},
        "institutionsFloatPercentHeld":{"raw":0.61},"institutionsCount":{"raw":6000}},
      "institutionOwnership":{"ownershipList":[{"reportDate":{"raw":1696032000,"fmt":"2023-09-30"},
        "organization":"Vanguard","position":{"raw":1.3e9},"value":{"raw":2.4e11},"pctHeld":{"raw":0.08},"pctChange":{"raw":0.01}}]},
      "fundOwnership":{"ownershipList":[{"reportDate":{"raw":1696032000,"fmt":"2023-09-30"},"organization":"Index Fund",
        "position":{"raw":4.0e8},"value":{"raw":7.0e10},"pctHeld":{"raw":0.03},"pctChange":{"raw":-0.01}}]},
      "insiderTransactions":{"transactions":[{"startDate":{"raw":1704067200},"filerName":"COOK TIMOTHY D",
        "filerRelation":"CEO","transactionText":"Sale at price 180","shares":{"raw":1000},"value":{"raw":180000},"ownership":"D"}]},
      "earningsTrend":{"trend":[{"period":"0q","endDate":"2024-03-31","growth":{"raw":0.05},
        "earningsEstimate":{"avg":{"raw":1.5},"low":{"raw":1.4},"high":{"raw":1.6},"yearAgoEps":{"raw":1.52},
          "numberOfAnalysts":{"raw":28},"growth":{"raw":-0.01}},
        "revenueEstimate":{"avg":{"raw":9.0e10},"numberOfAnalysts":{"raw":25},"yearAgoRevenue":{"raw":9.4e10}},
        "epsTrend":{"current":{"raw":1.5},"7daysAgo":{"raw":1.51},"30daysAgo":{"raw":1.52}},
        "epsRevisions":{"upLast7days":{"raw":1},"downLast7Days":{"raw":0},"upLast30days":{"raw":3}}}]},
      "industryTrend":{"estimates":[{"period":"0q","growth":{"raw":0.1}}]},
      "earningsHistory":{"history":[{"quarter":{"raw":1696032000,"fmt":"2023-09-30"},"period":"-1q",
        "epsActual":{"raw":1.46},"epsEstimate":{"raw":1.39},"epsDifference":{"raw":0.07},"surprisePercent":{"raw":0.05}}]},
      "recommendationTrend":{"trend":[{"period":"0m","strongBuy":11,"buy":21,"hold":6,"sell":0,"strongSell":0}]}
    }],"error":null}})";
  }

  // The second item has no thumbnail and no related tickers, so both must be treated as optional.
  static constexpr const char* kNews = R"({"news":[
      {"uuid":"n1","title":"Apple news","publisher":"Wire","link":"https://news.test/1","providerPublishTime":1704400000,
       "type":"STORY","thumbnail":{"resolutions":[{"url":"https://img.test/1.jpg","width":140,"height":140,"tag":"140x140"}]},
       "relatedTickers":["AAPL","MSFT"]},
      {"uuid":"n2","title":"Plain","publisher":"Wire","link":"https://news.test/2","providerPublishTime":1704300000,"type":"STORY"}]})";

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  int generation_ = 1;
  std::map<std::string, int> requests_;
  std::string lastTarget_;
  // Must stay declared before released_, whose initialiser takes its future from this promise;
  // members are initialised in declaration order.
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

}  // namespace moxela::testing
