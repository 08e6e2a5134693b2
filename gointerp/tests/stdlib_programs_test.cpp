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

class GoProgram : public ::testing::TestWithParam<std::string> {};

TEST_P(GoProgram, MatchesGoRun) {
  fs::path base = programsDir() / GetParam();
  std::string src = readText(base.string() + ".go");
  // A program may name a language feature the compiler does not support yet.
  if (src.rfind("// needs: ", 0) == 0) GTEST_SKIP() << src.substr(3, src.find('\n') - 3);
  testing::Run r = testing::runGo(src);
  ASSERT_EQ(r.compileError, "");
  EXPECT_EQ(r.out, readText(base.string() + ".out"));
  std::string wantErr = readText(base.string() + ".err");
  if (r.panic.empty()) {
    EXPECT_EQ(r.err, wantErr);
  } else {
    EXPECT_EQ(wantErr.substr(0, wantErr.find('\n')), r.panic);
  }
  EXPECT_EQ(r.exitCode, std::stoi(readText(base.string() + ".exit")));
}

INSTANTIATE_TEST_SUITE_P(Stdlib, GoProgram, ::testing::ValuesIn(programNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
}  // namespace gointerp::stdlib
