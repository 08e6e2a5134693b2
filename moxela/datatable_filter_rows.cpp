// This file implements DataTable::FilterRows: the whole rows in which the
// caller's test selects at least one cell, as a new table.
#include <algorithm>
#include <bit>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "moxela/datatable.h"
#include "moxela/datatable_filters.h"
#include "moxela/internal/huge_pages.h"

namespace moxela {

namespace {

using internal::ScanColumn;
using internal::core::ValueStore;

// Rows tested before their kept cells are copied: few enough that the cells
// the test has just read are still in the cache, and a multiple of 64, so
// that a word of the kept-row bits never straddles two chunks.
constexpr size_t kChunk = 4096;

std::vector<ScanColumn> scanColumns(const internal::FilterScan& scan) {
  std::vector<ScanColumn> cols(scan.lists.size());
  for (size_t c = 0; c < cols.size(); ++c) {
    const ValueStore& store = scan.lists[c]->store();
    ScanColumn& col = cols[c];
    col.letters = scan.letters[c];
    col.name = scan.names[c];
    col.type = store.compactType();
    if (col.type)
      col.words = store.words().data();
    else
      col.general = store.generalValues().data();
    col.size = store.size();
  }
  return cols;
}

// Calls fn(r) for every kept row r in [from, to), in order; `from` is a
// multiple of 64 and `to` one too unless it is the end of the rows.
template <class F>
void forEachKept(const uint64_t* keep, size_t from, size_t to, F&& fn) {
  for (size_t w = from >> 6, end = (to + 63) >> 6; w < end; ++w)
    for (uint64_t bits = keep[w]; bits; bits &= bits - 1) fn((w << 6) + size_t(std::countr_zero(bits)));
}

// The kept cells of one column, added a chunk of rows at a time. While
// every kept cell has one type that a compact store can hold (as most
// columns' cells do), only their payload words are gathered; from the first
// cell of another type on, whole values are.
class KeptCells {
 public:
  // Room for `rows` cells is taken at once, on the constructing thread.
  KeptCells(const ValueStore& store, size_t rows) : store_(&store) {
    type_ = store.compactType();
    if (!type_ && store.size() > 0) type_ = store.generalValues()[0].type();
    if (store.size() >= rows && ValueStore::compactable(type_)) {
      texts_ = type_->kind() == govalue::Kind::String;
      words_.reserve(rows);
      internal::adviseHugePages(words_.data(), rows * sizeof(govalue::Word));
    } else {
      toValues(rows);
    }
  }
  KeptCells(KeptCells&&) = default;
  ~KeptCells() {
    if (texts_)
      for (const govalue::Word& w : words_) govalue::releaseObj(w.obj);
  }

  // The column's cells at the kept rows of [from, to) (see forEachKept).
  void add(const uint64_t* keep, size_t from, size_t to) {
    if (!values_.capacity()) {
      size_t count = 0;
      for (size_t w = from >> 6, end = (to + 63) >> 6; w < end; ++w) count += size_t(std::popcount(keep[w]));
      size_t first = words_.size();
      words_.resize(first + count);
      govalue::Word* dst = words_.data() + first;
      bool same = true;
      if (store_->compact()) {
        const govalue::Word* src = store_->words().data();
        forEachKept(keep, from, to, [&](size_t r) { *dst++ = src[r]; });
      } else {
        const Value* src = store_->generalValues().data();
        forEachKept(keep, from, to, [&](size_t r) {
          same &= src[r].type() == type_;
          *dst++ = src[r].word();
        });
      }
      if (same) {
        if (texts_)
          for (size_t k = first; k < words_.size(); ++k) govalue::retainObj(words_[k].obj);
        return;
      }
      words_.resize(first);
      toValues(words_.capacity());
    }
    internal::core::CellReader cells(*store_);
    const Value nil;
    forEachKept(keep, from, to, [&](size_t r) { values_.push_back(r < cells.size() ? cells[r] : nil); });
  }

  ValueStore finish() {
    if (values_.capacity()) return ValueStore(std::move(values_));
    texts_ = false;
    if (words_.size() < words_.capacity() / 2) words_.shrink_to_fit();
    return ValueStore::adoptWords(type_, std::move(words_));
  }

 private:
  // From here on whole values are gathered (the words so far become values).
  void toValues(size_t rows) {
    values_.reserve(std::max<size_t>(rows, 1));
    for (const govalue::Word& w : words_) values_.push_back(Value::adopt(type_, w));
    std::vector<govalue::Word>().swap(words_);
    texts_ = false;
  }

  const ValueStore* store_;
  const govalue::Type* type_ = nullptr;  // the type of the gathered words
  bool texts_ = false;                   // the words hold string references
  std::vector<govalue::Word> words_;
  std::vector<Value> values_;  // has room once values are gathered
};

}  // namespace

DataTableRef DataTable::FilterRows(const RowCellTest& test) {
  return filterRows(&test, &internal::testRows<const RowCellTest>);
}

DataTableRef DataTable::filterRows(const void* test, internal::RowsTest testRows) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    internal::FilterScan scan(t);
    const std::vector<ScanColumn> cols = scanColumns(scan);
    size_t ncols = cols.size();
    size_t n = ncols ? cols[0].size : 0;
    auto keep = std::make_unique_for_overwrite<uint64_t[]>((n + 63) / 64);
    // Room for every row in each new column, taken on this thread, so that
    // its heap hands the same memory out again next time (the pages that
    // stay unused are never touched).
    std::vector<KeptCells> keptCells;
    auto startCopies = [&] {
      keptCells.clear();
      keptCells.reserve(ncols);
      for (size_t c = 0; c < ncols; ++c) keptCells.emplace_back(scan.lists[c]->store(), n);
    };
    startCopies();

    // The kept cells of each chunk are copied right after its test, while
    // they are at hand; once the test has run a job on the table (which may
    // have changed cells already copied), they are copied after the scan
    // instead, as the scan left the columns it started with.
    internal::NestedJobWatch watch(t.mu_.get());
    auto throughList = [](void* scan, size_t c, size_t r) -> const Value& {
      return static_cast<internal::FilterScan*>(scan)->cellThroughList(c, r);
    };
    const internal::RowScan rows{cols, watch.seenFlag(), throughList, &scan};
    for (size_t r = 0; r < n; r += kChunk) {
      size_t r1 = std::min(n, r + kChunk);
      testRows(test, rows, r, r1, keep.get());
      if (!watch.seen())
        for (KeptCells& cells : keptCells) cells.add(keep.get(), r, r1);
    }
    if (watch.seen()) {
      startCopies();
      for (KeptCells& cells : keptCells) cells.add(keep.get(), 0, n);
    }

    out = NewDataTable();
    for (size_t c = 0; c < ncols; ++c) {
      DataListRef col = NewDataList(keptCells[c].finish());
      col->setName(scan.names[c]);
      out->columns().push_back(std::move(col));
    }
    std::vector<int64_t> kept;
    if (t.rowNames_ && t.rowNames_->Len() > 0) {
      kept.reserve(ncols ? out->columns()[0]->store().size() : 0);
      forEachKept(keep.get(), 0, n, [&](size_t r) { kept.push_back(int64_t(r)); });
    }
    out->setRowNameIndex(internal::filterRowNames(t.rowNames_, kept));
    out->setName(t.name_);
    out->setTimestamps(t.creationTimestamp_, t.lastModifiedTimestamp_.load());
  });
  return out;
}

}  // namespace moxela
