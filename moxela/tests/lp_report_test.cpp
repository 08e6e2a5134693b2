// Tests of the solver report table, the counts and warnings of the output, and "Additional Info".
#include "moxela/lp/solver_report.h"

#include "moxela/tests/lp_test_support.h"

namespace moxela::lp::report {
namespace {

using testing::LpTest;
using Strings = std::vector<std::string>;

// Feeds hand-written solver reports and console output to the report functions and compares the
// results with exact text. Report files are written to the fixture's scratch folder, parsed into a
// one-column table and flattened to a list of strings, where a table without columns gives an
// empty list. Logged warnings come back through the error buffer, which the fixture clears before
// the test. The console output tests pass their strings directly and need no fixture.
Strings column(DataTable& t) {
  Strings out;
  if (t.NumCols() == 0) return out;
  for (const auto& row : t.To2DSlice()) out.push_back(row[0].toString());
  return out;
}

class ReportTest : public LpTest {};

TEST_F(ReportTest, ReportLinesTrimmedRelabelledAndWithoutBlanks) {
  // The text mixes both line endings, blank lines and a last line without a break. The second
  // "Rows:" sits in the middle of a line, so the label must be replaced wherever it occurs, with
  // the blanks after it kept.
  writeText(path("sol.txt"), "Problem:    \r\nRows:       2\n\n   \nColumns:    2 Rows: x\n  Status:     OPTIMAL  \nEnd");
  DataTableRef t = parseGLPKOutputFromFile(path("sol.txt"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->NumCols(), 1);
  EXPECT_EQ(t->ColNames(), Strings{""});
  EXPECT_TRUE(t->RowNames().empty() || t->RowNames() == Strings(t->NumRows(), ""));
  EXPECT_EQ(column(*t), (Strings{"Problem:", "Rows(Constraints):       2",
                                 "Columns(Variables):    2 Rows(Constraints): x", "Status:     OPTIMAL", "End"}));
  EXPECT_TRUE(warnings("lp").empty());
}

TEST_F(ReportTest, EmptyMissingAndOverlongReports) {
  writeText(path("empty.txt"), "\n  \n");
  DataTableRef empty = parseGLPKOutputFromFile(path("empty.txt"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Size(), (std::pair<int64_t, int64_t>{0, 0}));

  EXPECT_FALSE(parseGLPKOutputFromFile(path("missing.txt")));

  // The 70,000-byte line is longer than the reader accepts. Reading stops there, so the two lines
  // before it stay in the table and "after" is lost.
  writeText(path("long.txt"), "first\nsecond\n" + std::string(70000, 'x') + "\nafter\n");
  DataTableRef partial = parseGLPKOutputFromFile(path("long.txt"));
  ASSERT_TRUE(partial);
  EXPECT_EQ(column(*partial), (Strings{"first", "second"}));
  EXPECT_EQ(warnings("lp"),
            (Strings{"parseGLPKOutputFromFile: Failed to open solution file: open " + path("missing.txt") +
                         ": no such file or directory",
                     "parseGLPKOutputFromFile: Error reading solution file: bufio.Scanner: token too long"}));
}

TEST(SolverOutput, CountsAndWarnings) {
  struct Case {
    std::string output, iterations, nodes, warnings;
  };
  // The last matching line wins: 12 replaces 0 and 125 replaces 40. A count needs its marker,
  // white space, digits and a colon, so the second case yields nothing.
  const Case cases[] = {
      {"*     0: obj = 1\n*    12: obj = 3\n+    40: mip = 2\n+   125: mip = 3\n", "12", "125", ""},
      {"      0: obj = 0\n*0: no blank\n* x: no digits\n*  7 no colon\n", "", "", ""},
      {"*\t\n 9: blanks may be line breaks", "9", "", ""},
      {"warning: a\nwarning: b\n", "", "", "warning: a; warning: b"},
      {"x warning: keeps its carriage return\r\nWarning: upper case is not one\nwarning:", "", "",
       "warning: keeps its carriage return\r; warning:"},
  };
  for (const auto& c : cases) {
    Counts counts = extractIterationNodeCounts(c.output);
    EXPECT_EQ(counts.iterations, c.iterations) << c.output;
    EXPECT_EQ(counts.nodes, c.nodes) << c.output;
    EXPECT_EQ(extractWarnings(c.output), c.warnings) << c.output;
  }
}

TEST(SolverOutput, AdditionalInfoTable) {
  DataTableRef t = createAdditionalInfoDataTable("Success", "warning: w", "all\noutput", "12", 1.005, "");
  EXPECT_EQ(t->GetName(), "");
  EXPECT_EQ(t->ColNames(), Strings{"Additional Info"});
  // The names are sorted first, so the test does not fix the order of the rows.
  Strings rows = t->RowNames();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (Strings{"Execution Time", "Full Output", "Iterations", "Nodes", "Status", "Warnings"}));
  auto cell = [&](std::string_view row) { return t->GetRowByName(row)->Get(0).toString(); };
  EXPECT_EQ(cell("Status"), "Success");
  // The double nearest to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
  EXPECT_EQ(cell("Execution Time"), "1.00 seconds");
  EXPECT_EQ(cell("Warnings"), "warning: w");
  EXPECT_EQ(cell("Full Output"), "all\noutput");
  EXPECT_EQ(cell("Iterations"), "12");
  EXPECT_EQ(cell("Nodes"), "");
}

}  // namespace
}  // namespace moxela::lp::report
