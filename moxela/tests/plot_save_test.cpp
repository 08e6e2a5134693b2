// Tests of chart saving: the animation switch, the HTML page, PNG snapshots in Debian's
// headless Chromium, the working folder's lifetime and the render-service fallback, which is
// asked only when its address is configured (here a server on the loopback interface).
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "govalue/methods.h"
#include "moxela/plot/plot.h"
#include "moxela/tests/stats_test_support.h"

namespace moxela::testing {
namespace {

using namespace moxela::plot;
namespace fs = std::filesystem;

// The tests save one gauge chart through SaveHTML or SavePNG into a scratch directory, then
// compare the returned error text, the files on disk and the chart's animation field. The fixture
// points TMPDIR at a subfolder of that directory, which is how tmpIsEmpty can tell whether a
// working folder was left behind. ConfigureSaving changes settings that outlive a single call, so
// TearDown puts the defaults back. The fallback tests name a browser that does not exist and run
// FakeRenderService, an HTTP server on its own thread that records what it was sent.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Success becomes an empty string, so one EXPECT_EQ covers both outcomes and a failure prints the
// actual error text.
std::string saveError(const Value& e) { return e.isNil() ? "" : govalue::errorText(e); }

// A render service on the loopback interface that answers with a fixed status and body.
class FakeRenderService {
 public:
  // The port is bound before the thread starts, so url() is valid as soon as the constructor
  // returns. The loop at the end holds the test back until the server reports that it is running.
  FakeRenderService(int status, std::string body) {
    // The handler outlives the constructor call, so status and body are captured by value; only
    // the recorded fields are reached through this.
    server_.Post("/render", [this, status, body](const httplib::Request& req, httplib::Response& res) {
      contentType = req.get_header_value("Content-Type");
      accept = req.get_header_value("Accept");
      received = req.body;
      res.status = status;
      res.set_content(body, "image/png");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // stop() makes listen_after_bind return, which lets join() finish. Destroying a thread that is
  // still joinable would end the process.
  ~FakeRenderService() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/render"; }

  // These hold the latest request only. The server writes them before it answers, so read them
  // after SavePNG has returned.
  std::string contentType, accept, received;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class PlotSaveTest : public PackageWarnings {
 protected:
  void SetUp() override {
    PackageWarnings::SetUp();
    std::string pattern = (fs::temp_directory_path() / "plot-save-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so pattern holds the real folder name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Working folders go under TMPDIR: a folder of this test's own, to see that none remains.
    fs::create_directory(dir_ / "tmp");
    // The old value is copied because setenv may invalidate the pointer from getenv. An unset and
    // an empty TMPDIR are both kept as "", and TearDown unsets the variable for either.
    oldTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    chart_ = CreateGaugeChart({}, 42);
  }
  void TearDown() override {
    // Without this reset, a missing browser or a service address set by one test would carry over
    // into the next.
    ConfigureSaving(SaveSettings{});
    if (oldTmp_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    fs::remove_all(dir_);
  }
  std::string path(std::string_view name) const { return (dir_ / name).string(); }
  // fs::is_empty throws when the folder is missing, so this also relies on SavePNG leaving TMPDIR
  // itself in place.
  bool tmpIsEmpty() const { return fs::is_empty(dir_ / "tmp"); }
  static void withoutBrowser(SaveSettings& s) { s.browser = "no-such-browser-program"; }

  fs::path dir_;
  std::string oldTmp_;
  ChartRef chart_;
};

TEST_F(PlotSaveTest, HtmlAnimationFollowsTheFirstSwitch) {
  ChartRenderable r(chart_);
  ASSERT_EQ(saveError(SaveHTML(r, path("a.html"))), "");
  EXPECT_NE(readFile(path("a.html")).find(R"("animation":true)"), std::string::npos);
  // Only the first element counts: {false, true} must give "animation":false in the page, whereas
  // no switch at all gave true above.
  bool switches[] = {false, true};
  ASSERT_EQ(saveError(SaveHTML(r, path("a.html"), switches)), "");
  std::string page = readFile(path("a.html"));
  EXPECT_NE(page.find(R"("animation":false)"), std::string::npos);
  EXPECT_EQ(page.substr(0, 15), "<!DOCTYPE html>");
  EXPECT_EQ(saveError(SaveHTML(r, path("missing/a.html"))),
            "failed to create file " + path("missing/a.html") + ": open " + path("missing/a.html") +
                ": no such file or directory");
}

TEST_F(PlotSaveTest, PngArgumentsAreCheckedBeforeAnythingHappens) {
  ChartRenderable r(chart_);
  bool two[] = {true, true};
  // The argument count is checked first, before the chart is touched, so animation still holds no
  // value on the next line.
  EXPECT_EQ(saveError(SavePNG(r, path("a.png"), two)),
            "invalid number of arguments for useOnlineServiceOnFail; expected at most 1");
  EXPECT_FALSE(chart_->animation.has_value());
  EXPECT_EQ(saveError(SavePNG(r, path("noextension"))), "invalid PNG path " + path("noextension") +
                                                             ": the file name has no extension");
  // The path check comes after animation has been switched off, so a rejected path still leaves
  // false on the chart.
  EXPECT_EQ(chart_->animation, false);
  EXPECT_TRUE(tmpIsEmpty());
  EXPECT_FALSE(fs::exists(path("noextension")));
}

TEST_F(PlotSaveTest, PngSnapshotTurnsAnimationOffUntilTheNextHtml) {
  ChartRenderable r(chart_);
  ASSERT_EQ(saveError(SavePNG(r, path("g.png"))), "");
  // The hex escape ends at P, which is no hex digit, so this compares four bytes: 0x89 and the
  // letters PNG.
  EXPECT_EQ(readFile(path("g.png")).substr(0, 4), "\x89PNG");
  EXPECT_EQ(chart_->animation, false);
  EXPECT_TRUE(tmpIsEmpty());
  EXPECT_FALSE(fs::exists(path("g.html")));
  // SavePNG left animation at false. SaveHTML without a switch sets it to true again instead of
  // keeping what it finds.
  ASSERT_EQ(saveError(SaveHTML(r, path("g.html"))), "");
  EXPECT_EQ(chart_->animation, true);
}

TEST_F(PlotSaveTest, WithoutAConfiguredServiceAFailedSnapshotIsTheError) {
  ChartRenderable r(chart_);
  // A target folder that does not exist: the snapshot's last write fails.
  EXPECT_EQ(saveError(SavePNG(r, path("none/g.png"))),
            "failed to render chart to PNG: open " + path("none/g.png") + ": no such file or directory");
  // Default settings carry no service address, so only the browser is changed here.
  SaveSettings s;
  withoutBrowser(s);
  ConfigureSaving(s);
  bool off[] = {false};
  EXPECT_EQ(saveError(SavePNG(r, path("g.png"), off)),
            "failed to render chart to PNG: headless browser: exec: \"no-such-browser-program\": executable file not "
            "found in $PATH");
  EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(PlotSaveTest, ConfiguredServiceIsAskedWhenTheSnapshotFails) {
  FakeRenderService service(200, "PNG BYTES");
  SaveSettings s;
  withoutBrowser(s);
  s.renderServiceUrl = service.url();
  ConfigureSaving(s);
  ChartRenderable r(chart_);
  // The .jpeg name passes the extension check, and the service's body is written unchanged
  // whatever the extension says.
  ASSERT_EQ(saveError(SavePNG(r, path("g.jpeg"))), "");
  EXPECT_EQ(readFile(path("g.jpeg")), "PNG BYTES");
  EXPECT_EQ(service.contentType, "application/octet-stream");
  EXPECT_EQ(service.accept, "image/png");
  EXPECT_EQ(service.received, chart_->renderContent());
  // The service answers here too, but the target folder is missing. The error therefore comes from
  // writing its answer and differs from the text of a failed snapshot.
  EXPECT_EQ(saveError(SavePNG(r, path("none/g.png"))),
            "failed to create PNG file: open " + path("none/g.png") + ": no such file or directory");
  // Both saves so far fell back to the service, giving two warnings; the count is taken before the
  // third save.
  EXPECT_EQ(warnings("plot").size(), 2u);
  // A false switch rules out the service even though an address is configured, so the snapshot's
  // own error comes back and no file appears.
  bool off[] = {false};
  EXPECT_NE(saveError(SavePNG(r, path("h.png"), off)).find("failed to render chart to PNG: "), std::string::npos);
  EXPECT_FALSE(fs::exists(path("h.png")));
  EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(PlotSaveTest, ServiceFailuresAreReported) {
  FakeRenderService service(503, "busy");
  SaveSettings s;
  withoutBrowser(s);
  s.renderServiceUrl = service.url();
  ConfigureSaving(s);
  ChartRenderable r(chart_);
  EXPECT_EQ(saveError(SavePNG(r, path("g.png"))), "online service returned non-OK status: 503 Service Unavailable");
  EXPECT_FALSE(fs::exists(path("g.png")));

  // s still names the missing browser, so only the address changes. Nothing is expected to listen
  // on port 1, which makes the connection itself fail.
  s.renderServiceUrl = "http://127.0.0.1:1/render";
  ConfigureSaving(s);
  // Only the fixed prefix of 29 characters is compared, as the rest depends on the connection
  // error.
  EXPECT_EQ(saveError(SavePNG(r, path("g.png"))).substr(0, 29), "failed to send HTTP request: ");
  EXPECT_TRUE(tmpIsEmpty());
}

}  // namespace
}  // namespace moxela::testing
