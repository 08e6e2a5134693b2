// A desktop window hosting one web page: custom scheme, bound calls, events, dialogs and lifecycle hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/webview/dialogs.h"
#include "platform/webview/error.h"

struct _GtkWindow;
struct _WebKitWebView;

namespace platform::webview {

class Window;
struct Shell;

struct Color {
  std::uint8_t red = 255;
  std::uint8_t green = 255;
  std::uint8_t blue = 255;
  std::uint8_t alpha = 255;
};

struct WindowOptions {
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;  // 0: no minimum
  int min_height = 0;
  Color background;
  std::string scheme = "app";         // served by the scheme handler
  std::string start_url;              // the page loaded at start, e.g. "app://localhost/"
  std::string call_channel = "call";  // window.webkit.messageHandlers.<call_channel>
  // Page function that receives events: window[event_function](name, payload).
  std::string event_function;
  // Where the page's storage persists; empty: nothing outlives the window.
  std::string data_directory;
};

// One answer of the scheme handler.
struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  // Bytes that outlive the window (embedded files): served without copying when set.
  std::string_view static_body;
};

// `path` is the decoded path of the request ("/index.html"); nullopt answers 404.
using SchemeHandler = std::function<std::optional<SchemeResponse>(std::string_view path)>;

// The reply to one bound call: JSON text for the page, or an error text that rejects its promise.
struct CallReply {
  bool ok = true;
  std::string text;

  static CallReply value(std::string json) { return {true, std::move(json)}; }
  static CallReply error(std::string message) { return {false, std::move(message)}; }
};

// Receives the text the page posted; runs on a thread of its own for every call.
using CallHandler = std::function<CallReply(std::string message)>;

struct Hooks {
  std::function<void(Window&)> on_startup;       // window built, page not yet loaded
  std::function<void(Window&)> on_dom_ready;     // a page load finished
  std::function<bool(Window&)> on_before_close;  // true keeps the window open; may show dialogs
  std::function<void(Window&)> on_shutdown;      // window gone (dialogs answer an error), before run() returns
};

// The hooks and the scheme handler run on the loop thread (the one that called run()); call
// handlers on threads of their own. emit(), close(), open_url() and dialogs() work from any thread.
class Window {
 public:
  explicit Window(WindowOptions options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Set these before run().
  void serve(SchemeHandler handler);
  void bind(CallHandler handler);
  void set_hooks(Hooks hooks);
  // Replaces the native dialogs (for tests and automation).
  void use_dialogs(std::shared_ptr<Dialogs> dialogs);

  // Opens the window and blocks until it is closed; an error when it cannot be shown at all.
  [[nodiscard]] std::optional<Error> run();

  // Runs window[event_function](name, JSON.parse(json_payload)) in the page, in emit order.
  void emit(std::string_view name, std::string_view json_payload);
  // Asks the window to close as if the user had: the before-close hook decides.
  void close();
  // Opens an address in the system browser.
  [[nodiscard]] std::optional<Error> open_url(std::string_view url);
  // The dialogs in use: native ones unless replaced.
  [[nodiscard]] Dialogs& dialogs();

  [[nodiscard]] bool is_running() const;
  // The GTK objects, for the loop thread while running (tests and platform glue); else null.
  [[nodiscard]] _GtkWindow* native_window() const;
  [[nodiscard]] _WebKitWebView* native_web_view() const;

 private:
  std::shared_ptr<Shell> shell_;
};

}  // namespace platform::webview
