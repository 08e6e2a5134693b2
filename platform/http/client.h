// The library's HTTP client: GET requests over http and https only, redirects bounded, every request
// bounded in time and in body size, and an optional cookie jar shared by the requests of one client.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The shortest time limit a request gets: a limit of zero or below is raised to it.
inline constexpr std::chrono::milliseconds kMinTimeout{1000};

struct ClientOptions {
  std::chrono::milliseconds timeout{30000};  // the whole request, redirects included
  std::string userAgent;                     // empty: none sent
  bool cookies = false;                      // keep cookies between this client's requests
  long maxRedirects = 5;
  std::size_t maxBodyBytes = std::size_t(64) << 20;
};

enum class Failure { None, BadRequest, Timeout, Network, TooLarge };

struct Response {
  Failure failure = Failure::None;
  std::string error;  // why the request failed (failure != None)
  long status = 0;
  std::string body;
  Headers headers;  // of the final answer, names as sent
  bool ok() const { return failure == Failure::None; }
  // The first header of that name (any letter case), or "".
  std::string header(std::string_view name) const;
};

class Client {
 public:
  explicit Client(ClientOptions options = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // One GET; safe to call from several threads at once.
  Response get(std::string_view url, const Headers& headers = {}) const;
  const ClientOptions& options() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// "" when the address is an absolute http or https address without control characters or blanks;
// otherwise why it is refused.
std::string checkUrl(std::string_view url);
// True when a header name or value holds no CR, LF or NUL (nothing can start a new header).
bool isSafeHeaderText(std::string_view text);
// A URL query component: letters, digits and "-_.~" kept, a blank as "+", every other byte as %XX.
std::string queryEscape(std::string_view text);
// One path segment: letters, digits and "-_.~" kept, every other byte (blank and "/" included) as %XX.
std::string pathEscape(std::string_view text);
// MIME canonical form of a header name: "content-type" -> "Content-Type".
std::string canonicalHeaderKey(std::string_view name);

}  // namespace platform::http
