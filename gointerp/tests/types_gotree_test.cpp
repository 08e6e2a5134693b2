// The type checker over Go's own trees: test programs that Go compiles, go/types' annotated test
// files, and every Go file of the tree without crashing or hanging.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "gointerp/tests/types_support.h"

namespace gointerp::types {
namespace {

namespace fs = std::filesystem;

const std::string kGoRoot = "/usr/share/go-1.19";
const std::string kData = std::string(BRIMVALE_SOURCE_DIR) + "/gointerp/tests/data/types/";

std::vector<std::string> ReadList(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(line);
  return out;
}

#define REQUIRE_GO_TREE() \
  if (!fs::is_directory(kGoRoot + "/test")) GTEST_SKIP() << kGoRoot << " missing: run scripts/setup.sh (golang-1.19-src)"

// Programs of Go's test tree marked "// run" (Go compiles and runs them) that import only packages
// the test importer declares: they check without a single error.
TEST(TypesGoTree, RunProgramsCheckCleanly) {
  REQUIRE_GO_TREE();
  std::vector<std::string> files = ReadList(kData + "go_run_programs.txt");
  ASSERT_GT(files.size(), 500u);
  std::ostringstream failures;
  for (const std::string& f : files) {
    std::string src = testing::ReadFile(kGoRoot + "/test/" + f);
    auto c = testing::CheckSource(f, src);
    if (!c.tree->ok()) continue;  // a syntax error is the parser's business
    if (!c.result.ok()) failures << "\n" << c.result.errors[0].String();
  }
  EXPECT_EQ(failures.str(), "");
}

// go/types' own annotated test files (without imports) whose ERROR lines we agree with: errors are
// reported on exactly the annotated lines. The list only grows.
TEST(TypesGoTree, AnnotatedTestFilesAgreeLineByLine) {
  REQUIRE_GO_TREE();
  const std::string dir = kGoRoot + "/src/go/types/testdata/";
  std::vector<std::string> files = ReadList(kData + "gotypes_testdata_agree.txt");
  const std::regex annotation(R"((/\*\s*ERROR)|(//\s*ERROR))");
  std::ostringstream failures;
  for (const std::string& f : files) {
    std::string src = testing::ReadFile(dir + f);
    std::set<int> want, got;
    std::istringstream lines(src);
    std::string line;
    for (int n = 1; std::getline(lines, line); n++)
      if (std::regex_search(line, annotation)) want.insert(n);
    auto c = testing::CheckSource(f, src);
    for (const Error& e : c.result.errors) got.insert(e.pos.line);
    if (want != got) {
      failures << "\n" << f << ":";
      for (int n : want)
        if (!got.count(n)) failures << " missing@" << n;
      for (int n : got)
        if (!want.count(n)) failures << " unexpected@" << n;
    }
  }
  EXPECT_EQ(failures.str(), "");
}

// Go's own "errorcheck" test programs whose ERROR lines we agree with: errors are reported on
// exactly the lines the compiler's tests expect them. The list only grows.
TEST(TypesGoTree, ErrorcheckProgramsAgreeLineByLine) {
  REQUIRE_GO_TREE();
  std::vector<std::string> files = ReadList(kData + "go_errorcheck_agree.txt");
  ASSERT_GT(files.size(), 300u);
  const std::regex annotation(R"(//\s*(GC_)?ERROR\b)");
  std::ostringstream failures;
  for (const std::string& f : files) {
    std::string src = testing::ReadFile(kGoRoot + "/test/" + f);
    std::set<int> want, got;
    std::istringstream lines(src);
    std::string line;
    for (int n = 1; std::getline(lines, line); n++)
      if (std::regex_search(line, annotation)) want.insert(n);
    auto c = testing::CheckSource(f, src);
    for (const Error& e : c.result.errors) got.insert(e.pos.line);
    if (want != got) {
      failures << "\n" << f << ":";
      for (int n : want)
        if (!got.count(n)) failures << " missing@" << n;
      for (int n : got)
        if (!want.count(n)) failures << " unexpected@" << n;
    }
  }
  EXPECT_EQ(failures.str(), "");
}

// Every Go file of the test tree and of go/types' test data: checking ends (with or without
// errors) whatever the file holds, including broken trees after syntax errors.
TEST(TypesGoTree, AnyFileChecksWithoutCrashing) {
  REQUIRE_GO_TREE();
  size_t count = 0;
  for (const std::string& root : {kGoRoot + "/test", kGoRoot + "/src/go/types/testdata"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".go") continue;
      std::string src = testing::ReadFile(entry.path().string());
      auto c = testing::CheckSource(entry.path().filename().string(), src);
      count++;
    }
  }
  EXPECT_GT(count, 2000u);
}

}  // namespace
}  // namespace gointerp::types
