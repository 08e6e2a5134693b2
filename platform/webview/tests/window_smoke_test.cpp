// The window under a real display: its shape, the page from the custom scheme, bound calls, events and pixels.
#include <cairo.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/webview/tests/gui_support.h"
#include "platform/webview/window.h"

// X11 last: its macros (None, Bool, Status) clash with the headers above.
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace platform::webview {
namespace {

using nlohmann::json;
using testing::Pixel;
using testing::Record;

// Drives one window through its whole working life: the page loads from the custom scheme, makes
// bound calls, receives events, and is then inspected both on the display and in a WebKit
// snapshot. The page posts its findings as lines in a shared record, and the test thread compares
// them after the run. A driver thread started at dom-ready waits for the page's "ready", emits the
// events, polls the screen, takes the snapshot and closes the window. GTK and WebKit calls go
// through the loop thread, and plain results are read only after the driver is joined.
constexpr std::string_view kIndex = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>page</title>
<style>body { margin: 0; color: #f0f0f0; font: 40px sans-serif; }
#box { position: absolute; left: 40px; top: 300px; width: 200px; height: 100px; background: rgb(200, 40, 40); }
</style></head>
<body><h1>Hello from the scheme</h1><div id="box"></div><script src="app.js"></script></body></html>)";

// Each report is awaited before the next step, so "ready" is posted only after the earlier checks
// are recorded. Replies arrive as JSON text, hence the parsing, and an error reply rejects the
// promise. Events are collected until "last" arrives and then reported as one list, which keeps
// their order visible.
constexpr std::string_view kScript = R"(
const post = (method, ...args) =>
  window.webkit.messageHandlers.call.postMessage(JSON.stringify({ method, args }));
const report = (what, value) => post('report', what, value === undefined ? null : value);
const events = [];
window.__brimvale_event = (name, payload) => {
  events.push({ name, payload });
  if (name === 'last') report('events', events);
};
(async () => {
  try {
    await report('fetch', await (await fetch('app://localhost/data.json')).json());
    await report('spaced', await (await fetch('with%20space.txt')).text());
    const missing = await fetch('missing.txt');
    await report('missing', missing.status);
    await report('echo', JSON.parse(await post('echo', 1, 'two', { three: [3] })));
    try {
      await post('fail');
      await report('fail', 'resolved');
    } catch (err) {
      await report('fail', err.message);
    }
    await report('concurrent', (await Promise.all([post('block'), post('release')])).map((r) => JSON.parse(r)));
    await report('ready', location.href);
  } catch (err) {
    report('page-error', String(err));
  }
})();
)";

// The path arrives with its leading slash and already decoded: the page fetches "with%20space.txt"
// and the match is on "/with space.txt". No value becomes the 404 that the page reports for
// "missing.txt".
std::optional<SchemeResponse> serve_page(std::string_view path) {
  if (path == "/") return SchemeResponse{200, "text/html; charset=utf-8", {}, kIndex};
  if (path == "/app.js") return SchemeResponse{200, "text/javascript", {}, kScript};
  if (path == "/data.json") return SchemeResponse{200, "application/json", R"({"rows":[1,2,3],"name":"t1"})", {}};
  if (path == "/with space.txt") return SchemeResponse{200, "text/plain", "decoded path", {}};
  return std::nullopt;
}

// "block" waits until "release" has arrived: both finish only if calls run side by side.
class Latch {
 public:
  // Returns false after 20 seconds, so calls that ran one after another would end as "stuck"
  // instead of hanging the test.
  bool wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers an open() that came before the wait, as well as spurious wakeups.
    return opened_cv_.wait_for(lock, std::chrono::seconds(20), [&] { return opened_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    opened_ = true;
    opened_cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_cv_;
  bool opened_ = false;
};

// Rows are a stride apart, which may exceed four bytes per pixel times the width. Each pixel is
// one native-endian 32-bit word, so colours are taken by shifting rather than by byte position:
// 0xffc82828 gives (200, 40, 40). The surface must be in a 32-bit format and the point inside it.
Pixel surface_pixel(cairo_surface_t* surface, int x, int y) {
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  const auto argb = *reinterpret_cast<const std::uint32_t*>(row + 4 * x);
  return {int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff)};
}

// Unlike the cairo surface, a pixbuf stores separate bytes in red, green, blue order, with three
// or four channels, so the step comes from the pixbuf.
Pixel pixbuf_pixel(GdkPixbuf* pixbuf, int x, int y) {
  const guchar* p =
      gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * gdk_pixbuf_get_n_channels(pixbuf);
  return {p[0], p[1], p[2]};
}

// The mean of the squares minus the square of the mean. A single flat colour gives about 0, while
// half the pixels at 0 and half at 100 give 5000 - 2500 = 2500.
double surface_luma_variance(cairo_surface_t* surface) {
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  double sum = 0, sum_sq = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel p = surface_pixel(surface, x, y);
      const double luma = 0.299 * p.red + 0.587 * p.green + 0.114 * p.blue;
      sum += luma;
      sum_sq += luma * luma;
    }
  }
  const double n = double(width) * height;
  return sum_sq / n - (sum / n) * (sum / n);
}

// The defaults fail the checks at the end, so a snapshot that never succeeded cannot pass.
struct Shot {
  int width = 0, height = 0;
  double variance = 0;
  Pixel background{}, box{};
  bool saved = false;
};

// Bundles what the C callback needs behind its single data pointer. It holds references only, so
// the objects behind it must outlive the callback.
struct SnapshotJob {
  Shot& shot;
  const std::filesystem::path& path;
  std::promise<void>& done;
};

// The minimum sizes stay 0 when the window is not an X11 one or carries no such hint.
struct Screen {
  std::string title;
  int width = 0, height = 0;
  long min_width = 0, min_height = 0;
  Pixel background{}, box{};
};

// Title, size, the size hints the window manager sees, and two pixels of what the display shows.
Screen look_at_screen(GtkWindow* gtk_window) {
  Screen screen;
  screen.title = gtk_window_get_title(gtk_window);
  gtk_window_get_size(gtk_window, &screen.width, &screen.height);
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(gtk_window));
  if (GDK_IS_X11_WINDOW(gdk_window)) {
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    // The minimum fields mean something only when the PMinSize flag is set, so the flag is tested
    // before they are read.
    if (XGetWMNormalHints(GDK_WINDOW_XDISPLAY(gdk_window), GDK_WINDOW_XID(gdk_window), hints, &supplied) &&
        (hints->flags & PMinSize)) {
      screen.min_width = hints->min_width;
      screen.min_height = hints->min_height;
    }
    XFree(hints);
  }
  // May return null when the window cannot be read; the colours then stay black.
  if (GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdk_window, 0, 0, screen.width, screen.height)) {
    screen.background = pixbuf_pixel(pixels, 1100, 600);
    // The box spans 40 to 240 across and 300 to 400 down, so (140, 350) is its centre; (1100, 600)
    // above lies clear of the box and the heading.
    screen.box = pixbuf_pixel(pixels, 140, 350);
    g_object_unref(pixels);
  }
  return screen;
}

TEST(WindowSmoke, ServesThePageAnswersCallsDeliversEventsAndPaints) {
  if (!testing::display_available()) GTEST_SKIP() << "no display";

  Window window({.title = "Brimvale - Go IDE for Moxela",
                 .width = 1200,
                 .height = 650,
                 .min_width = 1000,
                 .min_height = 600,
                 .background = {30, 30, 30, 255},
                 .start_url = "app://localhost/",
                 .event_function = "__brimvale_event"});
  Record record;
  Latch latch;
  const auto loop_thread = std::this_thread::get_id();
  std::atomic<bool> call_on_loop_thread{false};
  window.serve(serve_page);
  window.bind([&](std::string message) -> CallReply {
    // Noted here and checked after the run; atomic because calls may run side by side on other
    // threads.
    if (std::this_thread::get_id() == loop_thread) call_on_loop_thread = true;
    const json call = json::parse(message);
    const std::string method = call.at("method");
    const json& args = call.at("args");
    if (method == "echo") return CallReply::value(json{{"got", args}}.dump());
    if (method == "fail") return CallReply::error("it failed: <b>&</b>");
    // Occupies its call until "release" arrives in another one.
    if (method == "block") return CallReply::value(latch.wait() ? "\"unblocked\"" : "\"stuck\"");
    if (method == "release") {
      latch.open();
      return CallReply::value("\"released\"");
    }
    if (method == "report") {
      // One line per report, the name and then the value as JSON, such as "missing 404"; the
      // lookup after the run relies on this form.
      record.add(args.at(0).get<std::string>() + " " + args.at(1).dump());
      return CallReply::value("null");
    }
    throw std::runtime_error("unknown method " + method);
  });

  const std::filesystem::path png = std::filesystem::path(::testing::TempDir()) / "webview-snapshot.png";
  Shot shot;
  Screen screen;
  std::thread driver;
  window.set_hooks({
      .on_startup = [&](Window& w) { record.add(w.native_web_view() != nullptr ? "startup" : "startup without view"); },
      .on_dom_ready =
          [&](Window&) {
            record.add("dom-ready");
            // A later dom-ready must not assign over the running thread, which would terminate the
            // process.
            if (driver.joinable()) return;
            driver = std::thread([&] {
              if (record.wait_for_line("ready \"app://localhost/\"")) {
                for (int i = 0; i < 30; ++i) window.emit("tick", json{{"n", i}}.dump());
                // Quotes, a backslash, a closing script tag and an escaped line separator:
                // characters that would break the event if it were pasted carelessly into script.
                // The raw string keeps the JSON escapes as they are.
                window.emit("odd", R"({"text":"</script>'\"\\ \u2028 <b>"})");
                window.emit("empty", "");
                window.emit("last", "[]");
                record.wait_for([](const auto& lines) {
                  for (const auto& l : lines) {
                    // A match at position 0 only, which is a prefix test.
                    if (l.rfind("events ", 0) == 0) return true;
                  }
                  return false;
                });
                // The display shows the first frame a little after the page reports in: poll it.
                for (int attempt = 0; attempt < 200; ++attempt) {
                  screen = testing::on_loop_wait([&] { return look_at_screen(window.native_window()); });
                  // Stops at the first frame that shows the box colour. After 200 tries, about 20
                  // seconds, the last look is kept and the checks below fail on it.
                  if (screen.box == Pixel{200, 40, 40}) break;
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                std::promise<void> looked;
                SnapshotJob job{shot, png, looked};  // lives until the snapshot answered
                // WebKit has to be called on the loop thread, and the snapshot finishes later in
                // the callback, also on that loop.
                testing::on_loop([&] {
                  webkit_web_view_get_snapshot(
                      window.native_web_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                      [](GObject* view, GAsyncResult* result, gpointer data) {
                        auto& [shot_ref, path, done] = *static_cast<SnapshotJob*>(data);
                        // Null means the snapshot failed, and the shot then keeps its defaults.
                        if (cairo_surface_t* surface =
                                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
                          shot_ref.width = cairo_image_surface_get_width(surface);
                          shot_ref.height = cairo_image_surface_get_height(surface);
                          shot_ref.variance = surface_luma_variance(surface);
                          shot_ref.background = surface_pixel(surface, 1100, 600);
                          shot_ref.box = surface_pixel(surface, 140, 350);
                          shot_ref.saved = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
                          cairo_surface_destroy(surface);
                        }
                        // Outside the condition, so a failed snapshot still releases the driver
                        // waiting below.
                        done.set_value();
                      },
                      &job);
                });
                // Keeps the promise and the job, both on this thread's stack, alive until the
                // callback has used them.
                looked.get_future().wait();
              }
              // Reached even when the page never became ready, so run() returns and the missing
              // lines show up as failures.
              window.close();
            });
          },
      .on_shutdown = [&](Window&) { record.add("shutdown"); },
  });

  const auto error = window.run();
  // No driver exists if the run failed before dom-ready, and joining an empty thread would throw.
  if (driver.joinable()) driver.join();
  ASSERT_FALSE(error.has_value()) << error->message;
  EXPECT_FALSE(window.is_running());
  EXPECT_FALSE(call_on_loop_thread) << "a bound call ran on the loop thread";

  const auto lines = record.lines();
  // Gives the rest of the first line that starts with the name and a space: "missing" finds
  // "missing 404" and returns "404". The space keeps a name from matching a longer one.
  auto find = [&](const std::string& prefix) -> std::string {
    for (const auto& line : lines) {
      if (line.rfind(prefix + " ", 0) == 0) return line.substr(prefix.size() + 1);
    }
    return "<missing>";
  };
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "startup");
  EXPECT_EQ(lines.back(), "shutdown");
  EXPECT_EQ(find("page-error"), "<missing>");
  // The keys come back in sorted order, not as served, because the JSON library orders object keys
  // when the report is dumped.
  EXPECT_EQ(find("fetch"), R"({"name":"t1","rows":[1,2,3]})");
  EXPECT_EQ(find("spaced"), R"("decoded path")");
  EXPECT_EQ(find("missing"), "404");
  EXPECT_EQ(find("echo"), R"({"got":[1,"two",{"three":[3]}]})");
  EXPECT_EQ(find("fail"), R"("it failed: <b>&</b>")");
  EXPECT_EQ(find("concurrent"), R"(["unblocked","released"])");

  const json events = json::parse(find("events"));
  // Thirty ticks plus "odd", "empty" and "last".
  ASSERT_EQ(events.size(), 33u);
  for (int i = 0; i < 30; ++i) {
    // Comparing by index checks that the events arrived in the order they were emitted, with none
    // lost or doubled.
    EXPECT_EQ(events[i], (json{{"name", "tick"}, {"payload", {{"n", i}}}})) << i;
  }
  EXPECT_EQ(events[30]["payload"]["text"], "</script>'\"\\ \u2028 <b>");
  // An empty payload string reaches the page as null.
  EXPECT_EQ(events[31], (json{{"name", "empty"}, {"payload", nullptr}}));
  EXPECT_EQ(events[32], (json{{"name", "last"}, {"payload", json::array()}}));

  EXPECT_EQ(screen.title, "Brimvale - Go IDE for Moxela");
  EXPECT_EQ(screen.width, 1200);
  EXPECT_EQ(screen.height, 650);
  EXPECT_EQ(screen.min_width, 1000);
  EXPECT_EQ(screen.min_height, 600);
  // The page's style sets no body background, so this colour comes from the window's own setting.
  EXPECT_EQ(screen.background, (Pixel{30, 30, 30}));
  EXPECT_EQ(screen.box, (Pixel{200, 40, 40}));

  EXPECT_TRUE(shot.saved) << png;
  EXPECT_EQ(shot.width, 1200);
  EXPECT_EQ(shot.height, 650);
  EXPECT_GT(shot.variance, 100.0) << "the snapshot is blank";
  EXPECT_EQ(shot.background, (Pixel{30, 30, 30}));
  EXPECT_EQ(shot.box, (Pixel{200, 40, 40}));
}

}  // namespace
}  // namespace platform::webview
