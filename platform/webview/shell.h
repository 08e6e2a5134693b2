// State shared by the parts of one window (internal to the web-view layer).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <mutex>

#include "platform/webview/main_thread.h"
#include "platform/webview/window.h"

namespace platform::webview {

struct Shell {
  explicit Shell(WindowOptions opts) : options(std::move(opts)) {}

  const WindowOptions options;
  const std::shared_ptr<MainThread> main = std::make_shared<MainThread>();
  Window* owner = nullptr;

  // Set before run(), read afterwards.
  SchemeHandler scheme_handler;
  std::shared_ptr<const CallHandler> call_handler;  // shared with the call threads
  Hooks hooks;
  std::shared_ptr<Dialogs> dialogs;

  // Loop thread only, while running.
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool asking_before_close = false;
};

// Builds the web view: custom scheme, call channel, context menu off, background, load hook.
WebKitWebView* build_web_view(Shell& shell);

// Runs the page's event function with `name` and the parsed `json_payload` (loop thread).
void deliver_event(Shell& shell, const std::string& name, const std::string& json_payload);

}  // namespace platform::webview
