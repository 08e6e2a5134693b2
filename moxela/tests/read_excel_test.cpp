// Tests of ReadExcelSheet: sheets as displayed texts, the name flags and the error texts.
#include <gtest/gtest.h>

#include "govalue/fmt.h"
#include "moxela/read.h"
#include "moxela/tests/read_test_support.h"

namespace moxela {
namespace {

using testing::typedTable;

// The path is relative, so these tests find the workbook when they run from the directory that
// holds moxela/.
const std::string kBook = "moxela/tests/data/excel_reader.xlsx";

// The table is dereferenced only when the error is nil. An error that arrives together with a
// table gets a suffix, so it fails the exact comparisons below.
std::string outcome(const ReadResult& r) {
  if (!r.second.isNil()) return "error: " + govalue::fmt::toString(r.second) + (r.first ? " (with a table)" : "");
  return typedTable(*r.first);
}

// The sheet "both" starts with the row id, x, y. With both flags that row names the columns and
// the first column names the rows, so "id" vanishes; with rowNames alone "id" becomes the name of
// row 0.
TEST(ReadExcelSheet, SheetsAndFlags) {
  struct Case {
    std::string sheet;
    bool rowNames, colNames;
    std::string expected;
  } cases[] = {
      {"both", true, true, "x=[\"1\" \"3\"] | y=[\"2\" \"4\"] / rows: r1,r2"},
      {"both", false, false,
       "=[\"id\" \"r1\" \"r2\"] | =[\"x\" \"1\" \"3\"] | =[\"y\" \"2\" \"4\"]"},
      {"both", true, false, "=[\"x\" \"1\" \"3\"] | =[\"y\" \"2\" \"4\"] / rows: id,r1,r2"},
      // The header decides the width; a duplicate name gets "_1"; numbers come as displayed.
      {"short header", false, true, "a=[\"1\"]"},
      {"dup", false, true, "k=[\"1\"] | k_1=[\"1,234.50\"] | =[\"x\"] | z=[\"y\"]"},
      {"empty", false, false,
       "error: failed when converting sheet empty to DataTable: input data cannot be empty"},
      {"first row empty", false, false,
       "error: failed when converting sheet first row empty to DataTable: first row cannot be empty"},
      {"Both", false, false, "error: failed to get rows from sheet Both: sheet Both does not exist"},
  };
  // The sheet name is printed on failure, since the loop runs through several sheets. "Both"
  // differs from "both" by case alone and must not be found.
  for (const Case& c : cases)
    EXPECT_EQ(outcome(ReadExcelSheet(kBook, c.sheet, c.rowNames, c.colNames)), c.expected) << c.sheet;
}

TEST(ReadExcelSheet, UnreadableWorkbooks) {
  testing::TempDir dir;
  // The name ends in .xlsx but the bytes are CSV, so the error has to come from the content.
  std::string csv = dir.file("t.xlsx", "a,b\n1,2\n");
  EXPECT_EQ(outcome(ReadExcelSheet(csv, "Sheet1", false, false)),
            "error: failed to open Excel file " + csv + ": not an XLSX workbook (not a zip archive)");
  std::string missing = dir.path("none.xlsx");
  // rfind with position 0 tests for a prefix: the wording after the path is left open here.
  EXPECT_EQ(outcome(ReadExcelSheet(missing, "Sheet1", false, false)).rfind("error: failed to open Excel file " + missing, 0),
            0u);
}

}  // namespace
}  // namespace moxela
