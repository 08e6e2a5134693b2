// Tests of csvxl: CSV files into workbook sheets and back, folder conversions, encodings, refused names.
#include <gtest/gtest.h>

#include <filesystem>

#include "govalue/fmt.h"
#include "moxela/csvxl/csvxl.h"
#include "moxela/tests/read_test_support.h"
#include "platform/xlsx/workbook.h"

namespace moxela::csvxl {
namespace {

using namespace std::string_literals;
using testing::TempDir;
namespace fs = std::filesystem;

const std::string kReport = "moxela/tests/data/csvxl_report.xlsx";
const std::string kEscape = "moxela/tests/data/csvxl_escape.xlsx";

std::string errText(const Value& err) { return err.isNil() ? "<nil>" : govalue::fmt::toString(err); }

// "Sheet1[a|b / c]": every sheet with its rows (cells joined by "|", rows by " / ").
std::string bookText(const std::string& path) {
  std::string error;
  auto book = platform::xlsx::Workbook::open(path, error);
  if (!book) return "unreadable: " + error;
  std::string out;
  for (const std::string& sheet : book->sheetNames()) {
    std::vector<platform::xlsx::Row> rows;
    if (!book->readRows(sheet, rows, error)) return "unreadable sheet: " + error;
    out += (out.empty() ? "" : " ") + sheet + "[";
    for (size_t r = 0; r < rows.size(); ++r) {
      out += r ? " / " : "";
      for (size_t c = 0; c < rows[r].cells.size(); ++c) out += (c ? "|" : "") + rows[r].cells[c];
    }
    out += "]";
  }
  return out;
}

// The names in a folder, sorted, joined by blanks.
std::string listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

class Csvxl : public ::testing::Test {
 protected:
  testing::PlainOutput plain_;
  TempDir dir_;
};

TEST_F(Csvxl, CsvToExcelNamesSheetsAndKeepsTexts) {
  dir_.file("a.csv", "id,amount\n007,1.50\n");
  fs::create_directory(dir_.path("data"));
  dir_.file("data/b.csv", "x\n\"q,\"\"r\"\"\"\n");
  std::string book = dir_.path("out.xlsx");
  // The second file is named without its extension; numbers stay the texts they were.
  std::vector<std::string> files = {dir_.path("a.csv"), dir_.path("data/b")};
  EXPECT_EQ(errText(CsvToExcel(files, {}, book)), "<nil>");
  EXPECT_EQ(bookText(book), "a[id|amount / 007|1.50] b[x / q,\"r\"]");

  std::vector<std::string> names = {"", "second"};
  EXPECT_EQ(errText(CsvToExcel(files, names, book)), "<nil>");
  EXPECT_EQ(bookText(book), "a[id|amount / 007|1.50] second[x / q,\"r\"]");

  // No files: the new workbook keeps its default sheet.
  EXPECT_EQ(errText(CsvToExcel({}, {}, book)), "<nil>");
  EXPECT_EQ(bookText(book), "Sheet1[]");
}

TEST_F(Csvxl, CsvToExcelFailures) {
  std::string book = dir_.path("out.xlsx");
  dir_.file("big.csv", "1,2,3\n4,5,6\n");
  fs::create_directories(dir_.path("x"));
  fs::create_directories(dir_.path("y"));
  dir_.file("x/a.csv", "first,second\n");
  dir_.file("y/a.csv", "over\n");
  // Two files of one base name fill one sheet, the second over the first.
  std::vector<std::string> same = {dir_.path("x/a.csv"), dir_.path("y/a.csv")};
  EXPECT_EQ(errText(CsvToExcel(same, {}, book)), "<nil>");
  EXPECT_EQ(bookText(book), "a[over|second]");

  // A quoting fault or a missing file is counted; their sheets stay, the workbook is saved.
  dir_.file("bad.csv", "a,\"b\nc\n");
  std::vector<std::string> some = {dir_.path("bad.csv"), dir_.path("big.csv"), dir_.path("missing.csv")};
  EXPECT_EQ(errText(CsvToExcel(some, {}, book)), "2 files failed to convert");
  EXPECT_EQ(bookText(book), "bad[] big[1|2|3 / 4|5|6] missing[]");

  std::vector<std::string> two = {"utf-8", "big5"};
  EXPECT_EQ(errText(CsvToExcel(some, {}, dir_.path("never.xlsx"), two)), "too many arguments for csvEncoding");
  std::vector<std::string> longName = {std::string(32, 'n')};
  std::vector<std::string> one = {dir_.path("big.csv")};
  EXPECT_EQ(errText(CsvToExcel(one, longName, dir_.path("never.xlsx"))),
            "failed to set sheet name " + longName[0] + ": invalid sheet name " + longName[0]);
  std::vector<std::string> badSecond = {"ok", "a/b"};
  std::vector<std::string> both = {dir_.path("big.csv"), dir_.path("big.csv")};
  EXPECT_EQ(errText(CsvToExcel(both, badSecond, dir_.path("never.xlsx"))),
            "failed to create new sheet a/b: invalid sheet name a/b");
  EXPECT_FALSE(fs::exists(dir_.path("never.xlsx")));
  // Saving into a folder that does not exist fails and leaves nothing behind.
  EXPECT_EQ(errText(CsvToExcel(one, {}, dir_.path("nowhere/out.xlsx"))).rfind(
                "failed to save Excel file " + dir_.path("nowhere/out.xlsx") + ": ", 0),
            0u);
}

TEST_F(Csvxl, SheetsFilledThroughEachEncoding) {
  std::string big5 = "\xA4\xA4\xA4\xE5,x\n";  // 中文 in Big5
  std::string gb = "\xD6\xD0\xCE\xC4,x\n";     // 中文 in GB18030
  std::string utf16 = "\xFF\xFE" "a\0,\0b\0\n\0"s;
  std::string bom = "\xEF\xBB\xBF" "head,x\n";
  struct Case {
    std::string file, bytes, encoding, expected;
  } cases[] = {
      {"b1.csv", big5, "big5", "b1[中文|x]"},
      // Used as written: no decoding; bytes that are not UTF-8 cannot go into a workbook and become U+FFFD.
      {"b2.csv", big5, "Big5", "b2[\uFFFD\uFFFD\uFFFD\uFFFD|x]"},
      {"g.csv", gb, "gbk", "g[中文|x]"},
      {"u.csv", utf16, "auto", "u[a|b]"},
      {"m.csv", bom, "auto", "m[head|x]"},
      {"m2.csv", bom, "utf-8", "m2[head|x]"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> files = {dir_.file(c.file, c.bytes)};
    std::vector<std::string> enc = {c.encoding};
    std::string book = dir_.path(c.file + ".xlsx");
    EXPECT_EQ(errText(CsvToExcel(files, {}, book, enc)), "<nil>") << c.file;
    EXPECT_EQ(bookText(book), c.expected) << c.file;
  }
  // Detection fails on an empty file: the file counts as failed.
  std::vector<std::string> empty = {dir_.file("e.csv", "")};
  EXPECT_EQ(errText(CsvToExcel(empty, {}, dir_.path("e.xlsx"))), "1 files failed to convert");
}

TEST_F(Csvxl, AppendCsvToExcelKeepsTheWorkbook) {
  std::string book = dir_.path("report.xlsx");
  fs::copy_file(kReport, book);
  std::string before = bookText(book);
  std::vector<std::string> files = {dir_.file("new.csv", "n1,n2\n"), dir_.file("s2.csv", "again\n")};
  EXPECT_EQ(errText(AppendCsvToExcel(files, {}, book)), "<nil>");
  // The existing sheet s2 is written over in place; the new sheet comes last.
  EXPECT_EQ(bookText(book), "s1[name|amount|note / hidden|1|x / kept|1,234.50||far /  / a,b|say \"hi\"| lead] "
                            "s2[again|7] new[n1|n2]");
  EXPECT_NE(before, bookText(book));

  std::vector<std::string> bad = {dir_.file("bad.csv", "\"x\n")};
  EXPECT_EQ(errText(AppendCsvToExcel(bad, {}, book)), "1 files failed to append");
  EXPECT_EQ(errText(AppendCsvToExcel(files, {}, dir_.path("none.xlsx"))).rfind(
                "failed to open Excel file " + dir_.path("none.xlsx") + ": open ", 0),
            0u);
  std::vector<std::string> two = {"a", "b"};
  EXPECT_EQ(errText(AppendCsvToExcel(files, {}, dir_.path("none.xlsx"), two)), "too many arguments for csvEncoding");
  std::vector<std::string> badName = {"x?"};
  EXPECT_EQ(errText(AppendCsvToExcel(files, badName, book)), "failed to create new sheet x?: invalid sheet name x?");
}

TEST_F(Csvxl, ExcelToCsvWritesVisibleRowsAsDisplayed) {
  std::string out = dir_.path("deep/out");
  EXPECT_EQ(errText(ExcelToCsv(kReport, out, {})), "<nil>");
  EXPECT_EQ(listing(out), "s1.csv s2.csv");
  // The hidden row is left out; the empty row is an empty line; records keep their own lengths.
  EXPECT_EQ(TempDir::read(out + "/s1.csv"), "name,amount,note\nkept,\"1,234.50\",,far\n\n\"a,b\",\"say \"\"hi\"\"\",\" lead\"\n");
  EXPECT_EQ(TempDir::read(out + "/s2.csv"), "only,7\n");

  // Given names: an empty one falls back to the sheet; ".csv" is added once.
  std::vector<std::string> names = {"", "second", "unused"};
  EXPECT_EQ(errText(ExcelToCsv(kReport, dir_.path("named"), names)), "<nil>");
  EXPECT_EQ(listing(dir_.path("named")), "s1.csv second.csv");
  // Chosen sheets: missing ones are skipped, a repeated one is written twice.
  std::vector<std::string> pick = {"s2", "nope", "s2"};
  std::vector<std::string> pickNames = {"one.csv", "two"};
  EXPECT_EQ(errText(ExcelToCsv(kReport, dir_.path("picked"), pickNames, pick)), "<nil>");
  EXPECT_EQ(listing(dir_.path("picked")), "one.csv two.csv");

  EXPECT_EQ(errText(ExcelToCsv(dir_.path("none.xlsx"), out, {})).rfind("failed to open Excel file ", 0), 0u);
  // A dangling link does not exist as a folder, and cannot be made one.
  fs::create_symlink(dir_.path("gone/x"), dir_.path("link"));
  EXPECT_EQ(errText(ExcelToCsv(kReport, dir_.path("link"), {})),
            "failed to create directory " + dir_.path("link") + ": mkdir " + dir_.path("link") + ": file exists");
}

TEST_F(Csvxl, CsvFilesAreReplacedOnlyWhenComplete) {
  std::string out = dir_.path("out");
  fs::create_directory(out);
  dir_.file("out/s2.csv", "old content that is longer than the new\n");
  // A folder in the place of s1.csv: that sheet fails, the earlier file stays, no temporary file is left.
  fs::create_directory(out + "/s1.csv");
  std::string err = errText(ExcelToCsv(kReport, out, {}));
  EXPECT_EQ(err.rfind("failed to save sheet s1 as CSV: failed to write row to CSV file " + out + "/s1.csv: rename ", 0),
            0u)
      << err;
  EXPECT_EQ(listing(out), "s1.csv s2.csv");
  std::vector<std::string> onlyS2 = {"s2"};
  EXPECT_EQ(errText(ExcelToCsv(kReport, out, {}, onlyS2)), "<nil>");
  EXPECT_EQ(TempDir::read(out + "/s2.csv"), "only,7\n");
  EXPECT_EQ(listing(out), "s1.csv s2.csv");
}

TEST_F(Csvxl, SheetNamesThatWouldLeaveTheFolderAreRefused) {
  std::string out = dir_.path("out");
  EXPECT_EQ(errText(ExcelToCsv(kEscape, out, {})),
            "failed to save sheet ../up as CSV: the name ../up.csv would leave the output folder");
  EXPECT_EQ(listing(out), "fine.csv");
  EXPECT_FALSE(fs::exists(dir_.path("up.csv")));
  // A name given by the caller for that sheet is used instead.
  std::vector<std::string> names = {"", "safe"};
  EXPECT_EQ(errText(ExcelToCsv(kEscape, out, names)), "<nil>");
  EXPECT_EQ(TempDir::read(out + "/safe.csv"), "secret\n");

  fs::create_directory(dir_.path("books"));
  fs::copy_file(kEscape, dir_.path("books/esc.xlsx"));
  EXPECT_EQ(errText(EachExcelToCsv(dir_.path("books"), dir_.path("each"))),
            "failed to save sheet ../up as CSV: the name esc_../up.csv would leave the output folder");
  EXPECT_EQ(listing(dir_.path("each")), "esc_fine.csv");
}

TEST_F(Csvxl, FolderConversions) {
  std::string in = dir_.path("in");
  fs::create_directory(in);
  dir_.file("in/b.csv", "2\n");
  dir_.file("in/a.csv", "1\n");
  dir_.file("in/C.CSV", "no\n");
  dir_.file("in/notes.txt", "no\n");
  fs::copy_file(kReport, in + "/report.xlsx");
  std::string book = dir_.path("all.xlsx");
  EXPECT_EQ(errText(EachCsvToOneExcel(in, book)), "<nil>");
  EXPECT_EQ(bookText(book), "a[1] b[2]");
  std::vector<std::string> two = {"a", "b"};
  EXPECT_EQ(errText(EachCsvToOneExcel(in, book, two)), "too many arguments for csvEncoding");
  EXPECT_EQ(errText(EachCsvToOneExcel(dir_.path("missing"), book)),
            "failed to list CSV files in " + dir_.path("missing") + ": open " + dir_.path("missing") +
                ": no such file or directory");

  EXPECT_EQ(errText(EachExcelToCsv(in, dir_.path("csv"))), "<nil>");
  EXPECT_EQ(listing(dir_.path("csv")), "report_s1.csv report_s2.csv");
  EXPECT_EQ(TempDir::read(dir_.path("csv/report_s2.csv")), "only,7\n");
  dir_.file("in/broken.xlsx", "not a workbook");
  EXPECT_EQ(errText(EachExcelToCsv(in, dir_.path("csv"))),
            "failed to open Excel file " + in + "/broken.xlsx: not an XLSX workbook (not a zip archive)");
}

TEST_F(Csvxl, RoundTripGivesTheSameTexts) {
  std::string csv = "id,value,when\n001,1e3,2024-02-29\n-0,\" x\",\"a\nb\"\n";
  std::vector<std::string> files = {dir_.file("t.csv", csv)};
  std::string book = dir_.path("t.xlsx");
  ASSERT_EQ(errText(CsvToExcel(files, {}, book)), "<nil>");
  ASSERT_EQ(errText(ExcelToCsv(book, dir_.path("back"), {})), "<nil>");
  EXPECT_EQ(TempDir::read(dir_.path("back/t.csv")), csv);
}

TEST_F(Csvxl, ReadCsvToString) {
  struct Case {
    std::string bytes, encoding, expected;
  } cases[] = {
      {"a,b\r\n\"c\",d\n", "auto", "a,b\nc,d\n"},
      {"\xEF\xBB\xBF" "h,x\n", "auto", "h,x\n"},
      {"\xFF\xFE" "a\0,\0b\0\n\0"s, "auto", "a,b\n"},
      {"a\0,\0b\0\n\0"s, "utf-16", "a,b\n"},
      {"\xA4\xA4,1\n", "Big5", "\xA4\xA4,1\n"},  // the full table, names as written: no decoding
      {"\xA4\xA4,1\n", "big5", "中,1\n"},
      {"\xD6\xD0,1\n", "gb18030", "中,1\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> enc = {c.encoding};
    auto [text, err] = ReadCsvToString(dir_.file("r.csv", c.bytes), enc);
    EXPECT_EQ(errText(err), "<nil>") << c.encoding;
    EXPECT_EQ(text, c.expected) << c.encoding;
  }
  EXPECT_EQ(ReadCsvToString(dir_.file("d.csv", "x\n")).first, "x\n");

  std::string missing = dir_.path("missing.csv");
  EXPECT_EQ(errText(ReadCsvToString(missing).second),
            "failed to open CSV file " + missing + ": open " + missing + ": no such file or directory");
  std::vector<std::string> two = {"a", "b"};
  EXPECT_EQ(errText(ReadCsvToString(dir_.file("d.csv", "x\n"), two).second), "too many arguments for encoding");
  std::string empty = dir_.file("e.csv", "");
  EXPECT_EQ(errText(ReadCsvToString(empty).second),
            "failed to auto-detect encoding for " + empty + ": empty file " + empty);
  std::string bad = dir_.file("bad.csv", "a,b\nc\n");
  EXPECT_EQ(errText(ReadCsvToString(bad).second),
            "failed to read CSV file " + bad + ": record on line 2: wrong number of fields");
}

}  // namespace
}  // namespace moxela::csvxl
