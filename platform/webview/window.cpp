// The window itself: building it, running its loop, the close and destroy signals, and cross-thread requests.
#include "platform/webview/window.h"

#include <utility>

#include "platform/webview/native_dialogs.h"
#include "platform/webview/shell.h"

namespace platform::webview {

namespace {

// Drives one GTK window from construction to shutdown on the thread that calls run(). run() opens
// the main-thread queue, builds the window and its web view, connects the signals, starts the page
// and blocks in a GLib loop until on_destroy() quits it; then it closes the queue, calls the
// shutdown hook and drains pending GTK work. The Shell is the shared state: emit() and close()
// post tasks that reach it through weak pointers, and its window and view pointers go null once
// the window is destroyed.
constexpr const char* kWindowGone = "the window is not open";

struct LoopState {
  Shell* shell;
  GMainLoop* loop;
};

// TRUE keeps the window, FALSE lets GTK destroy it, which leads to on_destroy().
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  if (shell.asking_before_close) {
    return TRUE;  // closed again while the hook is still asking: the first question decides
  }
  if (!shell.hooks.on_before_close) {
    return FALSE;
  }
  // The hook may show dialogs, and a loop running inside them can deliver another delete-event
  // before the hook returns.
  shell.asking_before_close = true;
  const bool keep_open = shell.hooks.on_before_close(*shell.owner);
  shell.asking_before_close = false;
  return keep_open ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& state = *static_cast<LoopState*>(data);
  // Cleared before the loop ends, so requests handled after this point find null and do nothing.
  state.shell->window = nullptr;
  state.shell->view = nullptr;
  g_main_loop_quit(state.loop);
}

GtkWindow* build_window(Shell& shell) {
  const WindowOptions& options = shell.options;
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_default_size(window, options.width, options.height);
  if (options.min_width > 0 || options.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = options.min_width;
    hints.min_height = options.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  return window;
}

}  // namespace

Window::Window(WindowOptions options) : shell_(std::make_shared<Shell>(std::move(options))) {
  shell_->owner = this;
  Shell* shell = shell_.get();  // the dialogs live inside the shell, so they never outlive it
  shell_->dialogs = std::make_shared<NativeDialogs>(shell_->main, [shell] { return shell->window; });
}

Window::~Window() = default;

void Window::serve(SchemeHandler handler) { shell_->scheme_handler = std::move(handler); }

void Window::bind(CallHandler handler) {
  // Shared, so a call thread that is still running keeps the handler alive after the window is
  // gone.
  shell_->call_handler = std::make_shared<const CallHandler>(std::move(handler));
}

void Window::set_hooks(Hooks hooks) { shell_->hooks = std::move(hooks); }

void Window::use_dialogs(std::shared_ptr<Dialogs> dialogs) { shell_->dialogs = std::move(dialogs); }

std::optional<Error> Window::run() {
  Shell& shell = *shell_;
  if (shell.main->is_open()) {
    return Error{"the window is already running"};
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    return Error{"cannot open the display"};
  }
  // Opened after the display check, so a failed start does not leave the window marked as running
  // and run() can be tried again.
  shell.main->open();

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  LoopState state{&shell, loop};
  shell.window = build_window(shell);
  shell.view = build_web_view(shell);
  gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));
  g_signal_connect(shell.window, "delete-event", G_CALLBACK(on_delete), &shell);
  g_signal_connect(shell.window, "destroy", G_CALLBACK(on_destroy), &state);

  if (shell.hooks.on_startup) {
    shell.hooks.on_startup(*this);
  }
  if (!shell.options.start_url.empty()) {
    webkit_web_view_load_uri(shell.view, shell.options.start_url.c_str());
  }
  gtk_widget_show_all(GTK_WIDGET(shell.window));
  gtk_widget_grab_focus(GTK_WIDGET(shell.view));

  g_main_loop_run(loop);
  g_main_loop_unref(loop);

  // Closed before the shutdown hook: a thread still waiting for a dialog is released now, so it
  // cannot hold up a hook that needs what that thread holds.
  shell.main->close();
  if (shell.hooks.on_shutdown) {
    shell.hooks.on_shutdown(*this);
  }
  // Let GTK and WebKit finish the teardown the destroyed window queued.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return std::nullopt;
}

void Window::emit(std::string_view name, std::string_view json_payload) {
  std::weak_ptr<Shell> weak = shell_;
  // The views may point at the caller's temporary text, so both are copied before emit() returns.
  // The weak pointer keeps a queued event from extending the shell's life.
  shell_->main->post([weak, name = std::string(name), payload = std::string(json_payload)] {
    if (auto shell = weak.lock()) {
      deliver_event(*shell, name, payload);
    }
  });
}

void Window::close() {
  std::weak_ptr<Shell> weak = shell_;
  shell_->main->post([weak] {
    if (auto shell = weak.lock(); shell && shell->window != nullptr) {
      // gtk_window_close() raises delete-event, so the request passes through on_delete() like a
      // click on the close button.
      gtk_window_close(shell->window);
    }
  });
}

std::optional<Error> Window::open_url(std::string_view url) { return shell_->dialogs->open_url(url); }

Dialogs& Window::dialogs() { return *shell_->dialogs; }

bool Window::is_running() const { return shell_->main->is_open(); }

_GtkWindow* Window::native_window() const { return shell_->window; }

_WebKitWebView* Window::native_web_view() const { return shell_->view; }

}  // namespace platform::webview
