// The two function registries, the calls into them and the value walk.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "moxela/internal/ccl/ccl_value.h"

namespace moxela::internal::ccl {

// A scalar function takes the values of its arguments for one row.
using ScalarFunction = std::function<Result<Value>(std::span<const Value> args)>;
// An aggregate function takes one list of values per argument.
using ValueLists = std::span<const std::span<const Value>>;
using AggregateFunction = std::function<Result<Value>(ValueLists lists)>;

// A standard aggregate over float64 numbers (payload words), fed in walk
// order a run at a time: the same additions and comparisons, in the same
// order, as the function makes over the numbers held as values, so an
// argument may come whole or in pieces and gives the same result.
class FloatsFold {
 public:
  enum class Kind : uint8_t { Sum, Avg, Count, Max, Min };
  explicit FloatsFold(Kind kind);
  void add(std::span<const govalue::Word> numbers);
  Value result() const;

 private:
  Kind kind_;
  double acc_;  // the running sum, or the best number so far
  int64_t count_ = 0;
};

// Registry entries; `pure` entries (the standard functions) have no effects
// and may be called from several threads at once.
struct ScalarEntry {
  ScalarFunction fn;
  bool pure = false;
};
struct AggregateEntry {
  AggregateFunction fn;
  bool pure = false;
  std::optional<FloatsFold::Kind> floats;  // the standard aggregates' way over number columns
};

// Lookups by std::string_view without building a std::string.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A registry state: replaced as a whole on each registration, so evaluations
// read one unchanging state without locks.
struct Registries {
  std::unordered_map<std::string, ScalarEntry, NameHash, std::equal_to<>> functions;
  std::unordered_map<std::string, AggregateEntry, NameHash, std::equal_to<>> aggregates;
  const ScalarEntry* findFunction(std::string_view upperName) const;
  const AggregateEntry* findAggregate(std::string_view upperName) const;
};
std::shared_ptr<const Registries> currentRegistries();

void RegisterFunction(std::string_view name, ScalarFunction fn);
void RegisterAggregateFunction(std::string_view name, AggregateFunction fn);
// For the standard functions: registered as pure.
void registerPureFunction(std::string_view name, ScalarFunction fn);
void registerPureAggregate(std::string_view name, AggregateFunction fn,
                           std::optional<FloatsFold::Kind> floats = std::nullopt);
void RegisterStandardFunctions();

// Names are matched in upper case.
std::string upperName(std::string_view name);

// Open function calls of one top-level evaluation.
struct CallCounter {
  int depth = 0;
};
inline constexpr int maxCallDepth = 20;

Result<Value> callFunction(const Registries& reg, CallCounter& calls, std::string_view name,
                           std::span<const Value> args);
Result<Value> callAggregateFunction(const Registries& reg, std::string_view name, ValueLists lists);
// The aggregate's entry; null when the name is not registered.
const AggregateEntry* findAggregateEntry(const Registries& reg, std::string_view name);

// Visits every non-nil value of the lists in order, walking into nested lists.
template <class F>
void forEachValue(ValueLists lists, F&& action);

namespace detail {
template <class F>
void walkValue(const Value& v, F& action) {
  if (v.isNil()) return;
  if (isList(v)) {
    int64_t n = v.len();
    for (int64_t i = 0; i < n; ++i) walkValue(v.index(i), action);
    return;
  }
  action(v);
}
}  // namespace detail

template <class F>
void forEachValue(ValueLists lists, F&& action) {
  for (const auto& list : lists)
    for (const Value& v : list) detail::walkValue(v, action);
}

}  // namespace moxela::internal::ccl
