// DataList: the library's shared, serialised list of values of any kind, and IDataList.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "govalue/fmt.h"
#include "govalue/object.h"
#include "govalue/value.h"
#include "moxela/atomic.h"
#include "moxela/error_buffer.h"
#include "moxela/internal/core/value_store.h"

namespace moxela {

class DataList;
using DataListRef = govalue::Ref<DataList>;
using Value = govalue::Value;

// Go values from C++ arguments: vals(1, 2.5, "a") is {int 1, float64 2.5, "a"}.
template <class... A>
std::vector<Value> vals(const A&... a) {
  return std::vector<Value>{govalue::fmt::toValue(a)...};
}

// A job run on a list while it is serialised.
using DataListJob = std::function<void(DataList&)>;
// Filter predicate and Map function; a Go panic inside arrives as govalue::GoPanic.
using ValuePredicate = std::function<bool(const Value&)>;
using IndexValueMapper = std::function<Value(int64_t, const Value&)>;

// Adapters for script closures (govalue::FuncObj values).
ValuePredicate predicateFromFunc(const Value& fn);
IndexValueMapper mapperFromFunc(const Value& fn);

// Every public list operation, in name order.
class IDataList {
 public:
  virtual ~IDataList() = default;
  virtual DataListRef Append(std::span<const Value> values) = 0;
  virtual DataListRef AppendDataList(IDataList* other) = 0;
  virtual void AtomicDo(const DataListJob& job) = 0;
  virtual DataListRef Capitalize() = 0;
  virtual DataListRef Clear() = 0;
  virtual DataListRef ClearErr() = 0;
  virtual DataListRef ClearNaNs() = 0;
  virtual DataListRef ClearNils() = 0;
  virtual DataListRef ClearNilsAndNaNs() = 0;
  virtual DataListRef ClearNumbers() = 0;
  virtual DataListRef ClearOutliers(double k) = 0;
  virtual DataListRef ClearStrings() = 0;
  virtual DataListRef Clone() = 0;
  virtual DataListRef Concat(IDataList* other) = 0;
  virtual int64_t Count(const Value& v) = 0;
  virtual std::vector<std::pair<Value, int64_t>> Counter() = 0;
  virtual std::vector<Value> Data() = 0;
  virtual DataListRef Difference() = 0;
  virtual DataListRef DoubleExponentialSmoothing(double alpha, double beta) = 0;
  virtual DataListRef Drop(int64_t index) = 0;
  virtual DataListRef DropAll(std::span<const Value> values) = 0;
  virtual DataListRef DropIfContains(std::string_view text) = 0;
  virtual ErrorInfoRef Err() = 0;
  virtual DataListRef ExponentialSmoothing(double alpha) = 0;
  virtual DataListRef FillNaNWithMean() = 0;
  virtual DataListRef Filter(const ValuePredicate& pred) = 0;
  virtual std::vector<int64_t> FindAll(const Value& v) = 0;
  virtual Value FindFirst(const Value& v) = 0;
  virtual Value FindLast(const Value& v) = 0;
  virtual double GMean() = 0;
  virtual Value Get(int64_t index) = 0;
  virtual int64_t GetCreationTimestamp() = 0;
  virtual int64_t GetLastModifiedTimestamp() = 0;
  virtual std::string GetName() = 0;
  virtual double HermiteInterpolation(double x, std::span<const double> derivatives) = 0;
  virtual double IQR() = 0;
  virtual DataListRef InsertAt(int64_t index, const Value& v) = 0;
  virtual bool IsEqualTo(DataList* other) = 0;
  virtual bool IsTheSameAs(DataList* other) = 0;
  virtual double LagrangeInterpolation(double x) = 0;
  virtual int64_t Len() = 0;
  virtual double LinearInterpolation(double x) = 0;
  virtual DataListRef Lower() = 0;
  virtual double MAD() = 0;
  virtual DataListRef Map(const IndexValueMapper& fn) = 0;
  virtual double Max() = 0;
  virtual double Mean() = 0;
  virtual double Median() = 0;
  virtual double Min() = 0;
  virtual std::optional<std::vector<double>> Mode() = 0;
  virtual DataListRef MovingAverage(int64_t window) = 0;
  virtual DataListRef MovingStdev(int64_t window) = 0;
  virtual double NearestNeighborInterpolation(double x) = 0;
  virtual double NewtonInterpolation(double x) = 0;
  virtual DataListRef Normalize() = 0;
  virtual DataListRef ParseNumbers() = 0;
  virtual DataListRef ParseStrings() = 0;
  virtual double Percentile(double p) = 0;
  virtual Value Pop() = 0;
  virtual double QuadraticInterpolation(double x) = 0;
  virtual double Quartile(int64_t q) = 0;
  virtual double Range() = 0;
  virtual DataListRef Rank() = 0;
  virtual DataListRef ReplaceAll(const Value& oldValue, const Value& newValue) = 0;
  virtual DataListRef ReplaceFirst(const Value& oldValue, const Value& newValue) = 0;
  virtual DataListRef ReplaceLast(const Value& oldValue, const Value& newValue) = 0;
  virtual DataListRef ReplaceNaNsAndNilsWith(const Value& newValue) = 0;
  virtual DataListRef ReplaceNaNsWith(const Value& newValue) = 0;
  virtual DataListRef ReplaceNilsWith(const Value& newValue) = 0;
  virtual DataListRef ReplaceOutliers(double k, double replacement) = 0;
  virtual DataListRef Reverse() = 0;
  virtual DataListRef SetName(std::string_view name) = 0;
  virtual void Show() = 0;
  virtual void ShowRange(std::span<const Value> range) = 0;
  virtual void ShowTypes() = 0;
  virtual void ShowTypesRange(std::span<const Value> range) = 0;
  virtual DataListRef Sort(std::span<const bool> ascending = {}) = 0;
  virtual DataListRef Standardize() = 0;
  virtual double Stdev() = 0;
  virtual double StdevP() = 0;
  virtual double Sum() = 0;
  virtual void Summary() = 0;
  virtual std::vector<double> ToF64Slice() = 0;
  virtual std::vector<std::string> ToStringSlice() = 0;
  virtual DataListRef Update(int64_t index, const Value& v) = 0;
  virtual DataListRef Upper() = 0;
  virtual double Var() = 0;
  virtual double VarP() = 0;
  virtual double WeightedMean(const Value& weights) = 0;
  virtual DataListRef WeightedMovingAverage(int64_t window, const Value& weights) = 0;
  virtual void updateTimestamp() = 0;
};

class DataList : public govalue::Object, public IDataList {
 public:
  DataList();
  ~DataList() override;

  // --- Construction and metadata ---
  std::vector<Value> Data() override;
  int64_t Len() override;
  DataListRef Clone() override;
  int64_t GetCreationTimestamp() override;
  int64_t GetLastModifiedTimestamp() override;
  std::string GetName() override;
  DataListRef SetName(std::string_view name) override;
  ErrorInfoRef Err() override;
  DataListRef ClearErr() override;
  void updateTimestamp() override;
  // Sets both times, for results that are specified to carry given times; no job.
  void setTimestamps(int64_t created, int64_t modified);

  // --- Serialisation ---
  void AtomicDo(const DataListJob& job) override;
  // Runs fn(*this) serialised, without a std::function on the way.
  template <class F>
  void atomicDo(F&& fn) {
    serializer_.run([&] { fn(*this); });
  }
  // Marks the list closed: later operations run on the caller's thread.
  void Close();
  bool closed() const { return serializer_.closed(); }

  // --- Element access and editing ---
  DataListRef Append(std::span<const Value> values) override;
  DataListRef AppendDataList(IDataList* other) override;
  DataListRef Concat(IDataList* other) override;
  Value Get(int64_t index) override;
  int64_t Count(const Value& v) override;
  std::vector<std::pair<Value, int64_t>> Counter() override;
  DataListRef Update(int64_t index, const Value& v) override;
  DataListRef InsertAt(int64_t index, const Value& v) override;
  Value FindFirst(const Value& v) override;
  Value FindLast(const Value& v) override;
  std::vector<int64_t> FindAll(const Value& v) override;
  DataListRef Filter(const ValuePredicate& pred) override;
  Value Pop() override;
  DataListRef Drop(int64_t index) override;
  DataListRef DropAll(std::span<const Value> values) override;
  DataListRef DropIfContains(std::string_view text) override;
  DataListRef Clear() override;
  DataListRef ClearStrings() override;
  DataListRef ClearNumbers() override;
  DataListRef ClearNaNs() override;
  DataListRef ClearNils() override;
  DataListRef ClearNilsAndNaNs() override;
  bool IsEqualTo(DataList* other) override;
  bool IsTheSameAs(DataList* other) override;
  DataListRef ParseNumbers() override;
  DataListRef ParseStrings() override;
  std::vector<double> ToF64Slice() override;
  std::vector<std::string> ToStringSlice() override;

  // --- Replace family and map ---
  DataListRef ReplaceFirst(const Value& oldValue, const Value& newValue) override;
  DataListRef ReplaceLast(const Value& oldValue, const Value& newValue) override;
  DataListRef ReplaceAll(const Value& oldValue, const Value& newValue) override;
  DataListRef ReplaceNaNsWith(const Value& newValue) override;
  DataListRef ReplaceNilsWith(const Value& newValue) override;
  DataListRef ReplaceNaNsAndNilsWith(const Value& newValue) override;
  DataListRef ReplaceOutliers(double k, double replacement) override;
  DataListRef Map(const IndexValueMapper& fn) override;
  // In-call steps for callers that already serialise the list (table jobs).
  void replaceFirst_notAtomic(const Value& oldValue, const Value& newValue);
  void replaceLast_notAtomic(const Value& oldValue, const Value& newValue);
  void replaceAll_notAtomic(const Value& oldValue, const Value& newValue);
  void replaceNaNsAndNilsWith_notAtomic(const Value& newValue);

  // --- Statistics ---
  double Sum() override;
  double Max() override;
  double Min() override;
  double Mean() override;
  double WeightedMean(const Value& weights) override;
  double GMean() override;
  double Median() override;
  std::optional<std::vector<double>> Mode() override;
  double MAD() override;
  double Stdev() override;
  double StdevP() override;
  double Var() override;
  double VarP() override;
  double Range() override;
  double Quartile(int64_t q) override;
  double IQR() override;
  double Percentile(double p) override;
  DataListRef Difference() override;

  // --- Transforms ---
  DataListRef ClearOutliers(double k) override;
  DataListRef Normalize() override;
  DataListRef Standardize() override;
  DataListRef FillNaNWithMean() override;
  DataListRef MovingAverage(int64_t window) override;
  DataListRef WeightedMovingAverage(int64_t window, const Value& weights) override;
  DataListRef ExponentialSmoothing(double alpha) override;
  DataListRef DoubleExponentialSmoothing(double alpha, double beta) override;
  DataListRef MovingStdev(int64_t window) override;
  DataListRef Sort(std::span<const bool> ascending = {}) override;
  DataListRef Rank() override;
  DataListRef Reverse() override;
  DataListRef Upper() override;
  DataListRef Lower() override;
  DataListRef Capitalize() override;

  // --- Interpolation ---
  double LinearInterpolation(double x) override;
  double QuadraticInterpolation(double x) override;
  double LagrangeInterpolation(double x) override;
  double NearestNeighborInterpolation(double x) override;
  double NewtonInterpolation(double x) override;
  double HermiteInterpolation(double x, std::span<const double> derivatives) override;

  // --- Printouts ---
  void Summary() override;
  void Show() override;
  void ShowRange(std::span<const Value> range) override;
  void ShowTypes() override;
  void ShowTypesRange(std::span<const Value> range) override;

  // --- For code that runs inside a job of this list (AtomicDo, _notAtomic) ---
  // The elements in the general form: a compact list converts once (see ValueStore).
  std::vector<Value>& values() { return store_.general(); }
  const std::vector<Value>& values() const { return store_.general(); }
  // The elements in whichever form they are held, for reading without converting.
  const internal::core::ValueStore& store() const { return store_; }
  internal::core::ValueStore& store() { return store_; }
  // Replaces the elements, holding them compactly when they all share a scalar or string type.
  void assign(std::vector<Value> values) { store_.assign(std::move(values)); }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // Logs the warning under "DataList" and keeps it as the last error.
  void warn(std::string_view fn, std::string_view format, std::span<const Value> args = {});
  template <class... A>
  void warnf(std::string_view fn, std::string_view format, const A&... a) {
    Value vs[] = {govalue::fmt::toValue(a)..., Value()};
    warn(fn, format, std::span<const Value>(vs, sizeof...(A)));
  }

 private:
  friend DataListRef NewDataList(internal::core::ValueStore store);
  DataListRef self() { return DataListRef(this); }

  // Mutable so that values() const can hand out the general form.
  mutable internal::core::ValueStore store_;
  std::string name_;
  int64_t creationTimestamp_ = 0;
  std::atomic<int64_t> lastModifiedTimestamp_{0};
  ObjectSerializer serializer_{JobKind::List};
  std::atomic<std::shared_ptr<const ErrorInfo>> lastError_;
};

// A new list of the values, slices spread into their elements at any depth.
DataListRef NewDataList(std::span<const Value> values);
// A new list holding the elements of the store as they are.
DataListRef NewDataList(internal::core::ValueStore store);
inline DataListRef NewDataList(std::initializer_list<Value> values) {
  return NewDataList(std::span<const Value>(values.begin(), values.size()));
}
inline DataListRef NewDataList() { return NewDataList(std::span<const Value>()); }

// Flattening of NewDataList: nil stays one element, slices are spread recursively.
std::vector<Value> flattenWithNilSupport(std::span<const Value> values);

// --- DataList as a Go value: a *DataList whose word is the list itself ---
const govalue::Type* dataListRecordType();  // DataList (its values only exist behind pointers)
const govalue::Type* dataListType();        // *DataList
Value dataListValue(const DataListRef& list);
// The list a value refers to, or null.
DataList* dataListOf(const Value& v);

}  // namespace moxela
