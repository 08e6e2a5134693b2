// The request-id rendezvous between a waiting tool call and the page's posted answer.
#include "brimvale/mcp/pending_results.h"

namespace brimvale::mcp {

// Pairs each waiting call with one answer through a slot that both sides hold by shared pointer.
// The caller takes an id, adds a slot under it and then waits; a delivery finds the slot by id,
// fills it and wakes the waiter, which erases the entry. Closing marks present and future slots,
// so their waits end early.
std::string PendingResults::new_request_id() {
  using namespace std::chrono;
  const std::int64_t now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  std::int64_t last = last_number_.load();
  std::int64_t next = 0;
  do {
    // With 1000 handed out last, a clock reading 1000, or set back to 900, gives 1001. A failed
    // exchange reloads last, so the choice is made again.
    next = now > last ? now : last + 1;
  } while (!last_number_.compare_exchange_weak(last, next));
  return "req-" + std::to_string(next);
}

void PendingResults::add(const std::string& id) {
  auto slot = std::make_shared<Slot>();
  std::lock_guard lock(map_mu_);
  slot->closed = closed_;
  slots_[id] = std::move(slot);
}

WaitOutcome PendingResults::wait(const std::string& id, std::chrono::milliseconds timeout) {
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(map_mu_);
    if (auto it = slots_.find(id); it != slots_.end()) slot = it->second;
  }
  WaitOutcome outcome;
  if (slot) {
    std::unique_lock lock(slot->mu);
    slot->filled.wait_for(lock, timeout, [&] { return slot->answer.has_value() || slot->closed; });
    // Checked before closed, so an answer that arrived ahead of close() is still returned.
    if (slot->answer) {
      outcome.answer = std::move(slot->answer);
    } else {
      outcome.error = slot->closed ? kStoppedError : kTimeoutError;
    }
  } else {
    outcome.error = kTimeoutError;
  }
  // The slot's lock is already released here: close() locks the map and then a slot, and the
  // opposite order could deadlock.
  std::lock_guard lock(map_mu_);
  slots_.erase(id);
  return outcome;
}

void PendingResults::deliver(std::string_view id, std::string text) {
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(map_mu_);
    auto it = slots_.find(id);
    if (it == slots_.end()) return;
    slot = it->second;
  }
  std::lock_guard lock(slot->mu);
  if (slot->answer || slot->closed) return;
  slot->answer = std::move(text);
  slot->filled.notify_all();
}

void PendingResults::close() {
  std::lock_guard lock(map_mu_);
  closed_ = true;
  for (auto& [id, slot] : slots_) {
    std::lock_guard slot_lock(slot->mu);
    slot->closed = true;
    slot->filled.notify_all();
  }
}

std::size_t PendingResults::size() const {
  std::lock_guard lock(map_mu_);
  return slots_.size();
}

}  // namespace brimvale::mcp
