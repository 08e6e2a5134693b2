// ParseFloat against Go: grammar edge cases, exact halfway inputs, and 100k random decimal texts per float size.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>

#include "govalue/strconv.h"
#include "govalue/tests/strconv_test_data.h"

namespace govalue::strconv {
namespace {

using namespace testdata;

std::string errorText(const Result<double>& r) { return r.err ? r.err->Error() : ""; }

TEST(StrconvParseFloat, MatchesGoOnEdgeAndHalfwayInputs) {
  auto rows = readTable("atof_cases.txt");
  ASSERT_GT(rows.size(), 1000u);
  int failures = 0;
  for (const auto& r : rows) {
    // Inputs are stored in hex so that control bytes and blanks cannot upset the columns of the
    // table.
    std::string in = fromHex(r[0]);
    int bitSize = std::stoi(r[1]);
    Result<double> got = ParseFloat(in, bitSize);
    // The error column is present in rows where Go returned an error; a row without it expects
    // none, which errorText gives as an empty string.
    std::string want = r.size() > 3 ? r[3] : "";
    // Bit patterns are compared instead of doubles, because 0 equals -0 and NaN differs from
    // itself under ==. The counter moves on mismatches alone, and the first 20 are described.
    if ((hex16(std::bit_cast<std::uint64_t>(got.value)) != r[2] || errorText(got) != want) && ++failures <= 20)
      ADD_FAILURE() << "ParseFloat(" << Quote(in) << ", " << bitSize << ") = " << hex16(std::bit_cast<std::uint64_t>(got.value))
                    << " [" << errorText(got) << "], Go: " << r[2] << " [" << want << "]";
  }
  EXPECT_EQ(failures, 0);
}

// Replays randomDecimal in atof_gen.go.
std::string randomDecimal(SplitMix64& g, std::uint64_t maxExp) {
  std::string b;
  // The first draw sets length, point and exponent, and each digit then takes one more. Changing
  // the number or order of draws would shift all later texts away from the recorded ones.
  std::uint64_t r = g.next();
  int n = static_cast<int>(r % 25) + 1;
  // The point can fall anywhere from 0 to n. At n the loop ends before reaching it, and the text
  // has no point.
  int point = static_cast<int>((r >> 8) % static_cast<std::uint64_t>(n + 1));
  for (int i = 0; i < n; ++i) {
    if (i == point) b.push_back('.');
    b.push_back(static_cast<char>('0' + g.next() % 10));
  }
  // The exponent runs from -maxExp to maxExp: for 340 the remainder lies between 0 and 680, and
  // 340 is taken off.
  auto e = static_cast<std::int64_t>((r >> 16) % (2 * maxExp + 1)) - static_cast<std::int64_t>(maxExp);
  b.push_back('e');
  AppendInt(b, e, 10);
  return b;
}

// Replays randomHex in atof_gen.go.
std::string randomHex(SplitMix64& g) {
  static constexpr char digits[] = "0123456789abcdefABCDEF";
  std::string b = "0x";
  std::uint64_t r = g.next();
  int n = static_cast<int>(r % 20) + 1;
  int point = static_cast<int>((r >> 8) % static_cast<std::uint64_t>(n + 1));
  for (int i = 0; i < n; ++i) {
    if (i == point) b.push_back('.');
    // The set has 22 characters, ten digits and two cases of six letters. The array also holds a
    // terminating NUL, which the fixed 22 keeps out.
    b.push_back(digits[g.next() % 22]);
  }
  b.push_back('p');
  AppendInt(b, static_cast<std::int64_t>((r >> 16) % 2400) - 1200, 10);
  return b;
}

// Parses count generated texts per float size and compares per-chunk hashes of bits and errors with Go's.
template <class Generate>
void expectParsesLikeGo(const std::string& file, std::uint64_t seed64, std::uint64_t seed32, int count, Generate generate,
                        bool hexSamples = false) {
  // Both maps are keyed by bit size first; the second number is the chunk for hashes and the index
  // of the text for samples.
  std::map<std::pair<int, int>, std::string> hashes;
  std::map<std::pair<int, int>, std::pair<std::string, std::string>> samples;
  for (const auto& r : readTable(file)) {
    if (r[0] == "hash") hashes[{std::stoi(r[1]), std::stoi(r[2])}] = r[3];
    if (r[0] == "sample") samples[{std::stoi(r[1]), std::stoi(r[2])}] = {r[3], r[4]};
  }
  // Two sizes with chunks of 1000 give 200 hashes for a count of 100000. A missing entry would
  // otherwise read as an empty string further down and look like a parsing difference.
  ASSERT_EQ(hashes.size(), static_cast<size_t>(2 * count / 1000));
  for (int bitSize : {64, 32}) {
    SplitMix64 g{bitSize == 64 ? seed64 : seed32};
    Fnv64 h;
    int badChunks = 0;
    for (int i = 0; i < count; ++i) {
      std::string s = generate(g, bitSize);
      Result<double> v = ParseFloat(s, bitSize);
      std::string bits = hex16(std::bit_cast<std::uint64_t>(v.value));
      if (auto it = samples.find({bitSize, i}); it != samples.end()) {
        // This stops the run as soon as a text differs from the recorded one, since the hashes
        // would then say nothing about ParseFloat.
        ASSERT_EQ(hexSamples ? toHex(s) : s, it->second.first) << "the random texts no longer match the generator";
        EXPECT_EQ(bits, it->second.second) << s;
      }
      h.add(bits + "\n" + errorText(v) + "\n");
      if ((i + 1) % 1000 == 0) {
        if (hex16(h.h) != hashes[{bitSize, i / 1000}] && ++badChunks <= 5)
          ADD_FAILURE() << bitSize << "-bit chunk " << i / 1000 << " of " << file << " differs from Go";
        // Starting a new hash for each chunk confines a difference to its own 1000 texts instead
        // of spoiling all later chunks.
        h = Fnv64{};
      }
    }
    EXPECT_EQ(badChunks, 0) << bitSize;
  }
}

TEST(StrconvParseFloat, RandomDecimalTextsMatchGo) {
  expectParsesLikeGo("atof_random.txt", 164, 132, 100000,
                     [](SplitMix64& g, int bitSize) { return randomDecimal(g, bitSize == 64 ? 340 : 60); });
}

TEST(StrconvParseFloat, RandomHexTextsMatchGo) {
  expectParsesLikeGo("atof_random_hex.txt", 5, 5, 50000, [](SplitMix64& g, int) { return randomHex(g); });
}

// Replays randomGrammar in atof_gen.go: short texts of grammar characters, mostly invalid.
std::string randomGrammar(SplitMix64& g) {
  // Characters that occur several times in the set, such as the digits 0 and 1, are drawn more
  // often.
  static constexpr char chars[] = "0123456789000111.._eEpPxX+-+-iInNfFaAtTyY \0";
  constexpr std::string_view alphabet(chars, sizeof chars - 1);  // keeps the NUL that ends the set
  std::uint64_t r = g.next();
  int n = static_cast<int>(r % 12) + 1;
  std::string b;
  for (int i = 0; i < n; ++i) b.push_back(alphabet[g.next() % alphabet.size()]);
  return b;
}

TEST(StrconvParseFloat, RandomGrammarTextsMatchGo) {
  // The last argument makes the samples compare in hex, because these texts can contain blanks and
  // NUL bytes.
  expectParsesLikeGo("atof_random_grammar.txt", 11, 11, 100000, [](SplitMix64& g, int) { return randomGrammar(g); }, true);
}

TEST(StrconvParseFloat, ErrorCarriesFuncInputAndKind) {
  // The value 1e400 is above the largest double, so the call returns infinity along with a Range
  // error. A caller that ignores the error still gets the infinity.
  Result<double> r = ParseFloat("1e400", 64);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->Func, "ParseFloat");
  EXPECT_EQ(r.err->Num, "1e400");
  EXPECT_EQ(r.err->Err, ErrKind::Range);
  EXPECT_TRUE(std::isinf(r.value));
  // The input is quoted in the message, so control bytes and invalid UTF-8 stay visible.
  EXPECT_EQ(ParseFloat("\x01\xff", 64).err->Error(), R"(strconv.ParseFloat: parsing "\x01\xff": invalid syntax)");
}

}  // namespace
}  // namespace govalue::strconv
