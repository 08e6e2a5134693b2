// FormatFloat against Go's output: a table over chosen values, and 100k random bit patterns per float size.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>

#include "govalue/strconv.h"
#include "govalue/tests/strconv_test_data.h"

namespace govalue::strconv {
namespace {

using namespace testdata;

// Checks float formatting against Go's output in three ways: direct comparison with table rows,
// hashes over random bit patterns, and hashes over short decimals. The hashed tests regenerate
// their inputs from a seeded generator, so the seed, the number of draws per value and the order
// in which texts are hashed must all stay in step with the data files. Hashes are compared and
// reset every 1000 values, which confines a mismatch to one chunk. The random test also parses
// each shortest text back, and the last test covers appending, zero padding and a rejected bit
// size.
TEST(StrconvFormatFloat, MatchesGoOverChosenValuesFormatsAndPrecisions) {
  auto rows = readTable("ftoa_cases.txt");
  ASSERT_GT(rows.size(), 5000u);
  int failures = 0;
  for (const auto& r : rows) {
    // Inputs are stored as hexadecimal bit patterns, so negative zero, NaN payloads and subnormals
    // arrive exactly, with no decimal parsing in between.
    double v = std::bit_cast<double>(parseHex64(r[0]));
    char fmt = r[1][0];
    int prec = std::stoi(r[2]);
    int bitSize = std::stoi(r[3]);
    std::string got = FormatFloat(v, fmt, prec, bitSize);
    // The counter moves only on a mismatch, and only the first 20 are printed; the check after the
    // loop still reports the full count.
    if (got != r[4] && ++failures <= 20)
      ADD_FAILURE() << "FormatFloat(" << r[0] << ", '" << fmt << "', " << prec << ", " << bitSize << ") = " << got
                    << ", Go: " << r[4];
  }
  EXPECT_EQ(failures, 0);
}

// Formats hashed per random value, in the order of randomSpecs in ftoa_gen.go.
const std::pair<char, int> kRandomSpecs[] = {{'g', -1}, {'e', -1}, {'f', -1}, {'e', 3},  {'e', 16}, {'g', 5},
                                             {'g', 17}, {'x', -1}, {'x', 3},  {'f', 4}, {'b', -1}};

// Takes exactly one draw for either size, which keeps the sequence aligned. The 32-bit case uses
// the upper half of the draw as a float and widens it to double, which is exact for finite values.
double randomValue(SplitMix64& g, int bitSize) {
  std::uint64_t r = g.next();
  if (bitSize == 64) return std::bit_cast<double>(r);
  return std::bit_cast<float>(static_cast<std::uint32_t>(r >> 32));
}

// Every random value in all formats must hash like Go's texts, and its shortest form must read back exactly.
TEST(StrconvFormatFloat, RandomBitPatternsMatchGoAndRoundTrip) {
  auto rows = readTable("ftoa_random.txt");
  std::map<std::pair<int, int>, std::string> hashes, texts;
  // Both row kinds share the key {bit size, index}, but the index is a chunk number for a hash and
  // a value number for a text. The 200 hashes are 2 sizes times 100000 / 1000 chunks.
  for (const auto& r : rows) (r[0] == "hash" ? hashes : texts)[{std::stoi(r[1]), std::stoi(r[2])}] = r[3];
  ASSERT_EQ(hashes.size(), 200u);
  for (int bitSize : {64, 32}) {
    SplitMix64 g{static_cast<std::uint64_t>(bitSize)};
    Fnv64 h;
    int badChunks = 0, badRoundTrips = 0, badTexts = 0;
    for (int i = 0; i < 100000; ++i) {
      double v = randomValue(g, bitSize);
      std::string shortest;
      for (auto [fmt, prec] : kRandomSpecs) {
        std::string s = FormatFloat(v, fmt, prec, bitSize);
        h.add(s);
        // The separator makes text boundaries count: without it "1" then "23" would hash the same
        // as "12" then "3".
        h.add("\n");
        if (fmt == 'g' && prec == -1) shortest = s;
      }
      if (auto it = texts.find({bitSize, i}); it != texts.end() && it->second != shortest && ++badTexts <= 10)
        ADD_FAILURE() << bitSize << "-bit value " << i << ": " << shortest << ", Go: " << it->second;
      Result<double> back = ParseFloat(shortest, bitSize);
      // NaN compares unequal to itself, so it needs its own test. Other values are compared by
      // bits because == would accept 0 for -0.
      bool same = std::isnan(v) ? std::isnan(back.value) : std::bit_cast<std::uint64_t>(back.value) == std::bit_cast<std::uint64_t>(v);
      if ((!same || !back.ok()) && ++badRoundTrips <= 10) ADD_FAILURE() << "round trip of " << shortest << " gave " << back.value;
      // The value at i = 999 closes chunk 0 and i = 1999 closes chunk 1. A missing key yields an
      // empty string from the map, which cannot equal 16 hex digits and so counts as a bad chunk.
      if ((i + 1) % 1000 == 0) {
        if (hex16(h.h) != hashes[{bitSize, i / 1000}] && ++badChunks <= 5)
          ADD_FAILURE() << bitSize << "-bit chunk " << i / 1000 << " differs from Go";
        h = Fnv64{};
      }
    }
    EXPECT_EQ(badChunks, 0) << bitSize;
    EXPECT_EQ(badRoundTrips, 0) << bitSize;
  }
}

// Replays shortDecimal in ftoa_gen.go.
double shortDecimal(SplitMix64& g) {
  // Powers of ten up to 1e15 are exact in a double, as is the mantissa, so the only rounding is in
  // the final multiplication or division.
  static constexpr double pow10[16] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::uint64_t r = g.next();
  auto mant = static_cast<double>(r % 1000000);
  // A quarter of the values gain a final 5, which makes midpoints likely: 1234 becomes 12345,
  // halfway between two four-digit results.
  if ((r >> 20) % 4 == 0) mant = mant * 10 + 5;
  double scale = pow10[(r >> 24) % 16];
  return (r >> 30) % 3 == 0 ? mant * scale : mant / scale;
}

// Few-digit values at every precision: the fixed-precision forms near rounding midpoints.
TEST(StrconvFormatFloat, ShortDecimalsAtEveryPrecisionMatchGo) {
  std::map<std::pair<int, int>, std::string> hashes;
  std::map<std::pair<int, int>, std::pair<std::string, std::string>> samples;
  for (const auto& r : readTable("ftoa_short.txt")) {
    if (r[0] == "hash") hashes[{std::stoi(r[1]), std::stoi(r[2])}] = r[3];
    if (r[0] == "sample") samples[{std::stoi(r[1]), std::stoi(r[2])}] = {r[3], r[4]};
  }
  // 2 sizes times 20000 / 1000 chunks.
  ASSERT_EQ(hashes.size(), 40u);
  for (int bitSize : {64, 32}) {
    // Both sizes use the same seed and so see the same doubles; the 32-bit pass hands them over
    // without narrowing them first.
    SplitMix64 g{3};
    Fnv64 h;
    int badChunks = 0;
    for (int i = 0; i < 20000; ++i) {
      double v = shortDecimal(g);
      if (auto it = samples.find({bitSize, i}); it != samples.end()) {
        // Stops at once if an input differs, since every later hash would then fail without saying
        // anything about the formatter.
        ASSERT_EQ(hex16(std::bit_cast<std::uint64_t>(v)), it->second.first) << "the values no longer match the generator";
        EXPECT_EQ(FormatFloat(v, 'e', 3, bitSize), it->second.second);
      }
      // 'e' counts digits after the point and 'g' counts significant digits, so 0..17 here and
      // 1..18 below both request 1 to 18 significant digits.
      for (int p = 0; p <= 17; ++p) h.add(FormatFloat(v, 'e', p, bitSize) + "\n");
      for (int p = 1; p <= 18; ++p) h.add(FormatFloat(v, 'g', p, bitSize) + "\n");
      if ((i + 1) % 1000 == 0) {
        if (hex16(h.h) != hashes[{bitSize, i / 1000}] && ++badChunks <= 5)
          ADD_FAILURE() << bitSize << "-bit chunk " << i / 1000 << " differs from Go";
        h = Fnv64{};
      }
    }
    EXPECT_EQ(badChunks, 0) << bitSize;
  }
}

TEST(StrconvFormatFloat, AppendAddsToExistingTextAndBadBitSizePanics) {
  std::string s = "x=";
  AppendFloat(s, 3.3, 'g', -1, 32);
  AppendFloat(s, -0.0, 'f', 2, 64);
  EXPECT_EQ(s, "x=3.3-0.00");
  // One leading digit, the point, 1000 decimals and the four characters of "e-01" make 1006.
  EXPECT_EQ(FormatFloat(1.0 / 3, 'e', 1000, 64).size(), 1006u);  // precision past the exact digits pads zeros
  EXPECT_EQ(FormatFloat(0.5, 'f', 2000, 64), "0.5" + std::string(1999, '0'));
  EXPECT_THROW(FormatFloat(1, 'g', -1, 16), std::invalid_argument);
}

}  // namespace
}  // namespace govalue::strconv
