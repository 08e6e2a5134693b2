// The statistics package: hypothesis tests, analyses of variance, correlation,
// regression, principal components and shape statistics over lists and tables.
//
// No operation returns an error: a rejected input logs one warning under
// "stats" and the operation's name and gives null (or NaN); a value that
// cannot be computed is NaN in the record.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <Eigen/Dense>

#include "govalue/value.h"
#include "moxela/datalist.h"
#include "moxela/datatable.h"
#include "moxela/stats/results.h"

namespace moxela::stats {

// --- Analysis of variance ---
std::unique_ptr<OneWayANOVAResult> OneWayANOVA(std::span<IDataList* const> groups);
// Cells in row-major order: the cell of A level i and B level j is number j + b·i.
std::unique_ptr<TwoWayANOVAResult> TwoWayANOVA(int64_t a, int64_t b, std::span<IDataList* const> cells);
std::unique_ptr<RepeatedMeasuresANOVAResult> RepeatedMeasuresANOVA(std::span<IDataList* const> subjects);

// --- Chi-square tests ---
// The proportions are rescaled in place when `rescale` is set.
std::unique_ptr<ChiSquareTestResult> ChiSquareGoodnessOfFit(IDataList* data, std::vector<double>& p, bool rescale);
std::unique_ptr<ChiSquareTestResult> ChiSquareIndependenceTest(IDataList* first, IDataList* second);
// Prints the statistic, p-value, degrees of freedom and contingency table; a null record prints a failure line.
void Show(const ChiSquareTestResult* result);

// --- F tests and tests of equal variances ---
std::unique_ptr<FTestResult> FTestForVarianceEquality(IDataList* first, IDataList* second);
std::unique_ptr<FTestResult> LeveneTest(std::span<IDataList* const> groups);
std::unique_ptr<FTestResult> BartlettTest(std::span<IDataList* const> groups);
std::unique_ptr<FTestResult> FTestForRegression(double ssRegression, double ssResidual, int64_t dfRegression,
                                                int64_t dfResidual);
std::unique_ptr<FTestResult> FTestForNestedModels(double ssReduced, double ssFull, int64_t dfReduced, int64_t dfFull);

// --- t and z tests; of the confidence levels only the first counts ---
std::unique_ptr<TTestResult> SingleSampleTTest(IDataList* sample, double mu, std::span<const double> levels = {});
std::unique_ptr<TTestResult> TwoSampleTTest(IDataList* first, IDataList* second, bool equalVariances,
                                            std::span<const double> levels = {});
std::unique_ptr<TTestResult> PairedTTest(IDataList* first, IDataList* second, std::span<const double> levels = {});
std::unique_ptr<ZTestResult> SingleSampleZTest(IDataList* sample, double mu, double sigma,
                                               AlternativeHypothesis alternative, double level);
std::unique_ptr<ZTestResult> TwoSampleZTest(IDataList* first, IDataList* second, double sigma1, double sigma2,
                                            AlternativeHypothesis alternative, double level);

// --- Moments, skewness and kurtosis ---
double CalculateMoment(IDataList* list, int64_t order, bool central);
// The data: a slice or array of values, a pointer to one, or a list.
double Skewness(const govalue::Value& data, std::span<const int64_t> methods = {});
double Kurtosis(const govalue::Value& data, std::span<const int64_t> methods = {});

// --- Correlation and covariance ---
std::unique_ptr<CorrelationResult> Correlation(IDataList* x, IDataList* y, int64_t method);
double Covariance(IDataList* x, IDataList* y);
// (coefficients, p-values), both null on failure.
std::pair<DataTableRef, DataTableRef> CorrelationMatrix(IDataTable* table, int64_t method);
// (chi-square, p-value, degrees of freedom); (NaN, NaN, 0) on failure.
std::tuple<double, double, int64_t> BartlettSphericity(IDataTable* table);
std::tuple<DataTableRef, DataTableRef, double, double, int64_t> CorrelationAnalysis(IDataTable* table,
                                                                                    int64_t method);

// --- Principal components and diagonal matrices ---
std::unique_ptr<PCAResult> PCA(IDataTable* table, std::span<const int64_t> components = {});

// Diag's argument and result kinds: nothing, a whole number, a float, a list
// of floats, a dense matrix, or any other kind (refused with a warning).
struct Unsupported {};
using DiagInput = std::variant<std::monostate, int64_t, double, std::vector<double>, Eigen::MatrixXd, Unsupported>;
using DiagOutput = std::variant<std::monostate, Eigen::MatrixXd, std::vector<double>>;
// Throws govalue::GoPanic for more than two dimensions and for zero or negative sizes.
DiagOutput Diag(const DiagInput& v, std::span<const int64_t> dims = {});

// --- Regression ---
std::unique_ptr<LinearRegressionResult> LinearRegression(IDataList* y, std::span<IDataList* const> xs);
std::unique_ptr<PolynomialRegressionResult> PolynomialRegression(IDataList* y, IDataList* x, int64_t degree);
std::unique_ptr<ExponentialRegressionResult> ExponentialRegression(IDataList* y, IDataList* x);
std::unique_ptr<LogarithmicRegressionResult> LogarithmicRegression(IDataList* y, IDataList* x);

}  // namespace moxela::stats
