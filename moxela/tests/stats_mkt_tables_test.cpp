// The stats and mkt package tables hold exactly the names scripts may use.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "moxela/bindings/symbols.h"

namespace moxela {
namespace {

// Pins the exact set of names the "stats" and "mkt" packages expose, by comparing the tables from
// bindings::SymbolNames() with hand-written lists. namesOf copies the names of the first entry
// whose package matches and sorts the copy; a package that is not found gives an empty list, which
// then fails against a filled one. Both sides are sorted, so the order in the tables does not
// matter, while a missing, extra or repeated name does.
std::vector<std::string> namesOf(std::string_view package) {
  for (const auto& p : bindings::SymbolNames()) {
    if (p.name != package) continue;
    std::vector<std::string> names = p.names;
    std::sort(names.begin(), names.end());
    return names;
  }
  return {};
}

// Takes its argument by value, so the sort touches only the copy. It must use the same ordering as
// namesOf, here plain std::string order, or equal sets would compare unequal.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(StatsAndMktTables, HoldTheirEntries) {
  EXPECT_EQ(namesOf("stats"),
            sorted({// functions
                    "BartlettSphericity", "BartlettTest", "CalculateMoment", "ChiSquareGoodnessOfFit",
                    "ChiSquareIndependenceTest", "Correlation", "CorrelationAnalysis", "CorrelationMatrix",
                    "Covariance", "Diag", "ExponentialRegression", "FTestForNestedModels", "FTestForRegression",
                    "FTestForVarianceEquality", "Kurtosis", "LeveneTest", "LinearRegression", "LogarithmicRegression",
                    "OneWayANOVA", "PCA", "PairedTTest", "PolynomialRegression", "RepeatedMeasuresANOVA",
                    "SingleSampleTTest", "SingleSampleZTest", "Skewness", "TwoSampleTTest", "TwoSampleZTest",
                    "TwoWayANOVA",
                    // types
                    "ANOVAResultComponent", "AlternativeHypothesis", "ChiSquareTestResult", "CorrelationMethod",
                    "CorrelationResult", "EffectSizeEntry", "ExponentialRegressionResult", "FTestResult",
                    "KurtosisMethod", "LinearRegressionResult", "LogarithmicRegressionResult", "OneWayANOVAResult",
                    "PCAResult", "PolynomialRegressionResult", "RepeatedMeasuresANOVAResult", "SkewnessMethod",
                    "TTestResult", "TwoWayANOVAResult", "ZTestResult",
                    // constants
                    "Greater", "KendallCorrelation", "KurtosisAdjusted", "KurtosisBiasAdjusted", "KurtosisG2", "Less",
                    "PearsonCorrelation", "SkewnessAdjusted", "SkewnessBiasAdjusted", "SkewnessG1",
                    "SpearmanCorrelation", "TwoSided"}));
  // 29 functions, 19 types and 12 constants make 60; a name added to the package needs both the
  // list and this count changed.
  EXPECT_EQ(namesOf("stats").size(), 60u);
  EXPECT_EQ(namesOf("mkt"), sorted({"CustomerActivityIndex", "RFM", "CAIConfig", "RFMConfig", "TimeScale",
                                    "TimeScaleDaily", "TimeScaleHourly", "TimeScaleMonthly", "TimeScaleWeekly",
                                    "TimeScaleYearly", "CAI"}));
}

}  // namespace
}  // namespace moxela
