// The process-wide error buffer: records of every warning and fatal message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "govalue/time.h"
#include "moxela/config.h"

namespace moxela {

enum ErrPoppingMode : int {
  ErrPoppingModeFIFO = 0,
  ErrPoppingModeLIFO = 1,
};

// One stored record as scripts see it; also a list's or table's last error.
struct ErrorInfo {
  LogLevel Level = LogLevelDebug;
  std::string PackageName;
  std::string FuncName;
  std::string Message;
  govalue::gotime::Time Timestamp;

  // "[LEVEL] Package.Func: Message"
  std::string Error() const;
};

using ErrorInfoRef = std::shared_ptr<const ErrorInfo>;

std::pair<LogLevel, std::string> PopError(ErrPoppingMode mode);
std::pair<LogLevel, std::string> PopErrorByPackageName(std::string_view packageName, ErrPoppingMode mode);
std::pair<LogLevel, std::string> PopErrorByFuncName(std::string_view packageName, std::string_view funcName,
                                                    ErrPoppingMode mode);
// The callback runs after the buffer lock is released, so it may use the buffer.
void PopErrorAndCallback(ErrPoppingMode mode,
                         const std::function<void(LogLevel, std::string_view, std::string_view,
                                                  std::string_view)>& callback);
// Null for an empty buffer.
std::shared_ptr<ErrorInfo> PeekError(ErrPoppingMode mode);
std::shared_ptr<ErrorInfo> PopErrorInfo(ErrPoppingMode mode);
std::vector<ErrorInfo> GetAllErrors();
std::vector<ErrorInfo> PopAllErrors();
std::vector<ErrorInfo> GetErrorsByLevel(LogLevel level);
std::vector<ErrorInfo> GetErrorsByPackage(std::string_view packageName);
void ClearErrors();
int64_t GetErrorCount();
bool HasError();
bool HasErrorAboveLevel(LogLevel level);

namespace internal {
// Queues a record for the consumer (waits while 1024 are pending).
void enqueueError(LogLevel level, std::string_view pkg, std::string_view fn, std::string message,
                  const govalue::gotime::Time& when);
// Waits until every record queued so far is in the buffer (tests, fatal path).
void waitErrorQueueDrained();
// Starts the consumer once; called at library start-up.
void startErrorConsumer();
}  // namespace internal

}  // namespace moxela
