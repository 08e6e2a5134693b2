// This file implements chart snapshots: the page is written, opened in a headless browser, the
// chart's image is read from the page as a data address and decoded into the image file.
#include "platform/echarts/snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/echarts/json.h"
#include "platform/echarts/devtools_browser.h"
#include "platform/echarts/escape.h"
#include "platform/process/errno_text.h"

namespace platform::echarts {

namespace {

// Turns a chart page into an image file by letting a headless browser draw it. takeSnapshot writes
// the page to disk, hands its file address to captureDataUrl, then decodes the base64 part of the
// returned data address and writes the image. Errors travel as text, with an empty string for
// success; a page that cannot be removed is only logged. The browser program and the default time
// limit are shared by the whole process and guarded by settingsMutex, which is not held while a
// browser runs.
std::mutex settingsMutex;
std::string browserProgram = "chromium";
std::chrono::milliseconds defaultLimit{60000};

std::string absolute(const std::string& folder) {
  // An absolute folder passes through unchanged. In the working folder /work, "out/." becomes
  // "/work/out/" and then loses its last slash, because takeSnapshot adds its own; an empty folder
  // yields the working folder.
  if (!folder.empty() && folder.front() == '/') return folder;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec) / folder;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Writes a whole file with the given permission bits; empty or Go's wording of the failure.
std::string writeFile(const std::string& path, std::string_view bytes, mode_t mode) {
  // The mode counts only when the file is created, and the umask can reduce it; an existing file
  // is truncated and keeps its bits.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return "open " + path + ": " + process::errnoText(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The message is built before close, which could change errno.
      std::string e = "write " + path + ": " + process::errnoText(errno);
      ::close(fd);
      return e;
    }
    done += size_t(n);
  }
  ::close(fd);
  return {};
}

// Standard base64 with padding; false for any other text.
bool decodeBase64(std::string_view text, std::string& out) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return false;
  out.clear();
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + size_t(k)];
      // '=' is padding only in the last two places of the last group. Elsewhere it reaches value()
      // and fails, and so does a letter after padding, as in "TQ=A".
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0 || (v[k] = value(c)) < 0) return false;
    }
    // Four 6-bit values make 24 bits, read out from the top as three bytes, less one for each pad.
    // "TWE=" gives 19, 22, 4 and 0, so n is 0x4D6100 and the output is "Ma".
    uint32_t n = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
    out += char(n >> 16);
    if (pad < 2) out += char(n >> 8 & 0xff);
    if (pad < 1) out += char(n & 0xff);
  }
  return true;
}

// The page-side expression: waits until the chart's element is visible, then gives its image as
// a data address. The image type goes in as a JSON string, never as raw script text.
std::string imageExpression(std::string_view imageType, int pixelRatio) {
  std::string type;
  Json::appendString(type, imageType);
  // The polling, every 20 ms, has no limit of its own: if the chart never shows, the promise stays
  // open until the browser's deadline ends the wait. An exception from the chart library rejects
  // the promise.
  return "new Promise(function (resolve, reject) {\n"
         "  function visible(el) {\n"
         "    if (!el) return false;\n"
         "    var r = el.getBoundingClientRect(), s = getComputedStyle(el);\n"
         "    return r.width > 0 && r.height > 0 && s.visibility !== 'hidden' && s.display !== 'none';\n"
         "  }\n"
         "  (function poll() {\n"
         "    var el = document.querySelector('div[_echarts_instance_]');\n"
         "    if (!visible(el)) { setTimeout(poll, 20); return; }\n"
         "    try {\n"
         "      resolve(echarts.getInstanceByDom(el).getDataURL({type: " +
         type + ", pixelRatio: " + std::to_string(pixelRatio) +
         ", excludeComponents: ['toolbox']}));\n"
         "    } catch (e) { reject(e); }\n"
         "  })();\n"
         "})";
}

std::string limitText(std::chrono::milliseconds limit) {
  auto ms = limit.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + "s" : std::to_string(ms) + "ms";
}

// Opens the page and reads the chart's image; the data address, or empty and error set.
std::string captureDataUrl(const std::string& pageUrl, const SnapshotSettings& s, std::chrono::milliseconds limit,
                           std::string& error) {
  std::string program;
  {
    // Copied under the lock, so setSnapshotBrowser need not wait for a running snapshot.
    std::lock_guard<std::mutex> lock(settingsMutex);
    program = browserProgram;
  }
  // The deadline is fixed once, so starting the browser, loading and drawing share one limit
  // instead of each getting a fresh one.
  DevToolsBrowser browser(program, DevToolsBrowser::Clock::now() + limit);
  auto failed = [&]() -> std::string {
    error = browser.error() == "timed out" ? "the chart snapshot did not finish within " + limitText(limit)
                                           : "headless browser: " + browser.error();
    return {};
  };
  if (!browser.ok()) return failed();
  nlohmann::json target = browser.call("Target.createTarget", {{"url", "about:blank"}});
  if (!browser.ok()) return failed();
  nlohmann::json attached =
      browser.call("Target.attachToTarget", {{"targetId", target.value("targetId", "")}, {"flatten", true}});
  if (!browser.ok()) return failed();
  std::string session = attached.value("sessionId", "");
  // Page events must be enabled before navigating, or the load event awaited below would not be
  // sent.
  browser.call("Page.enable", nlohmann::json::object(), session);
  if (!browser.ok()) return failed();
  nlohmann::json navigated = browser.call("Page.navigate", {{"url", pageUrl}}, session);
  if (!browser.ok()) return failed();
  // A failed load is an ordinary reply carrying errorText, so browser.ok() does not catch it.
  if (std::string e = navigated.value("errorText", ""); !e.empty()) {
    error = "cannot open " + pageUrl + ": " + e;
    return {};
  }
  if (!browser.waitForEvent("Page.loadEventFired", session)) return failed();
  int ratio = std::max(1, s.quality);
  // awaitPromise delays the reply until the image is there; returnByValue makes it the string
  // itself, not a handle to it.
  nlohmann::json evaluated = browser.call(
      "Runtime.evaluate",
      {{"expression", imageExpression(s.imageType, ratio)}, {"awaitPromise", true}, {"returnByValue", true}}, session);
  if (!browser.ok()) return failed();
  if (auto d = evaluated.find("exceptionDetails"); d != evaluated.end()) {
    std::string text = d->value("text", std::string("exception"));
    if (auto ex = d->find("exception"); ex != d->end()) text = ex->value("description", text);
    error = "the page could not give the chart's image: " + text;
    return {};
  }
  // On a non-const JSON object [] adds null for a missing key, so an incomplete reply ends in the
  // string check below.
  const nlohmann::json& value = evaluated["result"]["value"];
  if (!value.is_string()) {
    error = "the page gave no image";
    return {};
  }
  return value.get<std::string>();
}

}  // namespace

void setSnapshotBrowser(std::string program) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  browserProgram = std::move(program);
}

void setSnapshotTimeLimit(std::chrono::milliseconds limit) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  defaultLimit = limit;
}

std::chrono::milliseconds snapshotTimeLimit() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return defaultLimit;
}

std::string takeSnapshot(const SnapshotSettings& s) {
  const std::string targetFolder = absolute(s.targetFolder);
  const std::string pageFolder = absolute(s.pageFolder);
  const std::string pagePath = pageFolder + "/" + s.baseName + ".html";
  if (std::string e = writeFile(pagePath, s.page, 0644); !e.empty()) return e;

  std::chrono::milliseconds limit = s.timeout.count() > 0 ? s.timeout : snapshotTimeLimit();
  std::string error;
  std::string dataUrl = captureDataUrl(fileUrl(pagePath), s, limit, error);

  // Done before the error is returned, so a failed snapshot removes its page too, and after the
  // browser has finished loading from it.
  if (!s.keepPage && ::unlink(pagePath.c_str()) != 0 && s.log)
    s.log("Failed to delete the file(" + pagePath + "), err: remove " + pagePath + ": " + process::errnoText(errno) + "\n");
  if (!error.empty()) return error;

  // "data:image/png;base64,<bytes>": the part after the first comma.
  size_t comma = dataUrl.find(',');
  std::string_view encoded = comma == std::string::npos ? std::string_view() : std::string_view(dataUrl).substr(comma + 1);
  if (size_t next = encoded.find(','); next != std::string_view::npos) encoded = encoded.substr(0, next);
  std::string image;
  if (comma == std::string::npos || !decodeBase64(encoded, image)) return "the page gave an image that is not base64";
  if (std::string e = writeFile(targetFolder + "/" + s.baseName + "." + s.imageType, image, 0644); !e.empty()) return e;
  if (s.log) s.log("Wrote " + s.baseName + "." + s.imageType + " success");
  return {};
}

}  // namespace platform::echarts
