// Tests of the text decoders: valid text, U+FFFD for bad bytes, sequences cut at chunk boundaries, names.
#include <gtest/gtest.h>

#include "moxela/internal/encoding.h"

namespace moxela::internal {
namespace {

using namespace std::string_view_literals;

// Checks how a decoding is chosen from a name, how bytes become UTF-8 text, and how an encoding is
// guessed from a block of bytes. The decoding cases run twice: once in a single call and once
// through a TextDecoder fed in two chunks, which must agree at each cut.
TEST(Encoding, NamesChooseTheDecodingByTheFirstMatchingText) {
  // Matching minds letter case, so "BIG5" gives None, and "utf-8-big5" gives None as well because
  // utf-8 is found first.
  struct Case {
    std::string_view name;
    Decoding want;
  } cases[] = {
      {"utf-8", Decoding::None},        {"big5", Decoding::Big5},       {"gb18030", Decoding::GB18030},
      {"gbk", Decoding::GB18030},       {"gb-18030", Decoding::GB18030}, {"utf-16le", Decoding::UTF16},
      {"utf16", Decoding::UTF16},       {"latin1", Decoding::None},     {"windows-1252", Decoding::None},
      {"utf-8-big5", Decoding::None},   {"BIG5", Decoding::None},       {"", Decoding::None},
  };
  for (const auto& c : cases) EXPECT_EQ(decodingForName(c.name), c.want) << c.name;
}

TEST(Encoding, DecodesAndReplacesBadBytesAsGoDoes) {
  struct Case {
    Decoding d;
    // Adjacent literals end a hex escape before a letter such as b, which would otherwise be read
    // as another hex digit. The sv suffix keeps zero bytes, where a plain literal would end at the
    // first one.
    std::string_view in;
    std::string_view want;
  } cases[] = {
      {Decoding::Big5, "\xA4\xA4\xA4\xE5,ok", "中文,ok"},
      // A lead byte before an ASCII byte takes one byte; before another byte it takes two.
      {Decoding::Big5, "\xA4" "!", "\xEF\xBF\xBD" "!"},
      {Decoding::Big5, "\xA4\x80" "b", "\xEF\xBF\xBD" "b"},
      {Decoding::Big5, "x\xA4", "x\xEF\xBF\xBD"},
      {Decoding::Big5, "\xFF" "c", "\xEF\xBF\xBD" "c"},
      {Decoding::GB18030, "\xD6\xD0\xCE\xC4", "中文"},
      {Decoding::GB18030, "\x94\x39\xFC\x36", "😀"},
      {Decoding::GB18030, "\x81\x30\x81\x30", "\xC2\x80"},
      {Decoding::GB18030, "\x80" "a\xFF", "\xEF\xBF\xBD" "a\xEF\xBF\xBD"},
      {Decoding::GB18030, "\xD6" "!", "\xEF\xBF\xBD" "!"},
      {Decoding::GB18030, "\x81\x30" "ab", "\xEF\xBF\xBD" "0ab"},
      {Decoding::UTF16, "a\0b\0"sv, "ab"},
      {Decoding::UTF16, "\xFF\xFE" "a\0"sv, "a"},
      {Decoding::UTF16, "\xFE\xFF\0a\x4E\x2D"sv, "a中"},
      {Decoding::UTF16, "\x3D\xD8\x00\xDE"sv, "😀"},
      {Decoding::UTF16, "\x3D\xD8" "a\0"sv, "\xEF\xBF\xBD" "a"},
      {Decoding::UTF16, "\x00\xDE" "a\0"sv, "\xEF\xBF\xBD" "a"},
      {Decoding::UTF16, "a\0b"sv, "a\xEF\xBF\xBD"},
      {Decoding::UTF16, "\x3D\xD8"sv, "\xEF\xBF\xBD"},
      {Decoding::None, "\xFF\xFE", "\xFF\xFE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeText(c.d, c.in), c.want) << int(c.d) << " " << ::testing::PrintToString(std::string(c.in));
    // Every split point gives the same text: cut sequences wait for the next chunk.
    for (size_t cut = 1; cut < c.in.size(); ++cut) {
      TextDecoder d(c.d);
      std::string out;
      // False says that more input follows, so an unfinished sequence is held back; only the call
      // with true may turn it into U+FFFD.
      d.decode(c.in.substr(0, cut), false, out);
      d.decode(c.in.substr(cut), true, out);
      EXPECT_EQ(out, c.want) << "cut at " << cut;
    }
  }
}

TEST(Encoding, BlockDetectionPrefersMarksThenUTF8) {
  // The byte after the mark is not valid UTF-8, yet the mark decides.
  EXPECT_EQ(detectBlockEncoding("\xEF\xBB\xBF\xFF"), "utf-8");
  EXPECT_EQ(detectBlockEncoding("\xFF\xFE\xFF"), "utf-16le");
  EXPECT_EQ(detectBlockEncoding("\xFE\xFF\xFF"), "utf-16be");
  EXPECT_EQ(detectBlockEncoding("日本語 text"), "utf-8");
  std::string gb;
  // D6 followed by D0 cannot be UTF-8, so the block has to be recognised by its content.
  for (int i = 0; i < 100; ++i) gb += "\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1\xD2\xF8\xD0\xD0,";  // 中国人民银行
  EXPECT_EQ(detectBlockEncoding(gb), "gb18030");
}

}  // namespace
}  // namespace moxela::internal
