// ParseInt, ParseUint, Atoi, ParseBool, FormatInt and FormatUint against Go's results and error texts.
#include <gtest/gtest.h>

#include <map>

#include "govalue/strconv.h"
#include "govalue/tests/strconv_test_data.h"

namespace govalue::strconv {
namespace {

using namespace testdata;

template <class T>
std::string errorText(const Result<T>& r) {
  return r.err ? r.err->Error() : "";
}

// The first column names the function and decides what the others mean. Value and error are joined
// with a bar, so one string comparison covers both.
TEST(StrconvParseInt, MatchesGoForEveryInputBaseAndBitSize) {
  auto rows = readTable("atoi_cases.txt");
  int failures = 0, checked = 0;
  for (const auto& r : rows) {
    std::string got, want;
    std::string in = fromHex(r[1]);
    if (r[0] == "ParseInt" || r[0] == "ParseUint") {
      int base = std::stoi(r[2]), bitSize = std::stoi(r[3]);
      want = r[4] + "|" + (r.size() > 5 ? r[5] : "");
      if (r[0] == "ParseInt") {
        auto v = ParseInt(in, base, bitSize);
        got = std::to_string(v.value) + "|" + errorText(v);
      } else {
        auto v = ParseUint(in, base, bitSize);
        got = std::to_string(v.value) + "|" + errorText(v);
      }
      // The same call text is put before both sides. It does not affect the comparison but makes
      // the failure message show the input.
      got = r[0] + "(" + Quote(in) + ", " + r[2] + ", " + r[3] + ") = " + got;
      want = r[0] + "(" + Quote(in) + ", " + r[2] + ", " + r[3] + ") = " + want;
    } else if (r[0] == "Atoi") {
      auto v = Atoi(in);
      got = "Atoi(" + Quote(in) + ") = " + std::to_string(v.value) + "|" + errorText(v);
      want = "Atoi(" + Quote(in) + ") = " + r[2] + "|" + (r.size() > 3 ? r[3] : "");
    } else if (r[0] == "ParseBool") {
      auto v = ParseBool(in);
      got = "ParseBool(" + Quote(in) + ") = " + std::string(FormatBool(v.value)) + "|" + errorText(v);
      want = "ParseBool(" + Quote(in) + ") = " + r[2] + "|" + (r.size() > 3 ? r[3] : "");
    } else {
      // The table also holds the FormatInt and FormatUint rows, which a later test reads. They are
      // skipped here and do not count as checked.
      continue;
    }
    ++checked;
    if (got != want && ++failures <= 20) ADD_FAILURE() << got << "\n   Go: " << want;
  }
  EXPECT_GT(checked, 2000);
  EXPECT_EQ(failures, 0);
}

// Replays randomInteger in atoi_gen.go.
std::string randomInteger(SplitMix64& g) {
  // Repeated digits make plausible numbers more frequent, while the letters, underscore and signs
  // produce base prefixes and syntax errors. With up to 24 characters some numbers exceed the 20
  // digits of the largest uint64.
  static constexpr std::string_view alphabet = "01234567890123456789000999_bBoOxXaAfFzZ+-";
  std::uint64_t r = g.next();
  int n = static_cast<int>(r % 24) + 1;
  std::string b;
  for (int i = 0; i < n; ++i) b.push_back(alphabet[g.next() % alphabet.size()]);
  return b;
}

TEST(StrconvParseInt, RandomTextsMatchGo) {
  std::map<int, std::string> hashes, samples;
  // Hash rows and sample rows share one layout, a number and a text, so the first column merely
  // picks the map. The number is the chunk for a hash and the index of the text for a sample.
  for (const auto& r : readTable("atoi_random.txt")) (r[0] == "hash" ? hashes : samples)[std::stoi(r[1])] = r[2];
  ASSERT_EQ(hashes.size(), 100u);
  SplitMix64 g{21};
  Fnv64 h;
  int badChunks = 0;
  auto add = [&h](const auto& result) { h.add(std::to_string(result.value) + "|" + errorText(result) + "\n"); };
  for (int i = 0; i < 100000; ++i) {
    std::string s = randomInteger(g);
    if (auto it = samples.find(i); it != samples.end()) ASSERT_EQ(s, it->second) << "the random texts no longer match the generator";
    // The five calls feed one hash, so their order and arguments must match the generator's. Base
    // 0 takes the base from the prefix, and bit size 0 means the size of int.
    add(ParseInt(s, 0, 0));
    add(ParseInt(s, 0, 8));
    add(ParseInt(s, 16, 32));
    add(ParseUint(s, 0, 0));
    add(Atoi(s));
    if ((i + 1) % 1000 == 0) {
      // A missing or different hash counts as a bad chunk; the first five are named, and the total
      // is checked after the loop.
      if (hex16(h.h) != hashes[i / 1000] && ++badChunks <= 5) ADD_FAILURE() << "chunk " << i / 1000 << " differs from Go";
      h = Fnv64{};
    }
  }
  EXPECT_EQ(badChunks, 0);
}

TEST(StrconvFormatInt, MatchesGoInEveryBase) {
  int checked = 0;
  for (const auto& r : readTable("atoi_cases.txt")) {
    if (r[0] == "FormatInt") {
      EXPECT_EQ(FormatInt(std::stoll(r[1]), std::stoi(r[2])), r[3]) << r[1] << " base " << r[2];
      ++checked;
    } else if (r[0] == "FormatUint") {
      EXPECT_EQ(FormatUint(std::stoull(r[1]), std::stoi(r[2])), r[3]) << r[1] << " base " << r[2];
      ++checked;
    }
  }
  EXPECT_GT(checked, 500);
  // The lowest value is written as a subtraction because 9223372036854775808 on its own does not
  // fit long long.
  EXPECT_EQ(Itoa(-9223372036854775807LL - 1), "-9223372036854775808");
  std::string s = "n=";
  // The Append functions add to the end of s and leave what is there: -42, then 255 in base 16 as
  // ff, then true.
  AppendInt(s, -42, 10);
  AppendUint(s, 255, 16);
  AppendBool(s, true);
  EXPECT_EQ(s, "n=-42fftrue");
  // Valid bases run from 2 to 36, so 1 and 37 are the nearest values outside each end. Go panics
  // on them, and here an exception is thrown.
  EXPECT_THROW(FormatInt(1, 1), std::invalid_argument);
  EXPECT_THROW(FormatUint(1, 37), std::invalid_argument);
}

// An out-of-range number returns the nearest limit of its bit size together with the error: 128 in
// 8 bits gives 127 and -129 gives -128. Bit size 0 is expected to clamp at the 64-bit limit.
TEST(StrconvParseInt, RangeErrorsKeepTheClampedValue) {
  struct Case {
    const char* in;
    int bitSize;
    std::int64_t value;
  } cases[] = {{"128", 8, 127}, {"-129", 8, -128}, {"99999999999999999999", 0, INT64_MAX}, {"-99999999999999999999", 64, INT64_MIN}};
  for (const auto& c : cases) {
    auto r = ParseInt(c.in, 10, c.bitSize);
    EXPECT_EQ(r.value, c.value) << c.in;
    // This must be an assertion that ends the test, because the next line dereferences err.
    ASSERT_TRUE(r.err) << c.in;
    EXPECT_EQ(r.err->Err, ErrKind::Range) << c.in;
  }
  // Unsigned parsing clamps to the upper limit too, so 300 in 8 bits gives 255 and not the wrapped
  // value 44.
  EXPECT_EQ(ParseUint("300", 10, 8).value, 255u);
}

}  // namespace
}  // namespace govalue::strconv
