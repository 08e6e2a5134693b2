// Tests that reading CSV text in pieces side by side gives exactly the table, or the error with its line
// numbers, of one reader going through the whole text, however small the pieces and windows are.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <random>

#include "moxela/internal/csv/csv_table.h"
#include "moxela/internal/csv/file_windows.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/internal/csv/record_chunks.h"
#include "moxela/tests/read_test_support.h"

namespace moxela {
namespace {

using internal::csv::TableOptions;
using testing::typedTable;

std::string outcome(const ReadResult& r) {
  if (!r.second.isNil()) return "error: " + govalue::fmt::toString(r.second) + (r.first ? " (with a table)" : "");
  return typedTable(*r.first);
}

Value same(Value e) { return e; }

// One reader over the whole text on the calling thread.
std::string readWhole(std::string_view text, TableOptions options) {
  govalue::csv::Reader reader(text);
  return outcome(internal::csv::tableFromReader(reader, 0, options, same));
}

std::string readInPieces(std::string_view text, TableOptions options, size_t chunkBytes) {
  options.chunkBytes = chunkBytes;
  internal::csv::TextInMemory windows(text);
  return outcome(internal::csv::tableFromText(windows, options, same));
}

// Every way of naming rows and columns, as a string or as a file, against pieces of many sizes.
void expectSameInPieces(std::string_view text) {
  for (int flags = 0; flags < 8; ++flags) {
    TableOptions options{.rowNames = (flags & 1) != 0, .colNames = (flags & 2) != 0, .fileMode = (flags & 4) != 0};
    std::string want = readWhole(text, options);
    for (size_t chunk : {1, 3, 8, 64, 1 << 20})
      EXPECT_EQ(readInPieces(text, options, chunk), want) << "flags " << flags << ", pieces of " << chunk << ":\n" << text;
  }
}

// Rows of numbers, repeated and unique texts, quoted fields with commas, quotes and line breaks, CRLF
// endings and blank lines, from a fixed seed.
std::string mixedText(size_t rows, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out = "name,a,b,c\r\n";
  const char* words[] = {"red", "green", "\"x, y\"", "\"two\nlines\"", "\"say \"\"hi\"\"\"", "\"\"", "1e3", "-0.5"};
  for (size_t r = 0; r < rows; ++r) {
    out += "r" + std::to_string(rng() % (rows / 2 + 1));
    for (int c = 0; c < 3; ++c) out += "," + (rng() % 3 ? std::to_string(int(rng() % 1000) - 500) : words[rng() % 8]);
    out += rng() % 4 ? "\n" : "\r\n";
    if (rng() % 10 == 0) out += rng() % 2 ? "\n" : "\r\n";
  }
  return out;
}

TEST(CSVPieces, TrickyTextsReadAlikeInAnyPieces) {
  const std::string_view texts[] = {
      "",
      "\n\n\r\n",
      "a,b\n",
      "a,b\n1,2",
      "a,b\n1,2\r",
      "a,b\r\n1,2\r\n\"c\r\nd\",3\r\n",
      "a,b\n\n1,2\n\n\n3,4\n   \n",
      "\xEF\xBB\xBF" "a,b\n1,2\n",
      "\xEF\xBB\xBF\na,b\n1,2\n",
      "\"\"\na,b\n1,2\n",
      "a\n\"\"\n1\n\"\"\n2\n",
      "a,b\n\"x\ny\",1\n\"p\"\"q\",2\n\"\n\n\",3\n",
      "id,x\nr1,1\nr1,2\n,3\nr1,4\n",
      "a,\"b\nc\",d\n\"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\",x,y\nlast,1,2\n",
      "x\ny\nz\n1\n2\n3\nred\nred\ngreen\n",
      // Without quotes or carriage returns: empty fields and lines, a last line without its line feed.
      "a,b,c\n1,,3\n,,\n\n\n4,5,\n,x y,6\n7,8,9",
      "id,v\nr1,1.5\nr2,-0\n\nr1,007\n,1e5\nr3,nan\n",
      "v\n1\n\n2\n\n\nx\n3",
  };
  for (std::string_view text : texts) expectSameInPieces(text);
  expectSameInPieces(mixedText(150, 1));
  expectSameInPieces(mixedText(150, 2));
}

// Each column's storage form: "" when general, else the type every cell has.
std::string forms(const ReadResult& r) {
  std::string out;
  r.first->atomicDo([&](DataTable& t) {
    for (const auto& c : t.columns()) {
      const govalue::Type* type = c->store().compactType();
      out += c->name() + ":" + (type ? type->string() : std::string()) + " ";
    }
  });
  return out;
}

TEST(CSVPieces, ColumnsOfOneKindKeepOneWordPerCell) {
  // num: numbers only; txt: texts only, repeated and empty; late: numbers until a text near the end;
  // mix: numbers and texts throughout.
  std::string text = "num,txt,late,mix\n";
  for (int r = 0; r < 200; ++r)
    text += std::to_string(r) + ".5," + (r % 3 ? "\"a,b\"" : r % 2 ? "" : "word" + std::to_string(r)) + "," +
            (r == 190 ? "x" : std::to_string(r)) + "," + (r % 2 ? "t" : "1e3") + "\n";
  TableOptions options{.colNames = true};
  std::string want = readWhole(text, options);
  for (size_t chunk : {size_t(8), size_t(64), size_t(1) << 20}) {
    options.chunkBytes = chunk;
    internal::csv::TextInMemory windows(text);
    ReadResult r = internal::csv::tableFromText(windows, options, same);
    ASSERT_TRUE(r.second.isNil());
    EXPECT_EQ(forms(r), "num:float64 txt:string late: mix: ") << "pieces of " << chunk;
    EXPECT_EQ(typedTable(*r.first), want) << "pieces of " << chunk;
  }
  govalue::csv::Reader reader(text);
  EXPECT_EQ(forms(internal::csv::tableFromReader(reader, 0, {.colNames = true}, same)), "num:float64 txt:string late: mix: ");
}

TEST(CSVPieces, ErrorsAndTheirLinesAreThoseOfOneReader) {
  std::string head = mixedText(100, 3);
  const std::string tails[] = {
      "1,2\n",                 // too few fields, after quoted line breaks and blank lines
      "r,1,2,3,4\n",           // too many
      "r,1,x\"y,3\n",          // bare quote
      "r,1,\"a\nb\"c,3\n",     // text after a closing quote, a line later
      "r,1,2,\"never closed\n1,2,3,4\n",
      "\"\"\n",                // one empty field where four are due
  };
  for (const std::string& tail : tails) {
    std::string text = head + tail + mixedText(20, 4).substr(12);
    expectSameInPieces(text);
    EXPECT_NE(readWhole(text, {.colNames = true}).find("error: "), std::string::npos) << tail;
  }
  // Without quotes or carriage returns anywhere: the wrong field count is found in any piece.
  std::string plain = "a,b,c\n";
  for (int r = 0; r < 60; ++r) plain += std::to_string(r) + "," + std::to_string(r * 2) + ",x" + std::to_string(r % 7) + "\n";
  for (const char* tail : {"1,2\n", "1,2,3,4\n", "1,2,3,\n", ",\n"}) {
    std::string text = plain + tail + plain.substr(6);
    expectSameInPieces(text);
    EXPECT_NE(readWhole(text, {.colNames = true}).find("error: "), std::string::npos) << tail;
  }
  // A bad first record is reported from the first window.
  expectSameInPieces("a,\"b\n");
  expectSameInPieces("a,b\"\n1,2\n");
}

TEST(CSVPieces, CutsFallAfterLineFeedsOutsideQuotes) {
  std::string_view text = "a,\"b\nc\"\n\"d\n\",e\nf\n\"open\n";
  for (size_t parts : {1, 2, 3, 7, 30}) {
    for (bool toEnd : {true, false}) {
      auto split = internal::csv::splitAtRecords(text, parts, toEnd);
      // Only offsets just after a line feed outside quotes: 8, 15 and 17.
      EXPECT_EQ(split.end, toEnd ? text.size() : 17u);
      EXPECT_EQ(split.lines, toEnd ? 6 : 5);
      size_t at = 0;
      for (const auto& c : split.chunks) {
        EXPECT_EQ(c.begin, at);
        EXPECT_TRUE(c.begin == 0 || c.begin == split.end || c.begin == 8 || c.begin == 15 || c.begin == 17) << c.begin;
        at = c.end;
      }
      EXPECT_EQ(at, split.end);
    }
  }
}

TEST(CSVPieces, FileWindowsReadAlikeAndReportAFailedRead) {
  testing::TempDir dir;
  std::string text = mixedText(300, 5);
  std::string path = dir.file("mixed.csv", text);
  TableOptions options{.rowNames = true, .colNames = true, .fileMode = true, .chunkBytes = 7};
  std::string want = readWhole(text, options);
  internal::csv::FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  internal::csv::FileWindows windows(file.get(), path, text.size());
  EXPECT_EQ(outcome(internal::csv::tableFromText(windows, options, same)), want);
  // The whole path from a file name, in the default pieces.
  auto [t, err] = ReadCSV_File(path, true, true, std::vector<std::string>{"utf-8"});
  ASSERT_TRUE(err.isNil());
  EXPECT_EQ(typedTable(*t), want);

  // A folder opens but cannot be read: Go's read error, no table.
  std::string folderPath = dir.path("");
  internal::csv::FileHandle folder(::open(folderPath.c_str(), O_RDONLY | O_CLOEXEC));
  internal::csv::FileWindows failing(folder.get(), folderPath, 100);
  EXPECT_EQ(outcome(internal::csv::tableFromText(failing, options, same)),
            "error: read " + folderPath + ": is a directory");
}

}  // namespace
}  // namespace moxela
