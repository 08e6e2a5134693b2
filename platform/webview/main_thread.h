// Hands work to the thread that runs the GTK main loop, from any thread, in first-in first-out order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace platform::webview {

// GTK and WebKit objects may only be touched by the loop thread. Work posted here runs there, one
// task at a time and in the order posted. Once the loop has ended (`close`), posting is refused and
// tasks still waiting are dropped without running, so no caller waits for a loop that is gone.
class MainThread : public std::enable_shared_from_this<MainThread> {
 public:
  using Task = std::function<void()>;

  // Called on the loop thread before the loop runs: tasks are accepted from now on.
  void open();
  // Called on the loop thread after the loop ended: refuses new tasks and drops waiting ones.
  void close();

  [[nodiscard]] bool is_current() const;
  [[nodiscard]] bool is_open() const;

  // Queues `task` for the loop thread; false (and `task` dropped) when the loop is not open.
  bool post(Task task);

  // Runs `fn` on the loop thread and waits for its result. On the loop thread itself it runs at
  // once. Answers nullopt when the loop is not open or ends before `fn` ran.
  template <class Fn>
  auto call(Fn fn) -> std::optional<std::invoke_result_t<Fn&>>;

 private:
  void run_next();

  mutable std::mutex mutex_;
  std::deque<Task> tasks_;       // guarded by mutex_
  bool open_ = false;            // guarded by mutex_
  std::thread::id loop_thread_;  // guarded by mutex_
};

namespace detail {

// Filled by the loop thread, awaited by the caller; `finished` is also set when the task is dropped.
template <class R>
struct CallSlot {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::optional<R> value;

  void finish() {
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_all();
  }
};

// Shared by every copy of a posted task; the last copy to go marks the slot finished.
template <class R>
struct FinishOnDrop {
  explicit FinishOnDrop(std::shared_ptr<CallSlot<R>> s) : slot(std::move(s)) {}
  FinishOnDrop(const FinishOnDrop&) = delete;
  FinishOnDrop& operator=(const FinishOnDrop&) = delete;
  ~FinishOnDrop() { slot->finish(); }

  std::shared_ptr<CallSlot<R>> slot;
};

}  // namespace detail

template <class Fn>
auto MainThread::call(Fn fn) -> std::optional<std::invoke_result_t<Fn&>> {
  using Result = std::invoke_result_t<Fn&>;
  static_assert(!std::is_void_v<Result>, "call() needs a function that returns a value");
  if (is_current()) {
    return fn();
  }
  auto slot = std::make_shared<detail::CallSlot<Result>>();
  auto finisher = std::make_shared<detail::FinishOnDrop<Result>>(slot);
  bool posted = post([slot, finisher, fn = std::move(fn)]() mutable {
    Result result = fn();
    std::lock_guard lock(slot->mutex);
    slot->value.emplace(std::move(result));
  });
  finisher.reset();
  if (!posted) {
    return std::nullopt;
  }
  std::unique_lock lock(slot->mutex);
  slot->done.wait(lock, [&] { return slot->finished; });
  return std::move(slot->value);
}

}  // namespace platform::webview
