// Queue of work for the GTK main loop thread, fed from any thread.
#include "platform/webview/main_thread.h"

#include <glib.h>

#include <memory>

namespace platform::webview {

namespace {

struct SourceData {
  std::shared_ptr<MainThread> owner;
};

}  // namespace

void MainThread::open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  loop_thread_ = std::this_thread::get_id();
}

void MainThread::close() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    open_ = false;
    dropped.swap(tasks_);
  }
  // Destroyed outside the lock: a dropped task's captures may wake a waiting caller.
  dropped.clear();
}

bool MainThread::is_current() const {
  std::lock_guard lock(mutex_);
  return open_ && loop_thread_ == std::this_thread::get_id();
}

bool MainThread::is_open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

bool MainThread::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (!open_) {
      return false;
    }
    tasks_.push_back(std::move(task));
  }
  // An idle source per task, always dispatched later by the loop (never inline in the caller).
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        static_cast<SourceData*>(data)->owner->run_next();
        return G_SOURCE_REMOVE;
      },
      std::make_unique<SourceData>(SourceData{shared_from_this()}).release(),
      [](gpointer data) { std::unique_ptr<SourceData>(static_cast<SourceData*>(data)); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  return true;
}

void MainThread::run_next() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) {
      return;  // dropped by close()
    }
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
}

}  // namespace platform::webview
