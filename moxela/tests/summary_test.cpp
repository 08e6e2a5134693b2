// Tests of DataTable::Summary: the worked example, empty tables, box widths by terminal width and quick info.
#include <gtest/gtest.h>

#include "moxela/show.h"
#include "moxela/tests/read_test_support.h"

namespace moxela {
namespace {

using testing::col;

std::string summaryOf(DataTable& t) {
  return testing::captured([&] { t.Summary(); });
}

// Code points of a line: the boxes are measured in characters.
size_t chars(const std::string& s) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a three-byte box character
  // counts as one.
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(TableSummary, WorkedExample) {
  testing::PlainOutput plain;
  // The numeric statistics pool the cells of the whole table: 10 and 2.5 give the mean 6.25 and
  // the sample deviation 7.5 / sqrt(2) = 5.3033. In the mixed column only texts count as unique
  // values, so "ab" and true give 1.
  DataTableRef t = NewDataTable({col("price", vals(10, 2.5)), col("", vals("ab", true))});
  std::string want =
      "DataTable Statistical Summary\n" + std::string(80, '=') +
      "\nDimensions: 2 rows × 2 columns\n\nTable-wide Statistics\n" + std::string(50, '-') +
      "\nTotal elements: 4\n"
      "Data types: 2 numeric (50.0%), 1 string (25.0%), 1 boolean (25.0%), 0 other (0.0%)\n\n"
      "Numeric Data Statistics (Across All Columns)\n"
      "┌──────────────────┬─────────────────┐\n"
      "│ Statistic        │ Value           │\n"
      "├──────────────────┼─────────────────┤\n"
      "│ Count            │ 2               │\n"
      "│ Mean             │ 6.2500          │\n"
      "│ Median           │ 6.2500          │\n"
      "│ Min              │ 2.5000          │\n"
      "│ Max              │ 10.0000         │\n"
      "│ Std Deviation    │ 5.3033          │\n"
      "└──────────────────┴─────────────────┘\n\n"
      "Column Overview\n" + std::string(50, '-') + "\n"
      "┌──────────────────────────┬─────────────────┬──────────────────────────────────┐\n"
      "│ Column Name              │ Data Type       │ Quick Statistics                 │\n"
      "├──────────────────────────┼─────────────────┼──────────────────────────────────┤\n"
      "│ A (price)                │ Numeric         │ Min: 2.50, Max: 10.00, Mean...   │\n"
      "├──────────────────────────┼─────────────────┼──────────────────────────────────┤\n"
      "│ B                        │ Mixed           │ 2 items, 1 unique values         │\n"
      "└──────────────────────────┴─────────────────┴──────────────────────────────────┘\n";
  EXPECT_EQ(summaryOf(*t), want);
}

TEST(TableSummary, EmptyTablesAndSingleValues) {
  testing::PlainOutput plain;
  // A table without columns stops after "Empty dataset". One with a column but no rows still gets
  // its dimensions and the column overview, but no data types line, whose percentages would divide
  // by 0.
  DataTableRef none = NewDataTable();
  none->SetName("t");
  EXPECT_EQ(summaryOf(*none), "DataTable Statistical Summary: t\n" + std::string(80, '=') + "\nEmpty dataset\n");
  DataTableRef hollow = NewDataTable({col("", {})});
  std::string h = summaryOf(*hollow);
  EXPECT_NE(h.find("Dimensions: 0 rows × 1 columns\n"), std::string::npos);
  EXPECT_NE(h.find("Total elements: 0\n\nColumn Overview"), std::string::npos);
  EXPECT_EQ(h.find("Data types"), std::string::npos);
  EXPECT_NE(h.find("│ A                        │ Empty           │ No data                          │"), std::string::npos);
  // Of the six cells one is a number, two are texts and the three nils are "other", which gives
  // 16.7%, 33.3% and 50.0%. A single number has no sample deviation, hence N/A.
  DataTableRef one = NewDataTable({col("", {Value::Int(3), Value(), Value()}), col("", {Value(), Value::String("a"), Value::String("a")})});
  std::string o = summaryOf(*one);
  EXPECT_NE(o.find("│ Std Deviation    │ N/A             │"), std::string::npos);
  EXPECT_NE(o.find("1 numeric (16.7%), 2 string (33.3%), 0 boolean (0.0%), 3 other (50.0%)"), std::string::npos);
  EXPECT_NE(o.find("│ B                        │ Mixed           │ 3 items, 1 unique values "), std::string::npos);
}

TEST(TableSummary, OverviewBoxFollowsTheTerminalWidth) {
  testing::PlainOutput plain;
  std::vector<std::vector<Value>> cols = {vals(1.25, 2, 3), vals(true, false), {}};
  // With its letter and brackets the first name takes 3 + 19 + 1 = 23 bytes, one more than the
  // wide layout holds.
  std::vector<std::string> names = {std::string(19, 'n'), "", "e"};
  struct Case {
    int W;
    size_t boxWidth;
    std::string firstRow;
  } cases[] = {
      {80, 81, "│ A (nnnnnnnnnnnnnnnn...   │ Numeric         │ Min: 1.25, Max: 3.00, Mean:...   │"},
      {200, 81, "│ A (nnnnnnnnnnnnnnnn...   │ Numeric         │ Min: 1.25, Max: 3.00, Mean:...   │"},
      {60, 62, "│ A (nnnnnnn...   │ Numeric    │ Min: 1.25, Max: 3.00, ...   │"},
      {40, 60, "│ A (nnnnnnn...   │ Numeric    │ Min/Max/Mean: 1.2/3....   │"},
  };
  for (const auto& c : cases) {
    std::string box = displayColumnOverviewTable(cols, names, c.W);
    std::vector<std::string> ls;
    // The length argument sets nl, and the loop step then moves past it. The box must therefore
    // end in a newline, because without one npos + 1 wraps to 0 and the loop starts over.
    for (size_t p = 0, nl; p < box.size(); p = nl + 1) ls.push_back(box.substr(p, (nl = box.find('\n', p)) - p));
    for (const auto& l : ls) EXPECT_EQ(chars(l), c.boxWidth) << c.W << " " << l;
    EXPECT_EQ(ls[3], c.firstRow) << c.W;
    EXPECT_NE(box.find("│ B"), std::string::npos);
  }
  // A name cell of 22 bytes fits; 23 bytes are cut to 19 and "...".
  std::vector<std::string> fit = {std::string(18, 'm'), "", ""};
  // Here the cell text is 3 + 18 + 1 = 22 bytes long and stays whole.
  EXPECT_NE(displayColumnOverviewTable(cols, fit, 80).find("│ A (mmmmmmmmmmmmmmmmmm)   │"), std::string::npos);
}

TEST(TableSummary, QuickInfoKinds) {
  struct Case {
    std::vector<Value> values;
    // M is the longest info text allowed, with the dots included. At 30, 27 characters remain
    // before "...". Between 25 and 24 the numeric text changes to the short Min/Max/Mean form,
    // which is cut in the same way.
    int64_t M;
    std::string kind, info;
  } cases[] = {
      {{}, 30, "Empty", "No data"},
      {vals(1, 2), 40, "Numeric", "Min: 1.00, Max: 2.00, Mean: 1.50"},
      {vals(1, 2), 30, "Numeric", "Min: 1.00, Max: 2.00, Mean:..."},
      {vals(1, 2), 25, "Numeric", "Min: 1.00, Max: 2.00, ..."},
      {vals(1, 2), 24, "Numeric", "Min/Max/Mean: 1.0/2.0..."},
      {vals(true, true), 40, "Boolean", "2 items (0 num, 0 str, 2 other)"},
      {vals("a", "b", "a"), 30, "String", "3 items, 2 unique values"},
      {{Value::Int(1), Value::String("x"), Value::String("y")}, 30, "Mixed", "3 items, 2 unique values"},
      {{Value(), Value()}, 40, "Mixed", "2 items (0 num, 0 str, 2 other)"},
      {{Value::Int(1), Value()}, 40, "Mixed", "2 items (1 num, 0 str, 1 other)"},
      {vals(123456.5, 2), 25, "Numeric", "Min: 2.00, Max: 123456..."},
  };
  // Columns that hold a text report unique texts, and those without one report counts by kind,
  // where booleans and nils are both "other". A nil beside numbers is enough to make a column
  // Mixed.
  for (const auto& c : cases) {
    auto [kind, info] = getColumnQuickInfo(c.values, c.M);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(info, c.info);
  }
}

}  // namespace
}  // namespace moxela
