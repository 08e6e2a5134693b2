// The statistics package against the reference table made with scipy and statsmodels
// (moxela/tests/golden-gen/stats_reference.py; the committed output is read here).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"
#include "moxela/tests/test_support.h"

namespace moxela::stats {
namespace {

using Json = nlohmann::json;
using Fields = std::map<std::string, std::vector<double>>;

// Replays every case of a JSON reference table against the statistics package. The test hands each
// case's operation and arguments to run, which calls the matching function and stores its results
// as named vectors of doubles; the fields the case asks for are then compared one by one through
// close. The small helpers turn JSON into the lists and tables the package takes, and results back
// into numbers. JSON has no literal for NaN or infinity, so this conversion reads them from text:
// "NaN", "Inf", and any other string as negative infinity.
double number(const Json& j) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s == "NaN") return kNaN;
    return s == "Inf" ? kInf : -kInf;
  }
  return j.get<double>();
}

// A single number becomes a vector of one, so scalar and list fields can be compared in the same
// way.
std::vector<double> numbers(const Json& j) {
  std::vector<double> out;
  if (j.is_array())
    for (const auto& e : j) out.push_back(number(e));
  else
    out.push_back(number(j));
  return out;
}

// A JSON string stays text here, as a category label, and is not read as a number: "NaN" in such a
// list would be a label, not a missing value.
DataListRef list(const Json& j) {
  std::vector<Value> vs;
  for (const auto& e : j) vs.push_back(e.is_string() ? Value::String(e.get<std::string>()) : Value::Float64(number(e)));
  return NewDataList(vs);
}

std::vector<DataListRef> lists(const Json& j) {
  std::vector<DataListRef> out;
  for (const auto& e : j) out.push_back(list(e));
  return out;
}

// The pointers borrow from ls, so the caller must keep that vector in a named variable while they
// are in use; run does this with gs, cs, ss and xs.
std::vector<IDataList*> pointers(const std::vector<DataListRef>& ls) {
  std::vector<IDataList*> out;
  for (const auto& l : ls) out.push_back(l.get());
  return out;
}

DataTableRef table(const Json& cols) {
  std::vector<DataListRef> ls = lists(cols);
  for (size_t i = 0; i < ls.size(); ++i) ls[i]->SetName("c" + std::to_string(i));
  return NewDataTable(ls);
}

// DF, CI and the effect size are written only when the result has them. If the table expects one
// that is absent, the test reports a missing field instead of comparing a made-up number.
void base(Fields& f, const testResultBase& r) {
  f["Statistic"] = {r.Statistic};
  f["PValue"] = {r.PValue};
  if (r.DF) f["DF"] = {*r.DF};
  if (r.CI) f["CI"] = {r.CI->first, r.CI->second};
  if (!r.EffectSizes.empty()) f["cohen_d"] = {r.EffectSizes[0].Value};
}

// Flattens row by row, so a 2 by 2 table gives (0,0), (0,1), (1,0), (1,1); the reference values
// have to be in that order.
std::vector<double> tableValues(const DataTableRef& t) {
  std::vector<double> out;
  for (const auto& row : t->To2DSlice())
    for (const auto& v : row) out.push_back(v.toFloat());
  return out;
}

// Appends to two parallel vectors, so index i in both belongs to coefficient i. It must run after
// f has been assigned as a whole, since that assignment replaces the map and would drop these
// entries.
void intervals(Fields& f, const std::vector<Interval>& ci) {
  for (const auto& [lo, hi] : ci) {
    f["CILow"].push_back(lo);
    f["CIHigh"].push_back(hi);
  }
}

// Runs one case's operation and gathers the fields the table names.
Fields run(const std::string& op, const Json& a) {
  Fields f;
  if (op == "SingleSampleTTest") {
    // The temporary list lives until the end of the full statement, so its pointer is valid
    // throughout the call. The result is dereferenced at once, which means the table may hold only
    // inputs that the function accepts.
    base(f, *SingleSampleTTest(list(a["x"]).get(), number(a["mu"])));
  } else if (op == "TwoSampleTTest") {
    base(f, *TwoSampleTTest(list(a["x"]).get(), list(a["y"]).get(), a["equal"].get<bool>()));
  } else if (op == "PairedTTest") {
    base(f, *PairedTTest(list(a["x"]).get(), list(a["y"]).get()));
  } else if (op == "SingleSampleZTest") {
    std::string alt = a["alt"];
    base(f, *SingleSampleZTest(list(a["x"]).get(), number(a["mu"]), number(a["sigma"]), alt, number(a["level"])));
  } else if (op == "TwoSampleZTest") {
    std::string alt = a["alt"];
    base(f, *TwoSampleZTest(list(a["x"]).get(), list(a["y"]).get(), number(a["sigma1"]), number(a["sigma2"]), alt,
                            number(a["level"])));
  } else if (op == "OneWayANOVA") {
    auto gs = lists(a["groups"]);
    auto r = OneWayANOVA(pointers(gs));
    f = {{"F", {r->Factor.F}}, {"P", {r->Factor.P}}, {"SSB", {r->Factor.SumOfSquares}},
         {"SSW", {r->Within.SumOfSquares}}, {"Eta", {r->Factor.EtaSquared}}};
  } else if (op == "TwoWayANOVA") {
    auto cs = lists(a["cells"]);
    auto r = TwoWayANOVA(a["a"].get<int64_t>(), a["b"].get<int64_t>(), pointers(cs));
    f = {{"SSA", {r->FactorA.SumOfSquares}}, {"SSB", {r->FactorB.SumOfSquares}},
         {"SSAB", {r->Interaction.SumOfSquares}}, {"SSW", {r->Within.SumOfSquares}},
         {"FA", {r->FactorA.F}}, {"FB", {r->FactorB.F}}, {"FAB", {r->Interaction.F}},
         {"PA", {r->FactorA.P}}, {"PB", {r->FactorB.P}}, {"PAB", {r->Interaction.P}}};
  } else if (op == "RepeatedMeasuresANOVA") {
    auto ss = lists(a["subjects"]);
    auto r = RepeatedMeasuresANOVA(pointers(ss));
    f = {{"F", {r->Factor.F}}, {"P", {r->Factor.P}}, {"DFC", {double(r->Factor.DF)}},
         {"DFE", {double(r->Within.DF)}}};
  } else if (op == "ChiSquareGoodnessOfFit") {
    std::vector<double> p = numbers(a["p"]);
    if (a["p"].empty()) p.clear();
    base(f, *ChiSquareGoodnessOfFit(list(a["data"]).get(), p, false));
  } else if (op == "ChiSquareIndependenceTest") {
    base(f, *ChiSquareIndependenceTest(list(a["x"]).get(), list(a["y"]).get()));
  } else if (op == "FTestForVarianceEquality") {
    auto r = FTestForVarianceEquality(list(a["x"]).get(), list(a["y"]).get());
    base(f, *r);
    // An F statistic has two degrees of freedom; base stores the first as DF, and the second needs
    // its own field.
    f["DF2"] = {r->DF2};
  } else if (op == "LeveneTest" || op == "BartlettTest") {
    auto gs = lists(a["groups"]);
    auto r = op == "LeveneTest" ? LeveneTest(pointers(gs)) : BartlettTest(pointers(gs));
    base(f, *r);
    f["DF2"] = {r->DF2};
  } else if (op == "FTestForRegression") {
    base(f, *FTestForRegression(number(a["ssr"]), number(a["sse"]), a["dfr"], a["dfe"]));
  } else if (op == "FTestForNestedModels") {
    base(f, *FTestForNestedModels(number(a["ssr"]), number(a["sse"]), a["dfr"], a["dfe"]));
  } else if (op == "Shape") {
    auto x = list(a["x"]);
    // The moments take the list itself, but Skewness and Kurtosis take a Value, so the same list
    // is wrapped once for all their methods.
    Value data = dataListValue(x);
    const int64_t g1[] = {SkewnessG1}, G1[] = {SkewnessAdjusted}, b1[] = {SkewnessBiasAdjusted};
    const int64_t g2[] = {KurtosisG2}, G2[] = {KurtosisAdjusted}, b2[] = {KurtosisBiasAdjusted};
    // Keys are case-sensitive: g1 and g2 are the plain forms, G1 and G2 the adjusted ones.
    f = {{"m3", {CalculateMoment(x.get(), 3, true)}}, {"m4", {CalculateMoment(x.get(), 4, true)}},
         {"raw3", {CalculateMoment(x.get(), 3, false)}}, {"m2", {CalculateMoment(x.get(), 2, true)}},
         {"g1", {Skewness(data, g1)}}, {"G1", {Skewness(data, G1)}}, {"b1", {Skewness(data, b1)}},
         {"g2", {Kurtosis(data, g2)}}, {"G2", {Kurtosis(data, G2)}}, {"b2", {Kurtosis(data, b2)}}};
  } else if (op == "Pearson" || op == "Spearman" || op == "Kendall") {
    auto x = list(a["x"]), y = list(a["y"]);
    int64_t method = op == "Pearson" ? PearsonCorrelation : op == "Spearman" ? SpearmanCorrelation
                                                                              : KendallCorrelation;
    base(f, *Correlation(x.get(), y.get(), method));
    // Only Pearson cases carry a covariance; for the rank methods the field stays absent.
    if (op == "Pearson") f["Covariance"] = {Covariance(x.get(), y.get())};
  } else if (op == "LinearRegression") {
    auto xs = lists(a["xs"]);
    auto r = LinearRegression(list(a["y"]).get(), pointers(xs));
    f = {{"Coefficients", r->Coefficients}, {"StandardErrors", r->StandardErrors}, {"TValues", r->TValues},
         {"PValues", r->PValues}, {"RSquared", {r->RSquared}}, {"AdjustedRSquared", {r->AdjustedRSquared}},
         {"Residuals", r->Residuals}};
    intervals(f, r->ConfidenceIntervals);
  } else if (op == "PolynomialRegression") {
    auto r = PolynomialRegression(list(a["y"]).get(), list(a["x"]).get(), a["degree"]);
    f = {{"Coefficients", r->Coefficients}, {"StandardErrors", r->StandardErrors}, {"TValues", r->TValues},
         {"PValues", r->PValues}, {"RSquared", {r->RSquared}}, {"AdjustedRSquared", {r->AdjustedRSquared}}};
    intervals(f, r->ConfidenceIntervals);
  } else if (op == "ExponentialRegression" || op == "LogarithmicRegression") {
    auto y = list(a["y"]), x = list(a["x"]);
    // One pointer type holds either result, so both regressions share the field list below.
    std::unique_ptr<TransformedRegressionResult> r;
    if (op == "ExponentialRegression") r = ExponentialRegression(y.get(), x.get());
    else r = LogarithmicRegression(y.get(), x.get());
    f = {{"Intercept", {r->Intercept}}, {"Slope", {r->Slope}}, {"RSquared", {r->RSquared}},
         {"AdjustedRSquared", {r->AdjustedRSquared}}, {"StandardErrorIntercept", {r->StandardErrorIntercept}},
         {"StandardErrorSlope", {r->StandardErrorSlope}}, {"PValueIntercept", {r->PValueIntercept}},
         {"PValueSlope", {r->PValueSlope}}, {"CISlow", {r->ConfidenceIntervalSlope.first}},
         {"CIShigh", {r->ConfidenceIntervalSlope.second}}};
  } else if (op == "PCA") {
    auto r = PCA(table(a["cols"]).get());
    f = {{"Eigenvalues", r->Eigenvalues}, {"ExplainedVariance", r->ExplainedVariance}};
    // PC3 is not gathered, so a case that asks for it would fail as a missing field.
    for (const char* name : {"PC1", "PC2", "PC4"}) f[name] = r->Components->GetCol(name)->ToF64Slice();
  } else if (op == "CorrelationMatrix") {
    auto t = table(a["cols"]);
    auto [c, p, chi, chiP, df] = CorrelationAnalysis(t.get(), PearsonCorrelation);
    f = {{"R", tableValues(c)}, {"P", tableValues(p)}, {"Chi", {chi}}, {"ChiP", {chiP}}, {"ChiDF", {double(df)}}};
  } else {
    // Records a failure but does not stop: the empty map is returned, and each field the case
    // wants is then reported as missing too.
    ADD_FAILURE() << "unknown operation " << op;
  }
  return f;
}

// NaN matches only NaN, and an infinity must match exactly, because subtracting equal infinities
// would give NaN. Otherwise the tolerance is relative with a small floor: 2e-7 for an expected
// 200, and 1e-13 for an expected 0, where a relative part alone would demand equality.
bool close(double got, double want) {
  if (std::isnan(want)) return std::isnan(got);
  if (std::isinf(want)) return got == want;
  return std::fabs(got - want) <= 1e-9 * std::fabs(want) + 1e-13;
}

TEST(StatsReference, AgreesWithScipyAndStatsmodels) {
  // The path starts from the source directory given at build time, so the test does not depend on
  // the directory it is run from.
  std::ifstream in(std::string(BRIMVALE_SOURCE_DIR) + "/moxela/tests/data/stats_reference.json");
  ASSERT_TRUE(in) << "reference table missing";
  Json doc = Json::parse(in);
  // Without a minimum number of cases, an emptied or truncated table would pass with nothing
  // compared.
  ASSERT_GT(doc["cases"].size(), 30u);
  for (const auto& c : doc["cases"]) {
    const std::string name = c["name"];
    Fields got = run(c["op"], c["args"]);
    // The table decides what is checked; fields that run gathers but the case does not list are
    // ignored.
    for (const auto& [field, wantJson] : c["want"].items()) {
      std::vector<double> want = numbers(wantJson);
      auto it = got.find(field);
      if (it == got.end()) {
        // A missing field is recorded and skipped, so the other fields and cases are still
        // checked.
        ADD_FAILURE() << name << ": no field " << field;
        continue;
      }
      // Unequal sizes end the whole test here, because the loop below indexes both vectors by the
      // expected size.
      ASSERT_EQ(it->second.size(), want.size()) << name << "." << field;
      for (size_t i = 0; i < want.size(); ++i)
        EXPECT_PRED2(close, it->second[i], want[i]) << name << "." << field << "[" << i << "]";
    }
  }
}

}  // namespace
}  // namespace moxela::stats
