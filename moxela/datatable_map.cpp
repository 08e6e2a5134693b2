// This file implements whole-table operations of DataTable: export as a map
// or rows, counts, size, mean, clone and Map.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <thread>

#include "govalue/errors.h"
#include "govalue/methods.h"
#include "moxela/datatable.h"
#include "moxela/internal/core/store_builder.h"
#include "moxela/internal/match.h"
#include "moxela/parallel/parallel_group.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

std::string lettersOf(int64_t i) { return CalcColIndex(i).first; }

// Runs fn(i) for i in [0, n) on up to one thread per processor (on the
// caller's thread alone when the work is small).
template <class F>
void forEachParallel(size_t n, F&& fn, bool small = false) {
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one. No more
  // threads start than there are items: n = 3 on 8 processors gives 3 workers, and n = 0 gives
  // none, so the plain loop below runs zero times.
  size_t workers = small ? 1 : std::min<size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
  if (workers <= 1) {
    for (size_t i = 0; i < n; ++i) fn(i);
    return;
  }
  std::vector<std::thread> threads;
  // One slot per worker, so failures are stored without a lock.
  std::vector<std::exception_ptr> failures(workers);
  for (size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      try {
        // Workers stride through the indices and never share one: with n = 10 and 4 workers,
        // worker 1 runs 1, 5 and 9. A throw ends only that worker's remaining indices. It must be
        // caught here, since an exception leaving a thread's function terminates the program.
        for (size_t i = w; i < n; i += workers) fn(i);
      } catch (...) {
        failures[w] = std::current_exception();
      }
    });
  }
  // Every thread is joined before anything is rethrown, because the threads use this frame's
  // locals by reference. If several workers failed, the lowest-numbered one's exception is passed
  // on.
  for (auto& t : threads) t.join();
  for (auto& f : failures)
    if (f) std::rethrow_exception(f);
}

// The failure's value in its default text form (an error's message).
std::string panicText(const govalue::GoPanic& p) {
  const Value& v = p.value();
  if (govalue::errors::isError(v)) return govalue::errorText(v);
  return govalue::fmt::toString(v);
}

}  // namespace

ColumnMap DataTable::Data(std::span<const bool> useNamesAsKeys) {
  ColumnMap out;
  atomicDo([&](DataTable& t) {
    if (useNamesAsKeys.size() > 1) {
      t.warn("Data", "Too many arguments, returning empty map");
      return;
    }
    bool byName = useNamesAsKeys.empty() || useNamesAsKeys[0];
    for (size_t i = 0; i < t.columns_.size(); ++i) {
      const auto& c = t.columns_[i];
      std::string key = byName && !c->name().empty() ? c->name() : lettersOf(int64_t(i));
      // Assignment lets a later column replace an earlier one under the same key, so duplicate
      // names, or a name equal to an unnamed column's letters, leave fewer entries than columns.
      out[key] = c;
    }
  });
  return out;
}

ColumnMap DataTable::ToMap(std::span<const bool> useNamesAsKeys) { return Data(useNamesAsKeys); }

std::vector<std::vector<Value>> DataTable::To2DSlice() {
  std::vector<std::vector<Value>> out;
  atomicDo([&](DataTable& t) {
    // The longest column sets the row count, and each row gets one entry per column, with shorter
    // columns also read through cellAt.
    int64_t rows = t.maxColLength();
    out.resize(size_t(rows));
    for (int64_t r = 0; r < rows; ++r) {
      auto& row = out[size_t(r)];
      row.reserve(t.columns_.size());
      for (size_t c = 0; c < t.columns_.size(); ++c) row.push_back(t.cellAt(c, r));
    }
  });
  return out;
}

int64_t DataTable::Count(const Value& v) {
  int64_t total = 0;
  atomicDo([&](DataTable& t) {
    std::vector<int64_t> counts(t.columns_.size());
    // 99 columns of 1000 rows stay on the caller's thread; 100 such columns reach the limit and
    // are spread over threads.
    bool small = size_t(t.maxColLength()) * t.columns_.size() < 100000;
    forEachParallel(t.columns_.size(), [&](size_t i) {
      t.columns_[i]->atomicDo([&](DataList& l) {
        if (l.values().empty()) {
          l.warn("FindAll", "DataList is empty, returning an empty slice.");
          return;
        }
        // Built per column, so threads share no matcher. Each column writes only its own element
        // of counts, which is summed after the threads have joined.
        internal::Matcher match(v);
        int64_t n = 0;
        for (const Value& cell : l.values()) n += match(cell) ? 1 : 0;
        counts[i] = n;
      });
    }, small);
    for (int64_t n : counts) total += n;
  });
  return total;
}

std::vector<std::pair<Value, int64_t>> DataTable::Counter() {
  std::vector<std::pair<Value, int64_t>> out;
  atomicDo([&](DataTable& t) {
    // A single counter takes the cells of all columns, so the tallies are for the whole table.
    internal::ValueCounter counter;
    for (const auto& c : t.columns_)
      for (const Value& v : c->values()) counter.add(v);
    out = std::move(counter).take();
  });
  return out;
}

std::pair<int64_t, int64_t> DataTable::Size() {
  std::pair<int64_t, int64_t> out;
  // Both numbers are read within one atomicDo. NumRows and NumCols each make a separate call, so
  // code that needs a matching pair should use Size.
  atomicDo([&](DataTable& t) { out = {t.maxColLength(), int64_t(t.columns_.size())}; });
  return out;
}

int64_t DataTable::NumRows() { return Size().first; }

int64_t DataTable::NumCols() { return Size().second; }

Value DataTable::Mean() {
  // Stays the result when the table has no columns or no rows.
  double out = std::nan("");
  atomicDo([&](DataTable& t) {
    int64_t rows = t.maxColLength();
    if (t.columns_.empty() || rows == 0) return;
    double total = 0;
    for (const auto& c : t.columns_) total += c->Sum();
    // The divisor is the full rectangle, not the number of cells held: columns summing to 6 and 6
    // with lengths 3 and 1 give 12 / (2 * 3) = 2.
    out = total / double(int64_t(t.columns_.size()) * rows);
  });
  return Value::Float64(out);
}

DataTableRef DataTable::Clone() {
  int64_t now = int64_t(std::time(nullptr));
  DataTableRef c = NewDataTable();
  atomicDo([&](DataTable& t) {
    std::vector<DataListRef> cols(t.columns_.size());
    RowNameIndexRef names;
    // Copying is bound by memory: a table of up to a few million cells is
    // copied on this thread, where starting threads would cost more than
    // they save; a larger one a column per thread.
    bool small = size_t(t.maxColLength()) * t.columns_.size() < (size_t(1) << 21);
    // The extra last index copies the row names, as one more job beside the columns. The clone's
    // members are set only after all jobs finish, so a failed copy never leaves it half filled.
    forEachParallel(cols.size() + 1, [&](size_t i) {
      if (i == cols.size()) {
        names = std::make_shared<RowNameIndex>(t.rowNames_ ? t.rowNames_->Clone() : RowNameIndex());
        return;
      }
      cols[i] = t.columns_[i]->Clone();
    }, small);
    c->columns_ = std::move(cols);
    c->rowNames_ = std::move(names);
    c->name_ = t.name_;
  });
  c->setTimestamps(now, now);
  return c;
}

DataTableRef DataTable::Map(const CellMapper& fn) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    int64_t n = t.maxColLength();
    if (t.columns_.empty() || n == 0) {
      t.warn("Map", "DataTable is empty, returning empty DataTable.");
      out = NewDataTable();
      return;
    }
    out = NewDataTable();
    for (size_t c = 0; c < t.columns_.size(); ++c) {
      const auto& src = t.columns_[c];
      std::string letters = lettersOf(int64_t(c));
      // Results of one type are held compactly.
      internal::core::StoreBuilder results{size_t(n)};
      for (int64_t r = 0; r < n; ++r) {
        Value cell = t.cellAt(c, r);
        try {
          // fn runs before add is entered, so when it panics nothing has been added for this row,
          // and the handler's add keeps the results at one per row. Only GoPanic is handled; other
          // exceptions leave Map.
          results.add(fn(r, letters, cell));
        } catch (const govalue::GoPanic& p) {
          t.warnf("Map", "Error applying function to element at row %d, column %s: %v, keeping original value.",
                  Value::Int(r), letters, panicText(p));
          results.add(cell);
        }
      }
      DataListRef col = NewDataList(results.finish());
      col->setName(src->name());
      out->adoptColumns(std::span<const DataListRef>(&col, 1));
    }
    if (t.rowNames_) {
      for (int64_t id : t.rowNames_->IDs())
        if (id < n) out->ensureRowNames().Set(id, out->safeRowName(*t.rowNames_->nameOf(id)));
    }
  });
  return out;
}

}  // namespace moxela
