// This file implements the stats package's table for scripts: the natives behind
// moxela/stats/symbols.go. Records cross as numbers in field order (an optional field
// as a presence flag and its value), which the Go side puts back into its records.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gointerp/bind/values.h"
#include "govalue/memory.h"
#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"
#include "moxela/internal/object_identity.h"
#include "moxela/stats/stats.h"

namespace moxela::stats {

namespace {

using bindings::ListArg;
using bindings::TableArg;
using Packed = std::optional<std::vector<double>>;

// The numbers of a record, in field order.
class Pack {
 public:
  // Each call returns the same object, so a record is written as one chain whose call order is the
  // layout the reader relies on. Whole numbers are converted to double first, which is exact up to
  // 2^53.
  Pack& num(double x) {
    v_.push_back(x);
    return *this;
  }
  // Fills two slots whether or not the value is there, so an absent one does not shift what
  // follows: 4 gives 1, 4 and an absent value gives 0, 0.
  Pack& opt(const std::optional<double>& x) { return num(x ? 1 : 0).num(x.value_or(0)); }
  Pack& pair(const Interval& p) { return num(p.first).num(p.second); }
  // Appends the values without their length. Where the length varies, the caller must pack a count
  // earlier.
  Pack& list(const std::vector<double>& xs) {
    v_.insert(v_.end(), xs.begin(), xs.end());
    return *this;
  }
  // Lower bounds all come before the upper bounds, as two parallel lists: (1, 2) and (3, 4) become
  // 1, 3, 2, 4.
  Pack& intervals(const std::vector<Interval>& ps) {
    for (const auto& p : ps) num(p.first);
    for (const auto& p : ps) num(p.second);
    return *this;
  }
  // Always nine numbers: statistic, p-value, two for DF, three for the interval and two for the
  // effect size. Only the first effect size crosses, and without its name.
  Pack& base(const testResultBase& b) {
    num(b.Statistic).num(b.PValue).opt(b.DF);
    num(b.CI ? 1 : 0).pair(b.CI.value_or(Interval{0, 0}));
    return opt(b.EffectSizes.empty() ? std::nullopt : std::optional<double>(b.EffectSizes[0].Value));
  }
  // Five numbers per row, with the degrees of freedom turned into a double.
  Pack& component(const ANOVAResultComponent& c) {
    return num(c.SumOfSquares).num(double(c.DF)).num(c.F).num(c.P).num(c.EtaSquared);
  }
  // The per-coefficient lists, their intervals and the residuals of a least-squares fit.
  template <class Fit>
  Pack& fitLists(const Fit& r) {
    // With k coefficients and n residuals this adds 4k numbers, then k lower bounds, k upper
    // bounds and n residuals. The callers pack k and n at the front, because nothing in here marks
    // where a list ends.
    return list(r.Coefficients).list(r.StandardErrors).list(r.TValues).list(r.PValues).intervals(
        r.ConfidenceIntervals).list(r.Residuals);
  }
  // Moves the numbers out, so it must be the last call on a Pack.
  Packed done() { return std::move(v_); }

 private:
  std::vector<double> v_;
};

// Keeps absence as absence, so that a missing count is packed with flag 0 and not as a real zero.
std::optional<double> optInt(const std::optional<int64_t>& n) {
  return n ? std::optional<double>(double(*n)) : std::nullopt;
}

// The lists of a []IDataList argument; a nil element is a nil dereference, as in Go.
std::vector<IDataList*> listsOf(const std::vector<DataListRef>& refs) {
  // The pointers are borrowed: refs must outlive their use. The natives meet this by holding the
  // refs in a by-value parameter until the operation has returned.
  std::vector<IDataList*> out;
  for (const auto& r : refs) {
    if (!r) bindings::panicNilDereference();
    out.push_back(r.get());
  }
  return out;
}

// Rows go out in the order given, five numbers each, and the total comes last: 11 numbers for two
// rows, 16 for three, 21 for four.
Packed packANOVA(std::initializer_list<const ANOVAResultComponent*> rows, double total) {
  Pack p;
  for (const auto* r : rows) p.component(*r);
  return p.num(total).done();
}

// A null record becomes nullopt, which stays distinct from a record full of zeros. Otherwise there
// are always 18 numbers, since the means and counts a test leaves unset still take their flag and
// value slots.
Packed packT(const std::unique_ptr<TTestResult>& r) {
  if (!r) return std::nullopt;
  return Pack().base(*r).opt(r->Mean).opt(r->Mean2).opt(r->MeanDiff).num(double(r->N)).opt(optInt(r->N2)).done();
}

// The first mean has no flag because both z tests set it; Mean2 and N2 are set only by the
// two-sample test. The result is 15 numbers.
Packed packZ(const std::unique_ptr<ZTestResult>& r) {
  if (!r) return std::nullopt;
  return Pack().base(*r).num(r->Mean).opt(r->Mean2).num(double(r->N)).opt(optInt(r->N2)).done();
}

// The nine shared numbers, then the second degrees of freedom as the tenth.
Packed packF(const std::unique_ptr<FTestResult>& r) {
  if (!r) return std::nullopt;
  return Pack().base(*r).num(r->DF2).done();
}

// The contingency table is no number, so it travels beside the packed record as a reference.
std::pair<DataTableRef, Packed> packChi(const std::unique_ptr<ChiSquareTestResult>& r) {
  if (!r) return {nullptr, std::nullopt};
  return {r->ContingencyTable, Pack().base(*r).done()};
}

// The residual count leads and the residuals trail: 15 fixed numbers, then the list from index 15
// on. A field added in between moves that start, and the reader must change with it.
Packed packTransformed(const TransformedRegressionResult* r) {
  if (!r) return std::nullopt;
  return Pack()
      .num(double(r->Residuals.size()))
      .num(r->Intercept)
      .num(r->Slope)
      .num(r->RSquared)
      .num(r->AdjustedRSquared)
      .num(r->StandardErrorIntercept)
      .num(r->StandardErrorSlope)
      .num(r->TValueIntercept)
      .num(r->TValueSlope)
      .num(r->PValueIntercept)
      .num(r->PValueSlope)
      .pair(r->ConfidenceIntervalIntercept)
      .pair(r->ConfidenceIntervalSlope)
      .list(r->Residuals)
      .done();
}

// --- The matrix of Diag as scripts hold it: *dense is this object ---

class DenseObject final : public govalue::Object {
 public:
  // Takes the matrix by value and moves it in, so the object owns its own storage. The Native kind
  // set here is what matrixOf tests before its cast.
  explicit DenseObject(Eigen::MatrixXd m) : govalue::Object(govalue::ObjKind::Native), matrix(std::move(m)) {}
  Eigen::MatrixXd matrix;
};

// The static makes the type once and hands out the same pointer afterwards, which diagInput needs
// because it compares types by pointer.
const govalue::Type* denseRecordType() {
  static const govalue::Type* t = govalue::newNativeType("dense", bindings::importPathOf("stats"), "stats",
                                                         internal::identityEqual, internal::identityHash);
  return t;
}

const govalue::Type* denseType() { return govalue::pointerTo(denseRecordType()); }

// The reference points into the object, so it may be used only while the script value keeps that
// object alive. A missing object or one of another kind panics before the cast.
const Eigen::MatrixXd& matrixOf(const Value& v) {
  govalue::Object* o = v.object();
  if (!o || o->objKind() != govalue::ObjKind::Native) bindings::panicNilDereference();
  return static_cast<DenseObject*>(o)->matrix;
}

// Diag's argument by kind: nil, an int, a float64, a []float64, a matrix, or anything else.
DiagInput diagInput(const Value& v) {
  if (v.isNil()) return std::monostate{};
  const govalue::Type* t = v.type();
  // The type must match exactly: an int32 or float32 is not widened and ends as Unsupported, which
  // Diag refuses with a warning.
  if (t == govalue::types::Int()) return v.toInt();
  if (t == govalue::types::Float64()) return v.toFloat();
  if (t == govalue::sliceOf(govalue::types::Float64())) return gointerp::bind::Convert<std::vector<double>>::from(v);
  // A *dense value without an object fails this test and falls through to Unsupported, so matrixOf
  // does not panic here.
  if (t == denseType() && v.object()) return matrixOf(v);
  return Unsupported{};
}

Value diagOutput(const DiagOutput& out) {
  // The matrix is copied into a new object, as out is const and belongs to the caller.
  if (const auto* m = std::get_if<Eigen::MatrixXd>(&out)) return Value::ofObject(denseType(), new DenseObject(*m));
  if (const auto* d = std::get_if<std::vector<double>>(&out)) {
    std::vector<Value> items;
    for (double x : *d) items.push_back(Value::Float64(x));
    return gointerp::bind::makeSlice(govalue::sliceOf(govalue::types::Float64()), items);
  }
  return Value();
}

// Operations that yield a record return it packed, with nullopt for a rejected input; those that
// yield plain numbers or tables return them as they are.
void natives(gointerp::bind::Registry& r) {
  r.fn("oneWayANOVA", [](std::vector<DataListRef> groups) -> Packed {
    auto res = OneWayANOVA(listsOf(groups));
    // The row pointers point into res, which lives until the packed copy has been made.
    return res ? packANOVA({&res->Factor, &res->Within}, res->TotalSS) : std::nullopt;
  });
  r.fn("twoWayANOVA", [](int64_t a, int64_t b, std::vector<DataListRef> cells) -> Packed {
    auto res = TwoWayANOVA(a, b, listsOf(cells));
    return res ? packANOVA({&res->FactorA, &res->FactorB, &res->Interaction, &res->Within}, res->TotalSS)
               : std::nullopt;
  });
  r.fn("repeatedMeasuresANOVA", [](std::vector<DataListRef> subjects) -> Packed {
    auto res = RepeatedMeasuresANOVA(listsOf(subjects));
    return res ? packANOVA({&res->Factor, &res->Subject, &res->Within}, res->TotalSS) : std::nullopt;
  });
  r.fn("chiSquareGoodnessOfFit", [](ListArg data, const Value& pSlice, bool rescale) {
    // The slice arrives as a raw Value because this conversion makes a copy: rescaling p alone
    // would not reach the caller's elements, so they are written back below, whether or not res is
    // null.
    std::vector<double> p = gointerp::bind::Convert<std::vector<double>>::from(pSlice);
    auto res = ChiSquareGoodnessOfFit(data.list, p, rescale);
    // The caller's own proportions are rescaled in place.
    if (rescale && !p.empty() && pSlice.sliceObj())
      for (size_t i = 0; i < p.size(); ++i) pSlice.sliceObj()->at(int64_t(i))->f = p[i];
    return packChi(res);
  });
  r.fn("chiSquareIndependenceTest",
       [](ListArg a, ListArg b) { return packChi(ChiSquareIndependenceTest(a.list, b.list)); });
  // Works in the opposite direction to the other natives: the record is rebuilt from its fields so
  // that Show can print it.
  r.fn("chiSquareShow", [](bool present, double statistic, double pValue, const Value& df, DataTable* table) {
    if (!present) return Show(nullptr);
    ChiSquareTestResult rec;
    rec.Statistic = statistic;
    rec.PValue = pValue;
    // DF comes as a pointer-like value: nil means no degrees of freedom, and load fetches the
    // number behind it.
    if (!df.isNil()) rec.DF = gointerp::bind::load(df).toFloat();
    rec.ContingencyTable = DataTableRef(table);
    Show(&rec);
  });
  r.fn("fTestForVarianceEquality", [](ListArg a, ListArg b) { return packF(FTestForVarianceEquality(a.list, b.list)); });
  r.fn("leveneTest", [](std::vector<DataListRef> groups) { return packF(LeveneTest(listsOf(groups))); });
  r.fn("bartlettTest", [](std::vector<DataListRef> groups) { return packF(BartlettTest(listsOf(groups))); });
  r.fn("fTestForRegression", [](double ssr, double sse, int64_t dfr, int64_t dfe) {
    return packF(FTestForRegression(ssr, sse, dfr, dfe));
  });
  r.fn("fTestForNestedModels", [](double reduced, double full, int64_t dfReduced, int64_t dfFull) {
    return packF(FTestForNestedModels(reduced, full, dfReduced, dfFull));
  });
  r.fn("singleSampleTTest", [](ListArg x, double mu, std::vector<double> levels) {
    return packT(SingleSampleTTest(x.list, mu, levels));
  });
  r.fn("twoSampleTTest", [](ListArg x, ListArg y, bool equal, std::vector<double> levels) {
    return packT(TwoSampleTTest(x.list, y.list, equal, levels));
  });
  r.fn("pairedTTest", [](ListArg x, ListArg y, std::vector<double> levels) {
    return packT(PairedTTest(x.list, y.list, levels));
  });
  // The alternative is passed on as text. One that matches no known alternative is not refused:
  // the p-value becomes NaN and the interval 0 to 0.
  r.fn("singleSampleZTest", [](ListArg x, double mu, double sigma, std::string alternative, double level) {
    return packZ(SingleSampleZTest(x.list, mu, sigma, alternative, level));
  });
  r.fn("twoSampleZTest",
       [](ListArg x, ListArg y, double s1, double s2, std::string alternative, double level) {
         return packZ(TwoSampleZTest(x.list, y.list, s1, s2, alternative, level));
       });
  r.fn("correlation", [](ListArg x, ListArg y, int64_t method) -> Packed {
    auto res = Correlation(x.list, y.list, method);
    return res ? Pack().base(*res).done() : std::nullopt;
  });
  r.fn("CalculateMoment", [](ListArg l, int64_t order, bool central) { return CalculateMoment(l.list, order, central); });
  r.fn("Covariance", [](ListArg x, ListArg y) { return Covariance(x.list, y.list); });
  r.fn("CorrelationMatrix", [](TableArg t, int64_t method) { return CorrelationMatrix(t.table, method); });
  r.fn("BartlettSphericity", [](TableArg t) { return BartlettSphericity(t.table); });
  r.fn("CorrelationAnalysis", [](TableArg t, int64_t method) { return CorrelationAnalysis(t.table, method); });
  r.fn("pca", [](TableArg t, std::vector<int64_t> components) -> std::pair<DataTableRef, Packed> {
    auto res = PCA(t.table, components);
    if (!res) return {nullptr, std::nullopt};
    // One count serves both lists, so ExplainedVariance must be as long as Eigenvalues.
    return {res->Components,
            Pack().num(double(res->Eigenvalues.size())).list(res->Eigenvalues).list(res->ExplainedVariance).done()};
  });
  r.fn("linearRegression", [](ListArg y, std::vector<DataListRef> xs) -> Packed {
    auto res = LinearRegression(y.list, listsOf(xs));
    if (!res) return std::nullopt;
    // Sixteen fixed numbers come first, led by the two counts. With 2 coefficients and 5 residuals
    // the lists add 4·2 + 2·2 + 5 = 17, making 33 in all.
    return Pack()
        .num(double(res->Coefficients.size()))
        .num(double(res->Residuals.size()))
        .num(res->Slope)
        .num(res->Intercept)
        .num(res->StandardError)
        .num(res->StandardErrorIntercept)
        .num(res->TValue)
        .num(res->TValueIntercept)
        .num(res->PValue)
        .num(res->PValueIntercept)
        .pair(res->ConfidenceIntervalIntercept)
        .pair(res->ConfidenceIntervalSlope)
        .num(res->RSquared)
        .num(res->AdjustedRSquared)
        .fitLists(*res)
        .done();
  });
  r.fn("polynomialRegression", [](ListArg y, ListArg x, int64_t degree) -> Packed {
    auto res = PolynomialRegression(y.list, x.list, degree);
    if (!res) return std::nullopt;
    // Same scheme as the linear fit, but with only four fixed numbers before the lists.
    return Pack()
        .num(double(res->Coefficients.size()))
        .num(double(res->Residuals.size()))
        .num(res->RSquared)
        .num(res->AdjustedRSquared)
        .fitLists(*res)
        .done();
  });
  // The temporary result lives until the whole expression ends, so the raw pointer stays valid
  // while it is packed.
  r.fn("exponentialRegression",
       [](ListArg y, ListArg x) { return packTransformed(ExponentialRegression(y.list, x.list).get()); });
  r.fn("logarithmicRegression",
       [](ListArg y, ListArg x) { return packTransformed(LogarithmicRegression(y.list, x.list).get()); });
  // The data may be a slice, an array, a pointer or a list, so it stays a Value and is not
  // narrowed to a ListArg.
  r.fn("skewness", [](const Value& data, std::vector<int64_t> methods) {
    return Skewness(bindings::libraryValue(data), methods);
  });
  r.fn("kurtosis", [](const Value& data, std::vector<int64_t> methods) {
    return Kurtosis(bindings::libraryValue(data), methods);
  });
  r.fn("diag", [](const Value& v, std::vector<int64_t> dims) { return diagOutput(Diag(diagInput(v), dims)); });
  r.fn("denseDims", [](const Value& m) {
    const Eigen::MatrixXd& x = matrixOf(m);
    return std::pair<int64_t, int64_t>{x.rows(), x.cols()};
  });
  r.fn("denseAt", [](const Value& m, int64_t i, int64_t j) {
    const Eigen::MatrixXd& x = matrixOf(m);
    // Eigen checks its indices only by an assertion that release builds can drop, so the range is
    // tested here: a 2×3 matrix takes i from 0 to 1 and j from 0 to 2.
    if (i < 0 || j < 0 || i >= x.rows() || j >= x.cols()) gointerp::bind::panicText("dense: index out of range");
    return x(i, j);
  });
}

// The table holds the function and not its result, so the type is made when first asked for and
// not during static initialisation.
const gointerp::stdlib::NativeType kNativeTypes[] = {{"dense", denseRecordType}};

}  // namespace

bindings::PackageNatives symbols() { return {"stats", natives, kNativeTypes}; }

}  // namespace moxela::stats
