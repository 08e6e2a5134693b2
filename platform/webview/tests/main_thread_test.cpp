// Work handed to the loop thread: order, synchronous calls, and what happens once the loop has ended.
#include "platform/webview/main_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace platform::webview {
namespace {

// Runs the default GLib context on a thread of its own, as the window's loop would.
class LoopThread {
 public:
  explicit LoopThread(std::shared_ptr<MainThread> main) : main_(std::move(main)) {
    std::promise<void> started;
    auto ready = started.get_future();
    thread_ = std::thread([this, &started] {
      g_main_context_push_thread_default(g_main_context_default());
      loop_ = g_main_loop_new(g_main_context_default(), FALSE);
      main_->open();
      started.set_value();
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(g_main_context_default());
    });
    ready.wait();
  }

  // Ends the loop; `close_queue` also does what the window does after its loop ends.
  void stop(bool close_queue = true) {
    if (!thread_.joinable()) {
      return;
    }
    main_->post([this] { g_main_loop_quit(loop_); });
    thread_.join();
    if (close_queue) {
      main_->close();
    }
  }

  ~LoopThread() { stop(); }

 private:
  std::shared_ptr<MainThread> main_;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

TEST(MainThread, TasksFromManyThreadsRunOnTheLoopInPostOrderPerThread) {
  auto main = std::make_shared<MainThread>();
  LoopThread loop(main);
  constexpr int kThreads = 4;
  constexpr int kTasks = 200;
  std::vector<std::vector<int>> seen(kThreads);  // touched only on the loop thread
  std::atomic<int> off_loop{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kTasks; ++i) {
        ASSERT_TRUE(main->post([&, t, i] {
          if (!main->is_current()) {
            ++off_loop;
          }
          seen[t].push_back(i);
        }));
      }
    });
  }
  for (auto& poster : posters) {
    poster.join();
  }
  ASSERT_EQ(main->call([] { return 0; }), 0);  // every earlier task has run by now
  EXPECT_EQ(off_loop.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), std::size_t{kTasks});
    for (int i = 0; i < kTasks; ++i) {
      ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
  }
}

TEST(MainThread, CallWaitsForTheResultAndRunsAtOnceOnTheLoopThread) {
  auto main = std::make_shared<MainThread>();
  LoopThread loop(main);
  EXPECT_FALSE(main->is_current());
  auto answer = main->call([&] {
    // A nested call from the loop thread must not wait for itself.
    auto inner = main->call([&] { return main->is_current() ? 20 : -1; });
    return inner.value_or(-2) + 1;
  });
  EXPECT_EQ(answer, 21);
}

TEST(MainThread, NothingIsAcceptedOrAwaitedOnceTheLoopHasEnded) {
  auto main = std::make_shared<MainThread>();
  main->open();  // this thread "owns" the loop but never runs it, like a loop that just ended

  // A caller on another thread waits until close() drops its task, then learns it never ran.
  std::atomic<bool> ran{false};
  auto waiting = std::async(std::launch::async, [&] {
    return main->call([&] {
      ran = true;
      return 1;
    });
  });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  main->close();
  EXPECT_EQ(waiting.get(), std::nullopt);

  EXPECT_FALSE(main->post([&] { ran = true; }));
  EXPECT_EQ(main->call([] { return 1; }), std::nullopt);
  EXPECT_FALSE(main->is_open());
  EXPECT_FALSE(main->is_current());
  while (g_main_context_iteration(nullptr, FALSE)) {  // the idle source of the dropped task finds nothing
  }
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace platform::webview
