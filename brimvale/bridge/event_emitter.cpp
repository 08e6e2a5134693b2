// Event emitter: ordered delivery of backend events to every subscribed host.
#include "brimvale/bridge/event_emitter.h"

namespace brimvale::bridge {

EventEmitter::SubscriptionId EventEmitter::subscribe(EventListener listener) {
  std::lock_guard lock(mutex_);
  // Ids only count up, so a removed listener's id is not handed to a later one.
  SubscriptionId id = next_id_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void EventEmitter::unsubscribe(SubscriptionId id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

void EventEmitter::emit(std::string_view name, const nlohmann::json& payload) {
  // Held while the listeners run, which makes unsubscribe on another thread wait for them. The
  // mutex is recursive, so a listener may itself emit.
  std::lock_guard lock(mutex_);
  for (auto& [id, listener] : listeners_) listener(name, payload);
}

bool EventEmitter::has_listeners() const {
  std::lock_guard lock(mutex_);
  return !listeners_.empty();
}

}  // namespace brimvale::bridge
