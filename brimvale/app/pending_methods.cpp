// Bound methods whose subsystems are not built yet: each answers a clear "not available yet" error.
#include <utility>

#include "brimvale/app/app.h"

namespace brimvale {

void App::register_pending_methods() {
  static constexpr std::pair<std::string_view, std::string_view> kPending[] = {
      {"ExecuteGonoteCells", "notebooks are not available yet"},
      {"ExecuteGonote", "notebooks are not available yet"},
      {"ResetGonoteEnvironment", "notebooks are not available yet"},
      {"StopGonoteExecution", "notebooks are not available yet"},
  };
  for (const auto& [name, message] : kPending) {
    methods_.add(std::string(name), [message](const bridge::Json&) {
      return bridge::CallResult::failure(std::string(message));
    });
  }
}

}  // namespace brimvale
