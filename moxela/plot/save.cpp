// This file implements the saving of web charts: HTML pages, and PNG images taken by the headless
// browser, with the online render service as a fallback only when its address is configured.
#include <fcntl.h>
#include <httplib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "govalue/errors.h"
#include "govalue/methods.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/internal/download.h"
#include "moxela/logger.h"
#include "moxela/plot/plot.h"
#include "platform/echarts/snapshot.h"

namespace moxela::plot {

namespace {

namespace fs = std::filesystem;

// Guards the settings record below. Readers take a copy under the lock through SavingSettings, so
// nobody holds a reference into it.
std::mutex settingsMutex;
SaveSettings settings;

// The text is the whole message of the new error, which is why callers append the cause's own text
// to it; the cause is handed over as a span of one element.
Value wrap(std::string_view text, const Value& cause) { return govalue::errors::Wrap(text, std::span(&cause, 1)); }

// Sets the chart's animation flag; charts of other makers keep theirs, with a warning.
void switchAnimation(Renderable& r, bool on, std::string_view operation) {
  if (Chart* c = r.chart()) {
    c->animation = on;
    return;
  }
  LogWarning("plot", operation, "unsupported chart type. Using default animation settings.");
}

// Created if missing, emptied if present, read-write, 0666 before the umask.
int createFile(const std::string& path) { return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); }

// A random version-4 UUID in its 36-character form; empty when no random bytes can be had.
std::string newUUID() {
  unsigned char b[16];
  // A short read counts as a failure too, so a partly filled buffer never becomes a name.
  if (::getrandom(b, sizeof b, 0) != ssize_t(sizeof b)) return {};
  // The high four bits of byte 6 hold the version, 4, and the top two bits of byte 8 hold the
  // variant, binary 10. A byte 0xff becomes 0x4f in the first place and 0xbf in the second.
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kHex[b[i] >> 4];
    s += kHex[b[i] & 15];
  }
  return s;
}

std::string tempDir() {
  const char* dir = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as not set.
  return dir && *dir ? dir : "/tmp";
}

// Removes the working folder however SavePNG ends.
struct FolderRemover {
  std::string path;
  ~FolderRemover() {
    // The error_code form keeps a failed removal from throwing out of the destructor; the failure
    // itself is dropped.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Asks the render service for the image; nil or the error of the failing step.
Value fetchFromService(const std::string& url, const std::string& page, const std::string& path) {
  size_t scheme = url.find("://");
  // Looks for the slash that starts the path, stepping over the two slashes of the scheme. Without
  // a scheme the search starts at 0, so "host/render" splits into "host" and "/render"; with no
  // slash at all the target is "/".
  size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  std::string origin = slash == std::string::npos ? url : url.substr(0, slash);
  std::string target = slash == std::string::npos ? "/" : url.substr(slash);
  httplib::Client client(origin);
  if (!client.is_valid()) return wrap("failed to create HTTP request: invalid address " + url, govalue::errors::New("invalid address " + url));
  client.set_connection_timeout(30, 0);
  client.set_read_timeout(120, 0);
  httplib::Headers headers = {{"Accept", "image/png"}};
  auto res = client.Post(target, headers, page, "application/octet-stream");
  if (!res) {
    Value cause = govalue::errors::New("Post \"" + url + "\": " + httplib::to_string(res.error()));
    return wrap("failed to send HTTP request: " + govalue::errorText(cause), cause);
  }
  // Only 200 is a success; other 2xx answers are reported as errors as well.
  if (res->status != 200)
    return govalue::errors::New("online service returned non-OK status: " + std::to_string(res->status) + " " + res->reason);
  LogInfo("plot", "SavePNG", "successfully received PNG response from Tallowmere online service.");
  // The file is opened only after a good answer has arrived, so a failed request does not touch
  // the path.
  int fd = createFile(path);
  if (fd < 0) {
    Value cause = internal::csv::pathError("open", path, errno);
    return wrap("failed to create PNG file: " + govalue::errorText(cause), cause);
  }
  bool written = internal::writeAll(fd, res->body.data(), res->body.size());
  // Kept before close, which may overwrite errno.
  int err = errno;
  ::close(fd);
  if (!written) {
    Value cause = internal::csv::pathError("write", path, err);
    return wrap("failed to save PNG file: " + govalue::errorText(cause), cause);
  }
  return Value();
}

}  // namespace

Value ChartRenderable::Render(std::string& out) {
  chart_->renderPage(out);
  return Value();
}

std::string ChartRenderable::RenderContent() { return chart_->renderContent(); }

void ConfigureSaving(const SaveSettings& s) {
  {
    std::lock_guard<std::mutex> lock(settingsMutex);
    settings = s;
  }
  // Called after the lock is released, so the mutex is never held during calls into the chart
  // platform.
  platform::echarts::setSnapshotBrowser(s.browser);
  platform::echarts::setSnapshotTimeLimit(s.snapshotTimeLimit);
}

SaveSettings SavingSettings() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return settings;
}

Value SaveHTML(Renderable& chart, std::string_view path, std::span<const bool> animation) {
  // Animation is on unless the caller passes false; only the first flag is looked at. The setting
  // stays on the chart after the save.
  switchAnimation(chart, animation.empty() || animation.front(), "SaveHTML");
  std::string target(path);
  // Opening comes first, so an unusable path is reported without rendering. An existing file is
  // already emptied by the time Render runs.
  int fd = createFile(target);
  if (fd < 0) {
    Value cause = internal::csv::pathError("open", target, errno);
    return wrap("failed to create file " + target + ": " + govalue::errorText(cause), cause);
  }
  std::string page;
  Value renderError = chart.Render(page);
  // Whatever was rendered is written even if Render reported an error. That error is checked first
  // below, so it wins over a failed write.
  bool written = internal::writeAll(fd, page.data(), page.size());
  int err = errno;
  ::close(fd);
  if (!renderError.isNil()) return wrap("failed to render chart: " + govalue::errorText(renderError), renderError);
  if (!written) {
    Value cause = internal::csv::pathError("write", target, err);
    return wrap("failed to render chart: " + govalue::errorText(cause), cause);
  }
  LogInfo("plot", "SaveHTML", "successfully saved HTML file in %s.", target);
  return Value();
}

Value SavePNG(Renderable& chart, std::string_view path, std::span<const bool> useOnlineServiceOnFail) {
  // Refused before the chart or the disk is touched; SaveHTML, in contrast, ignores extra flags.
  if (useOnlineServiceOnFail.size() > 1)
    return govalue::errors::New("invalid number of arguments for useOnlineServiceOnFail; expected at most 1");
  // One copy serves the whole call, so a ConfigureSaving running meanwhile cannot change the
  // service address between the fallback decision and its use.
  SaveSettings s = SavingSettings();
  // The page leaves this machine only when a render service is configured.
  bool fallback = (useOnlineServiceOnFail.empty() || useOnlineServiceOnFail.front()) && !s.renderServiceUrl.empty();
  // Must come before RenderContent, which builds the page from the chart's current state. The
  // image captures a single moment, so an animation could be caught halfway.
  switchAnimation(chart, false, "SavePNG");
  platform::echarts::SnapshotSettings snap;
  snap.page = chart.RenderContent();

  std::string target(path);
  // Either kind of slash separates the folder. "out/a.b.png" gives folder "out", base name "a.b"
  // and image type "png"; a path without a slash has an empty folder.
  size_t sep = target.find_last_of("/\\");
  std::string folder = sep == std::string::npos ? std::string() : target.substr(0, sep);
  std::string file = sep == std::string::npos ? target : target.substr(sep + 1);
  // Searched in the file name alone, so a dot in a folder name is not taken for an extension.
  size_t dot = file.rfind('.');
  if (dot == std::string::npos)
    return govalue::errors::New("invalid PNG path " + target + ": the file name has no extension");
  std::string uuid = newUUID();
  if (uuid.empty()) return govalue::errors::New("failed to create a working folder name: no random source");
  snap.targetFolder = folder;
  snap.baseName = file.substr(0, dot);
  snap.imageType = file.substr(dot + 1);
  snap.quality = 2;
  snap.pageFolder = tempDir() + "/" + uuid + "_temp";
  snap.log = [](std::string_view line) { LogPrint(line); };

  std::error_code ec;
  fs::create_directories(snap.pageFolder, ec);
  // The page holds the chart's data, so the folder is closed to other users, whatever the umask
  // left open.
  if (!ec && ::chmod(snap.pageFolder.c_str(), 0700) != 0) ec = std::error_code(errno, std::generic_category());
  if (ec) {
    Value cause = internal::csv::pathError("mkdir", snap.pageFolder, ec.value());
    return wrap("failed to create temp html dir " + snap.pageFolder + ": " + govalue::errorText(cause), cause);
  }
  // Declared once the folder is ready and alive until the function returns, so it covers the
  // snapshot, the service fallback and the error returns below.
  FolderRemover remover{snap.pageFolder};

  // takeSnapshot reports success as an empty string and failure as the message.
  if (std::string e = platform::echarts::takeSnapshot(snap); !e.empty()) {
    if (!fallback) {
      Value cause = govalue::errors::New(e);
      return wrap("failed to render chart to PNG: " + e, cause);
    }
    LogWarning("plot", "SavePNG", "failed to render chart to PNG: %v, trying to use Tallowmere online service...", e);
    // Sends the page that was already rendered and writes the answer to the caller's full path, so
    // a successful fallback ends in the same log line and nil result as a local snapshot.
    if (Value err = fetchFromService(s.renderServiceUrl, snap.page, target); !err.isNil()) return err;
  }
  LogInfo("plot", "SavePNG", "successfully saved PNG file in %s.", target);
  return Value();
}

}  // namespace moxela::plot
