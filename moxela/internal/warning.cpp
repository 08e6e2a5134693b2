// This file implements the warning a list or table logs and keeps as its last error.
#include "moxela/internal/warning.h"

#include <memory>
#include <string>

#include "govalue/fmt.h"
#include "govalue/time.h"
#include "moxela/logger.h"

namespace moxela::internal {

ErrorInfoRef logWarning(std::string_view package, std::string_view fn, std::string_view format,
                        std::span<const govalue::Value> args) {
  std::string message = govalue::fmt::Sprintf(format, args);
  LogWarning(package, fn, "%s", message);
  auto info = std::make_shared<ErrorInfo>();
  info->Level = LogLevelWarning;
  info->PackageName = std::string(package);
  info->FuncName = std::string(fn);
  info->Message = std::move(message);
  info->Timestamp = govalue::gotime::Time::Now();
  return info;
}

}  // namespace moxela::internal
