// Spreadsheet previews of workspace entries: sheet lists, escaped HTML blocks, limits and failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "brimvale/tests/test_support.h"
#include "brimvale/workspace/excel_preview.h"
#include "brimvale/workspace/queries.h"

namespace brimvale::workspace {
namespace {

using testing::ScratchDir;
using testing::use_folder;
using testing::write_text;

// Runs sheet listing and HTML previews against a workbook copied into a scratch workspace. The
// bytes are read through a relative path, so the working directory matters, and a workbook that
// cannot be opened gives an empty string here, not an error. The test then points a holder at the
// folder, lists it and queries entries by name.
std::string fixture() {
  std::ifstream in("platform/xlsx/tests/data/openpyxl_basic.xlsx", std::ios::binary);
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

TEST(ExcelPreview, SheetsAndEscapedBlocks) {
  ScratchDir dir;
  // Both files are on disk before the folder is opened and listed.
  write_text(dir / "book.xlsx", fixture());
  write_text(dir / "notes.txt", "plain text");
  WorkspaceHolder holder;
  use_folder(holder, dir.str());
  list_files(holder);

  auto sheets = excel_sheets(holder, "book.xlsx");
  ASSERT_TRUE(sheets) << sheets.error();
  EXPECT_EQ(sheets.value(), (std::vector<std::string>{"Hidden rows", "Data", "Zweite Seite"}));

  struct Case {
    std::string sheet;
    // Limits on the output, where zero or a negative number means no limit: "Data" with 1 and 2
    // gives just id and amount, with -1 and -5 the whole sheet.
    int rows, cols;
    std::string expected;
  } cases[] = {
      {"Zweite Seite", 0, 0,
       "<table><tbody><tr><td>&lt;a &amp; &#39;b&#39;&gt;</td><td>&#34;q&#34;</td></tr>"
       "<tr><td>1900-02-29</td><td>1900-03-01</td></tr></tbody></table>"},
      {"", 2, 1, "<table><tbody><tr><td>row 1</td></tr><tr><td>row 2</td></tr></tbody></table>"},
      {"Data", 1, 2, "<table><tbody><tr><td>id</td><td>amount</td></tr></tbody></table>"},
      {"Data", -1, -5,
       "<table><tbody><tr><td>id</td><td>amount</td><td>when</td><td>flag</td><td>share</td></tr>"
       "<tr><td>r1</td><td>1,234.50</td><td>2024-02-29</td><td>TRUE</td><td>12.5%</td></tr>"
       "<tr><td>r2</td><td>-7.00</td><td>2023-01-01 18:30</td><td>FALSE</td><td>100.0%</td></tr>"
       "<tr></tr><tr><td></td><td></td><td>after gap</td></tr></tbody></table>"},
  };
  // The full "Data" case also fixes how gaps look: an empty row stays as a bare tr, and cells
  // before a value are filled in, but short rows are not padded to five columns.
  for (const Case& c : cases) {
    auto html = excel_sheet_preview(holder, "book.xlsx", c.sheet, c.rows, c.cols);
    ASSERT_TRUE(html) << c.sheet << ": " << html.error();
    EXPECT_EQ(html.value(), c.expected) << c.sheet;
  }
  // Sheet names match by exact case, since "Data" exists.
  EXPECT_EQ(excel_sheet_preview(holder, "book.xlsx", "data", 0, 0).error(), "sheet not found: data");
  EXPECT_EQ(excel_sheets(holder, "notes.txt").error().rfind("failed to decode file content: ", 0), 0u);
  EXPECT_EQ(excel_sheets(holder, "none.xlsx").error(), "file not found: none.xlsx");
}

}  // namespace
}  // namespace brimvale::workspace
