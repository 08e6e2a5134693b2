// FormatFloat and ParseFloat speed; strconv_go.go beside this file runs the same inputs through Go's strconv.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "govalue/strconv.h"

namespace {

using namespace govalue::strconv;

// Measures number formatting and parsing over two pools of 4096 inputs, one of raw bit patterns
// and one of everyday decimals. The pools come from a generator with fixed seeds, so each run sees
// the same values. formatLoop and parseLoop cycle through a pool by masking a counter with kCount
// - 1, which works only while kCount is a power of two: step 4096 wraps to index 0. For parsing,
// texts first turns the numbers into strings.
constexpr int kCount = 4096;

struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t next() {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
};

// Any bit pattern except NaN and infinities: every exponent equally likely.
std::vector<double> randomBits() {
  SplitMix64 g{1};
  std::vector<double> v;
  while (v.size() < kCount) {
    double d = std::bit_cast<double>(g.next());
    // Infinity minus itself and NaN minus itself are both NaN, which is not equal to 0, so only
    // finite values are kept; the loop draws again for the rejected ones.
    if (d - d == 0) v.push_back(d);
  }
  return v;
}

// Data-like numbers: up to 9 digits with 0 to 4 decimals, such as prices and measurements.
std::vector<double> typical() {
  SplitMix64 g{2};
  std::vector<double> v;
  const double scale[] = {1, 10, 100, 1000, 10000};
  for (int i = 0; i < kCount; ++i) {
    std::uint64_t r = g.next();
    // The remainder gives the digits and higher bits of the same draw pick the divisor: 123456789
    // with index 2 becomes 1234567.89.
    v.push_back(static_cast<double>(r % 1000000000) / scale[(r >> 40) % 5]);
  }
  return v;
}

std::vector<std::string> texts(const std::vector<double>& values) {
  std::vector<std::string> out;
  // Precision -1 asks for the fewest digits that parse back to the same 64-bit value.
  for (double d : values) out.push_back(FormatFloat(d, 'g', -1, 64));
  return out;
}

void formatLoop(benchmark::State& state, const std::vector<double>& values, char fmt, int prec) {
  std::string buf;
  size_t i = 0;
  for (auto _ : state) {
    // Clearing rather than making a new string lets later iterations reuse the buffer, so
    // allocation stays out of the figure.
    buf.clear();
    AppendFloat(buf, values[i++ & (kCount - 1)], fmt, prec, 64);
    benchmark::DoNotOptimize(buf.data());
  }
}

void parseLoop(benchmark::State& state, const std::vector<std::string>& in, int bitSize) {
  size_t i = 0;
  for (auto _ : state) {
    Result<double> r = ParseFloat(in[i++ & (kCount - 1)], bitSize);
    benchmark::DoNotOptimize(r.value);
  }
}

void BM_FormatFloatShortestRandomBits(benchmark::State& s) { formatLoop(s, randomBits(), 'g', -1); }
void BM_FormatFloatShortestTypical(benchmark::State& s) { formatLoop(s, typical(), 'g', -1); }
void BM_FormatFloatFixed2Typical(benchmark::State& s) { formatLoop(s, typical(), 'f', 2); }
void BM_FormatFloatExp6RandomBits(benchmark::State& s) { formatLoop(s, randomBits(), 'e', 6); }
// The texts are built while the argument is evaluated, before the timed loop starts.
void BM_ParseFloatShortestRandomBits(benchmark::State& s) { parseLoop(s, texts(randomBits()), 64); }
void BM_ParseFloatTypical(benchmark::State& s) { parseLoop(s, texts(typical()), 64); }
void BM_ParseFloat32Typical(benchmark::State& s) { parseLoop(s, texts(typical()), 32); }

BENCHMARK(BM_FormatFloatShortestRandomBits);
BENCHMARK(BM_FormatFloatShortestTypical);
BENCHMARK(BM_FormatFloatFixed2Typical);
BENCHMARK(BM_FormatFloatExp6RandomBits);
BENCHMARK(BM_ParseFloatShortestRandomBits);
BENCHMARK(BM_ParseFloatTypical);
BENCHMARK(BM_ParseFloat32Typical);

}  // namespace
