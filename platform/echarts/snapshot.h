// Snapshots of chart pages: the page is opened in a headless Chromium driven over the DevTools
// protocol, the chart's image is read from the page and written next to the target name.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace platform::echarts {

struct SnapshotSettings {
  std::string page;          // the page's bytes
  std::string targetFolder;  // relative folders are taken against the working folder
  std::string baseName;      // the image is <targetFolder>/<baseName>.<imageType>
  std::string imageType;     // "png", "jpeg", ...
  int quality = 1;           // the image's pixel ratio, at least 1
  bool keepPage = false;     // false: the page file is removed when the snapshot ends
  std::string pageFolder;    // where <baseName>.html is written for the browser
  // Zero: the renderer's own limit (snapshotTimeLimit()). A snapshot that has not finished
  // by then fails and its browser is ended.
  std::chrono::milliseconds timeout{0};
  // Where the renderer's log lines go ("Wrote ..."); may be empty.
  std::function<void(std::string_view line)> log;
};

// Takes the snapshot; empty on success, else what failed.
std::string takeSnapshot(const SnapshotSettings& settings);

// The browser used for snapshots: a path, or a name looked up on PATH. Default "chromium".
void setSnapshotBrowser(std::string program);
// The time limit of a snapshot whose settings give none. Default 60 seconds.
void setSnapshotTimeLimit(std::chrono::milliseconds limit);
std::chrono::milliseconds snapshotTimeLimit();

}  // namespace platform::echarts
