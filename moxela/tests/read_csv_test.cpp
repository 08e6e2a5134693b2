// Tests of ReadCSV_String, ReadCSV_File and DetectEncoding: cell kinds, names, encodings and error texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstdint>

#include "govalue/strconv.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/internal/encoding.h"
#include "moxela/read.h"
#include "moxela/tests/read_test_support.h"

namespace moxela {
namespace {

using namespace std::string_view_literals;
using testing::TempDir;
using testing::typedTable;

// Nil becomes "", so comparing with "" checks for success.
std::string errText(const Value& e) { return e.isNil() ? "" : govalue::fmt::toString(e); }

// Turns a result into one line of text. An error that comes together with a table gets a suffix,
// so a comparison with the plain error text also proves that no table was returned.
std::string readString(std::string_view text, bool rowNames, bool colNames) {
  auto [t, err] = ReadCSV_String(text, rowNames, colNames);
  if (!err.isNil()) return "error: " + errText(err) + (t ? " (with a table)" : "");
  return typedTable(*t);
}

// In the expected text each column is name=[cells], with f: before numbers and quotes around text;
// columns are parted by " | " and row names follow at the end.
TEST(ReadCSVString, CellsNamesAndRowNames) {
  // 0x1p-2 is 1 * 2^-2 = 0.25. A number too large for a double, 1e400, stays text, as do an empty
  // cell and one with a leading space. A repeated column or row name gets a suffix, so a,a becomes
  // a, a_1, but an empty name stays empty.
  struct Case {
    std::string_view text;
    bool rowNames, colNames;
    std::string want;
  } cases[] = {
      // Go's float grammar decides: sign, hex mantissa, underscores, special values; the rest stays text.
      {"1,-2.5,0x1p-2,1_000,nan,+Inf,infinity\n", false, false,
       "=[f:1] | =[f:-2.5] | =[f:0.25] | =[f:1000] | =[f:NaN] | =[f:+Inf] | =[f:+Inf]"},
      {",\" 1\",1e400,1e,12abc,.5\n", false, false, "=[\"\"] | =[\" 1\"] | =[\"1e400\"] | =[\"1e\"] | =[\"12abc\"] | =[f:0.5]"},
      {"a,a,b\n1,2,3\n", false, true, "a=[f:1] | a_1=[f:2] | b=[f:3]"},
      {"id,x\nr1,1\nr1,2\n", true, true, "x=[f:1 f:2] / rows: r1,r1_1"},
      {"r1,1\n,2\nr3,3\n", true, false, "=[f:1 f:2 f:3] / rows: r1,,r3"},
      {"a,,b\n", false, true, "a=[] | =[] | b=[]"},
      {"x\n\n\ny\n", false, false, "=[\"x\" \"y\"]"},
      {"x\n   \ny\n", false, false, "=[\"x\" \"   \" \"y\"]"},
      {"\"a\r\nb\",c\r\n", false, false, "=[\"a\\nb\"] | =[\"c\"]"},
      {"", true, true, ""},
      {"only\n", true, false, ""},
  };
  // Empty lines are skipped, while a line of spaces is a record of its own. A line break inside
  // quotes loses its carriage return.
  for (const auto& c : cases) EXPECT_EQ(readString(c.text, c.rowNames, c.colNames), c.want) << c.text;
}

// Every decimal gives the number Go's ParseFloat gives, to the last bit: short
// plain decimals, long ones, signed zeros and forms near the exactness limits.
TEST(ReadCSVString, DecimalsReadAsGoParsesThem) {
  // The long values sit where rounding decides. 9007199254740993 is 2^53 + 1, halfway between two
  // doubles, and 4503599627370497.5 is halfway between ...497 and ...498; both ties go to the even
  // neighbour.
  std::vector<std::string> texts = {"0",      "-0",        "+0.0",           "5.",      ".5",       "-.5",
                                    "00012.5", "0.1",      "0.3",            "1.15",    "-76358.352", "225547.714286",
                                    "123456789012345", "1234567890123456", "9007199254740993", "99999999999999.9",
                                    "0.000000000000001", "0.0000000000000001", "1e5",     "-2.5E-3",  "4503599627370497.5"};
  // A fixed seed with wrapping unsigned arithmetic gives the same 3000 texts on each run, so a
  // failure can be repeated.
  std::uint64_t seed = 42;
  for (int k = 0; k < 3000; ++k) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift runs from 20 to 59, leaving 44 down to 5 bits, so the numbers range from 14 digits
    // to one or two.
    std::string digits = std::to_string(seed >> (20 + k % 40));
    // The position may equal the length, so the point can stand before the first digit or after
    // the last: 123 can become .123 or 123.
    size_t point = size_t(seed >> 8) % (digits.size() + 1);
    texts.push_back(std::string(k % 3 == 0 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point));
  }
  std::string csv;
  for (const auto& t : texts) csv += t + "\n";
  auto [table, err] = ReadCSV_String(csv, false, false);
  ASSERT_TRUE(err.isNil()) << errText(err);
  ASSERT_EQ(table->NumRows(), int64_t(texts.size()));
  for (size_t r = 0; r < texts.size(); ++r) {
    Value v = table->GetElement(int64_t(r), "A");
    auto want = govalue::strconv::ParseFloat(texts[r], 64);
    ASSERT_TRUE(want.ok()) << texts[r];
    // The kind is checked first, since a decimal left as text has to fail here and not in the
    // comparison of bits.
    ASSERT_EQ(v.kind(), govalue::Kind::Float64) << texts[r];
    // Comparing bits tells -0 from 0, which compare equal as doubles.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(v.toFloat()), std::bit_cast<std::uint64_t>(want.value)) << texts[r];
  }
}

TEST(ReadCSVString, ReaderErrorsComeBackUnchangedWithoutATable) {
  EXPECT_EQ(readString("a,b\nc,d,e\n", false, true), "error: record on line 2: wrong number of fields");
  EXPECT_EQ(readString("ab\"c\n", false, false), "error: parse error on line 1, column 3: bare \" in non-quoted-field");
  EXPECT_EQ(readString("x\n\"a\nb", false, false),
            "error: record on line 2; parse error on line 3, column 2: extraneous or missing \" in quoted-field");
}

class ReadCSVFile : public ::testing::Test {
 protected:
  testing::PlainOutput plain_;
  TempDir dir_;

  // The file counterpart of readString, with the same marking of an error that brings a table. An
  // empty list of encodings asks for detection.
  std::string read(const std::string& path, bool rowNames, bool colNames, std::vector<std::string> enc = {}) {
    auto [t, err] = ReadCSV_File(path, rowNames, colNames, enc);
    if (!err.isNil()) return "error: " + errText(err) + (t ? " (with a table)" : "");
    return typedTable(*t);
  }
};

TEST_F(ReadCSVFile, EncodingsByNameAndByDetection) {
  // Texts with zero bytes carry the sv suffix, because a plain literal would end at its first
  // zero. Of several encodings the first that fits is used, here Big5 before gb18030. UTF-16
  // without a mark is read as little-endian, GBK also takes four-byte characters, and for latin1
  // the byte E9 comes through undecoded.
  struct Case {
    std::string_view bytes;
    std::vector<std::string> encodings;
    std::string want;
  } cases[] = {
      {"\xEF\xBB\xBFname,v\nx,1\n", {}, "name=[\"x\"] | v=[f:1]"},
      {"\xFF\xFEn\0a\0,\0v\0\n\0\x2D\x4E,\0002\0\n\0"sv, {}, "na=[\"中\"] | v=[f:2]"},
      {"\xFE\xFF\0n\0,\0v\0\n\0#\0,\0003\0\n"sv, {}, "n=[\"#\"] | v=[f:3]"},
      {"n\0,\0v\0\n\0x\0,\0001\0\n\0"sv, {"UTF-16"}, "n=[\"x\"] | v=[f:1]"},
      {"n,v\n\xA4\xA4\xA4\xE5,1\n", {"Big5", "gb18030"}, "n=[\"中文\"] | v=[f:1]"},
      {"n,v\n\xD6\xD0\xCE\xC4\x94\x39\xFC\x36,1\n", {"GBK"}, "n=[\"中文😀\"] | v=[f:1]"},
      {"n,v\ncaf\xE9,1\n", {"latin1"}, "n=[\"caf\\xe9\"] | v=[f:1]"},
      {"", {"utf-8"}, ""},
      // Records of one empty field vanish when the text is written back and read again.
      {"\"\"\nx\n\"\"\ny\n", {"utf-8"}, "x=[\"y\"]"},
      {"\xEF\xBB\xBF\nx\ny\n", {"utf-8"}, "x=[\"y\"]"},
  };
  int k = 0;
  for (const auto& c : cases) {
    // k is raised here, so the number shown with a failure counts from 1.
    std::string p = dir_.file("f" + std::to_string(k++) + ".csv", c.bytes);
    EXPECT_EQ(read(p, false, true, c.encodings), c.want) << k;
  }
}

TEST_F(ReadCSVFile, FailuresNameTheFile) {
  std::string empty = dir_.file("empty.csv", "");
  // No encoding is given, so detection runs first and fails before the CSV reader sees the file.
  EXPECT_EQ(read(empty, false, true), "error: failed to auto-detect encoding for " + empty + ": empty file " + empty);
  std::string missing = dir_.path("missing.csv");
  EXPECT_EQ(read(missing, false, true), "error: open " + missing + ": no such file or directory");
  // The mark makes the quoted field unquoted, so the quote is a bare one.
  std::string markQuote = dir_.file("mq.csv", "\xEF\xBB\xBF\"a\",b\n");
  // Columns count bytes: the mark takes three, which puts the quote at column 4.
  EXPECT_EQ(read(markQuote, false, true),
            "error: failed to read CSV file " + markQuote + ": parse error on line 1, column 4: bare \" in non-quoted-field");
  std::string ragged = dir_.file("ragged.csv", "a,b\n1\n");
  EXPECT_EQ(read(ragged, false, true),
            "error: failed to read CSV file " + ragged + ": record on line 2: wrong number of fields");
  // path("") is the folder itself. It can be opened, so the failure comes from the first read;
  // naming the encoding keeps detection out of the way.
  EXPECT_EQ(read(dir_.path(""), false, true, {"utf-8"}),
            "error: failed to read CSV file " + dir_.path("") + ": read " + dir_.path("") + ": is a directory");
}

TEST_F(ReadCSVFile, DetectEncodingLooksAtTheFirst8192Bytes) {
  EXPECT_EQ(DetectEncoding(dir_.file("a.csv", "plain,ascii\n")).first, "utf-8");
  // The byte order mark alone decides, even with a single character after it.
  EXPECT_EQ(DetectEncoding(dir_.file("b.csv", "\xFF\xFEx\0"sv)).first, "utf-16le");
  EXPECT_EQ(DetectEncoding(dir_.file("c.csv", "\xFE\xFF\0x"sv)).first, "utf-16be");
  // Invalid UTF-8 after the first block does not count.
  EXPECT_EQ(DetectEncoding(dir_.file("d.csv", std::string(8192, 'a') + "\xFF\xFE")).first, "utf-8");
  // A character cut by the block's end makes the block invalid: the statistical detector answers.
  std::string cut = std::string(8191, 'a') + "\xC3\xA9";
  // The text has 8193 bytes, so the block ends after C3, the first half of a two-byte character.
  auto [name, err] = DetectEncoding(dir_.file("e.csv", cut));
  EXPECT_TRUE(err.isNil());
  EXPECT_FALSE(name.empty());
  // Compared with the detector's own answer for the same 8192 bytes, so the test does not depend
  // on which name the statistics choose.
  EXPECT_EQ(name, internal::detectBlockEncoding(std::string_view(cut).substr(0, 8192)));
  std::string big5;
  // Repeated 200 times, nine bytes each, to give the detector 1800 bytes of evidence, all inside
  // the first block.
  for (int i = 0; i < 200; ++i) big5 += "\xA4\xA4\xA4\xE5\xB8\xEA\xAE\xC6,";  // 中文資料
  EXPECT_EQ(DetectEncoding(dir_.file("f.csv", big5)).first, "big5");
  std::string missing = dir_.path("none");
  EXPECT_EQ(errText(DetectEncoding(missing).second),
            "failed to open file " + missing + ": open " + missing + ": no such file or directory");
}

TEST_F(ReadCSVFile, ReadCSVWithEncodingGivesTheWrittenForm) {
  // The result is CSV written anew and not the decoded input: the mark is gone, CRLF becomes LF,
  // and quotes remain only around fields that need them, such as one with a comma or a leading
  // space. A quoted empty field turns into an empty line, which a second reading skips.
  struct Case {
    std::string_view bytes, encoding, want;
  } cases[] = {
      {"\xEF\xBB\xBF" "a,b\r\n\"x,y\",\" z\"\r\n", "utf-8", "a,b\n\"x,y\",\" z\"\n"},
      {"x\n\"\"\ny\n", "utf-8", "x\n\ny\n"},
      {"\xFF\xFE" "a\0,\0\x2D\x4E\n\0"sv, "utf-16le", "a,中\n"},
      {"\xA4\xA4,1\n", "big5", "中,1\n"},
  };
  for (const auto& c : cases) {
    auto [file, openErr] = internal::csv::openFile(dir_.file("w.csv", c.bytes));
    ASSERT_TRUE(file.valid());
    ::lseek(file.get(), 2, SEEK_SET);  // the reader starts over from the first byte
    auto [text, err] = internal::csv::ReadCSVWithEncoding(file.get(), "w.csv", c.encoding);
    EXPECT_TRUE(err.isNil());
    EXPECT_EQ(text, c.want);
  }
  auto [file, openErr] = internal::csv::openFile(dir_.file("bad.csv", "a\nb,c\n"));
  // The error comes without the file's name here; ReadCSV_File puts that in front.
  EXPECT_EQ(errText(internal::csv::ReadCSVWithEncoding(file.get(), "bad.csv", "utf-8").second),
            "record on line 2: wrong number of fields");
}

TEST_F(ReadCSVFile, CharacterCutByAReadIsDecodedWhole) {
  // Two-byte characters at odd offsets: one of them straddles the 65536-byte read.
  std::string gb = "n\na", want = "a";
  // The header line and the "a" take three bytes, so each character starts at an odd offset and
  // one covers bytes 65535 and 65536. The 80000 bytes of characters reach past that boundary.
  for (int i = 0; i < 40000; ++i) {
    gb += "\xD6\xD0";
    want += "中";
  }
  gb += "\n";
  auto [t, err] = ReadCSV_File(dir_.file("gb.csv", gb), false, true, std::vector<std::string>{"gb18030"});
  ASSERT_TRUE(err.isNil());
  // The header took the first line, so the long field is cell 0.
  EXPECT_EQ(t->GetColByNumber(0)->Get(0).toString(), want);
}

TEST_F(ReadCSVFile, LargeFileAcrossManyReadsMatchesTheStringReader) {
  std::string text = "id,name,score\n";
  // Each name holds a comma and doubled quotes, as in r1,"n,""1""",0.500000, so a read can end
  // inside a quoted field or between two quotes. The text exceeds 600000 bytes and needs many
  // reads.
  for (int i = 0; i < 30000; ++i)
    text += "r" + std::to_string(i) + ",\"n,\"\"" + std::to_string(i) + "\"\"\"," + std::to_string(i * 0.5) + "\n";
  std::string p = dir_.file("big.csv", text);
  auto [fromFile, e1] = ReadCSV_File(p, true, true, std::vector<std::string>{"utf-8"});
  auto [fromText, e2] = ReadCSV_String(text, true, true);
  ASSERT_TRUE(e1.isNil() && e2.isNil());
  EXPECT_EQ(typedTable(*fromFile), typedTable(*fromText));
  // Equal tables could both have been cut short, so the number of rows is checked as well.
  EXPECT_EQ(fromFile->NumRows(), 30000);
}

}  // namespace
}  // namespace moxela
