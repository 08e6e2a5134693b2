// This file implements the library's one-time start-up.
#include "moxela/init.h"

#include <atomic>
#include <mutex>

#include "moxela/config.h"
#include "moxela/error_buffer.h"
#include "moxela/logger.h"

// The column calculation language enters its standard functions here when it
// is linked in; until then start-up skips the step.
namespace moxela::internal::ccl {
__attribute__((weak)) void RegisterStandardFunctions();
}

namespace moxela {

namespace {
std::atomic<bool> started{false};
}  // namespace

void EnsureStarted() {
  if (started.load(std::memory_order_acquire)) return;
  static std::once_flag once;
  std::call_once(once, [] {
    internal::startErrorConsumer();
    SetDefaultConfig();
    if (&internal::ccl::RegisterStandardFunctions != nullptr) internal::ccl::RegisterStandardFunctions();
    started.store(true, std::memory_order_release);
    LogInfo("", "", std::string("Welcome to Moxela %s(v%s)!!\nOfficial website: ") + std::string(internal::kSiteAddress) +
                        "\n\n",
            std::string(VersionName), std::string(Version));
  });
}

}  // namespace moxela
