// Method registry: maps each bound method name to a handler over JSON positional arguments.
#pragma once

#include <functional>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace brimvale::bridge {

using Json = nlohmann::json;

// The outcome of one bound-method call: a JSON value, or an error text for the page.
struct CallResult {
  bool ok = true;
  Json value;         // meaningful when ok
  std::string error;  // meaningful when !ok

  static CallResult success(Json v = nullptr) { return {true, std::move(v), {}}; }
  static CallResult failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

// A handler receives the JSON array of positional arguments. It may run on any thread and
// may emit events. A nlohmann::json exception thrown while reading arguments becomes an
// "invalid arguments" failure; any other exception becomes a failure with its text.
using MethodHandler = std::function<CallResult(const Json& args)>;

// Thread-safe: methods are usually registered once, calls may come from many threads at once.
class MethodRegistry {
 public:
  // Registering a name twice replaces the earlier handler.
  void add(std::string name, MethodHandler handler);

  // Runs the handler of `name`. Unknown names answer "unknown method: <name>"; a non-array
  // `args` answers "invalid arguments for <name>: expected a JSON array".
  [[nodiscard]] CallResult call(std::string_view name, const Json& args) const;

  [[nodiscard]] bool contains(std::string_view name) const;
  [[nodiscard]] std::vector<std::string> names() const;  // sorted

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, MethodHandler, std::less<>> handlers_;  // guarded by mutex_
};

}  // namespace brimvale::bridge
