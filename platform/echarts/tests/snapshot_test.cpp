// Tests of page snapshots in Debian's headless Chromium: an image is written, a page that never
// draws ends with a time-limit error, and no browser process is left behind either way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/echarts/chart.h"
#include "platform/echarts/snapshot.h"

namespace platform::echarts {
namespace {

namespace fs = std::filesystem;

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "echarts-snapshot-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The browser's profile goes under TMPDIR: a folder of this test's own, so the test can
    // look for browser processes that still name it.
    oldTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    fs::create_directory(dir_ / "tmp");
    ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (oldTmp_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    fs::remove_all(dir_);
  }

  // Processes whose command line names this test's folder.
  int browsersLeft() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream in(e.path() / "cmdline", std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      if (ss.str().find(dir_.string()) != std::string::npos) ++n;
    }
    return n;
  }

  static std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir_;
  std::string oldTmp_;
};

Chart barChart() {
  Chart c(ChartKind::Bar);
  c.animation = false;
  c.firstXAxis().set("data", Json::strings({"a", "b", "c"}));
  Json& s = c.addSeries("bar", "s");
  s.set("data", Json(Json::Array{Json(1), Json(3), Json(2)}));
  return c;
}

TEST_F(SnapshotTest, WritesTheChartsImageAndRemovesThePage) {
  SnapshotSettings s;
  s.page = barChart().renderContent();
  s.targetFolder = dir_.string();
  s.pageFolder = dir_.string();
  s.baseName = "bars";
  s.imageType = "png";
  s.quality = 2;
  std::string logged;
  s.log = [&](std::string_view line) { logged += line; };
  ASSERT_EQ(takeSnapshot(s), "");
  std::string png = readFile(dir_ / "bars.png");
  ASSERT_GT(png.size(), 1000u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Pixel ratio 2: the 900x500 chart is 1800 pixels wide (big-endian width in the IHDR chunk).
  uint32_t width = uint32_t(uint8_t(png[16])) << 24 | uint32_t(uint8_t(png[17])) << 16 |
                   uint32_t(uint8_t(png[18])) << 8 | uint32_t(uint8_t(png[19]));
  EXPECT_EQ(width, 1800u);
  EXPECT_FALSE(fs::exists(dir_ / "bars.html"));
  EXPECT_EQ(logged, "Wrote bars.png success");
  EXPECT_EQ(browsersLeft(), 0);
}

TEST_F(SnapshotTest, APageThatNeverDrawsEndsAtTheTimeLimit) {
  SnapshotSettings s;
  s.page = "<!DOCTYPE html><html><body><p>no chart here</p></body></html>";
  s.targetFolder = dir_.string();
  s.pageFolder = dir_.string();
  s.baseName = "none";
  s.imageType = "png";
  s.timeout = std::chrono::milliseconds(3000);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(takeSnapshot(s), "the chart snapshot did not finish within 3s");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_FALSE(fs::exists(dir_ / "none.png"));
  EXPECT_FALSE(fs::exists(dir_ / "none.html"));
  EXPECT_EQ(browsersLeft(), 0);
}

TEST_F(SnapshotTest, MissingBrowserAndMissingTargetFolderAreErrors) {
  SnapshotSettings s;
  s.page = barChart().renderContent();
  s.targetFolder = (dir_ / "no-such-folder").string();
  s.pageFolder = dir_.string();
  s.baseName = "bars";
  s.imageType = "jpeg";
  EXPECT_EQ(takeSnapshot(s), "open " + (dir_ / "no-such-folder" / "bars.jpeg").string() + ": no such file or directory");

  setSnapshotBrowser("no-such-browser-program");
  std::string e = takeSnapshot(s);
  setSnapshotBrowser("chromium");
  EXPECT_EQ(e, "headless browser: exec: \"no-such-browser-program\": executable file not found in $PATH");
  EXPECT_EQ(browsersLeft(), 0);
}

}  // namespace
}  // namespace platform::echarts
