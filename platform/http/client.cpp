// This file implements the HTTP client on libcurl and the address and header text helpers.
#include "platform/http/client.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

namespace platform::http {

namespace {

// Performs single GET requests through libcurl and reports each outcome as a Response. A call
// first passes the address and header checks, then a fresh easy handle runs the transfer while
// onHeader and onBody fill the Response through a Transfer. Afterwards the curl result and the
// tooLarge flag decide which Failure is set. Calls on one Client share only its State: the
// options, left unchanged after construction, and, when cookies are on, a share handle guarded by
// cookieLock.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~'; }

// Works byte by byte, so a multibyte character becomes several escapes: the UTF-8 bytes C3 A9 give
// "%C3%A9". Reading each byte as unsigned keeps c >> 4 within the 16 digits.
std::string escape(std::string_view text, bool blankAsPlus) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (unreserved(c)) {
      out.push_back(char(c));
    } else if (c == ' ' && blankAsPlus) {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Lives on the stack of get; curl holds a raw pointer to it, so it must outlast curl_easy_perform.
struct Transfer {
  Response* response;
  std::size_t cap;
  bool tooLarge = false;
};

// Checks the cap before storing. With a cap of 1000 and 900 bytes held, 100 more are accepted and
// 101 stop the transfer. The flag is needed because curl itself reports only a failed write.
size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t bytes = size * n;
  if (t->response->body.size() + bytes > t->cap) {
    t->tooLarge = true;
    return 0;  // ends the transfer
  }
  t->response->body.append(data, bytes);
  return bytes;
}

// Must return the full byte count even for lines it skips, since curl takes any other count as an
// error and ends the transfer.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  // A status line starts the headers of a new answer (after a redirect): keep only the last answer's.
  if (line.starts_with("HTTP/")) {
    t->response->headers.clear();
    return size * n;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return size * n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
  t->response->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return size * n;
}

}  // namespace

std::string Response::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (sameLetters(k, name)) return v;
  return {};
}

// The share handle keeps a raw pointer to this object for the lock callbacks, so it must stay at
// one address; the unique_ptr in Client ensures that.
struct Client::State {
  ClientOptions options;
  CURLSH* share = nullptr;
  std::mutex cookieLock;

  static void lock(CURL*, curl_lock_data, curl_lock_access, void* user) {
    static_cast<State*>(user)->cookieLock.lock();
  }
  static void unlock(CURL*, curl_lock_data, void* user) { static_cast<State*>(user)->cookieLock.unlock(); }
};

Client::Client(ClientOptions options) : s_(std::make_unique<State>()) {
  globalInit();
  // curl reads a timeout of 0 as no limit at all, so such a value must not reach it.
  if (options.timeout <= std::chrono::milliseconds(0)) options.timeout = kMinTimeout;
  // curl reads -1 as unlimited redirects; 0 allows none.
  if (options.maxRedirects < 0) options.maxRedirects = 0;
  s_->options = std::move(options);
  if (s_->options.cookies) {
    s_->share = curl_share_init();
    curl_share_setopt(s_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(s_->share, CURLSHOPT_LOCKFUNC, &State::lock);
    curl_share_setopt(s_->share, CURLSHOPT_UNLOCKFUNC, &State::unlock);
    curl_share_setopt(s_->share, CURLSHOPT_USERDATA, s_.get());
  }
}

// The State is released only after this body, so the mutex still exists if the cleanup calls the
// lock functions. No get may still be running.
Client::~Client() {
  if (s_ && s_->share) curl_share_cleanup(s_->share);
}

const ClientOptions& Client::options() const { return s_->options; }

Response Client::get(std::string_view url, const Headers& headers) const {
  Response response;
  if (std::string why = checkUrl(url); !why.empty()) {
    response.failure = Failure::BadRequest;
    response.error = why;
    return response;
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers) {
    // A colon inside a name would move the point where the header splits into name and value.
    if (name.empty() || !isSafeHeaderText(name) || !isSafeHeaderText(value) ||
        name.find(':') != std::string::npos) {
      curl_slist_free_all(list);
      response.failure = Failure::BadRequest;
      response.error = "invalid header " + name;
      return response;
    }
    // curl copies the string, so the temporary may die here; the list itself is not copied by the
    // handle and is freed only after the transfer.
    list = curl_slist_append(list, (name + ": " + value).c_str());
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    curl_slist_free_all(list);
    response.failure = Failure::Network;
    response.error = "cannot start a request";
    return response;
  }
  const ClientOptions& o = s_->options;
  Transfer transfer{&response, o.maxBodyBytes};
  // A string_view need not end in NUL, which curl requires, hence the copy.
  std::string target(url);
  char curlError[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // checkUrl sees only the first address; this list is what holds redirects to http and https.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, o.maxRedirects);
  // The option value travels through varargs, so it must be exactly a long.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(o.timeout.count()));
  // Keeps curl from using signals for timeouts, which would not work with requests on several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  // An unsuitable user agent is left out and the request still runs, whereas an unsuitable caller
  // header stops it.
  if (!o.userAgent.empty() && isSafeHeaderText(o.userAgent))
    curl_easy_setopt(curl, CURLOPT_USERAGENT, o.userAgent.c_str());
  if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  if (s_->share) {
    curl_easy_setopt(curl, CURLOPT_SHARE, s_->share);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
  }
  CURLcode rc = curl_easy_perform(curl);
  // Must precede the cleanup. It is read on failure too, so a failed Response can carry the status
  // of an answer that did arrive.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  curl_easy_cleanup(curl);
  curl_slist_free_all(list);
  if (rc != CURLE_OK) {
    response.body.clear();
    if (transfer.tooLarge) {
      response.failure = Failure::TooLarge;
      response.error = "answer larger than " + std::to_string(o.maxBodyBytes) + " bytes";
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
      response.failure = Failure::Timeout;
      response.error = "request timed out after " + std::to_string(o.timeout.count()) + " ms";
    } else {
      // A redirect to a scheme outside the allowed list also ends here as BadRequest, while too
      // many redirects count as Network.
      response.failure = rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT ? Failure::BadRequest
                                                                                         : Failure::Network;
      response.error = curlError[0] ? curlError : curl_easy_strerror(rc);
    }
  }
  return response;
}

std::string checkUrl(std::string_view url) {
  std::string_view rest;
  if (url.size() > 7 && sameLetters(url.substr(0, 7), "http://")) rest = url.substr(7);
  else if (url.size() > 8 && sameLetters(url.substr(0, 8), "https://")) rest = url.substr(8);
  else return "only http and https addresses are allowed: " + std::string(url);
  if (rest.empty() || rest.front() == '/') return "address without a host: " + std::string(url);
  // Bytes from 0x80 up pass, because c is unsigned and so compares above the blank.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F) return "address holds a blank or a control character";
  return {};
}

// The explicit length 3 matters: without it the literal would end at its NUL and that byte would
// go unchecked.
bool isSafeHeaderText(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

std::string queryEscape(std::string_view text) { return escape(text, true); }

std::string pathEscape(std::string_view text) { return escape(text, false); }

// A name with any character outside the token set comes back unchanged. Otherwise the first letter
// and each one after a "-" is raised and the rest lowered: "X-API-KEY" gives "X-Api-Key".
std::string canonicalHeaderKey(std::string_view name) {
  std::string out(name);
  for (unsigned char c : name) {
    bool token = std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
    if (!token) return out;
  }
  bool upper = true;
  for (char& c : out) {
    c = upper ? char(std::toupper(static_cast<unsigned char>(c))) : char(std::tolower(static_cast<unsigned char>(c)));
    upper = c == '-';
  }
  return out;
}

}  // namespace platform::http
