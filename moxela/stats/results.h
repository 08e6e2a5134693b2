// The result records and method constants of the statistics package.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "moxela/datatable.h"

namespace moxela::stats {

// The alternative hypothesis of a z test; any other text gives a NaN p-value.
using AlternativeHypothesis = std::string_view;
inline constexpr AlternativeHypothesis TwoSided = "two-sided";
inline constexpr AlternativeHypothesis Greater = "greater";
inline constexpr AlternativeHypothesis Less = "less";

inline constexpr double kDefaultConfidenceLevel = 0.95;

struct EffectSizeEntry {
  std::string Type;
  double Value = 0;
};

using Interval = std::pair<double, double>;  // lower, upper

// The part every test record starts with. Optional fields are absent, never
// zero, when the analysis does not produce them.
struct testResultBase {
  double Statistic = 0;
  double PValue = 0;
  std::optional<double> DF;
  std::optional<Interval> CI;
  std::vector<EffectSizeEntry> EffectSizes;
};

struct TTestResult : testResultBase {
  std::optional<double> Mean;
  std::optional<double> Mean2;
  std::optional<double> MeanDiff;
  int64_t N = 0;
  std::optional<int64_t> N2;
};

struct ZTestResult : testResultBase {
  double Mean = 0;
  std::optional<double> Mean2;
  int64_t N = 0;
  std::optional<int64_t> N2;
};

struct FTestResult : testResultBase {
  double DF2 = 0;  // the denominator's degrees of freedom
};

struct ChiSquareTestResult : testResultBase {
  DataTableRef ContingencyTable;
};

struct CorrelationResult : testResultBase {};

// One row of an analysis-of-variance table; F, P and EtaSquared are NaN in
// error and subject rows.
struct ANOVAResultComponent {
  double SumOfSquares = 0;
  int64_t DF = 0;
  double F = 0;
  double P = 0;
  double EtaSquared = 0;
};

struct OneWayANOVAResult {
  ANOVAResultComponent Factor, Within;
  double TotalSS = 0;
};

struct TwoWayANOVAResult {
  ANOVAResultComponent FactorA, FactorB, Interaction, Within;
  double TotalSS = 0;
};

struct RepeatedMeasuresANOVAResult {
  ANOVAResultComponent Factor, Subject, Within;
  double TotalSS = 0;
};

enum SkewnessMethod : int64_t { SkewnessG1 = 1, SkewnessAdjusted = 2, SkewnessBiasAdjusted = 3 };
enum KurtosisMethod : int64_t { KurtosisG2 = 1, KurtosisAdjusted = 2, KurtosisBiasAdjusted = 3 };
enum CorrelationMethod : int64_t { PearsonCorrelation = 0, KendallCorrelation = 1, SpearmanCorrelation = 2 };

struct PCAResult {
  DataTableRef Components;  // one row per input column, one column "PC<k>" per component
  std::vector<double> Eigenvalues;
  std::vector<double> ExplainedVariance;  // percent of the sum of all eigenvalues
};

struct LinearRegressionResult {
  // The scalar fields are filled with exactly one predictor only.
  double Slope = 0, Intercept = 0;
  double StandardError = 0, StandardErrorIntercept = 0;
  double TValue = 0, TValueIntercept = 0;
  double PValue = 0, PValueIntercept = 0;
  Interval ConfidenceIntervalIntercept{0, 0}, ConfidenceIntervalSlope{0, 0};
  std::vector<double> Coefficients;  // intercept first, then one per predictor
  std::vector<double> StandardErrors, TValues, PValues;
  std::vector<Interval> ConfidenceIntervals;
  std::vector<double> Residuals;
  double RSquared = 0, AdjustedRSquared = 0;
};

struct PolynomialRegressionResult {
  std::vector<double> Coefficients;  // constant first, then ascending powers
  int64_t Degree = 0;
  std::vector<double> Residuals;
  double RSquared = 0, AdjustedRSquared = 0;
  std::vector<double> StandardErrors, TValues, PValues;
  std::vector<Interval> ConfidenceIntervals;
};

// Exponential (y = A·e^(b·x)) and logarithmic (y = a + b·ln x) fits share one layout.
struct TransformedRegressionResult {
  double Intercept = 0, Slope = 0;
  std::vector<double> Residuals;
  double RSquared = 0, AdjustedRSquared = 0;
  double StandardErrorIntercept = 0, StandardErrorSlope = 0;
  double TValueIntercept = 0, TValueSlope = 0;
  double PValueIntercept = 0, PValueSlope = 0;
  Interval ConfidenceIntervalIntercept{0, 0}, ConfidenceIntervalSlope{0, 0};
};
struct ExponentialRegressionResult : TransformedRegressionResult {};
struct LogarithmicRegressionResult : TransformedRegressionResult {};

}  // namespace moxela::stats
