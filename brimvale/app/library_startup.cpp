// This file implements the library's start-up inside the IDE.
#include "brimvale/app/library_startup.h"

#include <mutex>

#include "govalue/methods.h"
#include "moxela/init.h"
#include "moxela/logger.h"

namespace brimvale {

void start_library() {
  static std::once_flag once;
  std::call_once(once, [] {
    moxela::EnsureStarted();
    moxela::SetFatalHandler(
        [](const std::string& message) { throw govalue::GoPanic(govalue::Value::String(message)); });
  });
}

}  // namespace brimvale
