// This file implements the script-run helper of the library's tests: each script runs in a
// process of its own (moxela-run --plain), so no run sees another's process-wide state.
#include "moxela/tests/script_harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace moxela::testing {

namespace {

namespace fs = std::filesystem;

}  // namespace

std::string readText(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

ScriptRun runScript(std::string_view src) {
  char dirTemplate[] = "/tmp/moxela-script-XXXXXX";
  fs::path dir = ::mkdtemp(dirTemplate);
  std::ofstream(dir / "main.go", std::ios::binary) << src;
  std::string command = std::string("'") + MOXELA_RUN + "' --plain '" + (dir / "main.go").string() + "' > '" +
                        (dir / "out").string() + "' 2> '" + (dir / "err").string() + "'";
  int status = std::system(command.c_str());
  ScriptRun run;
  run.output = readText((dir / "out").string());
  run.error = readText((dir / "err").string());
  if (!run.error.empty() && run.error.back() == '\n') run.error.pop_back();
  if (status != 0 && run.error.empty()) run.error = "exit status " + std::to_string(status);
  fs::remove_all(dir);
  return run;
}

}  // namespace moxela::testing
