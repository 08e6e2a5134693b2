// Helpers for the window tests: a display check, work on the loop thread, and a record of what the page said.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::webview::testing {

// True when GTK can open a display (the tests run under xvfb-run in CI).
inline bool display_available() {
  static const bool available = gtk_init_check(nullptr, nullptr);
  return available;
}

// Runs `fn` on the GTK loop thread, later.
inline void on_loop(std::function<void()> fn) {
  using Task = std::function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      std::make_unique<Task>(std::move(fn)).release(),
      [](gpointer data) { std::unique_ptr<Task>(static_cast<Task*>(data)); });
}

// Runs `fn` on the GTK loop thread and waits for its result (from any other thread).
template <class Fn>
auto on_loop_wait(Fn fn) -> std::invoke_result_t<Fn&> {
  std::promise<std::invoke_result_t<Fn&>> result;
  on_loop([&] { result.set_value(fn()); });
  return result.get_future().get();
}

// Lines reported by the page or by hooks, in arrival order; waitable from a driver thread.
class Record {
 public:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    changed_.notify_all();
  }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // Waits until `done(lines)` holds; false after `limit` (a guard against hangs, not a speed goal).
  bool wait_for(const std::function<bool(const std::vector<std::string>&)>& done,
                std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(lines_); });
  }

  bool wait_for_line(const std::string& line) {
    return wait_for([&](const std::vector<std::string>& lines) {
      for (const auto& l : lines) {
        if (l == line) return true;
      }
      return false;
    });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

struct Pixel {
  int red, green, blue;
  bool operator==(const Pixel&) const = default;
};

}  // namespace platform::webview::testing
