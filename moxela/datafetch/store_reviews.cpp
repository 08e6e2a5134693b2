// This file implements GetReviews, the page-by-page review download with random pauses, and ToDataTable.
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include "govalue/errors.h"
#include "moxela/datafetch/stores.h"
#include "moxela/logger.h"

namespace moxela::datafetch {

namespace http = platform::http;

namespace {

constexpr const char* kFn = "GoogleMapsStores.GetReviews";
// An upper limit in milliseconds that is itself excluded: the built-in generator pauses from 1000
// to 4999 by default.
constexpr uint64_t kDefaultBound = 5000;
constexpr uint8_t kDefaultSortBy = 1;

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed at once so that progress shows before the request or pause that follows.
  std::fflush(stdout);
}

// The number at an index path, truncated toward zero; 0 when the path leads elsewhere.
int64_t extractInt(const nlohmann::json& array, std::initializer_list<int64_t> path) {
  const nlohmann::json* cur = &array;
  for (int64_t index : path) {
    if (!cur->is_array()) return 0;
    int64_t n = int64_t(cur->size());
    // Negative indexes count from the end: in an array of 5, -1 becomes 4, while -6 becomes -1 and
    // is refused by the next test.
    if (index < 0) index += n;
    if (index < 0 || index >= n) return 0;
    cur = &(*cur)[size_t(index)];
  }
  if (!cur->is_number()) return 0;
  double v = std::trunc(cur->get<double>());
  // Casting a double outside the int64_t range is undefined, so the size is tested first; 9.2e18
  // lies just below 2^63, about 9.223e18.
  return std::isfinite(v) && std::fabs(v) < 9.2e18 ? int64_t(v) : 0;
}

std::string text(const nlohmann::json& entry, std::initializer_list<int64_t> path) {
  std::vector<int64_t> p(path);
  return extractString(entry, p);
}

// Longer text is left alone. "7" at width 2 gives "07", and empty text gives all zeros.
std::string padded(std::string s, size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

// Reads fields by fixed positions in the nested arrays, so a change in the answer's layout shows
// as empty or zero fields, not as an error. Date parts "2024", "3" and "9" become "2024-03-09".
GoogleMapsStoreReview reviewOf(const nlohmann::json& e) {
  GoogleMapsStoreReview r;
  r.Reviewer = text(e, {0, 1, 4, 5, 0});
  r.ReviewerID = text(e, {0, 0});
  r.ReviewerState = text(e, {0, 1, 4, 5, 10, 0});
  r.ReviewerLevel = extractInt(e, {0, 1, 4, 5, 9});
  r.ReviewTime = text(e, {0, 1, 6});
  r.ReviewDate = padded(text(e, {0, 2, 2, 0, 1, 21, 6, -1, 0}), 4) + "-" +
                 padded(text(e, {0, 2, 2, 0, 1, 21, 6, -1, 1}), 2) + "-" +
                 padded(text(e, {0, 2, 2, 0, 1, 21, 6, -1, 2}), 2);
  r.Content = text(e, {0, 2, -1, 0, 0});
  r.Rating = extractInt(e, {0, 2, 0, 0});
  return r;
}

// The distribution includes both ends, hence hi - 1. It needs hi > lo, which the caller ensures by
// handling bounds up to 1000 itself. Each thread has its own generator, so no lock is needed.
uint64_t uniformPause(uint64_t lo, uint64_t hi) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return std::uniform_int_distribution<uint64_t>(lo, hi - 1)(rng);
}

}  // namespace

// Fetches page after page, each request carrying the token from the answer before. Any failed page
// returns nullopt and drops the reviews gathered so far, whereas an empty list means success
// without reviews. With `pages` 0 it runs until no token comes back; a negative count fetches
// nothing.
std::optional<GoogleMapsStoreReviews> StoreCrawler::GetReviews(
    std::string_view storeId, int64_t pages, std::span<const GoogleMapsStoreReviewsFetchingOptions> options) const {
  uint64_t bound = kDefaultBound;
  uint8_t sortBy = kDefaultSortBy;
  if (options.size() > 1) {
    LogWarning("datafetch", kFn, "Got too many options. Using default options.");
  } else if (options.size() == 1) {
    bound = options[0].MaxWaitingInterval_Milliseconds;
    // A bound under one second is replaced, not raised to the minimum: 999 becomes 5000, while
    // 1000 is kept.
    if (bound < 1000) {
      LogWarning("datafetch", kFn, "MaxWaitingInterval is too small. Using default value.");
      bound = kDefaultBound;
    }
    sortBy = options[0].SortBy;
    if (sortBy == 0 || sortBy > 4) {
      LogWarning("datafetch", kFn, "SortBy is invalid. Using default value.");
      sortBy = kDefaultSortBy;
    }
  }
  GoogleMapsStoreReviews reviews;
  // Empty for the first page, which asks for the start of the list.
  std::string token;
  for (int64_t page = 1; pages == 0 || page <= pages; ++page) {
    print("fetching reviews on page " + std::to_string(page) + "...\n");
    std::string pb = "!1m6!1s" + std::string(storeId) + "!6m4!4m1!1e1!4m1!1e3!2m2!1i10!2s" + token +
                     "!5m2!1sKq7TzLmW2pXa9RcVbN4sHdE!7e81!8m5!1b1!2b1!3b1!5b1!7b1!11m0!13m1!1e" +
                     std::to_string(sortBy);
    // Escaped as a whole, because the store id and the token may hold characters with a meaning of
    // their own in a URL.
    std::string url = storeReviewUrl_ + "?authuser=0&gl=tw&hl=zh-TW&pb=" + http::queryEscape(pb);
    if (std::string why = http::checkUrl(url); !why.empty()) {
      LogWarning("datafetch", kFn, "Failed to create request. Error: %v. Returning nil.", govalue::errors::New(why));
      return std::nullopt;
    }
    http::Response r = get(url);
    if (!r.ok()) {
      LogWarning("datafetch", kFn, "Failed to send request. Error: %v. Returning nil.", govalue::errors::New(r.error));
      return std::nullopt;
    }
    if (r.status != 200) {
      LogWarning("datafetch", kFn, "Failed to fetch reviews. HTTP status code: %d. Returning nil.", int64_t(r.status));
      return std::nullopt;
    }
    // The answer starts with a 4-byte guard before its JSON array.
    std::string_view rest = r.body.size() > 4 ? std::string_view(r.body).substr(4) : std::string_view();
    // Parsing with exceptions turned off marks bad input as discarded. A body of 4 bytes or fewer
    // arrives here as empty text and takes the same path.
    nlohmann::json doc = nlohmann::json::parse(rest, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) {
      std::string why = doc.is_discarded() ? "the answer is not valid JSON" : "the answer is not a JSON array";
      LogWarning("datafetch", kFn, "Failed to decode JSON. Error: %v. Returning nil.", govalue::errors::New(why));
      return std::nullopt;
    }
    // A missing or non-text token becomes empty, which ends the loop below as the last page.
    token = doc.size() > 1 && doc[1].is_string() ? doc[1].get<std::string>() : std::string();
    // A page without a review list adds nothing, and entries that are not arrays of at least three
    // elements are skipped without failing the page.
    if (doc.size() > 2 && doc[2].is_array())
      for (const nlohmann::json& entry : doc[2])
        if (entry.is_array() && entry.size() >= 3) reviews.push_back(reviewOf(entry));
    // Leaves before the pause, so there is no wait after the final page.
    if (token.empty() || page == pages) break;
    // At a bound of 1000 the range from 1000 up to but excluding 1000 would be empty, so the pause
    // is fixed there. A generator set in `env_` takes the place of the random one.
    uint64_t pause = bound <= 1000 ? 1000 : (env_.random ? env_.random(1000, bound) : uniformPause(1000, bound));
    char line[96];
    std::snprintf(line, sizeof line, "Waiting %.1fs before fetching the next page...\n", double(pause) / 1000);
    print(line);
    // A sleeper set in `env_` receives the pause instead of the thread really sleeping.
    if (env_.sleeper) env_.sleeper(std::chrono::milliseconds(pause));
    else std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  }
  return reviews;
}

// Adds one row per review in list order, matching values to columns by name, so these keys are the
// table's column names.
DataTableRef ToDataTable(const GoogleMapsStoreReviews& reviews) {
  DataTableRef table = NewDataTable({});
  for (const GoogleMapsStoreReview& r : reviews) {
    RowValueMap row = {{"Reviewer", Value::String(r.Reviewer)},
                       {"ReviewerID", Value::String(r.ReviewerID)},
                       {"ReviewerState", Value::String(r.ReviewerState)},
                       {"ReviewerLevel", Value::Int(r.ReviewerLevel)},
                       {"ReviewTime", Value::String(r.ReviewTime)},
                       {"ReviewDate", Value::String(r.ReviewDate)},
                       {"Content", Value::String(r.Content)},
                       {"Rating", Value::Int(r.Rating)}};
    // The span covers the single local row and is valid just for this call.
    table->AppendRowsByColName(std::span<const RowValueMap>(&row, 1));
  }
  return table;
}

}  // namespace moxela::datafetch
