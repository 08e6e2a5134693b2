// This file implements the function registries and the two call operations.
#include "moxela/internal/ccl/ccl_functions.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "govalue/methods.h"

namespace moxela::internal::ccl {

namespace {

// Keeps the scalar and aggregate functions in one immutable Registries object and runs calls
// against whichever state the caller passes in. A registration goes through update, which copies
// the current object, changes the copy and swaps it in, while currentRegistries hands out shared
// ownership of the object in force. writeMutex is held for a whole update and stateMutex just
// while the pointer is read or replaced, taken in that order.
std::mutex& writeMutex() {
  static std::mutex m;
  return m;
}

// A function-local static is built on first use, so a registration made during the static
// initialisation of another source file finds an empty registry, not an unbuilt one. Read or
// assign it with stateMutex held.
std::shared_ptr<const Registries>& state() {
  static std::shared_ptr<const Registries> s = std::make_shared<const Registries>();
  return s;
}

std::mutex& stateMutex() {
  static std::mutex m;
  return m;
}

template <class Change>
void update(Change&& change) {
  std::lock_guard<std::mutex> w(writeMutex());
  // Without the outer lock, two concurrent registrations could copy the same state and the later
  // swap would drop the other's entry. currentRegistries locks stateMutex itself, so that mutex
  // must not be held yet.
  auto next = std::make_shared<Registries>(*currentRegistries());
  change(*next);
  std::lock_guard<std::mutex> s(stateMutex());
  state() = std::move(next);
}

}  // namespace

std::shared_ptr<const Registries> currentRegistries() {
  std::lock_guard<std::mutex> s(stateMutex());
  return state();
}

// The pointer is good for as long as this Registries object lives, so a caller keeps its
// shared_ptr while using the entry.
const ScalarEntry* Registries::findFunction(std::string_view upper) const {
  auto it = functions.find(upper);
  return it == functions.end() ? nullptr : &it->second;
}

const AggregateEntry* Registries::findAggregate(std::string_view upper) const {
  auto it = aggregates.find(upper);
  return it == aggregates.end() ? nullptr : &it->second;
}

std::string upperName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

void RegisterFunction(std::string_view name, ScalarFunction fn) {
  // Registering "abs" after "ABS" replaces the same entry. Replacing a standard function this way
  // also clears its pure flag.
  update([&](Registries& r) { r.functions[upperName(name)] = ScalarEntry{std::move(fn), false}; });
}

void RegisterAggregateFunction(std::string_view name, AggregateFunction fn) {
  // floats stays empty here, so replacing a standard aggregate also drops its fold over number
  // columns.
  update([&](Registries& r) { r.aggregates[upperName(name)] = AggregateEntry{std::move(fn), false}; });
}

void registerPureFunction(std::string_view name, ScalarFunction fn) {
  update([&](Registries& r) { r.functions[upperName(name)] = ScalarEntry{std::move(fn), true}; });
}

void registerPureAggregate(std::string_view name, AggregateFunction fn, std::optional<FloatsFold::Kind> floats) {
  update([&](Registries& r) { r.aggregates[upperName(name)] = AggregateEntry{std::move(fn), true, floats}; });
}

namespace {

// A fault inside a function is reported on standard output and the call gives nil.
Result<Value> reportFault(const std::string& description) {
  std::string line = "函數呼叫錯誤: " + description + "\n";
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return Value();
}

bool isUpper(std::string_view name) {
  for (char c : name)
    if (c >= 'a' && c <= 'z') return false;
  return true;
}

struct CallScope {
  // Counting in constructor and destructor keeps depth balanced on each way out of callFunction,
  // exceptions included.
  explicit CallScope(CallCounter& c) : counter(c) { ++counter.depth; }
  ~CallScope() { --counter.depth; }
  CallCounter& counter;
};

}  // namespace

Result<Value> callFunction(const Registries& reg, CallCounter& calls, std::string_view name,
                           std::span<const Value> args) {
  CallScope scope(calls);
  // From a fresh counter the twentieth open call still runs and the twenty-first fails, before its
  // name is looked up.
  if (calls.depth > maxCallDepth)
    return fail("callFunction: maximum function call depth exceeded, possibly recursive function calls");
  const ScalarEntry* e = isUpper(name) ? reg.findFunction(name) : reg.findFunction(upperName(name));
  if (!e) return fail("undefined function: %s", name);
  try {
    return e->fn(args);
  } catch (const govalue::GoPanic& p) {
    return reportFault(govalue::fmt::toString(p.value()));
  } catch (const std::logic_error& x) {
    return reportFault(x.what());
  } catch (const std::runtime_error& x) {
    return reportFault(x.what());
  } catch (const govalue::UncomparableError& x) {
    return reportFault(x.what());
  }
}

const AggregateEntry* findAggregateEntry(const Registries& reg, std::string_view name) {
  return isUpper(name) ? reg.findAggregate(name) : reg.findAggregate(upperName(name));
}

Result<Value> callAggregateFunction(const Registries& reg, std::string_view name, ValueLists lists) {
  const AggregateEntry* e = findAggregateEntry(reg, name);
  if (!e) return fail("undefined aggregate function: %s", name);
  // Unlike callFunction, this counts no depth and catches nothing, so an exception thrown by the
  // aggregate reaches the caller.
  return e->fn(lists);
}

}  // namespace moxela::internal::ccl

namespace moxela::internal::ccl {
// Library start-up reaches the standard functions through a weak reference;
// this strong one links them in wherever the registries are linked.
[[maybe_unused]] __attribute__((used)) static void (*const kLinkStandardFunctions)() = &RegisterStandardFunctions;
}  // namespace moxela::internal::ccl
