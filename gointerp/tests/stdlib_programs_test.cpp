// Runs the Go programs in stdlib_programs and compares their output and exit status with go run's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gointerp/tests/stdlib_harness.h"

namespace gointerp::stdlib {
namespace {

namespace fs = std::filesystem;

fs::path programsDir() { return fs::path(BRIMVALE_SOURCE_DIR) / "gointerp/tests/stdlib_programs"; }

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> programNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(programsDir())) {
    if (e.path().extension() == ".go") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the program called name and compares it with go run's outcome; false when skipped.
bool expectMatchesGoRun(const std::string& name) {
  fs::path base = programsDir() / name;
  std::string src = readText(base.string() + ".go");
  // A program may name a language feature the compiler does not support yet.
  if (src.rfind("// needs: ", 0) == 0) return false;
  // A program may change the working directory into a folder it then removes, as a process
  // of its own may: the next program in this process starts where the test started.
  const fs::path cwd = fs::current_path();
  testing::Run r = testing::runGo(src);
  fs::current_path(cwd);
  EXPECT_EQ(r.compileError, "");
  if (!r.compileError.empty()) return true;
  EXPECT_EQ(r.out, readText(base.string() + ".out"));
  std::string wantErr = readText(base.string() + ".err");
  if (r.panic.empty()) {
    EXPECT_EQ(r.err, wantErr);
  } else {
    EXPECT_EQ(wantErr.substr(0, wantErr.find('\n')), r.panic);
  }
  EXPECT_EQ(r.exitCode, std::stoi(readText(base.string() + ".exit")));
  return true;
}

class GoProgram : public ::testing::TestWithParam<std::string> {};

TEST_P(GoProgram, MatchesGoRun) {
  if (!expectMatchesGoRun(GetParam())) GTEST_SKIP() << "needs a feature not supported yet";
}

// One after another in one process, each program starts from the packages the programs
// before it checked (ctest runs each case above in a process of its own).
TEST(StdlibPrograms, RunOneAfterAnotherFromCheckedPackages) {
  for (const std::string& name : programNames()) {
    SCOPED_TRACE(name);
    expectMatchesGoRun(name);
  }
}

INSTANTIATE_TEST_SUITE_P(Stdlib, GoProgram, ::testing::ValuesIn(programNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
}  // namespace gointerp::stdlib
