// UTF-8 helpers against Go's unicode/utf8 over overlongs, surrogates, truncations and out-of-range sequences.
#include <gtest/gtest.h>

#include "govalue/tests/strconv_test_data.h"
#include "govalue/utf8.h"

namespace govalue::utf8 {
namespace {

using namespace strconv::testdata;

// Checks UTF-8 decoding and encoding against one shared table whose first column tells the two
// kinds of row apart. Each test skips the other's rows and counts its own, so a table without
// matching rows fails instead of passing unnoticed. Byte sequences are held as hex, and numbers
// are compared as text.
TEST(Utf8, DecodingMatchesGo) {
  int checked = 0;
  for (const auto& r : readTable("utf8_cases.txt")) {
    if (r[0] != "bytes") continue;
    std::string s = fromHex(r[1]);
    Decoded first = DecodeRune(s), last = DecodeLastRune(s);
    EXPECT_EQ(std::to_string(first.rune) + " " + std::to_string(first.size), r[2] + " " + r[3]) << r[1];
    EXPECT_EQ(std::to_string(last.rune) + " " + std::to_string(last.size), r[4] + " " + r[5]) << r[1];
    EXPECT_EQ(FullRune(s) ? "true" : "false", r[6]) << r[1];
    EXPECT_EQ(Valid(s) ? "true" : "false", r[7]) << r[1];
    EXPECT_EQ(std::to_string(RuneCount(s)), r[8]) << r[1];
    ++checked;
  }
  EXPECT_GT(checked, 30);
}

TEST(Utf8, EncodingMatchesGo) {
  int checked = 0;
  for (const auto& r : readTable("utf8_cases.txt")) {
    if (r[0] != "rune") continue;
    auto rune = static_cast<Rune>(std::stol(r[1]));
    EXPECT_EQ(std::to_string(RuneLen(rune)), r[2]) << rune;
    EXPECT_EQ(ValidRune(rune) ? "true" : "false", r[3]) << rune;
    char buf[UTFMax];
    // EncodeRune runs while the arguments are evaluated, so the view covers exactly the bytes just
    // written; buf is not NUL-terminated.
    EXPECT_EQ(toHex(std::string_view(buf, EncodeRune(buf, rune))), r[4]) << rune;
    std::string appended = "x";
    AppendRune(appended, rune);
    // 78 is the hex of the "x" already in the string, so this also shows that AppendRune keeps
    // existing text.
    EXPECT_EQ(toHex(appended), "78" + r[4]) << rune;
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace govalue::utf8
