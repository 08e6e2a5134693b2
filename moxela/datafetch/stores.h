// The store-review crawler of datafetch: built from a downloaded configuration (request headers and
// address templates), it finds stores by name and downloads their reviews page by page. Failures are
// logged as warnings under "datafetch"; the caller gets an empty result.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moxela/datatable.h"
#include "platform/http/client.h"

namespace moxela::datafetch {

struct GoogleMapsStoreData {
  std::string ID;
  std::string Name;
};

struct GoogleMapsStoreReview {
  std::string Reviewer, ReviewerID, ReviewerState;
  int64_t ReviewerLevel = 0;
  std::string ReviewTime, ReviewDate, Content;
  int64_t Rating = 0;
};
using GoogleMapsStoreReviews = std::vector<GoogleMapsStoreReview>;

struct GoogleMapsStoreReviewsFetchingOptions {
  uint8_t SortBy = 0;
  uint64_t MaxWaitingInterval_Milliseconds = 0;
};

// Where the configuration comes from, how long a request may take, and how pauses are drawn and spent;
// tests replace all of them.
struct CrawlerEnvironment {
  std::string configUrl = defaultConfigUrl();
  std::chrono::milliseconds requestTimeout{30000};
  std::function<void(std::chrono::milliseconds)> sleeper;  // empty: the thread sleeps
  std::function<uint64_t(uint64_t lo, uint64_t hi)> random;  // a whole number in [lo, hi); empty: uniform
  // BRIMVALE_STORE_CONFIG_URL, or no address at all.
  static std::string defaultConfigUrl();
};

class StoreCrawler {
 public:
  StoreCrawler(platform::http::Headers headers, std::string storeNameUrl, std::string storeSearchUrl,
               std::string storeReviewUrl, CrawlerEnvironment env);

  std::vector<GoogleMapsStoreData> Search(std::string_view storeName) const;
  // The store's name, or "" and why it could not be read.
  std::pair<std::string, std::string> getStoreName(std::string_view storeId) const;
  // The reviews, or none after a logged failure.
  std::optional<GoogleMapsStoreReviews> GetReviews(std::string_view storeId, int64_t pages,
                                                   std::span<const GoogleMapsStoreReviewsFetchingOptions> options) const;

 private:
  platform::http::Response get(const std::string& url) const;

  platform::http::Headers headers_;
  std::string storeNameUrl_, storeSearchUrl_, storeReviewUrl_;
  CrawlerEnvironment env_;
  platform::http::Client http_;
};
using StoreCrawlerRef = std::shared_ptr<StoreCrawler>;

// Downloads the configuration and builds a crawler; null after a logged warning.
StoreCrawlerRef GoogleMapsStores(const CrawlerEnvironment& env = {});

// The text at an index path of a decoded JSON array ("" when the path leads nowhere); numbers as "%.0f".
std::string extractString(const nlohmann::json& array, std::span<const int64_t> path);

DataTableRef ToDataTable(const GoogleMapsStoreReviews& reviews);

}  // namespace moxela::datafetch
