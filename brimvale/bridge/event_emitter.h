// Event emitter: fans backend events (a name and one JSON payload) out to the hosts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brimvale::bridge {

using EventListener = std::function<void(std::string_view name, const nlohmann::json& payload)>;

// Thread-safe. `emit` may be called from any thread; listeners run on the emitting thread, one
// emit at a time, so every listener sees events in one global order (the order of `emit`).
class EventEmitter {
 public:
  using SubscriptionId = std::uint64_t;

  SubscriptionId subscribe(EventListener listener);
  // After this returns, the listener is not called again and no call of it is in progress.
  // Must not be called from inside a listener.
  void unsubscribe(SubscriptionId id);

  void emit(std::string_view name, const nlohmann::json& payload);

  [[nodiscard]] bool has_listeners() const;

 private:
  // One lock for delivery and the listener map: delivery order equals emit order.
  mutable std::recursive_mutex mutex_;
  std::map<SubscriptionId, EventListener> listeners_;  // guarded by mutex_
  SubscriptionId next_id_ = 1;                         // guarded by mutex_
};

}  // namespace brimvale::bridge
