// The library's process-wide configuration record, its log levels and version constants.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace moxela {

inline constexpr std::string_view Version = "0.2.13";
inline constexpr std::string_view VersionName = "Flax-2";

// Any integer is a valid level: above LogLevelFatal silences all but fatal
// lines, below LogLevelDebug lets everything through.
enum LogLevel : int {
  LogLevelDebug = 0,
  LogLevelInfo = 1,
  LogLevelWarning = 2,
  LogLevelFatal = 3,
};

// "DEBUG", "INFO", "WARNING", "FATAL", any other value "UNKNOWN".
std::string_view LogLevelString(LogLevel level);

// Called once per stored error record with (level, package, function, message).
using ErrHandlingFunc =
    std::function<void(LogLevel, std::string_view, std::string_view, std::string_view)>;

// Each field is read and written as one indivisible value: readers take the
// current value at the moment of use, no lock spans fields.
class ConfigStruct {
 public:
  constexpr ConfigStruct() = default;
  void SetLogLevel(LogLevel level) { logLevel_.store(level, std::memory_order_relaxed); }
  LogLevel GetLogLevel() const { return logLevel_.load(std::memory_order_relaxed); }
  void SetUseColoredOutput(bool on) { coloredOutput_.store(on, std::memory_order_relaxed); }
  bool GetDoesUseColoredOutput() const { return coloredOutput_.load(std::memory_order_relaxed); }
  void SetDontPanic(bool on) { dontPanic_.store(on, std::memory_order_relaxed); }
  bool GetDontPanicStatus() const { return dontPanic_.load(std::memory_order_relaxed); }
  // An empty function removes the handler.
  void SetDefaultErrHandlingFunc(ErrHandlingFunc fn);
  // Null when none is set.
  std::shared_ptr<const ErrHandlingFunc> GetDefaultErrHandlingFunc() const;
  // Turns serialisation of list and table operations off until SetDefaultConfig.
  void Dangerously_TurnOffThreadSafety();
  bool threadSafe() const { return threadSafe_.load(std::memory_order_acquire); }

 private:
  friend void SetDefaultConfig();
  std::atomic<LogLevel> logLevel_{LogLevelInfo};
  std::atomic<bool> coloredOutput_{true};
  std::atomic<bool> dontPanic_{false};
  mutable std::mutex handlerMu_;
  std::shared_ptr<const ErrHandlingFunc> handler_;
  std::atomic<bool> threadSafe_{true};
};

// The one configuration record of the process.
ConfigStruct& Config();

// Puts every field back to its default (thread safety on, no handler); logs nothing.
void SetDefaultConfig();

}  // namespace moxela
