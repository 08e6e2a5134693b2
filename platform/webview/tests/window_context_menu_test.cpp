// A right click reaches the page but opens no browser context menu.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/webview/tests/gui_support.h"
#include "platform/webview/window.h"

namespace platform::webview {
namespace {

// Shows a page that reports its own contextmenu event, gives it a genuine right click, and checks
// that the event arrived while no menu was requested or visible. The startup hook listens for
// WebKit's menu request; the dom-ready hook starts a driver thread that waits for "ready", clicks,
// polls for a menu and closes the window, which lets run() return. Results cross threads through
// the record and the atomics. The page does not cancel the event, so a missing menu cannot be the
// page's own doing.
constexpr std::string_view kPage = R"(<!doctype html><body style="height: 100vh">
<script>
const post = (m) => window.webkit.messageHandlers.call.postMessage(m);
document.addEventListener('contextmenu', () => post('contextmenu'));
window.addEventListener('load', () => post('ready'));
</script></body>)";

// GTK places a popup menu inside a toplevel window of its own, so an open menu is a visible
// toplevel whose child is a GtkMenu. Call it on the loop thread, because GTK is not thread-safe.
bool menu_on_screen() {
  bool shown = false;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    shown = shown || (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_visible(GTK_WIDGET(item->data)));
  }
  // The caller owns the list but not the windows in it, so only the list is freed.
  g_list_free(toplevels);
  return shown;
}

TEST(WindowContextMenu, RightClickOpensNoMenu) {
  if (!testing::display_available()) GTEST_SKIP() << "no display";

  Window window({.title = "menu", .width = 800, .height = 500, .start_url = "app://localhost/"});
  window.serve([](std::string_view) { return SchemeResponse{200, "text/html", {}, kPage}; });
  testing::Record record;
  window.bind([&](std::string message) {
    record.add(std::move(message));
    return CallReply::value("null");
  });
  std::atomic<bool> menu_requested{false};
  std::atomic<bool> menu_shown{false};
  std::atomic<bool> clicked{false};
  std::thread driver;
  window.set_hooks({.on_startup =
                        [&](Window& w) {
                          // Runs only when nothing before it has already declined the menu; it declines
                          // too, so a failing run ends cleanly instead of leaving a menu up.
                          g_signal_connect(w.native_web_view(), "context-menu",
                                           G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                          WebKitHitTestResult*, gpointer requested) -> gboolean {
                                             static_cast<std::atomic<bool>*>(requested)->store(true);
                                             // TRUE stops WebKit from showing its menu, so in a
                                             // failing run the flag stored above is what gives the
                                             // menu away.
                                             return TRUE;
                                           }),
                                           &menu_requested);
                        },
                    .on_dom_ready =
                        [&](Window& w) {
                          // Assigning to a thread that is still joinable terminates the process,
                          // so a repeated dom-ready must not start a second driver.
                          if (driver.joinable()) return;
                          driver = std::thread([&] {
                            if (record.wait_for_line("ready")) {
                              // A real click through the X server, as a person's mouse would give it.
                              const auto [x, y] = testing::on_loop_wait([&] {
                                int left = 0, top = 0;
                                gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(w.native_window())), &left,
                                                      &top);
                                // Half of 800 by 500, so the click lands mid-window: an origin of
                                // (100, 50) gives (500, 300).
                                return std::pair{left + 400, top + 250};
                              });
                              const std::string click =
                                  "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3";
                              // A missing xdotool makes the shell return a nonzero status, which
                              // later skips the test instead of failing it.
                              clicked = std::system(click.c_str()) == 0;
                              if (clicked) record.wait_for_line("contextmenu");
                              // The menu would follow the page's event closely; look a few times.
                              for (int look = 0; look < 10 && !menu_shown; ++look) {
                                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                menu_shown = testing::on_loop_wait([] { return menu_on_screen(); });
                              }
                            }
                            // Outside the condition, so that run() ends even when the page never
                            // reported "ready".
                            w.close();
                          });
                        }});

  EXPECT_FALSE(window.run().has_value());
  driver.join();
  if (!clicked) GTEST_SKIP() << "xdotool could not click";
  const auto lines = record.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "contextmenu"), lines.end()) << "the click never reached the page";
  EXPECT_FALSE(menu_requested);
  EXPECT_FALSE(menu_shown);
}

}  // namespace
}  // namespace platform::webview
