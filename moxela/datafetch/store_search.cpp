// This file implements the crawler's configuration download, the store search with its name look-up, and
// extractString, the index-path reader of decoded answers.
#include <re2/re2.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "govalue/errors.h"
#include "moxela/datafetch/stores.h"
#include "moxela/logger.h"

namespace moxela::datafetch {

namespace http = platform::http;

namespace {

// Replaces the first occurrence of the placeholder; a template without it is used as it is.
std::string fillTemplate(std::string_view tmpl, std::string_view placeholder, std::string_view value) {
  // A value that itself contains the placeholder text is not expanded again, since there is just
  // one search and one replacement.
  std::string out(tmpl);
  if (size_t at = out.find(placeholder); at != std::string::npos) out.replace(at, placeholder.size(), value);
  return out;
}

// A missing key and a value that is not a string both read as "", so a wrongly typed address
// counts as one that was not given.
std::string textField(const nlohmann::json& doc, const char* key) {
  auto it = doc.find(key);
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Why a configuration cannot be used: addresses must be http or https, headers may not start new lines.
std::string unusable(const http::Headers& headers, std::initializer_list<const std::string*> urls) {
  // An empty address passes, so a configuration may leave one out; Search and getStoreName check
  // the filled-in address again before they send anything.
  for (const std::string* url : urls)
    if (!url->empty())
      if (std::string why = http::checkUrl(*url); !why.empty()) return why;
  // One bad header rejects the whole configuration rather than being dropped, and an empty name
  // counts as bad too.
  for (const auto& [name, value] : headers)
    if (name.empty() || !http::isSafeHeaderText(name) || !http::isSafeHeaderText(value))
      return "header " + name + " holds a line break or NUL";
  return {};
}

}  // namespace

// getenv gives null for an unset variable, and a std::string must not be built from null, hence
// the fallback to "".
std::string CrawlerEnvironment::defaultConfigUrl() {
  const char* v = std::getenv("BRIMVALE_STORE_CONFIG_URL");
  return v ? v : "";
}

// The timeout is read from env_, not from env, which has been moved from by then. This relies on
// env_ being declared before http_ in the class, because members are initialised in declaration
// order.
StoreCrawler::StoreCrawler(http::Headers headers, std::string storeNameUrl, std::string storeSearchUrl,
                           std::string storeReviewUrl, CrawlerEnvironment env)
    : headers_(std::move(headers)),
      storeNameUrl_(std::move(storeNameUrl)),
      storeSearchUrl_(std::move(storeSearchUrl)),
      storeReviewUrl_(std::move(storeReviewUrl)),
      env_(std::move(env)),
      http_(http::ClientOptions{.timeout = env_.requestTimeout}) {}

http::Response StoreCrawler::get(const std::string& url) const { return http_.get(url, headers_); }

StoreCrawlerRef GoogleMapsStores(const CrawlerEnvironment& env) {
  constexpr const char* fn = "GoogleMapsStores";
  http::Client client(http::ClientOptions{.timeout = env.requestTimeout});
  // Without an address no request is made; a ready-made failed response takes the same warning
  // path as a real one.
  http::Response r = env.configUrl.empty()
                         ? http::Response{http::Failure::BadRequest, "no configuration address is set"}
                         : client.get(env.configUrl);
  // A status other than 200 counts as failure even though the request itself went through; in that
  // case there is no error text, so a nil error is logged.
  if (!r.ok() || r.status != 200) {
    LogWarning("datafetch", fn, "Failed to fetch GoogleMapsStoreReviewCrawler config. Error: %v. Returning nil.",
               r.ok() ? Value() : govalue::errors::New(r.error));
    return nullptr;
  }
  // The first JSON value of the body; whatever follows it is not looked at.
  nlohmann::json doc;
  std::string why;
  try {
    // The typed null callback means no filtering; it is there to reach the two flags after it,
    // which make errors throw and keep comments in the JSON forbidden.
    nlohmann::json::parser_callback_t keep = nullptr;
    doc = nlohmann::json::parse(r.body.begin(), r.body.end(), keep, true, false);
  } catch (const nlohmann::json::parse_error& e) {
    // A body with more after its first value: read that value alone.
    std::string_view body = r.body;
    // The parser counts bytes from 1, so byte - 1 is the length of the text before the offending
    // character. For {"a":1} ] the bracket is byte 9, and the first 8 characters are parsed again.
    size_t pos = e.byte > 0 ? e.byte - 1 : 0;
    try {
      // An error at the very first byte leaves nothing to parse again, so the first error is the
      // one reported.
      if (pos > 0) doc = nlohmann::json::parse(body.substr(0, pos));
      else why = e.what();
    } catch (const nlohmann::json::parse_error& inner) {
      why = inner.what();
    }
  }
  if (why.empty() && !doc.is_object()) why = "the configuration is not a JSON object";
  http::Headers headers;
  std::string nameUrl, searchUrl, reviewUrl;
  if (why.empty()) {
    if (auto h = doc.find("headers"); h != doc.end() && h->is_object()) {
      // Header values that are not strings are skipped without a warning.
      for (const auto& [k, v] : h->items())
        if (v.is_string()) headers.emplace_back(http::canonicalHeaderKey(k), v.get<std::string>());
    }
    nameUrl = textField(doc, "storeNameUrl");
    searchUrl = textField(doc, "storeSearchUrl");
    reviewUrl = textField(doc, "reviewUrl");
    // The templates are checked here with their placeholders still in place, so a bad
    // configuration fails at construction and not at the first search.
    why = unusable(headers, {&nameUrl, &searchUrl, &reviewUrl});
  }
  if (!why.empty()) {
    LogWarning("datafetch", fn, "Failed to decode GoogleMapsStoreReviewCrawler config. Error: %v. Returning nil.",
               govalue::errors::New(why));
    return nullptr;
  }
  return std::make_shared<StoreCrawler>(std::move(headers), std::move(nameUrl), std::move(searchUrl),
                                        std::move(reviewUrl), env);
}

std::vector<GoogleMapsStoreData> StoreCrawler::Search(std::string_view storeName) const {
  constexpr const char* fn = "GoogleMapsStores.Search";
  // The name goes into the address percent-encoded, so it cannot change what is asked for.
  std::string url = fillTemplate(storeSearchUrl_, "{store_name}", http::queryEscape(storeName));
  if (std::string why = http::checkUrl(url); !why.empty()) {
    LogWarning("datafetch", fn, "Failed to create request. Error: %v. Returning nil.", govalue::errors::New(why));
    return {};
  }
  http::Response r = get(url);
  if (!r.ok()) {
    LogWarning("datafetch", fn, "Failed to send request. Error: %v. Returning nil.", govalue::errors::New(r.error));
    return {};
  }
  // Being static, the pattern is compiled once and shared by later searches.
  static const RE2 idPattern("(0x.{16}:0x.{16})");
  // The set drops repeated ids, so each id costs one name request, and it makes the result ordered
  // by id rather than by position in the answer.
  std::set<std::string> ids;
  re2::StringPiece input(r.body);
  std::string match;
  while (RE2::FindAndConsume(&input, idPattern, &match)) {
    std::string id;
    // Backslashes inside a match are removed before the insert, so that an escaped and a plain
    // spelling of one id become the same entry.
    for (char c : match)
      if (c != '\\') id.push_back(c);
    ids.insert(std::move(id));
  }
  std::vector<GoogleMapsStoreData> stores;
  for (const std::string& id : ids) {
    // A store whose name cannot be read is logged and left out; the others are still returned.
    auto [name, err] = getStoreName(id);
    if (!err.empty()) {
      LogWarning("datafetch", fn, "Error fetching store name for %s: %v\n", id, govalue::errors::New(err));
      continue;
    }
    stores.push_back({id, name});
  }
  return stores;
}

// The second string decides the outcome: Search treats an empty one as success, so each failing
// path here has to put a reason there.
std::pair<std::string, std::string> StoreCrawler::getStoreName(std::string_view storeId) const {
  std::string url = fillTemplate(storeNameUrl_, "{store_id}", http::queryEscape(storeId));
  if (std::string why = http::checkUrl(url); !why.empty()) return {"", why};
  http::Response r = get(url);
  if (!r.ok()) return {"", r.error};
  if (r.status != 200) return {"", "cannot get store data, HTTP status code: " + std::to_string(r.status)};
  static const RE2 metaPattern(R"re((<meta[^>]*itemprop=["']name["'][^>]*>))re");
  // The two bytes are the UTF-8 form of the middle dot. The greedy group runs from the tag's first
  // double quote to its last middle dot, so content="Cafe · Main St" gives "Cafe " with the space
  // kept.
  static const RE2 namePattern("\"(.*)\xC2\xB7");
  re2::StringPiece input(r.body);
  std::string tag;
  while (RE2::FindAndConsume(&input, metaPattern, &tag)) {
    std::string name;
    // A matching tag without a quoted text and middle dot is passed over and the next tag tried,
    // whereas an empty name ends the search with an error.
    if (!RE2::PartialMatch(tag, namePattern, &name)) continue;
    if (name.empty()) break;
    return {name, ""};
  }
  return {"", "cannot get store data"};
}

// Walks one array level per index and gives up with "" as soon as a level is not an array or the
// index lies outside it.
std::string extractString(const nlohmann::json& array, std::span<const int64_t> path) {
  const nlohmann::json* cur = &array;
  for (int64_t index : path) {
    if (!cur->is_array()) return {};
    int64_t n = int64_t(cur->size());
    // Negative indexes count from the end: with 3 elements -1 becomes 2, while -4 becomes -1 and
    // is rejected by the next check.
    if (index < 0) index += n;
    if (index < 0 || index >= n) return {};
    cur = &(*cur)[size_t(index)];
  }
  if (cur->is_string()) return cur->get<std::string>();
  // Numbers lose their fraction by rounding, so 4.6 becomes "5"; null, booleans, objects and
  // arrays fall through to "".
  if (cur->is_number()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", cur->get<double>());
    return buf;
  }
  return {};
}

}  // namespace moxela::datafetch
