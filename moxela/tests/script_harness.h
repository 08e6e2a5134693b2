// Test helper: runs a Go script with the library's tables loaded and captures everything it prints.
#pragma once

#include <string>
#include <string_view>

namespace moxela::testing {

struct ScriptRun {
  std::string output;  // the script's and the library's standard output and error, in order
  std::string error;   // the run's error text ("" when it ended well)
};

// The whole content of a file ("" when it cannot be read).
std::string readText(const std::string& path);

// Runs src (a whole file, or a text without package clause as the runner takes it) in a
// fresh process and interpreter, with coloured library output and log lines off.
ScriptRun runScript(std::string_view src);

}  // namespace moxela::testing
