// This file implements the quote service client: the session, the JSON requests and the failure kinds.
#include "platform/finance/client.h"

#include <cstdlib>
#include <ctime>

namespace platform::finance {

namespace {

// Sends requests to the quote service within a session made of a cookie and a crumb. getJson has
// ensureSession start a session when there is none, adds the crumb to the address and sorts the
// outcome into a parsed document or a failure kind. The mutex guards the crumb and is held while a
// session starts, but not during the data request itself.
std::string envOr(const char* name, std::string_view fallback) {
  const char* v = std::getenv(name);
  // A variable set to an empty value counts as unset.
  return v && *v ? std::string(v) : std::string(fallback);
}

// Guards against a page or message sent in place of a crumb: "Too Many Requests" fails on its
// spaces, HTML on its angle brackets.
bool isPlainCrumb(std::string_view body) {
  if (body.empty() || body.size() > 256 || !http::isSafeHeaderText(body)) return false;
  for (unsigned char c : body)
    if (c <= ' ' || c == '<' || c == '>' || c == '"' || c == 0x7F) return false;
  return true;
}

Failure transportFailure(const http::Response& r) {
  if (r.failure == http::Failure::Timeout) return {FailureKind::Timeout, "request timed out"};
  return {FailureKind::Other, r.error};
}

}  // namespace

Endpoints defaultEndpoints() {
  return {envOr("BRIMVALE_FINANCE_QUERY_URL", "https://query2.finance.yahoo.com"),
          envOr("BRIMVALE_FINANCE_SESSION_URL", "https://fc.yahoo.com")};
}

// http_ is built from options_, which works because options_ is declared first in the class.
// Trailing slashes are cut from the query address because each path added to it begins with one.
Client::Client(ClientOptions options)
    : options_(std::move(options)),
      http_(http::ClientOptions{
          .timeout = options_.timeoutSeconds > 0 ? std::chrono::milliseconds(options_.timeoutSeconds * 1000)
                                                 : http::kMinTimeout,
          .userAgent = options_.userAgent,
          .cookies = true}) {
  while (!options_.endpoints.query.empty() && options_.endpoints.query.back() == '/') options_.endpoints.query.pop_back();
}

void Client::close() {
  std::lock_guard<std::mutex> lock(mu_);
  closed_ = true;
}

bool Client::closed() const { return closed_; }

// The caller passes its lock to show that mu_ is held. It stays held over both requests, so
// threads arriving together wait for one session instead of each starting their own.
Failure Client::ensureSession(std::unique_lock<std::mutex>&) {
  if (!crumb_.empty()) return {};
  // The session page sets the cookie; its status does not matter, only whether the service answered.
  http::Response page = http_.get(options_.endpoints.session);
  // Only a timeout ends the attempt here; after another transport failure the crumb request
  // decides.
  if (!page.ok() && page.failure == http::Failure::Timeout) return transportFailure(page);
  if (page.status == 429) return {FailureKind::RateLimited, "too many requests"};
  http::Response r = http_.get(options_.endpoints.query + "/v1/test/getcrumb");
  if (!r.ok()) return transportFailure(r);
  if (r.status == 429) return {FailureKind::RateLimited, "too many requests"};
  if (r.status != 200 || !isPlainCrumb(r.body))
    return {FailureKind::Other, "cannot start a session: no crumb (HTTP status " + std::to_string(r.status) + ")"};
  crumb_ = r.body;
  return {};
}

Client::Json Client::getJson(const std::string& pathAndQuery) {
  Json out;
  // A second 401 or 403 is not retried and ends as an unexpected HTTP status.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string crumb;
    {
      std::unique_lock<std::mutex> lock(mu_);
      if (closed_) {
        out.failure = {FailureKind::Other, "client is closed"};
        return out;
      }
      if (Failure f = ensureSession(lock)) {
        out.failure = f;
        return out;
      }
      crumb = crumb_;
    }
    std::string url = options_.endpoints.query + pathAndQuery +
                      (pathAndQuery.find('?') == std::string::npos ? "?" : "&") + "crumb=" + http::queryEscape(crumb);
    http::Response r = http_.get(url);
    if (!r.ok()) {
      out.failure = transportFailure(r);
      return out;
    }
    // A refused crumb or cookie: start a new session once.
    if ((r.status == 401 || r.status == 403) && attempt == 0) {
      std::lock_guard<std::mutex> lock(mu_);
      // Another thread may have renewed the session meanwhile; its new crumb differs from the
      // refused one and must be kept.
      if (crumb_ == crumb) crumb_.clear();
      continue;
    }
    if (r.status == 429) {
      out.failure = {FailureKind::RateLimited, "too many requests"};
      return out;
    }
    if (r.status == 404) {
      out.failure = {FailureKind::InvalidSymbol, "no data for the symbol"};
      return out;
    }
    if (r.status != 200) {
      out.failure = {FailureKind::Other, "unexpected HTTP status " + std::to_string(r.status)};
      return out;
    }
    // The last argument turns exceptions off, so bad JSON gives a discarded value.
    out.doc = nlohmann::json::parse(r.body, nullptr, false);
    if (out.doc.is_discarded()) out.failure = {FailureKind::Other, "malformed answer: not JSON"};
    return out;
  }
  out.failure = {FailureKind::Other, "the service refused the session"};
  return out;
}

std::unique_ptr<Ticker> Ticker::make(Client& client, std::string symbol, std::string& error) {
  if (symbol.empty()) {
    error = "symbol cannot be empty";
    return nullptr;
  }
  // The constructor is private, which rules out make_unique. The ticker keeps a reference, so the
  // client must outlive it.
  return std::unique_ptr<Ticker>(new Ticker(client, std::move(symbol)));
}

std::string rfc3339(std::optional<int64_t> unixSeconds) {
  if (!unixSeconds) return "0001-01-01T00:00:00Z";
  std::time_t t = std::time_t(*unixSeconds);
  std::tm tm{};
  // gmtime_r fills the local tm, so threads do not share a buffer. For example, 1705622400 gives
  // "2024-01-19T00:00:00Z".
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace platform::finance
