// Reading workbooks of other producers, writing and appending sheets, refusing bad files.
#include "platform/xlsx/workbook.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace platform::xlsx {
namespace {

namespace fs = std::filesystem;
// The path is relative, so the tests find their data only when run from the directory that
// contains platform/.
const std::string kData = "platform/xlsx/tests/data/";

// Reduces a sheet to its displayed texts, dropping the other Row fields such as hidden, so tests
// that check those call readRows themselves. A failed read is recorded with its message and the
// comparison in the caller still runs.
std::vector<std::vector<std::string>> texts(Workbook& wb, std::string_view sheet) {
  std::vector<Row> rows;
  std::string err;
  EXPECT_TRUE(wb.readRows(sheet, rows, err)) << err;
  std::vector<std::vector<std::string>> out;
  for (const Row& r : rows) out.push_back(r.cells);
  return out;
}

std::unique_ptr<Workbook> openOk(const std::string& path) {
  std::string err;
  auto wb = Workbook::open(path, err);
  EXPECT_TRUE(wb) << err;
  return wb;
}

// One directory per process id, shared by the tests of that process and not removed afterwards.
// create_directories accepts an existing directory, so every helper can call this freely, but
// files with the same name replace each other.
fs::path tempDir() {
  fs::path d = fs::temp_directory_path() / ("xlsx-test-" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

// Binary mode keeps the bytes as they are on disk, which zip data needs. A file that cannot be
// opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

// A zip archive holding the given parts (stored uncompressed unless `deflate`).
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& parts) {
  fs::path p = tempDir() / "made.zip";
  int err = 0;
  zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& [name, content] : parts) {
    // The final 0 tells libzip not to free the buffer. libzip reads it only when the archive is
    // written, so parts has to outlive zip_close.
    zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
    zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
  }
  // The archive reaches the disk here, so slurp must come after it. Returning bytes rather than
  // the path lets the next call reuse made.zip.
  zip_close(z);
  return slurp(p);
}

TEST(XlsxRead, OpenpyxlWorkbookSheetsAndDisplayedTexts) {
  auto wb = openOk(kData + "openpyxl_basic.xlsx");
  EXPECT_EQ(wb->sheetNames(), (std::vector<std::string>{"Hidden rows", "Data", "Zweite Seite"}));
  using T = std::vector<std::vector<std::string>>;
  // A row without cells between filled ones comes back as an empty row, and cells left of the
  // first filled one as empty strings, so positions match the sheet: "after gap" is in C5, at
  // index [4][2].
  EXPECT_EQ(texts(*wb, "Data"), (T{{"id", "amount", "when", "flag", "share"},
                                   {"r1", "1,234.50", "2024-02-29", "TRUE", "12.5%"},
                                   {"r2", "-7.00", "2023-01-01 18:30", "FALSE", "100.0%"},
                                   {},
                                   {"", "", "after gap"}}));
  // Serial 60 is the 1900 system's own 29 February.
  EXPECT_EQ(texts(*wb, "Zweite Seite"), (T{{"<a & 'b'>", "\"q\""}, {"1900-02-29", "1900-03-01"}}));
  // Hidden rows are returned with a flag rather than skipped, hence three rows with only the
  // second marked.
  std::vector<Row> rows;
  std::string err;
  ASSERT_TRUE(wb->readRows("Hidden rows", rows, err));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[0].hidden);
  EXPECT_TRUE(rows[1].hidden);
  EXPECT_EQ(rows[2].cells, std::vector<std::string>{"row 3"});
  EXPECT_FALSE(wb->readRows("data", rows, err));  // names are exact
}

TEST(XlsxRead, OtherProducerPrefixesRichTextFormulasAnd1904) {
  auto wb = openOk(kData + "other_producer.xlsx");
  EXPECT_EQ(wb->sheetNames(), std::vector<std::string>{"Only"});
  using T = std::vector<std::vector<std::string>>;
  // 1/1/04 is day 0 of the 1904 date system; the 1900 system counts the same day as serial 1462.
  EXPECT_EQ(texts(*wb, "Only"), (T{{"plain", "bold and not", "inline"},
                                   {"2", "ab", "TRUE", "#DIV/0!"},
                                   {"1/1/04", "", "-3.14"}}));
}

TEST(XlsxRead, RefusesBadFilesClearly) {
  fs::path dir = tempDir();
  // A zip keeps its central directory at the end, so the first half of a good workbook still
  // begins like a zip but has lost its index.
  std::string good = slurp(kData + "openpyxl_basic.xlsx");
  struct Case {
    std::string name, bytes, expected;
  } cases[] = {
      {"not a zip", "id,x\n1,2\n", "not an XLSX workbook"},
      {"encrypted container", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'),
       "encrypted"},
      {"truncated", good.substr(0, good.size() / 2), "damaged or truncated"},
      {"zip without workbook", makeZip({{"hello.txt", "hi"}}), "no workbook part"},
  };
  // Each case must be refused with its own reason; matching only a fragment leaves the rest of the
  // message free to change.
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(Workbook::openBytes(c.bytes, err)) << c.name;
    EXPECT_NE(err.find(c.expected), std::string::npos) << c.name << ": " << err;
  }
  std::string err;
  EXPECT_FALSE(Workbook::open((dir / "missing.xlsx").string(), err));
  EXPECT_NE(err.find("no such file or directory"), std::string::npos) << err;
}

// Builds the smallest chain leading to a sheet: the workbook part names sheet "S" with rId1, and
// the relationships part resolves rId1 to worksheets/sheet1.xml, relative to xl/. Callers vary
// only the sheet XML.
std::string tinyWorkbookWithSheet(const std::string& sheetXml) {
  return makeZip({
      {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"xl/workbook.xml",
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
       "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheetXml},
  });
}

TEST(XlsxRead, ZipBombIsCappedWithAClearError) {
  std::string sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                      std::string(4 << 20, 'x') + "</t></is></c></row></sheetData></worksheet>";
  std::string bytes = tinyWorkbookWithSheet(sheet);
  std::string err;
  // The cap is 1 << 20 = 1,048,576 bytes, while the sheet's text alone is 4 << 20 = 4,194,304.
  // Opening must still succeed; the limit has to show when the sheet is read.
  auto wb = Workbook::openBytes(bytes, err, OpenOptions{1 << 20});
  ASSERT_TRUE(wb) << err;
  std::vector<Row> rows;
  EXPECT_FALSE(wb->readRows("S", rows, err));
  EXPECT_NE(err.find("zip bomb"), std::string::npos) << err;
}

TEST(XlsxRead, ExternalEntitiesAreNeverExpanded) {
  fs::path secret = tempDir() / "secret.txt";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // workbook refers to it. It has to exist, or an expanded entity would have nothing to reveal.
  std::ofstream(secret) << "TOPSECRET";
  std::string sheet = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY x SYSTEM \"file://" + secret.string() +
                      "\">]><worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&x;</t></is>"
                      "</c></row></sheetData></worksheet>";
  std::string err;
  auto wb = Workbook::openBytes(tinyWorkbookWithSheet(sheet), err);
  ASSERT_TRUE(wb) << err;
  std::vector<Row> rows;
  ASSERT_TRUE(wb->readRows("S", rows, err)) << err;
  for (const Row& r : rows)
    for (const std::string& c : r.cells) EXPECT_EQ(c.find("TOPSECRET"), std::string::npos);
}

// Returns the status of the shell command, 0 on success. Standard error goes to the same file as
// the output, so a failed assertion can print the Python traceback.
int runPython(const std::string& script, const fs::path& out) {
  fs::path py = tempDir() / "check.py";
  std::ofstream(py) << script;
  return std::system(("/usr/bin/python3 " + py.string() + " > " + out.string() + " 2>&1").c_str());
}

TEST(XlsxWrite, NewWorkbookRoundTripsAndOpenpyxlReadsIt) {
  fs::path path = tempDir() / "new.xlsx";
  Workbook wb = Workbook::create();
  EXPECT_EQ(wb.sheetNames(), std::vector<std::string>{"Sheet1"});
  // The editing calls and save return an error text, empty on success.
  EXPECT_EQ(wb.renameSheet("Sheet1", "first"), "");
  EXPECT_EQ(wb.addSheet("second"), "");
  EXPECT_EQ(wb.addSheet("second"), "");  // an existing name is that sheet
  // Excel limits sheet names to 31 characters, so 32 is the shortest length to be refused.
  EXPECT_NE(wb.addSheet(std::string(32, 'n')), "");
  EXPECT_EQ(wb.setCellText("first", 1, 1, "a&<b>"), "");
  // The column comes before the row, both counted from 1: (3, 2) is C2, which reads back as the
  // third cell of the second row.
  EXPECT_EQ(wb.setCellText("first", 3, 2, "12"), "");
  EXPECT_EQ(wb.setCellText("second", 2, 1, " padded "), "");
  ASSERT_EQ(wb.save(path.string()), "");
  auto back = openOk(path.string());
  EXPECT_EQ(back->sheetNames(), (std::vector<std::string>{"first", "second"}));
  using T = std::vector<std::vector<std::string>>;
  EXPECT_EQ(texts(*back, "first"), (T{{"a&<b>"}, {"", "", "12"}}));
  EXPECT_EQ(texts(*back, "second"), (T{{"", " padded "}}));

  fs::path out = tempDir() / "py.txt";
  ASSERT_EQ(runPython("import openpyxl\nwb = openpyxl.load_workbook('" + path.string() +
                          "')\nfor ws in wb:\n    print(ws.title, [[c.value for c in r] for r in ws.iter_rows()])\n",
                      out),
            0)
      << slurp(out);
  // openpyxl pads rows to the sheet's full width with None, while readRows ends a row at its last
  // cell. The quotes around '12' show it was stored as text, not as a number.
  EXPECT_EQ(slurp(out), "first [['a&<b>', None, None], [None, None, '12']]\nsecond [[None, ' padded ']]\n");
}

TEST(XlsxWrite, AppendingToAnExistingWorkbookKeepsTheOtherParts) {
  fs::path path = tempDir() / "append.xlsx";
  fs::copy_file(kData + "openpyxl_basic.xlsx", path, fs::copy_options::overwrite_existing);
  auto wb = openOk(path.string());
  ASSERT_EQ(wb->addSheet("added"), "");
  ASSERT_EQ(wb->setCellText("added", 1, 1, "new"), "");
  ASSERT_EQ(wb->setCellText("Data", 2, 4, "filled"), "");  // an empty row of an existing sheet
  // Saves over the very file the workbook was opened from.
  ASSERT_EQ(wb->save(path.string()), "");
  auto back = openOk(path.string());
  EXPECT_EQ(back->sheetNames(), (std::vector<std::string>{"Hidden rows", "Data", "Zweite Seite", "added"}));
  auto data = texts(*back, "Data");
  ASSERT_EQ(data.size(), 5u);
  EXPECT_EQ(data[1][1], "1,234.50");  // styles and numbers untouched
  EXPECT_EQ(data[3], (std::vector<std::string>{"", "filled"}));
  std::vector<Row> rows;
  std::string err;
  ASSERT_TRUE(back->readRows("Hidden rows", rows, err));
  EXPECT_TRUE(rows[1].hidden);

  fs::path out = tempDir() / "py.txt";
  // The displayed text alone cannot tell a number from a string, so openpyxl checks the raw value
  // 1234.5 and its format separately. Its row 2 is rows[1] above.
  ASSERT_EQ(runPython("import openpyxl\nwb = openpyxl.load_workbook('" + path.string() +
                          "')\nprint(wb.sheetnames)\nws = wb['Data']\nprint(ws['B2'].value, ws['B2'].number_format,"
                          " ws['C2'].value, ws['B4'].value)\nprint(wb['Hidden rows'].row_dimensions[2].hidden,"
                          " wb['added']['A1'].value)\n",
                      out),
            0)
      << slurp(out);
  EXPECT_EQ(slurp(out),
            "['Hidden rows', 'Data', 'Zweite Seite', 'added']\n1234.5 #,##0.00 2024-02-29 00:00:00 filled\n"
            "True new\n");
}

TEST(XlsxWrite, FailedSaveLeavesTheTargetAlone) {
  fs::path dir = tempDir();
  fs::path path = dir / "keep.xlsx";
  std::ofstream(path) << "original";
  Workbook wb = Workbook::create();
  // The parent folder does not exist, so the save has to fail and must not create it.
  fs::path blocked = dir / "no-such-folder" / "x.xlsx";
  EXPECT_NE(wb.save(blocked.string()), "");
  EXPECT_FALSE(fs::exists(blocked));
  EXPECT_EQ(slurp(path), "original");
  // No temporary file may remain in the directory, including from saves by earlier tests of this
  // process.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos);
}

// Columns count in letters without a zero, so Z (26) is followed by AA (27). XFD is 24*676 + 6*26
// + 4 = 16384, the last column of the format, and 1048576 is its last row.
TEST(XlsxWrite, CellNames) {
  EXPECT_EQ(cellName(1, 1), "A1");
  EXPECT_EQ(cellName(26, 3), "Z3");
  EXPECT_EQ(cellName(27, 10), "AA10");
  EXPECT_EQ(cellName(16384, 1048576), "XFD1048576");
}

// Random byte mutations of real workbooks: every outcome is a clean error or a read, quickly.
TEST(XlsxFuzz, MutatedWorkbooksNeverCrashOrHang) {
  // A fixed seed repeats the same mutations on each run of a build, so a failing round can be
  // reproduced.
  std::mt19937 rng(20261217);
  // The hand-made third seed adds references to shared string 3 and style 9, though its archive
  // has neither table, and cells in the last column and last row.
  std::vector<std::string> seeds = {slurp(kData + "openpyxl_basic.xlsx"), slurp(kData + "other_producer.xlsx")};
  // Stored (uncompressed) copies let mutations reach the XML itself.
  seeds.push_back(tinyWorkbookWithSheet(
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c><c r=\"B1\" s=\"9\"><v>1e308</v></c>"
      "<c r=\"XFD1\"><v>1</v></c></row><row r=\"1048576\" hidden=\"1\"><c><v>-1</v></c></row></sheetData>"
      "</worksheet>"));
  int opened = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string bytes = seeds[size_t(round) % seeds.size()];
    int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      // The modulo needs a non-empty string, which the check at the end of the loop body
      // preserves. It also keeps the position below the size, so erase cannot throw and simply
      // stops at the end.
      size_t at = rng() % bytes.size();
      switch (rng() % 3) {
        case 0: bytes[at] = char(rng()); break;
        case 1: bytes.erase(at, 1 + rng() % 16); break;
        default: bytes.insert(at, std::string(1 + rng() % 4, char(rng()))); break;
      }
      if (bytes.empty()) bytes = "P";
    }
    std::string err;
    // The 8 MiB cap limits how much a mutated archive can unpack, which keeps 4000 rounds quick.
    auto wb = Workbook::openBytes(bytes, err, OpenOptions{8 << 20});
    if (!wb) continue;
    ++opened;
    for (const std::string& name : wb->sheetNames()) {
      std::vector<Row> rows;
      // The result is ignored on purpose: an error is as acceptable as a read, and only a crash or
      // a hang would fail here.
      wb->readRows(name, rows, err);
    }
  }
  // If every mutated file were refused at opening, the sheet reader would never run and the test
  // would prove little.
  EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace platform::xlsx
