// Trees and errors for tables of small programs, compared with dumps made by Go's own parser.
#include <gtest/gtest.h>

#include <string>

#include "gointerp/syntax/parser.h"
#include "gointerp/tests/syntax_dump.h"

namespace gointerp::syntax {
namespace {

using testing::DumpNodes;
using testing::DumpTree;
using testing::ReadFileOrEmpty;
using testing::SplitCases;

// Compares the parser's output with recorded dumps for two tables of cases. CompareCaseFile reads
// an input file and its golden file, splits both into named cases and checks that DumpCase turns
// each input into the recorded text. Cases are paired by index, so both files must hold the same
// names in the same order.
const std::string kDataDir = std::string(BRIMVALE_SOURCE_DIR) + "/gointerp/tests/data/syntax/";

// What the golden generator writes for one case.
std::string DumpCase(const testing::TextCase& c) {
  std::string out;
  if (c.name.rfind("expr", 0) == 0) {
    SyntaxTree tree = ParseExpr(c.body);
    if (tree.expr() != nullptr) out += DumpNodes(tree.expr(), nullptr);
    for (const auto& e : tree.errors()) out += "E " + e.Error() + "\n";
    return out;
  }
  out += DumpTree(ParseFile("case.go", c.body, kParseComments));
  // The E lines above come from a parse without kAllErrors; this second parse adds, as A lines,
  // what that mode reports.
  SyntaxTree all = ParseFile("case.go", c.body, kAllErrors);
  for (const auto& e : all.errors()) out += "A " + e.Error() + "\n";
  return out;
}

// Index of the first differing line, with both lines, for a readable failure.
std::string FirstDifference(const std::string& want, const std::string& got) {
  size_t line = 1, i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) {
    if (want[i] == '\n') line++;
    i++;
  }
  auto line_at = [&](const std::string& s) {
    // Searching back from i - 1 finds the line's start even when the difference is itself a
    // newline. For "a\nbc" and "a\nbd", i is 3, the newline is at 1 and the line starts at 2.
    size_t b = s.rfind('\n', i == 0 ? 0 : i - 1);
    b = (b == std::string::npos || i == 0) ? 0 : b + 1;
    size_t e = s.find('\n', b);
    return s.substr(b, e == std::string::npos ? std::string::npos : e - b);
  };
  return "line " + std::to_string(line) + ": want \"" + line_at(want) + "\", got \"" + line_at(got) + "\"";
}

void CompareCaseFile(const std::string& stem) {
  std::string input = ReadFileOrEmpty(kDataDir + stem + ".txtar");
  std::string golden = ReadFileOrEmpty(kDataDir + stem + ".golden");
  // An unreadable file comes back empty, and two empty files would split into no cases and pass.
  ASSERT_FALSE(input.empty());
  ASSERT_FALSE(golden.empty());
  auto cases = SplitCases(input);
  auto want_cases = SplitCases(golden);
  ASSERT_EQ(cases.size(), want_cases.size());
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_EQ(cases[i].name, want_cases[i].name);
    std::string got = DumpCase(cases[i]);
    EXPECT_EQ(got, want_cases[i].body) << FirstDifference(want_cases[i].body, got);
  }
}

TEST(SyntaxGolden, ProgramsMatchGoTrees) { CompareCaseFile("programs"); }

TEST(SyntaxGolden, InvalidInputsGiveGoErrors) { CompareCaseFile("errors"); }

}  // namespace
}  // namespace gointerp::syntax
