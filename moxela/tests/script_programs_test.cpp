// Runs the scripts in tests/scripts with the library's tables and compares what they print.
//
// Each NAME.go has NAME.out (everything the script and the library print) and, when the run
// ends with an error, NAME.err (the error's text).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "moxela/tests/script_harness.h"

namespace moxela::testing {
namespace {

namespace fs = std::filesystem;

fs::path scriptsDir() { return fs::path(BRIMVALE_SOURCE_DIR) / "moxela/tests/scripts"; }

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> scriptNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(scriptsDir())) {
    if (e.path().extension() == ".go") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class LibraryScript : public ::testing::TestWithParam<std::string> {};

TEST_P(LibraryScript, PrintsWhatIsExpected) {
  fs::path base = scriptsDir() / GetParam();
  ScriptRun r = runScript(readText(base.string() + ".go"));
  EXPECT_EQ(r.output, readText(base.string() + ".out"));
  fs::path err = base.string() + ".err";
  EXPECT_EQ(r.error, fs::exists(err) ? readText(err) : "");
}

INSTANTIATE_TEST_SUITE_P(Scripts, LibraryScript, ::testing::ValuesIn(scriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
}  // namespace moxela::testing
