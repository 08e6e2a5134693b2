// This file implements fetching a file over HTTP(S) and its SHA-256 digest.
#include "moxela/internal/download.h"

#include <fcntl.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <utility>

#include "govalue/methods.h"
#include "moxela/internal/csv/read_csv.h"

namespace moxela::internal {
namespace {

constexpr time_t kConnectTimeoutSeconds = 30;
// Limits each wait for data, not the whole transfer, so a large file may take longer as long as
// bytes keep coming.
constexpr time_t kReadTimeoutSeconds = 120;

using csv::FileHandle;

std::string osError(std::string_view op, std::string_view path, int err) {
  return govalue::errorText(csv::pathError(op, path, err));
}

// scheme://host[:port] and the rest of the address (at least "/").
std::pair<std::string, std::string> splitUrl(const std::string& url) {
  size_t scheme = url.find("://");
  // The search for the path starts behind "://", whose own slashes would otherwise match. With
  // "https" the separator is at index 5 and the search starts at 8.
  size_t pathStart = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (pathStart == std::string::npos) return {url, "/"};
  return {url.substr(0, pathStart), url.substr(pathStart)};
}

}  // namespace

bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as failed; retrying it could loop forever.
    if (w <= 0) return false;
    data += w;
    n -= size_t(w);
  }
  return true;
}

// Checks the address before opening the target, so an unusable one leaves an existing file
// untouched. Later failures do not remove the file, which may be empty or partly written: the
// returned text, not the file's presence, tells success.
std::string downloadFile(const std::string& target, const std::string& url) {
  auto [origin, path] = splitUrl(url);
  httplib::Client client(origin);
  if (!client.is_valid()) return "invalid download address: " + url;
  client.set_follow_location(true);
  client.set_connection_timeout(kConnectTimeoutSeconds, 0);
  client.set_read_timeout(kReadTimeoutSeconds, 0);
  // O_NOFOLLOW makes the open fail when the target itself is a symbolic link, so the download does
  // not overwrite what the link points to. A newly created file is accessible to its owner only.
  FileHandle out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) return osError("open", target, errno);
  bool writeFailed = false;
  int status = 0;
  auto result = client.Get(
      path, [&](const httplib::Response& r) {
        // This handler runs before the body arrives, which lets the content handler below decide
        // whether to keep the bytes.
        status = r.status;
        return true;
      },
      [&](const char* data, size_t n) {
        if (status != 200) return true;  // the body of a failed answer is not kept
        writeFailed = !writeAll(out.get(), data, n);
        // Returning false makes the client abandon the transfer.
        return !writeFailed;
      });
  // Must come before the check of result: a transfer stopped by a failed write also yields an
  // error there, which would hide the real cause.
  if (writeFailed) return osError("write", target, errno);
  if (!result) return "Get \"" + url + "\": " + httplib::to_string(result.error());
  if (result->status != 200) {
    std::string line = std::to_string(result->status);
    if (!result->reason.empty()) line += " " + result->reason;
    return "bad status: " + line;
  }
  return "";
}

std::string sha256File(const std::string& path) {
  FileHandle in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return "";
  // The deleter frees the context on each return path; EVP_MD_CTX_free accepts null.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return "";
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "";
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buf, size_t(n));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &len);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  // Each byte gives two digits, high half first: 0x3f becomes "3f". The 32 bytes of SHA-256 make
  // 64 characters.
  for (unsigned i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

}  // namespace moxela::internal
