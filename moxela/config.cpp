// This file implements the library's configuration record.
#include "moxela/config.h"

#include "moxela/logger.h"

namespace moxela {

// Holds the process-wide settings in the one record that Config() returns. Simple settings are
// atomics, while the error handler is a shared pointer guarded by a mutex.
std::string_view LogLevelString(LogLevel level) {
  switch (level) {
    case LogLevelDebug: return "DEBUG";
    case LogLevelInfo: return "INFO";
    case LogLevelWarning: return "WARNING";
    case LogLevelFatal: return "FATAL";
  }
  return "UNKNOWN";
}

ConfigStruct& Config() {
  // Constant-initialised with the defaults, so it is usable during static start-up.
  static constinit ConfigStruct config;
  return config;
}

void ConfigStruct::SetDefaultErrHandlingFunc(ErrHandlingFunc fn) {
  std::shared_ptr<const ErrHandlingFunc> next;
  // Built before locking, so the allocation and the move of the function happen outside the lock.
  // An empty function leaves next null, which removes the handler.
  if (fn) next = std::make_shared<const ErrHandlingFunc>(std::move(fn));
  std::lock_guard lock(handlerMu_);
  handler_ = std::move(next);
}

std::shared_ptr<const ErrHandlingFunc> ConfigStruct::GetDefaultErrHandlingFunc() const {
  // The caller gets its own reference, so it can call the handler without the lock, even while
  // another thread replaces it.
  std::lock_guard lock(handlerMu_);
  return handler_;
}

void ConfigStruct::Dangerously_TurnOffThreadSafety() {
  threadSafe_.store(false, std::memory_order_release);
  LogWarning("config", "Dangerously_TurnOffThreadSafety",
             "Thread safety is turned off. Data consistency is NOT guaranteed!\n"
             "It may be a mistake. Remove `Dangerously_TurnOffThreadSafety()` in your code to restore thread "
             "safety.");
}

void SetDefaultConfig() {
  // The fields are reset one after another, so a concurrent reader may see old and default values
  // side by side.
  ConfigStruct& c = Config();
  c.SetLogLevel(LogLevelInfo);
  c.SetUseColoredOutput(true);
  c.SetDontPanic(false);
  c.SetDefaultErrHandlingFunc(nullptr);
  c.threadSafe_.store(true, std::memory_order_release);
}

}  // namespace moxela
