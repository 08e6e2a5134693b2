// This file implements whole-table operations of DataTable: export as a map
// or rows, counts, size, mean, transpose, clone and Map.
#include <algorithm>
#include <barrier>
#include <cmath>
#include <ctime>
#include <exception>
#include <thread>

#include "govalue/errors.h"
#include "govalue/methods.h"
#include "moxela/datatable.h"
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
  size_t workers = small ? 1 : std::min<size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
  if (workers <= 1) {
    for (size_t i = 0; i < n; ++i) fn(i);
    return;
  }
  std::vector<std::thread> threads;
  std::vector<std::exception_ptr> failures(workers);
  for (size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      try {
        for (size_t i = w; i < n; i += workers) fn(i);
      } catch (...) {
        failures[w] = std::current_exception();
      }
    });
  }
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
      out[key] = c;
    }
  });
  return out;
}

ColumnMap DataTable::ToMap(std::span<const bool> useNamesAsKeys) { return Data(useNamesAsKeys); }

std::vector<std::vector<Value>> DataTable::To2DSlice() {
  std::vector<std::vector<Value>> out;
  atomicDo([&](DataTable& t) {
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
    bool small = size_t(t.maxColLength()) * t.columns_.size() < 100000;
    forEachParallel(t.columns_.size(), [&](size_t i) {
      t.columns_[i]->atomicDo([&](DataList& l) {
        if (l.values().empty()) {
          l.warn("FindAll", "DataList is empty, returning an empty slice.");
          return;
        }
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
    internal::ValueCounter counter;
    for (const auto& c : t.columns_)
      for (const Value& v : c->values()) counter.add(v);
    out = std::move(counter).take();
  });
  return out;
}

std::pair<int64_t, int64_t> DataTable::Size() {
  std::pair<int64_t, int64_t> out;
  atomicDo([&](DataTable& t) { out = {t.maxColLength(), int64_t(t.columns_.size())}; });
  return out;
}

int64_t DataTable::NumRows() { return Size().first; }

int64_t DataTable::NumCols() { return Size().second; }

Value DataTable::Mean() {
  double out = std::nan("");
  atomicDo([&](DataTable& t) {
    int64_t rows = t.maxColLength();
    if (t.columns_.empty() || rows == 0) return;
    double total = 0;
    for (const auto& c : t.columns_) total += c->Sum();
    out = total / double(int64_t(t.columns_.size()) * rows);
  });
  return Value::Float64(out);
}

DataTableRef DataTable::Transpose() {
  atomicDo([&](DataTable& t) {
    std::vector<DataListRef> old = std::move(t.columns_);
    t.columns_.clear();
    RowNameIndexRef oldNames = t.rowNames_;
    t.rowNames_ = std::make_shared<RowNameIndex>();

    size_t width = 0;
    for (const auto& c : old) width = std::max(width, c->values().size());
    // Each old column becomes a row. Every new column is filled front to back
    // from a few old rows at a time, so each old cache line is read once and
    // the new columns are written in order; a column that only this table
    // holds gives its cells up instead of copying them.
    std::vector<DataListRef> cols(width);
    size_t height = old.size();
    // Reserved here rather than on the workers: memory from this thread's
    // heap is reused by the next large table instead of faulted in afresh.
    for (auto& c : cols) {
      c = NewDataList();
      c->values().reserve(height);
    }
    std::vector<char> own(height);
    std::vector<Value*> src(height);
    std::vector<size_t> srcLen(height);
    for (size_t j = 0; j < height; ++j) {
      own[j] = old[j]->unique();
      src[j] = old[j]->values().data();
      srcLen[j] = old[j]->values().size();
    }
    constexpr size_t kBlock = 16;  // new columns filled together
    auto fillColumns = [&](size_t iLo, size_t iHi) {
      for (size_t i0 = iLo; i0 < iHi; i0 += kBlock) {
        size_t i1 = std::min(i0 + kBlock, iHi);
        std::vector<Value>* dst[kBlock];
        for (size_t i = i0; i < i1; ++i) dst[i - i0] = &cols[i]->values();
        for (size_t j = 0; j < height; ++j) {
          size_t end = std::min(i1, srcLen[j]);
          size_t i = i0;
          // Cells without a counted payload are copied: moving them would
          // also write every old cell back to memory.
          if (own[j])
            for (; i < end; ++i) {
              Value& cell = src[j][i];
              if (cell.type() && govalue::payloadIsRef(cell.type())) dst[i - i0]->emplace_back(std::move(cell));
              else dst[i - i0]->push_back(cell);
            }
          else
            for (; i < end; ++i) dst[i - i0]->push_back(src[j][i]);
          for (; i < i1; ++i) dst[i - i0]->emplace_back();
        }
      }
    };
    // Threads fill disjoint ranges of new columns, then empty disjoint ranges
    // of the old ones; the emptied storage is freed on this thread, whose
    // heap it came from.
    size_t parts = width * height >= 100000 ? std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 8) : 1;
    std::vector<std::string> colNames(height);  // the old columns are freed below
    for (size_t j = 0; j < height; ++j) colNames[j] = old[j]->name();
    if (parts == 1) {
      fillColumns(0, width);
    } else {
      std::barrier filled{std::ptrdiff_t(parts)};
      std::vector<std::thread> tasks;
      for (size_t k = 0; k < parts; ++k)
        tasks.emplace_back([&, k] {
          fillColumns(width * k / parts, width * (k + 1) / parts);
          filled.arrive_and_wait();
          for (size_t j = height * k / parts; j < height * (k + 1) / parts; ++j)
            if (own[j]) old[j]->values().clear();
        });
      for (auto& task : tasks) task.join();
    }
    old.clear();
    RowNameHints hints;
    for (size_t j = 0; j < height; ++j) {
      if (!colNames[j].empty()) t.rowNames_->Set(int64_t(j), t.safeRowName(colNames[j], &hints));
    }
    if (oldNames) {
      for (int64_t id : oldNames->IDs())
        if (id >= 0 && size_t(id) < width) cols[size_t(id)]->setName(*oldNames->nameOf(id));
    }
    t.columns_ = std::move(cols);
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::Clone() {
  int64_t now = int64_t(std::time(nullptr));
  DataTableRef c = NewDataTable();
  atomicDo([&](DataTable& t) {
    std::vector<DataListRef> cols(t.columns_.size());
    RowNameIndexRef names;
    bool small = size_t(t.maxColLength()) * t.columns_.size() < 100000;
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
      DataListRef col = NewDataList();
      col->setName(src->name());
      auto& vals = col->values();
      vals.reserve(size_t(n));
      for (int64_t r = 0; r < n; ++r) {
        Value cell = t.cellAt(c, r);
        try {
          vals.push_back(fn(r, letters, cell));
        } catch (const govalue::GoPanic& p) {
          t.warnf("Map", "Error applying function to element at row %d, column %s: %v, keeping original value.",
                  Value::Int(r), letters, panicText(p));
          vals.push_back(cell);
        }
      }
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
