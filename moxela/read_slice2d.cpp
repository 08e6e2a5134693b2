// This file implements Slice2DToDataTable and the replaceable ReadSlice2D variable.
#include <atomic>
#include <memory>
#include <mutex>

#include "govalue/errors.h"
#include "govalue/methods.h"
#include "moxela/internal/core/store_builder.h"
#include "moxela/internal/utils.h"
#include "moxela/read.h"

namespace moxela {

using internal::Errorf;

namespace {

// Go arrays are accepted as rows beside slices, though the outer value must be a slice.
bool isListKind(govalue::Kind k) { return k == govalue::Kind::Slice || k == govalue::Kind::Array; }

}  // namespace

ReadResult Slice2DToDataTable(const Value& data) {
  if (data.isNil()) return {DataTableRef(), govalue::errors::New("input data cannot be nil")};
  govalue::Kind kind = data.kind();
  if (kind != govalue::Kind::Slice)
    return {DataTableRef(), Errorf("input data must be a 2D slice, got %s", govalue::kindName(kind))};
  int64_t rows = data.len();
  if (rows == 0) return {DataTableRef(), govalue::errors::New("input data cannot be empty")};
  // Elements are seen in their stored form: a list of values of any kind holds interfaces, not lists.
  govalue::Kind rowKind = data.type()->underlying()->elem()->kind();
  if (!isListKind(rowKind))
    return {DataTableRef(), Errorf("input data must be a 2D slice, first element is %s", govalue::kindName(rowKind))};
  // The first row alone fixes the width, which is why it may not be empty while later rows may.
  int64_t cols = data.index(0).len();
  if (cols == 0) return {DataTableRef(), govalue::errors::New("first row cannot be empty")};
  // A column whose cells share one type is held compactly.
  std::vector<internal::core::StoreBuilder> columns;
  columns.reserve(size_t(cols));
  for (int64_t j = 0; j < cols; ++j) columns.emplace_back(size_t(rows));
  for (int64_t r = 0; r < rows; ++r) {
    Value row = data.index(r);
    if (!isListKind(row.kind()))
      return {DataTableRef(), Errorf("row %d is not a slice or array, got %s", int(r), govalue::kindName(row.kind()))};
    int64_t n = row.len();
    // Given the rows [1 2 3], [4] and [5 6 7 8], cols is 3: the second row becomes 4, nil, nil and
    // the 8 is dropped. Every builder thus gets exactly one cell per row, which keeps the columns
    // equally long.
    for (int64_t j = 0; j < cols; ++j) columns[size_t(j)].add(j < n ? row.index(j) : Value());
  }
  DataTableRef table = NewDataTable();
  table->atomicDo([&](DataTable& t) {
    for (auto& c : columns) t.columns().push_back(NewDataList(c.finish()));
  });
  return {table, Value()};
}

namespace {

// One state serves the whole process, whichever ReadSlice2DVar object is used. The function is
// held through a shared pointer to const so that a caller can keep using it after set() has
// replaced it.
struct ReadSlice2DState {
  std::mutex mu;
  std::shared_ptr<const ReadSlice2DFunc> fn;  // null: Slice2DToDataTable
};

ReadSlice2DState& slice2DState() {
  static ReadSlice2DState s;
  return s;
}

}  // namespace

void ReadSlice2DVar::set(ReadSlice2DFunc fn) {
  auto& s = slice2DState();
  std::lock_guard lock(s.mu);
  // An empty std::function is stored as null, never as a callable, so the readers need to test
  // only the pointer.
  s.fn = fn ? std::make_shared<const ReadSlice2DFunc>(std::move(fn)) : nullptr;
}

// Returns a copy that later set() calls don't affect. It reports the C++ side only; a function
// assigned by a script is consulted in operator().
ReadSlice2DFunc ReadSlice2DVar::get() const {
  auto& s = slice2DState();
  std::lock_guard lock(s.mu);
  if (s.fn) return *s.fn;
  return [](const Value& v) { return Slice2DToDataTable(v); };
}

ReadResult ReadSlice2DVar::operator()(const Value& data) const {
  bool changed = false;
  // A script's assignment takes precedence over a function given to set(). Changed with a null
  // function means the script assigned nil, and calling that panics as it does in Go.
  if (govalue::Ref<govalue::FuncObj> f = view.scriptFunc(&changed); changed) {
    if (!f) govalue::panicRuntime("invalid memory address or nil pointer dereference");
    std::vector<Value> r = f->call(std::span<const Value>(&data, 1));
    if (r.size() < 2) return {DataTableRef(), Value()};
    return {DataTableRef(dataTableOf(r[0])), r[1]};
  }
  // Only the pointer is copied under the lock and the call happens outside it. The mutex is not
  // recursive, so a reader that itself calls set() or get() would otherwise deadlock, and a slow
  // one would block other callers.
  std::shared_ptr<const ReadSlice2DFunc> fn;
  {
    auto& s = slice2DState();
    std::lock_guard lock(s.mu);
    fn = s.fn;
  }
  return fn ? (*fn)(data) : Slice2DToDataTable(data);
}

ReadSlice2DVar& ReadSlice2D() {
  static ReadSlice2DVar v;
  return v;
}

}  // namespace moxela
