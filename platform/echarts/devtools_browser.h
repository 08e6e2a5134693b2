// A headless Chromium started by us and spoken to over the DevTools protocol on a pipe pair
// (--remote-debugging-pipe): messages are JSON texts ended by a NUL byte.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::echarts {

class DevToolsBrowser {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the browser; ok() tells whether it runs. Everything the browser does must end by
  // the deadline: later calls fail with a time-out.
  DevToolsBrowser(std::string_view program, Clock::time_point deadline);
  // Closes the browser and ends its whole process group; removes its profile folder.
  ~DevToolsBrowser();
  DevToolsBrowser(const DevToolsBrowser&) = delete;
  DevToolsBrowser& operator=(const DevToolsBrowser&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Sends a command (to a page session when sessionId is not empty) and waits for its answer.
  // Returns its "result"; on failure empty and error() says why.
  nlohmann::json call(std::string_view method, nlohmann::json params, std::string_view sessionId = {});
  // Waits for an event of that method on that session; false and error() on failure.
  bool waitForEvent(std::string_view method, std::string_view sessionId);

 private:
  void start(std::string_view program);
  bool send(const nlohmann::json& message);
  bool receive(nlohmann::json& message);
  void fail(std::string text);

  std::string error_;
  pid_t pid_ = -1;
  int toBrowser_ = -1;
  int fromBrowser_ = -1;
  std::string profileDir_;
  std::string pending_;                 // bytes read after the last complete message
  std::vector<nlohmann::json> events_;  // events met while waiting for answers
  int nextId_ = 1;
  Clock::time_point deadline_;
};

}  // namespace platform::echarts
