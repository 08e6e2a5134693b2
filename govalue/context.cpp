// This file implements contexts: the cancellation tree, deadlines on one timer thread, and values.
#include "govalue/context.h"

#include <map>
#include <thread>

#include "govalue/errors.h"
#include "govalue/methods.h"

namespace govalue::context {

namespace {

// One thread serves every deadline: it sleeps until the earliest one.
class DeadlineTimer {
 public:
  static DeadlineTimer& get() {
    static DeadlineTimer* t = new DeadlineTimer();  // lives for the process; its thread never joins
    return *t;
  }

  // The first call starts the thread. The notify cuts short a sleep towards a later deadline, so
  // run looks at the queue again.
  void add(Clock::time_point when, std::weak_ptr<Context> ctx, std::function<void(Context&)> fire) {
    std::lock_guard lock(mu_);
    queue_.emplace(when, Entry{std::move(ctx), std::move(fire)});
    if (!started_) {
      started_ = true;
      std::thread([this] { run(); }).detach();
    }
    cv_.notify_one();
  }

 private:
  struct Entry {
    std::weak_ptr<Context> ctx;
    std::function<void(Context&)> fire;
  };

  void run() {
    std::unique_lock lock(mu_);
    for (;;) {
      if (queue_.empty()) {
        cv_.wait(lock);
        continue;
      }
      auto when = queue_.begin()->first;
      if (Clock::now() < when) {
        // Waking may mean that an earlier deadline was added, so the loop reads the front again:
        // asleep until second 10, an entry added for second 4 makes the next pass sleep until 4.
        cv_.wait_until(lock, when);
        continue;
      }
      Entry e = std::move(queue_.begin()->second);
      queue_.erase(queue_.begin());
      // Firing cancels a context, whose callbacks may add deadlines in turn; add takes mu_, so
      // holding it here would deadlock. An entry whose context is already gone is dropped.
      lock.unlock();
      if (auto c = e.ctx.lock()) e.fire(*c);
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::multimap<Clock::time_point, Entry> queue_;
  bool started_ = false;
};

const Type* deadlineExceededType() {
  static const Type* t = [] {
    Type* d = newNamed("deadlineExceededError", "context", "context", structOf({}));
    d->addMethod(nativeMethod("Error", funcOf({}, {types::String()}, false), false, [](std::span<const Value>) {
      return std::vector<Value>{Value::String("context deadline exceeded")};
    }));
    const Type* boolFn = funcOf({}, {types::Bool()}, false);
    d->addMethod(nativeMethod("Temporary", boolFn, false,
                              [](std::span<const Value>) { return std::vector<Value>{Value::Bool(true)}; }));
    d->addMethod(nativeMethod("Timeout", boolFn, false,
                              [](std::span<const Value>) { return std::vector<Value>{Value::Bool(true)}; }));
    return d;
  }();
  return t;
}

// Makes the protected constructor and cancel reachable for make_shared and for the lambdas below.
class Node final : public Context {
 public:
  Node(ContextPtr parent, std::optional<Clock::time_point> deadline) : Context(std::move(parent), deadline) {}
  using Context::cancel;
};

}  // namespace

const Value& Canceled() {
  static const Value v = errors::New("context canceled");
  return v;
}

const Value& DeadlineExceeded() {
  static const Value v = Value::zero(deadlineExceededType());
  return v;
}

Context::Context(ContextPtr parent, std::optional<Clock::time_point> deadline) : parent_(std::move(parent)) {
  deadline_ = deadline;
  // The earlier deadline wins: under a parent ending at second 5, a child asking for 10 gets 5,
  // and one asking for 3 keeps 3.
  if (parent_ && parent_->deadline_ && (!deadline_ || *parent_->deadline_ < *deadline_)) deadline_ = parent_->deadline_;
}

Context::~Context() {
  // The handle stays 0 when the parent had already ended on attaching, as nothing was registered
  // then.
  if (parent_ && parentHandle_) parent_->removeOnDone(parentHandle_);
}

// Must run once a shared_ptr owns the object, so not from the constructor: weak_from_this would be
// empty there and cancellation would not reach this context.
void Context::attachToParent() {
  if (!parent_) return;
  std::weak_ptr<Context> self = weak_from_this();
  // The parent holds its child weakly, so a dropped child can be freed. The plain pointer p avoids
  // a cycle through the parent's own callback list and is used only while the parent is running
  // the callback.
  parentHandle_ = parent_->onDone([self, p = parent_.get()] {
    if (auto c = self.lock()) c->cancel(p->err());
  });
}

Value Context::err() const {
  if (!done()) return Value();
  std::lock_guard lock(mu_);
  return err_;
}

std::optional<Clock::time_point> Context::deadline() const { return deadline_; }

Value Context::value(const Value& key) const {
  // Walks from this context towards the root, so the nearest entry hides one with an equal key
  // further up.
  for (const Context* c = this; c; c = c->parent_.get())
    if (c->hasValue_ && equalNoThrow(c->key_, key)) return c->val_;
  return Value();
}

bool Context::waitUntil(Clock::time_point t) const {
  std::unique_lock lock(mu_);
  // cancel sets the flag under mu_, so the end cannot slip in between this check and the sleep.
  return cv_.wait_until(lock, t, [&] { return err_set_.load(); });
}

void Context::wait() const {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return err_set_.load(); });
}

uint64_t Context::onDone(std::function<void()> f) {
  {
    std::lock_guard lock(mu_);
    if (!err_set_) {
      uint64_t h = nextHandle_++;
      callbacks_.emplace_back(h, std::move(f));
      return h;
    }
  }
  // Runs outside the lock because f may call err() on this context, which locks mu_ again.
  f();
  return 0;
}

void Context::removeOnDone(uint64_t handle) {
  std::lock_guard lock(mu_);
  // An unknown handle changes nothing, and a callback that cancel has already swapped out still
  // runs.
  std::erase_if(callbacks_, [&](const auto& c) { return c.first == handle; });
}

void Context::cancel(const Value& err) {
  std::vector<std::pair<uint64_t, std::function<void()>>> callbacks;
  {
    std::lock_guard lock(mu_);
    // The first cause stays: a deadline firing after a manual cancel leaves Canceled in place.
    if (err_set_) return;
    err_ = err;
    // Set after err_, so whoever sees done() as true also finds the cause.
    err_set_.store(true, std::memory_order_release);
    callbacks.swap(callbacks_);
  }
  cv_.notify_all();
  // The callbacks were moved out under the lock and run without it, since a child's callback reads
  // this context's err().
  for (auto& c : callbacks) c.second();
}

ContextPtr Background() {
  static const ContextPtr bg = std::make_shared<Node>(nullptr, std::nullopt);
  return bg;
}

std::pair<ContextPtr, std::function<void()>> WithCancel(const ContextPtr& parent) {
  auto c = std::make_shared<Node>(parent, std::nullopt);
  c->attachToParent();
  std::weak_ptr<Node> weak = c;
  return {c, [weak] {
            if (auto n = weak.lock()) n->cancel(Canceled());
          }};
}

std::pair<ContextPtr, std::function<void()>> WithDeadline(const ContextPtr& parent, Clock::time_point deadline) {
  auto c = std::make_shared<Node>(parent, deadline);
  c->attachToParent();
  // A parent that has already ended passed its own error on during attaching, so no timer entry is
  // needed.
  if (!c->done()) {
    // Compares the effective deadline, which may be the parent's earlier one; if it has passed,
    // the context is returned already ended.
    if (Clock::now() >= *c->deadline()) {
      c->cancel(DeadlineExceeded());
    } else {
      DeadlineTimer::get().add(*c->deadline(), c, [](Context& ctx) {
        static_cast<Node&>(ctx).cancel(DeadlineExceeded());
      });
    }
  }
  std::weak_ptr<Node> weak = c;
  // The cancel function holds the context weakly, so keeping the function alone does not keep the
  // context alive.
  return {c, [weak] {
            if (auto n = weak.lock()) n->cancel(Canceled());
          }};
}

std::pair<ContextPtr, std::function<void()>> WithTimeout(const ContextPtr& parent, Clock::duration timeout) {
  return WithDeadline(parent, Clock::now() + timeout);
}

ContextPtr WithValue(const ContextPtr& parent, Value key, Value val) {
  auto c = std::make_shared<Node>(parent, std::nullopt);
  c->key_ = std::move(key);
  c->val_ = std::move(val);
  c->hasValue_ = true;
  // Comes after the key and value are stored, so the context is complete before the parent can
  // reach it.
  c->attachToParent();
  return c;
}

}  // namespace govalue::context
