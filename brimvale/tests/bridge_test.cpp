// Tests of the method registry and the event emitter.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "brimvale/bridge/event_emitter.h"
#include "brimvale/bridge/method_registry.h"

namespace brimvale::bridge {
namespace {

// Checks that a registry of named handlers returns the tested failures as text in the result, and
// that an emitter gives its listeners events in one shared order. Handlers are added before they
// are called with JSON arguments. The emitter test joins its four threads before reading what the
// listeners stored, then unsubscribes one listener and emits once more.
TEST(MethodRegistry, CallsHandlersAndReportsFailuresAsText) {
  MethodRegistry registry;
  registry.add("Echo", [](const Json& args) { return CallResult::success(args.at(0).get<std::string>()); });
  registry.add("Fail", [](const Json&) { return CallResult::failure("file not found: a.go"); });

  struct Case {
    const char* method;
    Json args;
    bool ok;
    Json value;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"Echo", Json::array({"hi"}), true, "hi", ""},
      {"Fail", Json::array(), false, nullptr, "file not found: a.go"},
      {"Missing", Json::array(), false, nullptr, "unknown method: Missing"},
      {"Echo", Json::object(), false, nullptr, "invalid arguments for Echo: expected a JSON array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    CallResult r = registry.call(c.method, c.args);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.value, c.value);
    } else {
      EXPECT_EQ(r.error, c.error);
    }
  }
}

TEST(MethodRegistry, WrongArgumentTypesBecomeAnErrorInsteadOfEscaping) {
  MethodRegistry registry;
  registry.add("Echo", [](const Json& args) { return CallResult::success(args.at(0).get<std::string>()); });
  // The empty array makes at(0) throw for a missing element; [42] gets past that and fails in
  // get<std::string>().
  for (const Json& args : {Json::array(), Json::array({42})}) {
    CallResult r = registry.call("Echo", args);
    EXPECT_FALSE(r.ok);
    // rfind from position 0 is a prefix test, which leaves the wording after the prefix open.
    EXPECT_EQ(r.error.rfind("invalid arguments for Echo: ", 0), 0u) << r.error;
  }
  registry.add("Throws", [](const Json&) -> CallResult { throw std::runtime_error("disk on fire"); });
  EXPECT_EQ(registry.call("Throws", Json::array()).error, "disk on fire");
}

TEST(EventEmitter, EveryListenerSeesEventsInEmitOrderAcrossThreads) {
  EventEmitter emitter;
  // The listeners push without a lock, so the test depends on emit running them one at a time.
  std::vector<int> seen_a, seen_b;
  auto a = emitter.subscribe([&](std::string_view, const nlohmann::json& p) { seen_a.push_back(p.get<int>()); });
  emitter.subscribe([&](std::string_view, const nlohmann::json& p) { seen_b.push_back(p.get<int>()); });
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // The number is taken before emit, so another thread can overtake and 0 to 799 need not
      // arrive sorted; hence the two vectors are compared with each other.
      for (int i = 0; i < 200; ++i) emitter.emit("tick", next.fetch_add(1));
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(seen_a.size(), 800u);
  EXPECT_EQ(seen_a, seen_b);  // one global order, the same for every listener

  emitter.unsubscribe(a);
  emitter.emit("tick", -1);
  EXPECT_EQ(seen_a.size(), 800u);
  EXPECT_EQ(seen_b.back(), -1);
}

}  // namespace
}  // namespace brimvale::bridge
