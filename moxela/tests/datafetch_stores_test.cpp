// Tests of the store crawler against a loopback stand-in: the configuration (and refused ones), the
// search with its name look-ups, review pages with their pauses and failures, and ToDataTable.
#include <gtest/gtest.h>
#include "moxela/datafetch/stores.h"
#include "moxela/error_buffer.h"
#include "moxela/tests/store_mock.h"
#include "moxela/tests/read_test_support.h"

namespace moxela::datafetch {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using testing::StoreMock;

// Runs the store crawler against a loopback server and checks its results, its requests and its
// logged warnings. The fixture's env() points a crawler at one configuration path of the mock and
// swaps in two callbacks: one records pauses instead of sleeping, the other records the random
// bounds and returns a fixed pick, so paging is quick and repeatable. A crawler made by
// GoogleMapsStores then searches or fetches reviews, while the mock keeps what it was asked.
// warnings() empties the shared error log, so a later call sees just what came after it. The
// StoreText tests need no server.
class Stores : public ::testing::Test {
 protected:
  Stores() { ClearErrors(); }
  // The callbacks capture the fixture, so a crawler built from this environment must not be used
  // once the test has ended.
  CrawlerEnvironment env(const std::string& path) {
    CrawlerEnvironment e;
    e.configUrl = mock.base() + path;
    e.sleeper = [this](std::chrono::milliseconds d) { pauses.push_back(d); };
    // Returning hi - 1 makes the pick predictable: bounds of 1000 and 5000 give 4999.
    e.random = [this](uint64_t lo, uint64_t hi) {
      bounds.emplace_back(lo, hi);
      return hi - 1;
    };
    return e;
  }
  // The warnings logged since the last call, as "function: message".
  std::vector<std::string> warnings() {
    // Without this wait a warning still in the queue could be missed here and turn up in the next
    // call's result.
    internal::waitErrorQueueDrained();
    std::vector<std::string> out;
    for (const ErrorInfo& e : PopAllErrors()) out.push_back(e.FuncName + ": " + e.Message);
    return out;
  }
  testing::PlainOutput plain_;
  StoreMock mock;
  std::vector<std::chrono::milliseconds> pauses;
  std::vector<std::pair<uint64_t, uint64_t>> bounds;
};

// A refused configuration yields a null crawler and exactly one warning, whether the fetch, the
// JSON or a value inside it is at fault.
TEST_F(Stores, ConfigurationsThatAreRefused) {
  struct Case {
    std::string path, warning;
  } cases[] = {
      {"/missing", "GoogleMapsStores: Failed to fetch GoogleMapsStoreReviewCrawler config. Error: <nil>. Returning nil."},
      {"/notjson", "GoogleMapsStores: Failed to decode GoogleMapsStoreReviewCrawler config. Error: "},
      {"/evil-url", "GoogleMapsStores: Failed to decode GoogleMapsStoreReviewCrawler config. Error: only http and https "
                    "addresses are allowed: file:///etc/passwd?{store_id}. Returning nil."},
      {"/evil-header", "GoogleMapsStores: Failed to decode GoogleMapsStoreReviewCrawler config. Error: header X-A holds "
                       "a line break or NUL. Returning nil."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GoogleMapsStores(env(c.path)), nullptr) << c.path;
    std::vector<std::string> w = warnings();
    ASSERT_EQ(w.size(), 1u) << c.path;
    // rfind from position 0 is a prefix test; the /notjson case lists just the start of its
    // message, because the decoder's own text follows.
    EXPECT_EQ(w[0].rfind(c.warning, 0), 0u) << w[0];
  }
  // env("") would still hold the mock's base address, so the URL is cleared to reach the case of
  // no address at all.
  CrawlerEnvironment none = env("");
  none.configUrl.clear();
  EXPECT_EQ(GoogleMapsStores(none), nullptr);
  EXPECT_EQ(warnings().size(), 1u);
}

// Three IDs get a name look-up here; the one answered with status 500 is left out of the result
// and logged, and the other two are still returned.
TEST_F(Stores, SearchFindsEachStoreOnceAndEncodesTheName) {
  StoreCrawlerRef c = GoogleMapsStores(env("/config"));
  ASSERT_NE(c, nullptr);
  std::vector<GoogleMapsStoreData> found = c->Search("A&B 咖啡/1");
  // The map sorts the stores by ID, so the comparison does not depend on the order in which Search
  // found them.
  std::map<std::string, std::string> byId;
  for (const auto& s : found) byId[s.ID] = s.Name;
  EXPECT_EQ(byId, (std::map<std::string, std::string>{{"0x1111111111111111:0x2222222222222222", "Cafe One "},
                                                      {"0x333333333333333:0x4444444444444444", "Shop "}}));
  EXPECT_EQ(mock.lookups["0x1111111111111111:0x2222222222222222"], 1);
  // The name is query-encoded: & becomes %26, the space +, the slash %2F and the Chinese text its
  // UTF-8 bytes. The second {store_name} stays as it is, since one placeholder is filled.
  EXPECT_EQ(mock.searchTarget, "/search?q=A%26B+%E5%92%96%E5%95%A1%2F1&again={store_name}");
  EXPECT_EQ(mock.apiKey, "k1");
  std::vector<std::string> w = warnings();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0], "GoogleMapsStores.Search: Error fetching store name for 0x5555555555555555:0x6666666666666666: "
                  "cannot get store data, HTTP status code: 500\n");
}

TEST_F(Stores, ReviewsPageByPage) {
  StoreCrawlerRef c = GoogleMapsStores(env("/config"));
  ASSERT_NE(c, nullptr);
  std::optional<GoogleMapsStoreReviews> all;
  // A page count of 0 sets no limit: fetching goes on until there is no next page, here after the
  // third.
  std::string printed = testing::captured([&] { all = c->GetReviews("S1", 0, {}); });
  ASSERT_TRUE(all.has_value());
  // Three pages, each with one good entry and one too short; page 2 has a review without a date.
  ASSERT_EQ(all->size(), 4u);
  const GoogleMapsStoreReview& r = (*all)[0];
  EXPECT_EQ(r.Reviewer, "Amy");
  EXPECT_EQ(r.ReviewerID, "u1");
  EXPECT_EQ(r.ReviewerState, "Taipei");
  EXPECT_EQ(r.ReviewerLevel, 4);
  EXPECT_EQ(r.ReviewTime, "3 weeks ago");
  EXPECT_EQ(r.ReviewDate, "2024-03-07");
  EXPECT_EQ(r.Content, "good");
  EXPECT_EQ(r.Rating, 5);
  // A review without a date keeps its place in the result and gets this placeholder text.
  EXPECT_EQ((*all)[2].ReviewDate, "0000-00-00");
  // Three pages need two pauses, as none follows the last page. Each is 5000 - 1 = 4999 ms, which
  // the printed line rounds to 5.0s.
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{4999ms, 4999ms}));
  EXPECT_EQ(bounds[0], (std::pair<uint64_t, uint64_t>{1000, 5000}));
  EXPECT_EQ(printed,
            "fetching reviews on page 1...\nWaiting 5.0s before fetching the next page...\n"
            "fetching reviews on page 2...\nWaiting 5.0s before fetching the next page...\n"
            "fetching reviews on page 3...\n");
  EXPECT_EQ(mock.pbs[0],
            "!1m6!1sS1!6m4!4m1!1e1!4m1!1e3!2m2!1i10!2s!5m2!1sKq7TzLmW2pXa9RcVbN4sHdE!7e81!8m5!1b1!2b1!3b1!5b1!7b1!"
            "11m0!13m1!1e1");
  EXPECT_TRUE(warnings().empty());

  // One page asked for: no pause. A bound of exactly 1000 pauses 1000 ms; the order goes into the request.
  pauses.clear();
  // The first field is the sort order, which ends the request as !1e2, and the second is the upper
  // bound of the pause. The 1000 ms expected below cannot come from hi - 1 with hi at 1000, which
  // would be 999.
  GoogleMapsStoreReviewsFetchingOptions newest{2, 1000};
  testing::captured([&] { EXPECT_EQ(c->GetReviews("S1", 1, {&newest, 1})->size(), 1u); });
  EXPECT_TRUE(pauses.empty());
  EXPECT_TRUE(mock.pbs.back().ends_with("!1e2"));
  testing::captured([&] { c->GetReviews("S1", 2, {&newest, 1}); });
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1000ms}));
  // A negative page count gives a result that is present but empty, unlike a failure, which gives
  // no value.
  testing::captured([&] { EXPECT_EQ(c->GetReviews("S1", -1, {})->size(), 0u); });
}

TEST_F(Stores, ReviewFailuresAndOptions) {
  StoreCrawlerRef c = GoogleMapsStores(env("/config"));
  ASSERT_NE(c, nullptr);
  testing::captured([&] {
    EXPECT_FALSE(c->GetReviews("S429", 0, {}).has_value());
    EXPECT_FALSE(c->GetReviews("BAD", 0, {}).has_value());
    EXPECT_EQ(c->GetReviews("NOTEXT", 0, {})->size(), 1u);  // no text token: the first page is the last
  });
  // Two warnings for three calls: running out of pages, as NOTEXT does, is not logged as an error.
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                            "GoogleMapsStores.GetReviews: Failed to fetch reviews. HTTP status code: 429. Returning nil.",
                            "GoogleMapsStores.GetReviews: Failed to decode JSON. Error: the answer is not valid JSON. "
                            "Returning nil."}));
  // Both fields of bad are out of range, 999 being one below the accepted 1000. Each falls back to
  // its default with its own warning, and the pause bound is checked first.
  GoogleMapsStoreReviewsFetchingOptions bad{0, 999}, good{3, 2000};
  std::vector<GoogleMapsStoreReviewsFetchingOptions> two = {good, good};
  testing::captured([&] {
    c->GetReviews("S1", 1, {&bad, 1});
    c->GetReviews("S1", 1, two);
  });
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                            "GoogleMapsStores.GetReviews: MaxWaitingInterval is too small. Using default value.",
                            "GoogleMapsStores.GetReviews: SortBy is invalid. Using default value.",
                            "GoogleMapsStores.GetReviews: Got too many options. Using default options."}));
}

// The path is followed index by index, negative ones counting from the end. A step outside an
// array or into a plain number gives an empty string, as do null and true.
TEST(StoreText, ExtractString) {
  json a = json::parse(R"([0, 1, ["x", "y", "z"], 4.6, 2.5, null, true])");
  auto at = [&](std::vector<int64_t> p) { return extractString(a, p); };
  EXPECT_EQ(at({2, -1}), "z");
  EXPECT_EQ(at({2, 3}), "");
  EXPECT_EQ(at({2, -4}), "");
  EXPECT_EQ(at({3}), "5");
  // 4.6 rounds up to 5, but 2.5 gives 2: a half goes to the even neighbour.
  EXPECT_EQ(at({4}), "2");
  EXPECT_EQ(at({5}), "");
  EXPECT_EQ(at({6}), "");
  EXPECT_EQ(at({0, 0}), "");
}

TEST(StoreText, ReviewsTable) {
  testing::PlainOutput plain;
  // The initializers are positional, so they must follow the declared order of the review's
  // fields.
  GoogleMapsStoreReviews reviews = {{"Amy", "u1", "TW", 4, "now", "2024-03-07", "good", 5},
                                    {"Bo", "u2", "", 1, "then", "0000-00-00", "meh", 2},
                                    {"Cy", "u3", "JP", 2, "", "2023-01-01", "", 3}};
  DataTableRef t = ToDataTable(reviews);
  EXPECT_EQ(t->NumRows(), 3);
  EXPECT_EQ(t->NumCols(), 8);
  EXPECT_EQ(testing::typed(t->GetElementByNumberIndex(1, t->GetColNumberByName("Rating"))), "int:2");
  EXPECT_EQ(testing::typed(t->GetElementByNumberIndex(2, t->GetColNumberByName("Reviewer"))), "\"Cy\"");
  // With no reviews the table has no columns at all, rather than eight empty ones.
  EXPECT_EQ(ToDataTable({})->NumCols(), 0);
}

}  // namespace
}  // namespace moxela::datafetch
