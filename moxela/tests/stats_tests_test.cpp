// Hand-made cases of the statistics package's tests: analyses of variance,
// chi-square, F, t and z tests, with the refusals and edge cases that matter.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "moxela/stats/stats.h"
#include "moxela/tests/stats_test_support.h"

namespace moxela::stats {
namespace {

using testing::L;
using testing::near5;
using Stats = testing::PackageWarnings;
using Strings = std::vector<std::string>;

// The vector only borrows its pointers, so the DataListRefs passed in must outlive the call that
// reads them. That is why the tests keep their lists in named locals.
template <class... R>
std::vector<IDataList*> ptrs(const R&... r) {
  return {r.get()...};
}

// Group means 2 and 5 around the grand mean 3.5 give a factor sum of squares of 2 * 3 * 1.5^2 =
// 13.5. Each group adds 2 to the within sum, so F = (13.5 / 1) / (4 / 4) = 13.5.
TEST_F(Stats, OneWayANOVA) {
  auto a = L(1, 2, 3), b = L(4, 5, 6);
  auto r = OneWayANOVA(ptrs(a, b));
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->Factor.SumOfSquares, 13.5);
  EXPECT_EQ(r->Factor.DF, 1);
  EXPECT_DOUBLE_EQ(r->Within.SumOfSquares, 4);
  EXPECT_EQ(r->Within.DF, 4);
  EXPECT_DOUBLE_EQ(r->Factor.F, 13.5);
  EXPECT_PRED2(near5, r->Factor.P, 0.02131);
  EXPECT_DOUBLE_EQ(r->Factor.EtaSquared, 13.5 / 17.5);
  EXPECT_DOUBLE_EQ(r->TotalSS, 17.5);
  // The error row has no test of its own, and NaN marks these three fields as not applicable.
  EXPECT_TRUE(std::isnan(r->Within.F) && std::isnan(r->Within.P) && std::isnan(r->Within.EtaSquared));
  // Reading the warnings also clears the buffer, so the exact comparison at the end of this test
  // sees the refusals alone.
  EXPECT_TRUE(warnings("stats").empty());

  EXPECT_FALSE(OneWayANOVA(ptrs(a)));
  auto empty = L();
  auto pair = L(1, 2);
  EXPECT_FALSE(OneWayANOVA(ptrs(pair, empty)));
  // The messages come in call order, and the group number in them counts from 0.
  EXPECT_EQ(warnings("stats"), (Strings{"OneWayANOVA: At least two groups are required", "OneWayANOVA: Group 1 is empty"}));
}

TEST_F(Stats, OneWayANOVAEdges) {
  // One value per group: no error degrees of freedom, so F and P are NaN, not a crash.
  auto a = L(1), b = L(2);
  // Two values in two groups leave 2 - 2 = 0 error degrees of freedom.
  auto r = OneWayANOVA(ptrs(a, b));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Within.DF, 0);
  EXPECT_TRUE(std::isnan(r->Factor.P));
  // A text stops the within-group pass with a warning; the call still answers.
  auto c = L(1, "x", 3), d = L(4, 5, 6);
  ASSERT_TRUE(OneWayANOVA(ptrs(c, d)));
  Strings w = warnings("stats");
  // The test looks for this one message instead of comparing the whole list, so further warnings
  // from the same call do not fail it.
  EXPECT_NE(std::find(w.begin(), w.end(), "OneWayANOVA: Invalid data at group 0 index 1"), w.end());
  // Identical groups: no spread at all gives the NaN that 0/0 gives.
  auto e = L(2, 2), f = L(2, 2);
  // Both sums of squares are 0 here, so F divides a zero mean square by a zero mean square.
  EXPECT_TRUE(std::isnan(OneWayANOVA(ptrs(e, f))->Factor.F));
}

// The cells are given row by row: c0 and c1 are the first level of A, c0 and c2 the first level of
// B. The means of A are 2.5 and 6.75 around 4.625, so its sum of squares is 2 * 4 * 2.125^2 =
// 36.125. Swapping c1 and c2 would exchange the results of A and B.
TEST_F(Stats, TwoWayANOVA) {
  auto c0 = L(1, 2), c1 = L(3, 4), c2 = L(5, 6), c3 = L(7, 9);
  auto r = TwoWayANOVA(2, 2, ptrs(c0, c1, c2, c3));
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->FactorA.SumOfSquares, 36.125);
  EXPECT_DOUBLE_EQ(r->FactorB.SumOfSquares, 10.125);
  EXPECT_DOUBLE_EQ(r->Interaction.SumOfSquares, 0.125);
  EXPECT_DOUBLE_EQ(r->Within.SumOfSquares, 3.5);
  EXPECT_EQ(r->Within.DF, 4);
  // Eta squared is partial here, the effect over effect plus error: for A it is 36.125 / (36.125 +
  // 3.5) = 0.91167, not 36.125 / 49.875. F for A is 36.125 / (3.5 / 4) = 41.28571.
  const double f[] = {41.28571, 11.57143, 0.14286}, p[] = {0.00302, 0.02724, 0.72466},
               eta[] = {0.91167, 0.74312, 0.03448};
  // The order of these rows must match the order of the values in f, p and eta.
  const ANOVAResultComponent* rows[] = {&r->FactorA, &r->FactorB, &r->Interaction};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i]->DF, 1);
    EXPECT_PRED2(near5, rows[i]->F, f[i]);
    EXPECT_PRED2(near5, rows[i]->P, p[i]);
    EXPECT_PRED2(near5, rows[i]->EtaSquared, eta[i]);
  }
  EXPECT_DOUBLE_EQ(r->TotalSS, 49.875);

  // A 2 by 3 design needs six cells and gets five.
  EXPECT_FALSE(TwoWayANOVA(2, 3, ptrs(c0, c1, c2, c3, c0)));
  auto empty = L();
  EXPECT_FALSE(TwoWayANOVA(2, 2, ptrs(c0, c1, empty, c3)));
  EXPECT_EQ(warnings("stats"), (Strings{"TwoWayANOVA: Invalid levels or cells", "TwoWayANOVA: Empty cell"}));
}

TEST_F(Stats, RepeatedMeasuresANOVA) {
  auto s0 = L(1, 2, 4), s1 = L(2, 3, 3);
  auto r = RepeatedMeasuresANOVA(ptrs(s0, s1));
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->TotalSS, 5.5);
  EXPECT_DOUBLE_EQ(r->Factor.SumOfSquares, 4);
  EXPECT_EQ(r->Factor.DF, 2);
  EXPECT_NEAR(r->Subject.SumOfSquares, 1.0 / 6, 1e-12);
  EXPECT_EQ(r->Subject.DF, 1);
  EXPECT_NEAR(r->Within.SumOfSquares, 4.0 / 3, 1e-12);
  EXPECT_EQ(r->Within.DF, 2);
  EXPECT_NEAR(r->Factor.F, 3, 1e-12);
  EXPECT_NEAR(r->Factor.P, 0.25, 1e-12);
  // Unlike the two-way case, eta squared divides by the whole total, with the subject part
  // included.
  EXPECT_DOUBLE_EQ(r->Factor.EtaSquared, 4 / 5.5);

  auto a = L(1, 2, 3), b = L(1, 2), one = L(1), two = L(2);
  EXPECT_FALSE(RepeatedMeasuresANOVA(ptrs(a)));
  EXPECT_FALSE(RepeatedMeasuresANOVA(ptrs(a, b)));
  // Two subjects with equal counts pass the first two rules, so this call reaches the one about
  // conditions.
  EXPECT_FALSE(RepeatedMeasuresANOVA(ptrs(one, two)));
  EXPECT_EQ(warnings("stats"), (Strings{"RepeatedMeasuresANOVA: At least two subjects are required",
                                        "RepeatedMeasuresANOVA: Inconsistent condition count at subject 1",
                                        "RepeatedMeasuresANOVA: Less than two conditions"}));
}

// The cells of a contingency table as (observed, expected) pairs, row by row.
std::vector<std::pair<double, double>> cells(const DataTableRef& t) {
  std::vector<std::pair<double, double>> out;
  for (const auto& row : t->To2DSlice())
    for (const auto& v : row) {
      // Each cell must be a box whose first two words are floats, observed before expected. The
      // static_cast checks nothing, so use this helper only on tables made by the chi-square
      // functions.
      const govalue::Word* w = static_cast<govalue::Box*>(v.object())->data();
      out.push_back({w[0].f, w[1].f});
    }
  return out;
}

TEST_F(Stats, ChiSquareGoodnessOfFit) {
  // Blanks around a text are dropped, so " a " counts as "a" and the counts are 3 and 1. Without
  // probabilities the expected counts are equal, 4 / 2 = 2 each, and the statistic is 1/2 + 1/2 =
  // 1.
  auto data = L("b", "a", "a", " a ");
  std::vector<double> none;
  auto r = ChiSquareGoodnessOfFit(data.get(), none, false);
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->Statistic, 1);
  EXPECT_EQ(r->DF, 1);
  // The rows are sorted by name, not kept in order of appearance: "b" comes first in the data.
  EXPECT_EQ(r->ContingencyTable->RowNames(), (Strings{"a", "b"}));
  EXPECT_EQ(r->ContingencyTable->ColNames(), (Strings{"Observed_Expected"}));
  EXPECT_EQ(r->ContingencyTable->GetName(), "Contingency_Table");
  EXPECT_EQ(cells(r->ContingencyTable), (std::vector<std::pair<double, double>>{{3, 2}, {1, 2}}));

  // Mixed kinds: 1, 1.0 and "1" are one category; nil reads "<nil>".
  auto mixed = L(1, 1.0, "1", Value(), 2);
  auto m = ChiSquareGoodnessOfFit(mixed.get(), none, false);
  EXPECT_EQ(m->ContingencyTable->RowNames(), (Strings{"1", "2", "<nil>"}));

  auto ints = L(1, 2, 2);
  // The weights sum to 4 and are rescaled in the caller's own vector, to 0.25 and 0.75. With three
  // values the expected counts become 0.75 and 2.25.
  std::vector<double> p = {1, 3};
  auto s = ChiSquareGoodnessOfFit(ints.get(), p, true);
  EXPECT_EQ(p, (std::vector<double>{0.25, 0.75}));
  EXPECT_EQ(cells(s->ContingencyTable), (std::vector<std::pair<double, double>>{{1, 0.75}, {2, 2.25}}));

  auto empty = L();
  // No data is not refused. Zero categories give DF = 0 - 1 = -1 and a table with no rows that
  // still has its one column.
  auto e = ChiSquareGoodnessOfFit(empty.get(), none, false);
  EXPECT_EQ(e->Statistic, 0);
  EXPECT_EQ(e->PValue, 1);
  EXPECT_EQ(e->DF, -1);
  EXPECT_EQ(e->ContingencyTable->Size(), (std::pair<int64_t, int64_t>{0, 1}));

  // The first vector has the right length for the two categories of ints, so only its zero can
  // cause the refusal. The second is too short.
  std::vector<double> zero = {0.5, 0}, wrong = {1};
  EXPECT_FALSE(ChiSquareGoodnessOfFit(s->ContingencyTable ? ints.get() : nullptr, zero, false));
  EXPECT_FALSE(ChiSquareGoodnessOfFit(ints.get(), wrong, false));
  EXPECT_EQ(warnings("stats"), (Strings{"ChiSquareGoodnessOfFit: Expected values must not be zero",
                                        "ChiSquareGoodnessOfFit: Length of p does not match number of categories"}));
}

TEST_F(Stats, ChiSquareIndependence) {
  // Each pair occurs once, so every expected count is 2 * 2 / 4 = 1 and equals the observed one.
  // The first list supplies the rows, the second the columns.
  auto x = L("x", "x", "y", "y"), y = L("p", "q", "p", "q");
  auto r = ChiSquareIndependenceTest(x.get(), y.get());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Statistic, 0);
  EXPECT_EQ(r->PValue, 1);
  EXPECT_EQ(r->DF, 1);
  EXPECT_EQ(r->ContingencyTable->ColNames(), (Strings{"p", "q"}));
  EXPECT_EQ(r->ContingencyTable->RowNames(), (Strings{"x", "y"}));
  EXPECT_EQ(cells(r->ContingencyTable), (std::vector<std::pair<double, double>>(4, {1, 1})));

  // With a single row category DF is 0 * 1 = 0. The answer is then a p-value of 1, not NaN or a
  // refusal.
  auto single = L("k", "k", "k"), other = L(1, 2, 1);
  auto s = ChiSquareIndependenceTest(single.get(), other.get());
  EXPECT_EQ(s->DF, 0);
  EXPECT_EQ(s->Statistic, 0);
  EXPECT_EQ(s->PValue, 1);

  auto empty = L(), shorter = L("a");
  // These two lists also differ in length, so the expected message shows that emptiness is
  // reported first.
  EXPECT_FALSE(ChiSquareIndependenceTest(empty.get(), x.get()));
  EXPECT_FALSE(ChiSquareIndependenceTest(shorter.get(), x.get()));
  EXPECT_EQ(warnings("stats"), (Strings{"ChiSquareIndependenceTest: Input DataLists cannot be empty",
                                        "ChiSquareIndependenceTest: Both DataLists must have the same length"}));
}

TEST_F(Stats, ChiSquareShow) {
  ::testing::internal::CaptureStdout();
  // A refused test returns null, and Show accepts that and prints a failure line.
  Show(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Chi-Square Test failed: cannot show results\n");
  auto x = L("x", "y");
  std::vector<double> none;
  auto r = ChiSquareGoodnessOfFit(x.get(), none, false);
  ::testing::internal::CaptureStdout();
  Show(r.get());
  std::string out = ::testing::internal::GetCapturedStdout();
  // rfind with position 0 finds a match only at the start, so this pins the first three lines and
  // leaves the table layout free.
  EXPECT_EQ(out.rfind("Chi-Square Test Statistic: 0\nChi-Square Test P-Value: 1\n"
                      "Chi-Square Test Degrees of Freedom: 1\n",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("Contingency Table([2]float64{observed, expected})"), std::string::npos) << out;
}

TEST_F(Stats, FTests) {
  // The larger variance goes on top whatever the argument order: 4 / (5/3) = 2.4. The degrees of
  // freedom move with it, 2 for b and then 3 for a. The p-value is twice the upper tail, 2 *
  // 0.23853.
  auto a = L(1, 2, 3, 4), b = L(2, 4, 6);
  for (auto [x, y] : {std::pair{a.get(), b.get()}, std::pair{b.get(), a.get()}}) {
    auto r = FTestForVarianceEquality(x, y);
    EXPECT_DOUBLE_EQ(r->Statistic, 2.4);
    EXPECT_EQ(r->DF, 2);
    EXPECT_EQ(r->DF2, 3);
    EXPECT_PRED2(near5, r->PValue, 0.47706);
  }
  auto same1 = L(1, 2, 3), same2 = L(11, 12, 13, 14 - 1);
  EXPECT_EQ(FTestForVarianceEquality(same1.get(), same1.get())->Statistic, 1);

  // The text in withText is left out, so both versions of the first group act as 1, 2, 3. The
  // distances from the centre are 1, 0, 1 and 2, 0, 2, which give (2/3) / (5/6) = 0.8. DF2 = 6 - 2
  // = 4 shows that the text is not counted either.
  auto g1 = L(1, 2, 3), g2 = L(2, 4, 6), withText = L("a", 1, 2, 3);
  for (auto* first : {g1.get(), withText.get()}) {
    auto lev = LeveneTest(std::vector<IDataList*>{first, g2.get()});
    EXPECT_NEAR(lev->Statistic, 0.8, 1e-12);
    EXPECT_PRED2(near5, lev->PValue, 0.42165);
    EXPECT_EQ(lev->DF, 1);
    EXPECT_EQ(lev->DF2, 4);
  }
  // The variances 1 and 4 pool to 2.5. The statistic is (4 ln 2.5 - 2 ln 4) / 1.25 = 0.71406, and
  // its chi-square distribution needs one DF, so DF2 stays 0.
  auto bar = BartlettTest(ptrs(g1, g2));
  EXPECT_PRED2(near5, bar->Statistic, 0.71406);
  EXPECT_PRED2(near5, bar->PValue, 0.39810);
  EXPECT_EQ(bar->DF, 1);
  EXPECT_EQ(bar->DF2, 0);
  // A one-value group stays out of the sums but counts in k.
  auto lone = L(5);
  auto bar3 = BartlettTest(ptrs(g1, g2, lone));
  EXPECT_EQ(bar3->DF, 2);
  // One value has n - 1 = 0, so its variance and its share 1 / (n - 1) of the correction have no
  // finite value and would spoil the sums.
  EXPECT_FALSE(std::isnan(bar3->Statistic));
  // Equal variances: the statistic is 0 and the p-value 1, never NaN from rounding.
  auto shifted = L(11, 12, 13);
  auto eq = BartlettTest(ptrs(g1, shifted));
  EXPECT_NEAR(eq->Statistic, 0, 1e-12);
  EXPECT_NEAR(eq->PValue, 1, 1e-9);

  // The arguments are the explained and the residual sum of squares, then their degrees of
  // freedom: (50 / 2) / (100 / 20) = 5.
  auto reg = FTestForRegression(50, 100, 2, 20);
  EXPECT_DOUBLE_EQ(reg->Statistic, 5);
  EXPECT_PRED2(near5, reg->PValue, 0.01734);
  EXPECT_EQ(reg->DF, 2);
  EXPECT_EQ(reg->DF2, 20);
  // The reduced model comes before the full one, in the sums and in the degrees of freedom: ((120
  // - 100) / (22 - 20)) / (100 / 20) = 2.
  auto nested = FTestForNestedModels(120, 100, 22, 20);
  EXPECT_DOUBLE_EQ(nested->Statistic, 2);
  EXPECT_PRED2(near5, nested->PValue, 0.16151);
  // Degrees of freedom of 0 have no F distribution: NaN, not an exception.
  EXPECT_TRUE(std::isnan(FTestForRegression(50, 100, 0, 20)->PValue));

  EXPECT_FALSE(LeveneTest(ptrs(g1)));
  EXPECT_FALSE(BartlettTest(ptrs(g1)));
  EXPECT_EQ(warnings("stats"), (Strings{"LeveneTest: At least two groups required",
                                        "BartlettTest: At least two groups required"}));
}

TEST_F(Stats, SingleSampleTTest) {
  auto x = L(1, 2, 3, 4, 5);
  auto r = SingleSampleTTest(x.get(), 3);
  EXPECT_EQ(r->Statistic, 0);
  EXPECT_EQ(r->PValue, 1);
  EXPECT_EQ(r->DF, 4);
  EXPECT_EQ(r->EffectSizes.size(), 1u);
  EXPECT_EQ(r->EffectSizes[0].Type, "cohen_d");
  EXPECT_EQ(r->EffectSizes[0].Value, 0);
  EXPECT_PRED2(near5, r->CI->first, 1.03676);
  EXPECT_PRED2(near5, r->CI->second, 4.96324);
  EXPECT_EQ(r->Mean, 3);
  EXPECT_EQ(r->N, 5);
  // The fields of a second sample stay unset, so a caller must test them before reading.
  EXPECT_FALSE(r->Mean2 || r->MeanDiff || r->N2);

  // The level rule: out of (0, 1) or missing gives 0.95; only the first level counts.
  const double width95 = r->CI->second - r->CI->first;
  // The data stay fixed, so the width of the interval depends on the level alone and shows which
  // level was used.
  auto width = [&](std::vector<double> levels) {
    auto t = SingleSampleTTest(x.get(), 3, levels);
    return t->CI->second - t->CI->first;
  };
  for (auto levels : {std::vector<double>{1}, {0}, {-0.5}, {}}) EXPECT_DOUBLE_EQ(width(levels), width95);
  EXPECT_DOUBLE_EQ(width({0.9, 0.5}), width({0.9}));
  EXPECT_LT(width({0.9}), width95);

  // Without spread the standard error is 0. A mean off the tested value then gives a signed
  // infinity and a p-value of 0, and the interval shrinks to the mean itself.
  auto c = L(2, 2, 2);
  auto up = SingleSampleTTest(c.get(), 1);
  EXPECT_EQ(up->Statistic, INFINITY);
  EXPECT_EQ(up->PValue, 0);
  EXPECT_EQ(up->EffectSizes[0].Value, INFINITY);
  EXPECT_EQ(*up->CI, (Interval{2, 2}));
  auto down = SingleSampleTTest(c.get(), 3);
  EXPECT_EQ(down->Statistic, -INFINITY);
  auto level = SingleSampleTTest(c.get(), 2);
  EXPECT_TRUE(std::isnan(level->Statistic) && std::isnan(level->PValue));
  // The effect size does not follow the statistic here: it is 0 where the statistic is 0/0.
  EXPECT_EQ(level->EffectSizes[0].Value, 0);

  // A strong effect keeps its tiny p-value instead of rounding 1 - cdf to 0.
  std::vector<double> big;
  // The mean 10.195 lies about 65 standard errors above 9. A cdf that close to 1 rounds to 1 in a
  // double, so the p-value has to come from the tail directly.
  for (int k = 0; k < 40; ++k) big.push_back(10 + 0.01 * k);
  auto tiny = SingleSampleTTest(testing::floats(big).get(), 9);
  EXPECT_GT(tiny->PValue, 0);
  EXPECT_LT(tiny->PValue, 1e-20);

  auto one = L(1);
  EXPECT_FALSE(SingleSampleTTest(one.get(), 0));
  EXPECT_EQ(warnings("stats"), (Strings{"SingleSampleTTest: Sample size too small"}));
}

TEST_F(Stats, TwoSampleAndPairedTTests) {
  auto x = L(1, 2, 3), y = L(4, 5, 6);
  // Equal sizes and equal variances make the pooled and the unpooled test agree, with 4 degrees of
  // freedom both ways, so one set of values serves both. The effect size keeps its sign: (2 - 5) /
  // 1 = -3.
  for (bool pooled : {true, false}) {
    auto r = TwoSampleTTest(x.get(), y.get(), pooled);
    EXPECT_NEAR(*r->DF, 4, 1e-12);
    EXPECT_PRED2(near5, r->Statistic, -3.67423);
    EXPECT_PRED2(near5, r->PValue, 0.02131);
    EXPECT_NEAR(r->EffectSizes[0].Value, -3, 1e-12);
    EXPECT_EQ(r->Mean, 2);
    EXPECT_EQ(r->Mean2, 5);
    EXPECT_EQ(r->N2, 3);
    EXPECT_FALSE(r->MeanDiff);
  }
  // Against zeros the differences are 1 to 4, with mean 2.5 and deviation 1.29099. That gives t =
  // 2.5 / 0.6455 = 3.87298 and d = 2.5 / 1.29099 = 1.93649.
  auto a = L(1.0, 2.0, 3.0, 4.0), z = L(0.0, 0.0, 0.0, 0.0);
  auto p = PairedTTest(a.get(), z.get());
  EXPECT_EQ(p->MeanDiff, 2.5);
  EXPECT_PRED2(near5, p->Statistic, 3.87298);
  EXPECT_PRED2(near5, p->PValue, 0.03047);
  EXPECT_EQ(p->DF, 3);
  EXPECT_PRED2(near5, p->EffectSizes[0].Value, 1.93649);
  EXPECT_PRED2(near5, p->CI->first, 0.44574);
  EXPECT_PRED2(near5, p->CI->second, 4.55426);
  EXPECT_FALSE(p->Mean || p->Mean2 || p->N2);
  // The d of the paired test is absolute.
  EXPECT_PRED2(near5, PairedTTest(z.get(), a.get())->EffectSizes[0].Value, 1.93649);

  // Long inputs are summed in chunks; large offsets keep their spread (two passes).
  for (int n : {4999, 5000, 50001}) {
    std::vector<double> u(static_cast<size_t>(n)), v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      // The square of 1e9 is about 1e18, where neighbouring doubles are 128 apart. A variance
      // taken from a sum of squares would lose a spread of 0 to 6.
      u[size_t(i)] = 1e9 + (i % 7);
      v[size_t(i)] = 1.0 * (i % 5);
    }
    auto r = PairedTTest(testing::floats(u).get(), testing::floats(v).get());
    double mean = 0, ss = 0;
    for (int i = 0; i < n; ++i) mean += u[size_t(i)] - v[size_t(i)];
    mean /= n;
    for (int i = 0; i < n; ++i) ss += std::pow(u[size_t(i)] - v[size_t(i)] - mean, 2);
    EXPECT_NEAR(*r->MeanDiff, mean, 1e-5) << n;
    // The tolerance is relative because the statistic is huge with this offset and the order of
    // summation changes its last digits.
    EXPECT_NEAR(r->Statistic, mean / std::sqrt(ss / (n - 1) / n), 1e-3 * r->Statistic) << n;
  }
  // A pair holding a text has no difference: NaN, not a crash.
  auto texts = L(1.0, "a", 3.0);
  // Both lists have three values, so the length rule passes and the NaN comes from the text.
  EXPECT_TRUE(std::isnan(PairedTTest(texts.get(), x.get())->Statistic));

  auto one = L(1), shorter = L(1, 2, 3), longer = L(1, 2, 3, 4), single = L(1.0), single2 = L(2.0);
  EXPECT_FALSE(TwoSampleTTest(one.get(), y.get(), true));
  EXPECT_FALSE(PairedTTest(shorter.get(), longer.get()));
  // Equal lengths are not enough: a single difference has no variance, and it is refused under the
  // same message.
  EXPECT_FALSE(PairedTTest(single.get(), single2.get()));
  EXPECT_EQ(warnings("stats"), (Strings{"TwoSampleTTest: Sample sizes too small",
                                        "PairedTTest: Paired samples must have the same non-zero length",
                                        "PairedTTest: Paired samples must have the same non-zero length"}));
}

TEST_F(Stats, ZTests) {
  auto x = L(1, 2, 3);
  struct Case {
    AlternativeHypothesis alt;
    double p;
    Interval ci;
  };
  // The standard error is 1 / sqrt(3) = 0.57735, so z = 1.73205 and the margin is 1.95996 *
  // 0.57735 = 1.13159. The one-sided cases keep that same bound on one side and open the other to
  // infinity.
  const Case cases[] = {{TwoSided, 0.08326, {0.86841, 3.13159}},
                        {Greater, 0.04163, {0.86841, INFINITY}},
                        {Less, 0.95837, {-INFINITY, 3.13159}}};
  for (const auto& c : cases) {
    // The levels outside (0, 1) and NaN must all act as 0.95, which is why the expected interval
    // does not change.
    for (double level : {0.95, 0.0, 1.0, 1.2, double(NAN)}) {
      auto r = SingleSampleZTest(x.get(), 1, 1, c.alt, level);
      EXPECT_PRED2(near5, r->Statistic, 1.73205);
      EXPECT_PRED2(near5, r->PValue, c.p) << c.alt;
      // Infinite bounds are compared exactly, because near5 would subtract infinity from infinity,
      // get NaN and fail.
      if (std::isinf(c.ci.first)) EXPECT_EQ(r->CI->first, c.ci.first);
      else EXPECT_PRED2(near5, r->CI->first, c.ci.first);
      if (std::isinf(c.ci.second)) EXPECT_EQ(r->CI->second, c.ci.second);
      else EXPECT_PRED2(near5, r->CI->second, c.ci.second);
      EXPECT_EQ(r->EffectSizes[0].Value, 1);
      EXPECT_EQ(r->N, 3);
      EXPECT_FALSE(r->DF);
    }
  }
  // An alternative that matches none of the three constants is not refused. The p-value is NaN and
  // the interval stays at zeros.
  auto odd = SingleSampleZTest(x.get(), 1, 1, "Two-Sided", 0.95);
  EXPECT_TRUE(std::isnan(odd->PValue));
  EXPECT_EQ(*odd->CI, (Interval{0, 0}));
  auto lone = L(7);
  // The deviation is given, not estimated, so one value is enough here, unlike in the t test.
  EXPECT_TRUE(SingleSampleZTest(lone.get(), 1, 1, TwoSided, 0.95));

  auto y = L(2, 3, 4);
  auto r = TwoSampleZTest(x.get(), y.get(), 1, 1, TwoSided, 0.95);
  EXPECT_PRED2(near5, r->Statistic, -1.22474);
  EXPECT_PRED2(near5, r->PValue, 0.22067);
  EXPECT_PRED2(near5, r->CI->first, -2.60030);
  EXPECT_PRED2(near5, r->CI->second, 0.60030);
  // The effect size is absolute, |2 - 3| / 1 = 1, while the two-sample t test keeps the sign.
  EXPECT_EQ(r->EffectSizes[0].Value, 1);
  EXPECT_EQ(r->Mean2, 3);
  EXPECT_EQ(r->N2, 3);

  auto empty = L();
  EXPECT_FALSE(SingleSampleZTest(empty.get(), 0, 1, TwoSided, 0.95));
  EXPECT_FALSE(TwoSampleZTest(x.get(), empty.get(), 1, 1, TwoSided, 0.95));
  EXPECT_EQ(warnings("stats"),
            (Strings{"SingleSampleZTest: Sample size too small", "TwoSampleZTest: Sample sizes too small"}));
}

}  // namespace
}  // namespace moxela::stats
