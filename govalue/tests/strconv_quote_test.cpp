// Quoting against Go: every printable-range boundary rune, strings with invalid UTF-8, Unquote and UnquoteChar.
#include <gtest/gtest.h>

#include <map>

#include "govalue/strconv.h"
#include "govalue/tests/strconv_test_data.h"

namespace govalue::strconv {
namespace {

using namespace testdata;

// Compares quoting and unquoting with Go's results, first from tables and then over generated
// literals. Booleans are turned into the words used in the data, so they can be compared and
// hashed as text like the other results. Inputs that may hold arbitrary bytes are stored as hex
// and decoded before use. The random test depends on drawing from the generator in a fixed order
// and hashes outcomes in chunks of 1000. A final test needs no data: it quotes sample strings and
// expects unquoting to restore them.
std::string yes(bool b) { return b ? "true" : "false"; }

TEST(StrconvQuote, RunesMatchGoAtEveryPrintableBoundary) {
  auto rows = readTable("quote_runes.txt");
  ASSERT_GT(rows.size(), 1000u);
  int failures = 0;
  for (const auto& r : rows) {
    auto rune = static_cast<Rune>(std::stoll(r[0]));
    std::string got = yes(IsPrint(rune)) + " " + yes(IsGraphic(rune)) + " " + QuoteRune(rune) + " " + QuoteRuneToASCII(rune) +
                      " " + QuoteRuneToGraphic(rune);
    std::string utf8;
    // The rune is also encoded as UTF-8 and quoted as a string, so the rune and string functions
    // are both checked on the same code point.
    utf8::AppendRune(utf8, rune);
    got += " " + Quote(utf8);
    // Columns 1 to 6 are joined in the order in which the results were built above, so one
    // comparison covers them all and a failure shows the whole row.
    std::string want = r[1] + " " + r[2] + " " + r[3] + " " + r[4] + " " + r[5] + " " + r[6];
    if (got != want && ++failures <= 20) ADD_FAILURE() << "rune " << rune << ": " << got << "\n   Go: " << want;
  }
  EXPECT_EQ(failures, 0);
}

TEST(StrconvQuote, StringsMatchGoIncludingInvalidUTF8) {
  for (const auto& r : readTable("quote_strings.txt")) {
    // Hex lets a row carry tabs, newlines and invalid UTF-8, which would otherwise break the line
    // format or be hard to read.
    std::string in = fromHex(r[0]);
    EXPECT_EQ(Quote(in), r[1]) << r[0];
    EXPECT_EQ(QuoteToASCII(in), r[2]) << r[0];
    EXPECT_EQ(QuoteToGraphic(in), r[3]) << r[0];
    EXPECT_EQ(yes(CanBackquote(in)), r[4]) << r[0];
  }
}

TEST(StrconvQuote, AppendKeepsExistingText) {
  std::string s = "k=";
  AppendQuote(s, "a\"b");
  AppendQuoteRune(s, 0x263A);
  AppendQuoteToASCII(s, "\u263A");
  AppendQuoteRuneToASCII(s, '\n');
  AppendQuoteToGraphic(s, "\u00a0");
  AppendQuoteRuneToGraphic(s, 0x3000);
  // The ASCII forms escape U+263A and the newline, while the graphic forms leave the spaces U+00A0
  // and U+3000 as they are. Each call adds its own quotes and no separator.
  EXPECT_EQ(s, "k=\"a\\\"b\"'\u263A'\"\\u263a\"'\\n'\"\u00a0\"'\u3000'");
}

TEST(StrconvUnquote, MatchesGo) {
  int checked = 0;
  for (const auto& r : readTable("unquote_cases.txt")) {
    std::string in = fromHex(r[1]);
    // Column 0 selects the layout of the rest: Unquote rows also carry the expected QuotedPrefix
    // result, and the other rows describe one UnquoteChar call.
    if (r[0] == "Unquote") {
      std::optional<std::string> out = Unquote(in);
      EXPECT_EQ(yes(out.has_value()), r[2]) << Quote(in);
      if (out) EXPECT_EQ(toHex(*out), r[3]) << Quote(in);
      std::optional<std::string_view> prefix = QuotedPrefix(in);
      EXPECT_EQ(yes(prefix.has_value()), r[4]) << Quote(in);
      // A row may end before this column, which stands for an empty prefix; the size check avoids
      // reading past the row.
      if (prefix) EXPECT_EQ(toHex(*prefix), r.size() > 5 ? r[5] : "") << Quote(in);
    } else {
      // The quote character is stored as its decimal code, so a quote mark never has to appear in
      // the table itself.
      char quote = static_cast<char>(std::stoi(r[2]));
      std::optional<UnquotedChar> c = UnquoteChar(in, quote);
      EXPECT_EQ(yes(c.has_value()), r[3]) << Quote(in) << " quote " << r[2];
      if (c) {
        EXPECT_EQ(std::to_string(c->value), r[4]) << Quote(in);
        EXPECT_EQ(yes(c->multibyte), r[5]) << Quote(in);
        // The tail is the input left after the first character; as with the prefix, an absent
        // column means it is empty.
        EXPECT_EQ(toHex(c->tail), r.size() > 6 ? r[6] : "") << Quote(in);
      }
    }
    ++checked;
  }
  // Guards against a table with too few rows, which would let the loop pass having tested almost
  // nothing.
  EXPECT_GT(checked, 100);
}

// Replays randomLiteral in quote_gen.go.
std::string randomLiteral(SplitMix64& g) {
  static constexpr char quotes[] = "\"'`";
  // The backslash appears three times to make escapes frequent. The bytes at the end are drawn
  // singly, so multibyte sequences are often broken.
  static constexpr char chars[] = "\\\\\\\"'`abfnrtvxuUq0123478aAfF9\n\r\xff\xc3\xa9\xe6\x97\xa5";
  std::uint64_t r = g.next();
  // The first draw decides the quote, the length (0 to 10) and whether the literal is closed; each
  // character then takes one more draw. Changing that order would shift every later literal.
  char q = quotes[r % 3];
  std::string b(1, q);
  int n = static_cast<int>((r >> 8) % 11);
  // sizeof counts the terminating NUL, and subtracting 1 keeps it from being drawn.
  for (int i = 0; i < n; ++i) b.push_back(chars[g.next() % (sizeof chars - 1)]);
  // One value in eight of this remainder leaves the literal without its closing quote.
  if ((r >> 16) % 8 != 0) b.push_back(q);
  return b;
}

TEST(StrconvUnquote, RandomLiteralsMatchGo) {
  std::map<int, std::string> hashes, samples;
  for (const auto& r : readTable("unquote_random.txt")) (r[0] == "hash" ? hashes : samples)[std::stoi(r[1])] = r[2];
  ASSERT_EQ(hashes.size(), 100u);
  SplitMix64 g{31};
  Fnv64 h;
  int badChunks = 0;
  for (int i = 0; i < 100000; ++i) {
    std::string s = randomLiteral(g);
    if (auto it = samples.find(i); it != samples.end()) ASSERT_EQ(toHex(s), it->second) << "the texts no longer match the generator";
    std::optional<std::string> out = Unquote(s);
    std::optional<std::string_view> prefix = QuotedPrefix(s);
    // The flag is hashed beside the text because a failed call and a successful empty result both
    // give empty hex: "false|" against "true|".
    h.add(yes(out.has_value()) + "|" + toHex(out.value_or("")) + "\n" + yes(prefix.has_value()) + "|" +
          toHex(prefix.value_or("")) + "\n");
    if ((i + 1) % 1000 == 0) {
      if (hex16(h.h) != hashes[i / 1000] && ++badChunks <= 5) ADD_FAILURE() << "chunk " << i / 1000 << " differs from Go";
      h = Fnv64{};
    }
  }
  EXPECT_EQ(badChunks, 0);
}

// Every valid string must come back unchanged from each quoting form.
TEST(StrconvUnquote, InvertsEveryQuoteForm) {
  const std::string samples[] = {"", "plain", "tab\tand\nnewline", "quote\" back\\slash", "\x01\x7f", "\u00ad\u00a0\u200b",
                                 "日本語 \U0001F600", "\ufeff\U000e0001"};
  for (const auto& s : samples) {
    EXPECT_EQ(Unquote(Quote(s)), s);
    EXPECT_EQ(Unquote(QuoteToASCII(s)), s);
    EXPECT_EQ(Unquote(QuoteToGraphic(s)), s);
    // A backquoted literal has no escapes, so only strings that can stand in it unchanged are
    // tried.
    if (CanBackquote(s)) EXPECT_EQ(Unquote("`" + s + "`"), s);
  }
}

}  // namespace
}  // namespace govalue::strconv
