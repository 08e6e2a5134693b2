// Method registry: name lookup and the uniform error texts of failed calls.
#include "brimvale/bridge/method_registry.h"

#include <exception>
#include <mutex>

namespace brimvale::bridge {

void MethodRegistry::add(std::string name, MethodHandler handler) {
  std::unique_lock lock(mutex_);
  handlers_.insert_or_assign(std::move(name), std::move(handler));
}

CallResult MethodRegistry::call(std::string_view name, const Json& args) const {
  MethodHandler handler;
  {
    std::shared_lock lock(mutex_);
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return CallResult::failure("unknown method: " + std::string(name));
    handler = it->second;
  }
  if (!args.is_array()) {
    return CallResult::failure("invalid arguments for " + std::string(name) + ": expected a JSON array");
  }
  try {
    return handler(args);
  } catch (const nlohmann::json::exception& e) {
    // Arguments of the wrong JSON type surface here; the page gets a text, not a dead call.
    return CallResult::failure("invalid arguments for " + std::string(name) + ": " + e.what());
  } catch (const std::exception& e) {
    // Calls run on threads of their own: nothing may escape and end the process.
    return CallResult::failure(e.what());
  }
}

bool MethodRegistry::contains(std::string_view name) const {
  std::shared_lock lock(mutex_);
  return handlers_.find(name) != handlers_.end();
}

std::vector<std::string> MethodRegistry::names() const {
  std::shared_lock lock(mutex_);
  std::vector<std::string> out;
  out.reserve(handlers_.size());
  for (const auto& [name, handler] : handlers_) out.push_back(name);
  return out;
}

}  // namespace brimvale::bridge
