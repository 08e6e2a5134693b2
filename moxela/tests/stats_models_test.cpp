// Hand-made cases of the statistics package's models: moments and shape,
// correlation and covariance, correlation tables, principal components,
// diagonal matrices and regressions, with the refusals and edge cases that matter.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "govalue/methods.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"
#include "moxela/tests/stats_test_support.h"

namespace moxela::stats {
namespace {

using testing::floats;
using testing::L;
using testing::near5;
using Models = testing::PackageWarnings;
using Strings = std::vector<std::string>;

// Checks the statistics models on small inputs whose results can be worked out by hand, and pins
// the exact warning left by the refusals. Each fixture test calls the models first and then
// compares warnings("stats") with a full list in call order; a later call in the same test reports
// just the messages added since the previous one, so moving a model call across such a check
// changes both lists. Refused input shows up as NaN, a null result or a GoPanic, depending on the
// function. The helper here packs values into a Go slice of any, with length and capacity equal,
// for the functions that take a Value instead of a list.
Value slice(std::vector<Value> vs) {
  const govalue::Type* any = govalue::types::Any();
  auto* so = govalue::SliceObj::make(any, int64_t(vs.size()), int64_t(vs.size()));
  for (size_t i = 0; i < vs.size(); ++i) vs[i].toWords(any, so->at(int64_t(i)));
  return Value::ofObject(govalue::sliceOf(any), so);
}

TEST_F(Models, Moments) {
  auto x = L(1, 2, 3, 4, 10);
  // The mean is 4, and the deviations -3, -2, -1, 0 and 6 cancel exactly, so the first central
  // moment is 0 without a tolerance.
  EXPECT_EQ(CalculateMoment(x.get(), 1, true), 0);
  // The second central moment divides by n, not n - 1: (9 + 4 + 1 + 0 + 36) / 5 = 10, the
  // population variance.
  EXPECT_DOUBLE_EQ(CalculateMoment(x.get(), 2, true), x->VarP());
  EXPECT_DOUBLE_EQ(CalculateMoment(x.get(), 1, false), 4);
  EXPECT_DOUBLE_EQ(CalculateMoment(x.get(), 2, false), (1 + 4 + 9 + 16 + 100) / 5.0);
  EXPECT_DOUBLE_EQ(CalculateMoment(x.get(), 5, false), (1 + 32 + 243 + 1024 + 100000) / 5.0);
  // The parallel sum over a long list agrees with the sequential one and divides by n.
  std::vector<double> v(20000);
  // A fixed seed makes the engine's stream repeatable, so a failure here can be reproduced.
  std::mt19937_64 rng(7);
  std::normal_distribution<double> nd(3, 2);
  for (double& d : v) d = nd(rng);
  auto big = floats(v);
  const double mean = big->Mean();
  for (int k : {3, 4}) {
    double s = 0;
    for (double d : v) s += std::pow(d - mean, k);
    // Summing in another order changes the rounding, hence a tolerance relative to the expected
    // moment, with a small absolute part for a moment near 0.
    EXPECT_NEAR(CalculateMoment(big.get(), k, true), s / 20000, 1e-9 * std::fabs(s / 20000) + 1e-12);
  }
  auto empty = L();
  EXPECT_TRUE(std::isnan(CalculateMoment(x.get(), 0, true)));
  EXPECT_TRUE(std::isnan(CalculateMoment(x.get(), -2, false)));
  EXPECT_TRUE(std::isnan(CalculateMoment(empty.get(), 3, true)));
  // Three entries for the three refusals directly above; the valid calls earlier in the test add
  // none.
  EXPECT_EQ(warnings("stats"), (Strings{"CalculateMoment: Invalid moment order", "CalculateMoment: Invalid moment order",
                                        "CalculateMoment: Empty DataList"}));
}

TEST_F(Models, SkewnessAndKurtosis) {
  Value data = slice(vals(1, 2, 3, 10));
  // Methods are passed as a list so that none, one or several can be given. The value 7 stands for
  // a method that does not exist.
  const int64_t g1[] = {SkewnessG1}, two[] = {SkewnessG1, SkewnessAdjusted}, adj[] = {SkewnessAdjusted},
                unknown[] = {7};
  // Without a method the G1 variant is used.
  EXPECT_DOUBLE_EQ(Skewness(data), Skewness(data, g1));
  // The mean is 4 and the cubed deviations sum to -27 - 8 - 1 + 216 = 180, so the long right tail
  // gives a positive sign.
  EXPECT_GT(Skewness(data), 0);
  EXPECT_TRUE(std::isnan(Skewness(data, two)));
  // The adjusted form divides by n - 2, which is 0 for two values.
  EXPECT_TRUE(std::isnan(Skewness(slice(vals(1, 2)), adj)));
  // Constant data: skewness 0 for any single method, kurtosis NaN.
  Value constant = slice(vals(5, 5, 5));
  // Zero spread is handled before the method is looked at: the unknown method 7 gives 0 here
  // without a warning, but NaN on the varied data below.
  EXPECT_EQ(Skewness(constant, unknown), 0);
  EXPECT_EQ(Skewness(constant, adj), 0);
  EXPECT_TRUE(std::isnan(Kurtosis(constant)));
  EXPECT_TRUE(std::isnan(Skewness(data, unknown)));
  // Texts, nil and other integer widths count as 0.
  EXPECT_DOUBLE_EQ(Skewness(slice(vals("a", 1, 2))), Skewness(slice(vals(0, 1, 2))));
  // Int32(4) counts as 0 although it holds a number; Int and Float64 are the kinds that keep their
  // value, so the input reads as 0, 0, 1, 2, 9.
  EXPECT_DOUBLE_EQ(Kurtosis(slice({Value(), Value::Int32(4), Value::Int(1), Value::Float64(2), Value::Int(9)})),
                   Kurtosis(slice(vals(0, 0, 1, 2.0, 9))));
  const int64_t kAdj[] = {KurtosisAdjusted}, kTwo[] = {KurtosisG2, KurtosisBiasAdjusted}, kBad[] = {0};
  // The adjusted kurtosis divides by n - 3, so three values are too few.
  EXPECT_TRUE(std::isnan(Kurtosis(slice(vals(1, 2, 3)), kAdj)));
  EXPECT_TRUE(std::isnan(Kurtosis(data, kTwo)));
  EXPECT_TRUE(std::isnan(Kurtosis(data, kBad)));
  // Only Skewness speaks up here. The NaN results of Kurtosis for too few values, two methods, a
  // bad method and constant data leave no message, and neither does skewness 0 for constant data.
  EXPECT_EQ(warnings("stats"),
            (Strings{"Skewness: Too many methods specified, returning NaN",
                     "Skewness: Insufficient data for adjusted method (n < 3)", "Skewness: Unknown method"}));
  // An unsupported kind gives no values.
  EXPECT_TRUE(std::isnan(Skewness(Value::Int(3))));
  EXPECT_TRUE(std::isnan(Kurtosis(Value::Int(3))));
  Strings w = warnings("stats");
  // Looks for one message instead of comparing the whole list, so other warnings from these two
  // calls do not matter.
  EXPECT_NE(std::find(w.begin(), w.end(), "Skewness: Empty data"), w.end());
}

TEST_F(Models, Correlation) {
  // Two points with different x and y always lie on a line, so r is 1 or -1 and there are no
  // degrees of freedom left. Pearson then reports p = 0 and leaves DF and CI unset, while Spearman
  // reports p as NaN.
  auto a = L(1.0, 2.0), b = L(2.0, 5.0);
  auto two = Correlation(a.get(), b.get(), PearsonCorrelation);
  EXPECT_NEAR(two->Statistic, 1, 1e-12);
  EXPECT_EQ(two->PValue, 0);
  EXPECT_FALSE(two->DF || two->CI);
  EXPECT_TRUE(std::isnan(Correlation(a.get(), b.get(), SpearmanCorrelation)->PValue));

  auto x = L(1, 2, 3, 4, 5, 6, 7, 8), y = L(2, 4, 5, 4, 5, 7, 8, 9);
  auto mono = L(1, 4, 9, 16, 25, 36, 49, 64);
  // The squares do not lie on a line, but their ranks are 1 to 8 in both lists, so the rank
  // correlation is still 1.
  auto s = Correlation(x.get(), mono.get(), SpearmanCorrelation);
  EXPECT_NEAR(s->Statistic, 1, 1e-12);
  EXPECT_EQ(s->PValue, 0);
  EXPECT_FALSE(s->DF || s->CI);
  auto k8 = Correlation(x.get(), y.get(), KendallCorrelation);
  EXPECT_FALSE(k8->DF || k8->CI);
  auto x7 = L(1, 2, 3, 4, 5, 6, 7), y7 = L(7, 6, 5, 4, 3, 2, 1);
  // Seven values have 7! = 5040 orders. Full reversal gives -1 and full agreement gives 1, one
  // order each, so the exact two-sided p-value is 2 / 5040, about 0.0004.
  auto k7 = Correlation(x7.get(), y7.get(), KendallCorrelation);
  EXPECT_EQ(k7->Statistic, -1);
  EXPECT_NEAR(k7->PValue, 2.0 / 5040, 1e-15);  // the two extreme arrangements
  // Ties in both lists: each arrangement of equal values counts, the p-value stays within (0, 1].
  auto t1 = L(1, 1, 2, 2, 3), t2 = L(1, 2, 2, 3, 3);
  auto kt = Correlation(t1.get(), t2.get(), KendallCorrelation);
  // Five values have 5! = 120 arrangements, and the observed one is at least as extreme as itself,
  // so p cannot fall below 1/120. The 1e-15 leaves room for rounding.
  EXPECT_GT(kt->PValue, 1.0 / 120 - 1e-15);
  EXPECT_LE(kt->PValue, 1);

  auto constant = L(3, 3, 3, 3, 3, 3, 3, 3), shorter = L(1, 2, 3, 4, 5);
  // Each of the three methods must refuse a constant list with the same message, which is why the
  // zero variance text appears three times in the expected list.
  for (int64_t m : {PearsonCorrelation, KendallCorrelation, SpearmanCorrelation})
    EXPECT_FALSE(Correlation(x.get(), constant.get(), m));
  EXPECT_FALSE(Correlation(shorter.get(), L(1, 2, 3, 4, 5, 6).get(), PearsonCorrelation));
  // The lists themselves are fine, so the refusal can come only from the method number 3.
  EXPECT_FALSE(Correlation(x.get(), y.get(), 3));
  // NaN has no rank and no order: the coefficient cannot be computed.
  auto withNaN = L(1.0, 2.0, NAN, 4.0, 5.0, 6.0, 7.0, 8.0);
  // The NaN list has the right length and is not constant, so it must end in the general "Cannot
  // calculate correlation" message and not in the zero variance one.
  EXPECT_FALSE(Correlation(withNaN.get(), y.get(), SpearmanCorrelation));
  EXPECT_FALSE(Correlation(withNaN.get(), y.get(), KendallCorrelation));
  Strings w = warnings("stats");
  Strings want = {"Correlation: Cannot calculate correlation due to zero variance",
                  "Correlation: Cannot calculate correlation due to zero variance",
                  "Correlation: Cannot calculate correlation due to zero variance",
                  "Correlation: Invalid input length or nil input", "Correlation: Unsupported method",
                  "Correlation: Cannot calculate correlation", "Correlation: Cannot calculate correlation"};
  Strings mine;
  // Keeps the messages that start with "Correlation: " and ignores others the calls may leave.
  // rfind with position 0 tests the prefix alone and does not search the rest of the string.
  for (const auto& s : w)
    if (s.rfind("Correlation: ", 0) == 0) mine.push_back(s);
  EXPECT_EQ(mine, want);

  auto c1 = L(1, 2, 3), c2 = L(2, 4, 6);
  // Sample covariance, divided by n - 1: (-1 * -2 + 0 * 0 + 1 * 2) / 2 = 2.
  EXPECT_DOUBLE_EQ(Covariance(c1.get(), c2.get()), 2);
  EXPECT_DOUBLE_EQ(Covariance(c1.get(), L(2, 4, 6, 100).get()), 2);  // the first list's length rules
  // A second list shorter than the first leaves values without a partner and gives NaN; a longer
  // one, as above, just has its tail left out.
  EXPECT_TRUE(std::isnan(Covariance(c1.get(), L(2, 4).get())));
}

TEST(KendallTau, FastCountMatchesThePairwiseDefinition) {
  std::mt19937_64 rng(11);
  for (int round = 0; round < 200; ++round) {
    // Sizes run from 2 to 41, which includes the smallest list that has a pair at all.
    const size_t n = 2 + rng() % 40;
    std::vector<double> x(n), y(n);
    for (size_t i = 0; i < n; ++i) {
      x[i] = double(rng() % 6);  // many ties
      // Odd rounds draw y from 0 to 3, so ties in both lists are common; even rounds draw from 0
      // to 999, where ties in y are rare.
      y[i] = double(rng() % (round % 2 ? 4 : 1000));
    }
    // Compared without a tolerance: the fast count has to give the very same result as the
    // pairwise one. The round number in the message identifies the failing sample.
    EXPECT_EQ(kendallTau(x, y), kendallTauPairs(x, y)) << round;
  }
  std::vector<double> asc = {1, 2, 3}, desc = {3, 2, 1};
  EXPECT_EQ(kendallTau(asc, desc), -1);
  // Equal values still count as separate positions: {2, 1, 1} gives 3! = 6 arrangements and not
  // the 3 distinct ones. An exact p-value over tied lists depends on this.
  EXPECT_EQ(generatePermutations({2, 1, 1}).size(), 6u);
  EXPECT_EQ(generatePermutations({3, 1, 2})[0], (std::vector<double>{1, 2, 3}));
}

TEST_F(Models, CorrelationMatrixAndSphericity) {
  auto a = L(1.0, 2.0, 3.0, 4.0, 5.0), b = L(2.0, 1.0, 4.0, 3.0, 6.0), c = L(5.0, 3.0, 4.0, 1.0, 2.0);
  // The names have to be set before the tables are built and compared, since they label both the
  // rows and the columns of the result.
  a->SetName("a"), b->SetName("b"), c->SetName("c");
  auto t = NewDataTable({a, b, c});
  auto [coef, pv] = CorrelationMatrix(t.get(), PearsonCorrelation);
  ASSERT_TRUE(coef && pv);
  EXPECT_EQ(coef->ColNames(), (Strings{"a", "b", "c"}));
  EXPECT_EQ(coef->RowNames(), (Strings{"a", "b", "c"}));
  auto cm = coef->To2DSlice(), pm = pv->To2DSlice();
  for (size_t i = 0; i < 3; ++i) {
    // The diagonal is exactly 1 with p-value 0, and the coefficients must mirror without any
    // rounding difference.
    EXPECT_EQ(cm[i][i].toFloat(), 1);
    EXPECT_EQ(pm[i][i].toFloat(), 0);
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(cm[i][j].toFloat(), cm[j][i].toFloat());
  }
  auto [chi, p, df] = BartlettSphericity(t.get());
  EXPECT_GT(chi, 0);
  // k columns give k(k - 1) / 2 degrees of freedom, here 3 * 2 / 2 = 3.
  EXPECT_EQ(df, 3);

  auto k = L(7, 7, 7, 7, 7);
  k->SetName("k");
  auto withConstant = NewDataTable({a, k});
  auto [cc, cp] = CorrelationMatrix(withConstant.get(), PearsonCorrelation);
  // A constant column makes its pairs NaN, but its own diagonal entry stays 1.
  EXPECT_TRUE(std::isnan(cc->To2DSlice()[0][1].toFloat()));
  EXPECT_EQ(cc->To2DSlice()[1][1].toFloat(), 1);
  // The pair (0, 1) is reported once, not a second time for its mirrored cell (1, 0).
  EXPECT_EQ(warnings("stats"),
            (Strings{"Correlation: Cannot calculate correlation due to zero variance",
                     "CorrelationMatrix: Unable to calculate correlation between column 0 and column 1. Setting as NaN"}));

  // Each value is a + b, for example 1 + 2 = 3 and 5 + 6 = 11. The three columns are therefore
  // linearly dependent, the correlation matrix has determinant 0, and the statistic, which needs
  // its logarithm, does not exist.
  auto sum = L(3.0, 3.0, 7.0, 7.0, 11.0);
  auto singular = NewDataTable({a, b, sum});
  auto [schi, sp, sdf] = BartlettSphericity(singular.get());
  EXPECT_TRUE(std::isnan(schi) && std::isnan(sp));
  EXPECT_EQ(sdf, 0);
  EXPECT_EQ(warnings("stats"), (Strings{"BartlettSphericity: Correlation matrix is singular or not positive definite"}));

  // With Spearman the two matrices are returned but the sphericity part stays NaN with 0 degrees
  // of freedom, and this is not treated as an error: the next warning check finds nothing from
  // this call.
  auto [sc, spv, x2, x2p, x2df] = CorrelationAnalysis(t.get(), SpearmanCorrelation);
  EXPECT_TRUE(sc && spv);
  EXPECT_TRUE(std::isnan(x2) && std::isnan(x2p));
  EXPECT_EQ(x2df, 0);

  auto one = NewDataTable({a});
  auto [oc, op, o2, o2p, o2df] = CorrelationAnalysis(one.get(), PearsonCorrelation);
  EXPECT_FALSE(oc || op);
  // Both steps report the single column, so the sphericity step still runs after the matrix step
  // has refused.
  EXPECT_EQ(warnings("stats"), (Strings{"CorrelationMatrix: Need at least two columns for correlation",
                                        "BartlettSphericity: Need at least two columns for sphericity test"}));

  EXPECT_EQ(determinantGauss({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1);
  EXPECT_EQ(determinantGauss({{1, 0, 2}, {3, 0, 4}, {5, 0, 6}}), 0);
  // The first pivot is 0, so elimination has to swap rows. The swapped matrix is triangular with
  // product 1 * 2 * 3 = 6, and the swap turns the sign to -6.
  EXPECT_DOUBLE_EQ(determinantGauss({{0, 2, 1}, {1, 0, 0}, {0, 0, 3}}), -6);
}

TEST_F(Models, PCA) {
  std::vector<double> xs = {1.5, 2.25, 3.0, 4.5, 6.75};
  auto x = floats(xs);
  std::vector<double> ys;
  // y is exactly 2x, so the correlation is 1 and the eigenvalues 1 + r and 1 - r are 2 and 0; the
  // first component explains 2 / 2 = 100 percent.
  for (double v : xs) ys.push_back(2 * v);
  auto y = floats(ys);
  x->SetName("x"), y->SetName("y");
  auto t = NewDataTable({x, y});
  auto r = PCA(t.get());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Components->ColNames(), (Strings{"PC1", "PC2"}));
  EXPECT_NEAR(r->Eigenvalues[0], 2, 1e-12);
  EXPECT_NEAR(r->Eigenvalues[1], 0, 1e-12);
  EXPECT_NEAR(r->ExplainedVariance[0], 100, 1e-9);
  auto pc1 = r->Components->GetCol("PC1")->ToF64Slice();
  // An eigenvector is fixed only up to its sign, so expecting both loadings to be positive also
  // pins the direction that is returned.
  EXPECT_NEAR(pc1[0], std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(pc1[1], std::sqrt(0.5), 1e-12);

  const int64_t one[] = {1}, zero[] = {0}, many[] = {5}, two[] = {1, 2};
  EXPECT_EQ(PCA(t.get(), one)->Eigenvalues.size(), 1u);
  EXPECT_EQ(PCA(t.get(), one)->Components->ColNames(), (Strings{"PC1"}));
  // A count of 0, or one above the number of columns, means all components and leaves no warning.
  // Two counts also give all of them, but with a message.
  EXPECT_EQ(PCA(t.get(), zero)->Eigenvalues.size(), 2u);
  EXPECT_EQ(PCA(t.get(), many)->Eigenvalues.size(), 2u);
  EXPECT_TRUE(warnings("stats").empty());
  EXPECT_EQ(PCA(t.get(), two)->Eigenvalues.size(), 2u);
  EXPECT_EQ(warnings("stats"), (Strings{"PCA: Invalid number of components, extracting all components"}));

  // Integer cells are not read: every column standardises to 0.
  auto ints = NewDataTable({L(1, 2, 3), L(3, 1, 2)});
  auto zeroes = PCA(ints.get());
  EXPECT_EQ(zeroes->Eigenvalues, (std::vector<double>{0, 0}));
  // With both eigenvalues 0 the total is 0 too, so the explained share is 0 / 0.
  EXPECT_TRUE(std::isnan(zeroes->ExplainedVariance[0]));
  // No columns: nothing to extract; one row: no spread to decompose.
  EXPECT_TRUE(PCA(NewDataTable().get())->Eigenvalues.empty());
  // One row gives a null result and a warning, unlike the empty table above, which gives a result
  // with no eigenvalues and no message.
  EXPECT_FALSE(PCA(NewDataTable({L(1.5), L(2.5)}).get()));
  EXPECT_EQ(warnings("stats"), (Strings{"PCA: Eigenvalue decomposition failed"}));
}

TEST_F(Models, Diag) {
  // std::get throws if the output holds another alternative, so a Diag call that returns the wrong
  // kind fails the test here.
  auto matrix = [](const DiagOutput& o) { return std::get<Eigen::MatrixXd>(o); };
  const int64_t twoByFour[] = {2, 4}, twoByThree[] = {2, 3}, three[] = {1, 2, 3};
  EXPECT_EQ(matrix(Diag(std::monostate{})), Eigen::MatrixXd::Identity(1, 1));
  EXPECT_EQ(matrix(Diag(int64_t(3))), Eigen::MatrixXd::Identity(3, 3));
  // A fractional size is cut, not rounded: 2.9 gives a 2 by 2 matrix.
  EXPECT_EQ(matrix(Diag(2.9)), Eigen::MatrixXd::Identity(2, 2));
  Eigen::MatrixXd d = matrix(Diag(std::vector<double>{1, 2, 3}));
  EXPECT_EQ(d, Eigen::Vector3d(1, 2, 3).asDiagonal().toDenseMatrix());
  // Two rows have room for two diagonal values, so the 3 is dropped. With 1 and 2 in place, a
  // total of 3 confirms that the remaining cells add nothing.
  Eigen::MatrixXd wide = matrix(Diag(std::vector<double>{1, 2, 3}, twoByFour));
  EXPECT_EQ(wide.rows(), 2);
  EXPECT_EQ(wide.cols(), 4);
  EXPECT_EQ(wide(0, 0), 1);
  EXPECT_EQ(wide(1, 1), 2);
  EXPECT_EQ(wide.sum(), 3);
  // When dimensions are given they decide the shape, and the number 5 is neither the size nor the
  // value on the diagonal.
  EXPECT_EQ(matrix(Diag(int64_t(5), twoByThree)), Eigen::MatrixXd::Identity(2, 3));
  Eigen::MatrixXd m(2, 3);
  m << 1, 2, 3, 4, 5, 6;
  // A matrix goes the other way and yields its diagonal: cells (0, 0) and (1, 1), so 1 and 5.
  EXPECT_EQ(std::get<std::vector<double>>(Diag(m)), (std::vector<double>{1, 5}));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Diag(Unsupported{})));
  EXPECT_EQ(warnings("stats"), (Strings{"Diag: Unsupported type for Diag function, returning nil"}));
  // Bad dimensions and sizes panic, whereas an unsupported type returns the empty alternative with
  // a warning. Three dimensions, a size of 0, an empty list and a negative size all belong to the
  // first group.
  EXPECT_THROW(Diag(int64_t(2), three), govalue::GoPanic);
  EXPECT_THROW(Diag(int64_t(0)), govalue::GoPanic);
  EXPECT_THROW(Diag(std::vector<double>{}), govalue::GoPanic);
  EXPECT_THROW(Diag(int64_t(-3)), govalue::GoPanic);
}

TEST_F(Models, LinearRegression) {
  // A perfect fit: R² 1, no spread, intervals collapse onto the coefficients.
  auto x = L(1, 2, 3, 4, 5), y = L(3, 5, 7, 9, 11);
  // The vector holds raw pointers only; the lists must stay alive in their own variables until the
  // regression returns.
  std::vector<IDataList*> one = {x.get()};
  auto r = LinearRegression(y.get(), one);
  ASSERT_TRUE(r);
  // The data follow y = 1 + 2x. The coefficients get a tolerance, but R², residuals, standard
  // errors and p-values are compared exactly.
  EXPECT_NEAR(r->Intercept, 1, 1e-12);
  EXPECT_NEAR(r->Slope, 2, 1e-12);
  EXPECT_EQ(r->RSquared, 1);
  for (double e : r->Residuals) EXPECT_EQ(e, 0);
  EXPECT_EQ(r->StandardErrors, (std::vector<double>{0, 0}));
  EXPECT_EQ(r->PValues, (std::vector<double>{0, 0}));
  EXPECT_EQ(r->ConfidenceIntervalSlope.first, r->Slope);
  EXPECT_EQ(r->ConfidenceIntervalSlope.second, r->Slope);

  auto x2 = L(2, 1, 4, 3), y4 = L(1, 3, 2, 5), x1 = L(1, 2, 3, 4);
  std::vector<IDataList*> pair = {x1.get(), x2.get()};
  auto d1 = LinearRegression(y4.get(), pair);
  ASSERT_TRUE(d1);
  EXPECT_EQ(d1->Coefficients.size(), 3u);
  // With two predictors the single-slope fields keep 0 and {0, 0}; the results are in
  // Coefficients, which holds the intercept and one entry per predictor.
  EXPECT_EQ(d1->Slope, 0);
  EXPECT_EQ(d1->ConfidenceIntervalSlope, (Interval{0, 0}));

  auto y3 = L(1, 2, 3), a3 = L(1, 0, 1), b3 = L(0, 1, 1);
  std::vector<IDataList*> few = {a3.get(), b3.get()}, same = {x1.get(), x1.get()}, none = {};
  // Two predictors need 2 + 2 = 4 observations, and these lists have 3.
  EXPECT_FALSE(LinearRegression(y3.get(), few));
  // The same column twice makes the normal equations singular, so no unique solution exists.
  EXPECT_FALSE(LinearRegression(y4.get(), same));
  EXPECT_FALSE(LinearRegression(y4.get(), none));
  std::vector<IDataList*> mismatch = {y3.get()};
  EXPECT_FALSE(LinearRegression(y4.get(), mismatch));
  auto flat = L(2, 2, 2, 2);
  std::vector<IDataList*> ok = {x1.get()};
  EXPECT_FALSE(LinearRegression(flat.get(), ok));
  EXPECT_EQ(warnings("stats"),
            (Strings{"LinearRegression: need at least p+2 observations for p independent variables to compute statistics",
                     "LinearRegression: matrix is singular, cannot solve",
                     "LinearRegression: no independent variables provided",
                     "LinearRegression: x and y must have the same length",
                     "LinearRegression: variance of y is zero; R² undefined"}));
}

TEST_F(Models, PolynomialRegression) {
  // y is x squared, and the expected 0, 0, 1 shows that the coefficients are stored from the
  // lowest power upwards.
  auto x = L(-2, -1, 0, 1, 2), y = L(4, 1, 0, 1, 4);
  auto r = PolynomialRegression(y.get(), x.get(), 2);
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->Coefficients[0], 0, 1e-12);
  EXPECT_NEAR(r->Coefficients[1], 0, 1e-12);
  EXPECT_NEAR(r->Coefficients[2], 1, 1e-12);
  EXPECT_EQ(r->Degree, 2);
  auto x3 = L(1, 2, 3), y3 = L(1, 4, 9), shorter = L(1, 2);
  EXPECT_FALSE(PolynomialRegression(y3.get(), x3.get(), 2));
  // Three points are too few for degree 3 as well, yet the message is "invalid degree", so the
  // degree is checked before the degree + 2 rule that refuses the call above.
  EXPECT_FALSE(PolynomialRegression(y3.get(), x3.get(), 3));
  EXPECT_FALSE(PolynomialRegression(y3.get(), x3.get(), 0));
  EXPECT_FALSE(PolynomialRegression(y3.get(), shorter.get(), 1));
  EXPECT_EQ(warnings("stats"),
            (Strings{"PolynomialRegression: need at least degree+2 observations for polynomial regression",
                     "PolynomialRegression: invalid degree", "PolynomialRegression: invalid degree",
                     "PolynomialRegression: input lengths mismatch or zero"}));
  EXPECT_FALSE(gaussianElimination({{1, 0}, {0, 1}}, {1}));
  // The second row is twice the first, so elimination finds no usable pivot and returns nothing.
  EXPECT_FALSE(gaussianElimination({{1, 2}, {2, 4}}, {1, 2}));
  EXPECT_FALSE(invertMatrix({}));
  EXPECT_EQ(*invertMatrix({{2, 0}, {0, 4}}), (Matrix{{0.5, 0}, {0, 0.25}}));
  // The degrees of freedom come first and t second: 0 degrees give NaN, and at t = 0 the symmetric
  // distribution gives one half whatever the degrees.
  EXPECT_TRUE(std::isnan(studentTCDF(0, 1)));
  EXPECT_DOUBLE_EQ(studentTCDF(5, 0), 0.5);
}

TEST_F(Models, ExponentialAndLogarithmicRegression) {
  std::vector<double> xs = {0, 1, 2, 3}, ys;
  // The fit works on ln y, but Intercept must come back as the factor 2 and not as ln 2.
  for (double v : xs) ys.push_back(2 * std::exp(0.5 * v));
  auto x = floats(xs), y = floats(ys);
  auto e = ExponentialRegression(y.get(), x.get());
  ASSERT_TRUE(e);
  EXPECT_NEAR(e->Intercept, 2, 1e-12);
  EXPECT_NEAR(e->Slope, 0.5, 1e-12);
  EXPECT_NEAR(e->RSquared, 1, 1e-12);
  // A standard error is the square root of a residual sum, so rounding of about 1e-16 there can
  // grow to about 1e-8; hence the wider tolerance.
  EXPECT_NEAR(e->StandardErrorSlope, 0, 1e-7);
  EXPECT_EQ(e->Residuals.size(), 4u);
  // Residuals are on the scale of y even when the log-scale fit is not exact.
  auto noisy = L(2.0, 3.5, 5.0, 9.5), xs4 = L(0.0, 1.0, 2.0, 3.0);
  auto n = ExponentialRegression(noisy.get(), xs4.get());
  EXPECT_NEAR(n->Residuals[3], 9.5 - n->Intercept * std::exp(3 * n->Slope), 1e-12);
  // These points follow y = 1 + 2 log2(x), for example 1 + 2 * 2 = 5 at x = 4. In terms of ln x
  // the slope is 2 / ln 2, about 2.885.
  auto lx = L(1.0, 2.0, 4.0, 8.0), ly = L(1.0, 3.0, 5.0, 7.0);
  auto l = LogarithmicRegression(ly.get(), lx.get());
  ASSERT_TRUE(l);
  EXPECT_NEAR(l->Intercept, 1, 1e-12);
  EXPECT_NEAR(l->Slope, 2 / std::log(2.0), 1e-12);

  auto withZero = L(0.0, 1.0, 2.0), withNeg = L(1.0, -1.0, 2.0), ok3 = L(1.0, 2.0, 3.0), two = L(1.0, 2.0);
  auto flat = L(4.0, 4.0, 4.0), constX = L(2.0, 2.0, 2.0);
  // The exponential form takes the logarithm of y and the logarithmic form that of x, so each one
  // refuses zero or negative values on its own side only.
  EXPECT_FALSE(ExponentialRegression(withZero.get(), ok3.get()));
  EXPECT_FALSE(ExponentialRegression(withNeg.get(), ok3.get()));
  EXPECT_FALSE(LogarithmicRegression(ok3.get(), withZero.get()));
  EXPECT_FALSE(ExponentialRegression(two.get(), two.get()));
  EXPECT_FALSE(LogarithmicRegression(two.get(), two.get()));
  // Constant y leaves no variance to explain, while constant x, as in the two calls after it,
  // makes the slope's denominator zero.
  EXPECT_FALSE(ExponentialRegression(flat.get(), ok3.get()));
  EXPECT_FALSE(ExponentialRegression(ok3.get(), constX.get()));
  EXPECT_FALSE(LogarithmicRegression(ok3.get(), constX.get()));
  // The second list has only two values, but the unequal lengths are reported first, not the
  // minimum of three observations.
  EXPECT_FALSE(LogarithmicRegression(ok3.get(), two.get()));
  EXPECT_EQ(warnings("stats"),
            (Strings{"ExponentialRegression: y must be > 0 for log computation",
                     "ExponentialRegression: y must be > 0 for log computation",
                     "LogarithmicRegression: x must be > 0 for ln computation",
                     "ExponentialRegression: need at least 3 observations for exponential regression",
                     "LogarithmicRegression: need at least 3 observations for logarithmic regression",
                     "ExponentialRegression: variance of y is zero; R² undefined",
                     "ExponentialRegression: denominator zero, cannot compute coefficients",
                     "LogarithmicRegression: denominator zero, cannot compute coefficients",
                     "LogarithmicRegression: input lengths mismatch or zero"}));
}

}  // namespace
}  // namespace moxela::stats
