// Tests of the summary printout, interpolation, ParallelGroup and the rational helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "moxela/config.h"
#include "moxela/parallel/parallel_group.h"
#include "moxela/tests/test_support.h"
#include "moxela/utils.h"

namespace moxela {
namespace {

using testing::lastWarning;

// The summary tests capture what Summary() prints to standard output and compare it with literal
// text, so spacing and box characters count. They run under a fixture that turns colour off and
// restores the default configuration afterwards. The remaining tests need no fixture: a table of
// interpolation calls with their expected values and warnings, a ParallelGroup whose slots must
// follow the order of its functions, and SqrtRat compared bit by bit with the processor's long
// double square root.
std::string summaryOf(const DataListRef& l) {
  ::testing::internal::CaptureStdout();
  l->Summary();
  return ::testing::internal::GetCapturedStdout();
}

class NoColour : public ::testing::Test {
 protected:
  // The defaults are loaded first so that each test starts from the same configuration; the two
  // settings after them are the deviations the expected texts rely on.
  void SetUp() override {
    SetDefaultConfig();
    Config().SetUseColoredOutput(false);
    Config().SetLogLevel(LogLevelFatal);
  }
  void TearDown() override { SetDefaultConfig(); }
};

using Summary = NoColour;

// The text "a" counts as an item but not as a number, giving 3 of 4, or 75.0%. The mean of 1, 2
// and 4 is 7/3. The squared deviations add up to 4.6667, and dividing by n - 1 = 2 gives 2.3333,
// so the variance equals the mean here by coincidence. No value repeats, hence the mode N/A.
TEST_F(Summary, MixedListPrintsTheTable) {
  std::string rule80(80, '=');
  std::string want = "DataList Statistical Summary: m\n" + rule80 +
                     "\nTotal items: 4\nNumeric items: 3 (75.0%)\n\nStatistical Summary\n"
                     "┌──────────────────┬─────────────────┐\n"
                     "│ Central Tendency │ Value           │\n"
                     "├──────────────────┼─────────────────┤\n"
                     "│ Mean             │ 2.3333          │\n"
                     "│ Median           │ 2.0000          │\n"
                     "│ Mode             │ N/A             │\n"
                     "├──────────────────┼─────────────────┤\n"
                     "│ Dispersion       │ Value           │\n"
                     "├──────────────────┼─────────────────┤\n"
                     "│ Minimum          │ 1.0000          │\n"
                     "│ Maximum          │ 4.0000          │\n"
                     "│ Range            │ 3.0000          │\n"
                     "│ Variance         │ 2.3333          │\n"
                     "│ Std Deviation    │ 1.5275          │\n"
                     "├──────────────────┼─────────────────┤\n"
                     "│ Quantiles        │ Value           │\n"
                     "├──────────────────┼─────────────────┤\n"
                     "│ Q1 (25%)         │ 1.0000          │\n"
                     "│ Q2 (50%)         │ 2.0000          │\n"
                     "│ Q3 (75%)         │ 4.0000          │\n"
                     "│ IQR              │ 3.0000          │\n"
                     "└──────────────────┴─────────────────┘\n";
  EXPECT_EQ(summaryOf(NewDataList(vals(1, 2, "a", 4))->SetName("m")), want);
}

TEST_F(Summary, EmptyTextsAndModeCells) {
  std::string rule80(80, '=');
  // An empty list stops after the rule: no counts are printed, and so no percentage of zero items
  // is needed.
  EXPECT_EQ(summaryOf(NewDataList()), "DataList Statistical Summary\n" + rule80 + "\nEmpty dataset\n");
  EXPECT_EQ(summaryOf(NewDataList(vals("a"))), "DataList Statistical Summary\n" + rule80 +
                                                    "\nTotal items: 1\nNumeric items: 0 (0.0%)\n\n"
                                                    "No numeric data available for statistical analysis\n");
  // Cuts the mode row out of the output, without its line break. It needs a list with numbers: if
  // no table is printed, find returns npos and substr throws.
  auto modeLine = [](const DataListRef& l) {
    std::string s = summaryOf(l);
    size_t at = s.find("│ Mode");
    return s.substr(at, s.find('\n', at) - at);
  };
  EXPECT_EQ(modeLine(NewDataList(vals(1, 1, 2, 2, 3, 3, 4, 4, 5))), "│ Mode             │ 1.0000, 2....   │");
  // Two modes join to "1.0000, 2.0000", 14 characters, which is already cut to the first 10 plus
  // "...". A single mode, as in the next check, is shown whole.
  EXPECT_EQ(modeLine(NewDataList(vals(1, 1, 2, 2, 3))), "│ Mode             │ 1.0000, 2....   │");
  EXPECT_EQ(modeLine(NewDataList(vals(1, 1, 2))), "│ Mode             │ 1.0000          │");
}

TEST_F(Summary, ColouredHeadersWrapTheWholeRow) {
  Config().SetUseColoredOutput(true);
  // TERM is set only around the capture, so the result does not depend on the terminal the tests
  // run in.
  setenv("TERM", "xterm", 1);
  std::string s = summaryOf(NewDataList(vals(1, 2, 3)));
  unsetenv("TERM");
  EXPECT_NE(s.find("\x1b[1;33mDataList Statistical Summary\x1b[0m\n"), std::string::npos);
  EXPECT_NE(s.find("Total items: \x1b[1;33m3\x1b[0m\n"), std::string::npos);
  // For a header row the reset code follows the line break, while the title above is reset before
  // it. The order of these bytes is part of the check.
  EXPECT_NE(s.find("\x1b[1;32m│ Central Tendency │ Value           │\n\x1b[0m"), std::string::npos);
}

TEST(Interpolation, TableOfResults) {
  // A value's index is its x. For 0, 10, 20 the linear result at 1.5 lies halfway between 10 and
  // 20, so 15; the list 0, 1, 4, 9 is x squared, so 1.5 gives 2.25. Lagrange and Newton also go
  // past the last index: 1, 3, 5 is 2x + 1, so x = 3 gives 7 without a warning. Nearest neighbour
  // sends the tie at 0.5 to the lower index and clamps x outside the list to its ends.
  const testing::ListNumberCase cases[] = {
      {vals(0.0, 10.0, 20.0), [](DataList& l) { return l.LinearInterpolation(1.5); }, 15, ""},
      {vals(0.0, 10.0, 20.0), [](DataList& l) { return l.LinearInterpolation(2); }, 20, ""},
      {vals(0.0, 10.0, 20.0), [](DataList& l) { return l.LinearInterpolation(2.5); }, NAN, "X value out of bounds"},
      {vals(0.0), [](DataList& l) { return l.LinearInterpolation(0); }, NAN, "Not enough data points"},
      {vals(0.0, 1.0, 4.0, 9.0), [](DataList& l) { return l.QuadraticInterpolation(1.5); }, 2.25, ""},
      {vals(0.0, 1.0, 4.0, 9.0), [](DataList& l) { return l.QuadraticInterpolation(2.5); }, 6.25, ""},
      {vals(0.0, 1.0, 4.0, 9.0), [](DataList& l) { return l.QuadraticInterpolation(3.5); }, NAN,
       "X value out of bounds"},
      {vals(1, 3, 5), [](DataList& l) { return l.LagrangeInterpolation(3); }, 7, ""},
      {vals(1, 3, 5), [](DataList& l) { return l.NewtonInterpolation(3); }, 7, ""},
      {vals(1, "a", 5), [](DataList& l) { return l.LagrangeInterpolation(1); }, 0, ""},
      {vals(10, 20, 30), [](DataList& l) { return l.NearestNeighborInterpolation(0.5); }, 10, ""},
      {vals(10, 20, 30), [](DataList& l) { return l.NearestNeighborInterpolation(0.6); }, 20, ""},
      {vals(10, 20, 30), [](DataList& l) { return l.NearestNeighborInterpolation(7); }, 30, ""},
      {vals(10, 20, 30), [](DataList& l) { return l.NearestNeighborInterpolation(-3); }, 10, ""},
      {{}, [](DataList& l) { return l.NearestNeighborInterpolation(0); }, NAN, "X value out of bounds"},
      {vals(0, 1), [](DataList& l) { double d[] = {1, 1}; return l.HermiteInterpolation(0.5, d); }, 0.5, ""},
      {vals(0, 1), [](DataList& l) { double d[] = {1}; return l.HermiteInterpolation(0.5, d); }, NAN,
       "Data and derivatives length mismatch"},
  };
  testing::ExpectListNumbers(cases);
}

TEST(ParallelGroup, RunsTogetherAndKeepsSlots) {
  using parallel::GroupUp;
  // A group without functions must still pass through Run and AwaitResult, and it yields no slots.
  EXPECT_TRUE(GroupUp({})->Run().AwaitResult().empty());
  // Atomic because a function of the group writes it while the test's thread reads it.
  std::atomic<bool> slowDone{false};
  auto g = GroupUp({
      [] { return std::vector<Value>{Value::Int(1), Value()}; },
      [] { return std::vector<Value>{}; },
      [&] {
        // The pause leaves time to see, right after Run(), that the flag is still false: Run
        // starts the functions without waiting for them. A much shorter pause could make that
        // check fail at random.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        slowDone = true;
        return std::vector<Value>{govalue::errors::New("e")};
      },
  });
  g->Run();
  EXPECT_FALSE(slowDone);
  // Results sit at their function's position, not in order of finishing. An error value is an
  // ordinary element of its slot, and a function that returns nothing keeps an empty one.
  auto& r = g->AwaitResult();
  EXPECT_TRUE(slowDone);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].size(), 2u);
  EXPECT_TRUE(r[0][1].isNil());
  EXPECT_TRUE(r[1].empty());
  EXPECT_EQ(r[2].size(), 1u);
}

TEST(Rationals, SquareRootIsRoundedAt64Bits) {
  // x86 long double has a 64-bit mantissa and rounds to nearest even, as the
  // 64-bit precision square root must.
  struct Case {
    long num, den;
  } cases[] = {{2, 1}, {3, 1}, {10, 1}, {1, 3}, {7, 11}, {123456789, 1000}, {1, 1024}};
  for (auto c : cases) {
    // The quotient is rounded to 64 bits before the root is taken and rounded again, so for 1/3 or
    // 7/11 the expected value includes both roundings.
    long double want = sqrtl((long double)c.num / (long double)c.den);
    // This constructor does not reduce the fraction, and GMP expects lowest terms. All the pairs
    // above are already reduced; a new case must be too.
    mpq_class got = SqrtRat(mpq_class(c.num, c.den));
    mpf_class gotF(got, 128);
    long double wantNum = want;
    // Compare exactly: the long double value as a rational.
    int e;
    // frexpl splits the value into m in [0.5, 1) and a power of two, so that value = m * 2^e.
    long double m = frexpl(wantNum, &e);
    mpz_class mant(0);
    // Each doubling moves the next mantissa bit in front of the point, where it is taken off. Both
    // steps are exact, and after 64 of them m is zero and mant holds m * 2^64.
    for (int i = 0; i < 64; ++i) {
      m *= 2;
      int bit = int(m);
      mant = mant * 2 + bit;
      m -= bit;
    }
    mpq_class exact(mant);
    // Makes up for the 64 doublings. For 1/1024 the root is 1/32: m = 0.5 and e = -4, so mant =
    // 2^63 and e becomes -68, and 2^63 / 2^68 is 1/32 again.
    e -= 64;
    if (e > 0) mpq_mul_2exp(exact.get_mpq_t(), exact.get_mpq_t(), e);
    else mpq_div_2exp(exact.get_mpq_t(), exact.get_mpq_t(), -e);
    EXPECT_EQ(got, exact) << c.num << "/" << c.den;
  }
}

}  // namespace
}  // namespace moxela
