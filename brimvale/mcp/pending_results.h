// The request-id rendezvous: a tool call waits under a fresh id until the page posts the answer or time runs out.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace brimvale::mcp {

inline constexpr std::string_view kTimeoutError = "timeout waiting for execution result";
inline constexpr std::string_view kStoppedError = "MCP server stopped";

// The page's answer, or why none came.
struct WaitOutcome {
  std::optional<std::string> answer;
  std::string error;  // set when there is no answer

  [[nodiscard]] bool ok() const { return answer.has_value(); }
};

// Thread-safe. The map lock is held only to add, look up and remove entries: delivering never
// waits for a waiting call, and waiting never blocks a delivery of another id.
class PendingResults {
 public:
  // "req-" and a decimal number: the current time in nanoseconds, raised past the last id handed
  // out, so two calls in the same nanosecond still get different ids.
  std::string new_request_id();

  // Registers a one-slot mailbox under `id`; do this before the page can learn the id.
  void add(const std::string& id);

  // Waits for the answer under `id` (registered with `add`) and removes the entry either way.
  WaitOutcome wait(const std::string& id, std::chrono::milliseconds timeout);

  // Hands `text` to the call waiting under `id`. Unknown or expired ids, and a second answer for
  // the same id, are dropped without a word.
  void deliver(std::string_view id, std::string text);

  // Wakes every waiting call with kStoppedError; later waits end at once the same way.
  void close();

  [[nodiscard]] std::size_t size() const;

 private:
  struct Slot {
    std::mutex mu;
    std::condition_variable filled;
    std::optional<std::string> answer;  // guarded by mu; the first delivery wins
    bool closed = false;                // guarded by mu
  };

  std::atomic<std::int64_t> last_number_{0};
  mutable std::mutex map_mu_;
  std::map<std::string, std::shared_ptr<Slot>, std::less<>> slots_;  // guarded by map_mu_
  bool closed_ = false;                                              // guarded by map_mu_
};

}  // namespace brimvale::mcp
