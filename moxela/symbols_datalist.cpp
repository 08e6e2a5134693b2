// This file implements the natives of DataList's operations for scripts (the methods in moxela/symbols.go).
#include "gointerp/bind/bind.h"
#include "moxela/bindings/convert.h"
#include "moxela/symbols_natives.h"

namespace moxela {

using bindings::Flags;
using bindings::ListArg;

// Registers the script natives for DataList under names that begin with "dl". Each entry is a
// lambda that captures nothing: its parameter types say what the script's arguments are converted
// to, the first being the list worked on, and its body forwards to the library method and passes
// on any result. No state is kept here between calls; whatever changes is in the list itself.
// Arguments go on largely as they come, so ranges, nil values and failures are decided by the
// library method.
void dataListNatives(gointerp::bind::Registry& r) {
  // Append gives back a list handle, so calls can be chained: appending 2 to a list that holds 1
  // and then asking for Len gives 2.
  r.fn("dlAppend", [](DataList& l, std::vector<Value> values) { return l.Append(values); });
  // ListArg belongs to the binding layer, so only the list it carries is handed to the library.
  // Concat below takes its other list the same way.
  r.fn("dlAppendDataList", [](DataList& l, ListArg other) { return l.AppendDataList(other.list); });
  // The job runs to its end before AtomicDo returns, and a panic inside it reaches the caller.
  // Operations on the same list from within the job run directly rather than waiting for the job
  // to finish.
  r.fn("dlAtomicDo", [](DataList& l, DataListJob f) { l.AtomicDo(f); });
  r.fn("dlCapitalize", [](DataList& l) { return l.Capitalize(); });
  r.fn("dlClear", [](DataList& l) { return l.Clear(); });
  r.fn("dlClearErr", [](DataList& l) { return l.ClearErr(); });
  r.fn("dlClearNaNs", [](DataList& l) { return l.ClearNaNs(); });
  r.fn("dlClearNils", [](DataList& l) { return l.ClearNils(); });
  r.fn("dlClearNilsAndNaNs", [](DataList& l) { return l.ClearNilsAndNaNs(); });
  r.fn("dlClearNumbers", [](DataList& l) { return l.ClearNumbers(); });
  r.fn("dlClearOutliers", [](DataList& l, double stdDev) { return l.ClearOutliers(stdDev); });
  r.fn("dlClearStrings", [](DataList& l) { return l.ClearStrings(); });
  r.fn("dlClone", [](DataList& l) { return l.Clone(); });
  r.fn("dlConcat", [](DataList& l, ListArg other) { return l.Concat(other.list); });
  // The value keeps whatever type the script gave it, so how an integer 1 compares with a
  // floating-point 1 is settled by Count, not by a conversion here.
  r.fn("dlCount", [](DataList& l, const Value& value) { return l.Count(value); });
  r.fn("dlCounter", [](DataList& l) { return l.Counter(); });
  r.fn("dlData", [](DataList& l) { return l.Data(); });
  r.fn("dlDifference", [](DataList& l) { return l.Difference(); });
  r.fn("dlDoubleExponentialSmoothing", [](DataList& l, double alpha, double beta) { return l.DoubleExponentialSmoothing(alpha, beta); });
  // The signed index is passed on without a range check, so the meaning of a negative or too large
  // one is up to Drop. The same holds for Get, InsertAt and Update.
  r.fn("dlDrop", [](DataList& l, int64_t index) { return l.Drop(index); });
  r.fn("dlDropAll", [](DataList& l, std::vector<Value> toDrop) { return l.DropAll(toDrop); });
  // Takes text, not a Value as DropAll does. The view owns no characters and is meant for use
  // during this call only.
  r.fn("dlDropIfContains", [](DataList& l, std::string_view value) { return l.DropIfContains(value); });
  r.fn("dlErr", [](DataList& l) { return l.Err(); });
  r.fn("dlExponentialSmoothing", [](DataList& l, double alpha) { return l.ExponentialSmoothing(alpha); });
  r.fn("dlFillNaNWithMean", [](DataList& l) { return l.FillNaNWithMean(); });
  // The predicate may call operations on the list being filtered. With 1, 2, 3 and the test "less
  // than Len", the limit is 3 and the result holds 1 and 2.
  r.fn("dlFilter", [](DataList& l, ValuePredicate filterFunc) { return l.Filter(filterFunc); });
  r.fn("dlFindAll", [](DataList& l, const Value& value) { return l.FindAll(value); });
  r.fn("dlFindFirst", [](DataList& l, const Value& value) { return l.FindFirst(value); });
  r.fn("dlFindLast", [](DataList& l, const Value& value) { return l.FindLast(value); });
  r.fn("dlGMean", [](DataList& l) { return l.GMean(); });
  r.fn("dlGet", [](DataList& l, int64_t index) { return l.Get(index); });
  r.fn("dlGetCreationTimestamp", [](DataList& l) { return l.GetCreationTimestamp(); });
  r.fn("dlGetLastModifiedTimestamp", [](DataList& l) { return l.GetLastModifiedTimestamp(); });
  r.fn("dlGetName", [](DataList& l) { return l.GetName(); });
  // The position is a double, unlike the integer index of Get, so a point between two elements
  // such as 1.5 can be asked for. The other interpolation natives do the same.
  r.fn("dlHermiteInterpolation", [](DataList& l, double index, std::vector<double> derivatives) { return l.HermiteInterpolation(index, derivatives); });
  r.fn("dlIQR", [](DataList& l) { return l.IQR(); });
  r.fn("dlInsertAt", [](DataList& l, int64_t index, const Value& value) { return l.InsertAt(index, value); });
  // The other list is a pointer, which can be null where the reference for the receiver cannot. It
  // is passed on untested, so IsEqualTo decides what a null list means; IsTheSameAs below works
  // alike.
  r.fn("dlIsEqualTo", [](DataList& l, DataList* anotherList) { return l.IsEqualTo(anotherList); });
  r.fn("dlIsTheSameAs", [](DataList& l, DataList* anotherList) { return l.IsTheSameAs(anotherList); });
  r.fn("dlLagrangeInterpolation", [](DataList& l, double index) { return l.LagrangeInterpolation(index); });
  r.fn("dlLen", [](DataList& l) { return l.Len(); });
  r.fn("dlLinearInterpolation", [](DataList& l, double index) { return l.LinearInterpolation(index); });
  r.fn("dlLower", [](DataList& l) { return l.Lower(); });
  r.fn("dlMAD", [](DataList& l) { return l.MAD(); });
  r.fn("dlMap", [](DataList& l, IndexValueMapper mapFunc) { return l.Map(mapFunc); });
  r.fn("dlMax", [](DataList& l) { return l.Max(); });
  r.fn("dlMean", [](DataList& l) { return l.Mean(); });
  r.fn("dlMedian", [](DataList& l) { return l.Median(); });
  r.fn("dlMin", [](DataList& l) { return l.Min(); });
  r.fn("dlMode", [](DataList& l) { return l.Mode(); });
  r.fn("dlMovingAverage", [](DataList& l, int64_t windowSize) { return l.MovingAverage(windowSize); });
  r.fn("dlMovingStdev", [](DataList& l, int64_t windowSize) { return l.MovingStdev(windowSize); });
  r.fn("dlNearestNeighborInterpolation", [](DataList& l, double index) { return l.NearestNeighborInterpolation(index); });
  r.fn("dlNewtonInterpolation", [](DataList& l, double index) { return l.NewtonInterpolation(index); });
  r.fn("dlNormalize", [](DataList& l) { return l.Normalize(); });
  r.fn("dlParseNumbers", [](DataList& l) { return l.ParseNumbers(); });
  r.fn("dlParseStrings", [](DataList& l) { return l.ParseStrings(); });
  r.fn("dlPercentile", [](DataList& l, double p) { return l.Percentile(p); });
  r.fn("dlPop", [](DataList& l) { return l.Pop(); });
  r.fn("dlQuadraticInterpolation", [](DataList& l, double index) { return l.QuadraticInterpolation(index); });
  r.fn("dlQuartile", [](DataList& l, int64_t q) { return l.Quartile(q); });
  r.fn("dlRange", [](DataList& l) { return l.Range(); });
  r.fn("dlRank", [](DataList& l) { return l.Rank(); });
  r.fn("dlReplaceAll", [](DataList& l, const Value& oldValue, const Value& newValue) { return l.ReplaceAll(oldValue, newValue); });
  r.fn("dlReplaceFirst", [](DataList& l, const Value& oldValue, const Value& newValue) { return l.ReplaceFirst(oldValue, newValue); });
  r.fn("dlReplaceLast", [](DataList& l, const Value& oldValue, const Value& newValue) { return l.ReplaceLast(oldValue, newValue); });
  r.fn("dlReplaceNaNsAndNilsWith", [](DataList& l, const Value& newValue) { return l.ReplaceNaNsAndNilsWith(newValue); });
  r.fn("dlReplaceNaNsWith", [](DataList& l, const Value& newValue) { return l.ReplaceNaNsWith(newValue); });
  r.fn("dlReplaceNilsWith", [](DataList& l, const Value& newValue) { return l.ReplaceNilsWith(newValue); });
  // The replacement is a double, so outliers can only be replaced by a number, while ReplaceAll
  // and its relatives accept a Value of any type.
  r.fn("dlReplaceOutliers", [](DataList& l, double stdDev, double replaceValue) { return l.ReplaceOutliers(stdDev, replaceValue); });
  r.fn("dlReverse", [](DataList& l) { return l.Reverse(); });
  r.fn("dlSetName", [](DataList& l, std::string_view name) { return l.SetName(name); });
  r.fn("dlShow", [](DataList& l) { l.Show(); });
  // The bounds come as a vector of any length, so leaving one or both out is not an error at this
  // level; ShowRange interprets what it gets.
  r.fn("dlShowRange", [](DataList& l, std::vector<Value> startEnd) { l.ShowRange(startEnd); });
  r.fn("dlShowTypes", [](DataList& l) { l.ShowTypes(); });
  r.fn("dlShowTypesRange", [](DataList& l, std::vector<Value> startEnd) { l.ShowTypesRange(startEnd); });
  // Sort receives a span, which owns nothing. The flags stay valid throughout because ascending is
  // a parameter held by value until the lambda returns.
  r.fn("dlSort", [](DataList& l, Flags ascending) { return l.Sort(ascending.span()); });
  r.fn("dlStandardize", [](DataList& l) { return l.Standardize(); });
  r.fn("dlStdev", [](DataList& l) { return l.Stdev(); });
  r.fn("dlStdevP", [](DataList& l) { return l.StdevP(); });
  r.fn("dlSum", [](DataList& l) { return l.Sum(); });
  r.fn("dlSummary", [](DataList& l) { l.Summary(); });
  r.fn("dlToF64Slice", [](DataList& l) { return l.ToF64Slice(); });
  r.fn("dlToStringSlice", [](DataList& l) { return l.ToStringSlice(); });
  r.fn("dlUpdate", [](DataList& l, int64_t index, const Value& newValue) { return l.Update(index, newValue); });
  r.fn("dlUpper", [](DataList& l) { return l.Upper(); });
  r.fn("dlVar", [](DataList& l) { return l.Var(); });
  r.fn("dlVarP", [](DataList& l) { return l.VarP(); });
  // Weights go through libraryValue first, unlike the plain values given to Count or InsertAt.
  // Another native that takes weights needs the same step, as WeightedMovingAverage below has.
  r.fn("dlWeightedMean", [](DataList& l, const Value& weights) { return l.WeightedMean(bindings::libraryValue(weights)); });
  r.fn("dlWeightedMovingAverage", [](DataList& l, int64_t windowSize, const Value& weights) { return l.WeightedMovingAverage(windowSize, bindings::libraryValue(weights)); });
  // The key repeats the method's own lower-case spelling after the underscore. Natives are
  // registered by this string, so it has to change together with whatever asks for it.
  r.fn("dl_updateTimestamp", [](DataList& l) { l.updateTimestamp(); });
}

}  // namespace moxela
