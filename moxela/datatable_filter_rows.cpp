// This file implements DataTable::FilterRows: the whole rows in which the
// caller's test selects at least one cell, as a new table.
#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <thread>

#include "moxela/datatable.h"
#include "moxela/datatable_filters.h"
#include "moxela/datatable_workers.h"

namespace moxela {

namespace {

// Rows tested between two publications; a multiple of 64, so that the words
// of the kept-row bits never straddle two chunks.
constexpr size_t kChunk = 16384;
// From this many cells on, helpers copy the kept cells while the test runs.
constexpr size_t kSplitCells = 100000;

// The cells FilterRows tests, column by column. The lists are held, so a
// test that drops a column from the table cannot free it under the scan.
struct RowCells {
  std::vector<DataListRef> lists;
  std::vector<const Value*> cells;
  std::vector<std::string_view> letters, names;
  // Columns read through the cached pointers: all of them while every column
  // is full and the test has run no job on the table, else none (each cell
  // is then read through its list, checked against its current length).
  size_t direct = 0;
};

// Tests every cell of rows [from, to) in row order (the test may count its
// calls); bit r of keep tells whether row r had a selected cell. `from` is a
// multiple of 64. No branch on the outcome, as kept rows come at random.
// rc.direct is read again after every call: a test that runs a job on the
// table drops it to 0, and the rest of the row is read through the lists.
void testRows(const RowCellTest& test, const RowCells& rc, size_t from, size_t to, uint64_t* keep) {
  const Value* const* cells = rc.cells.data();
  const std::string_view* letters = rc.letters.data();
  const std::string_view* names = rc.names.data();
  size_t ncols = rc.cells.size();
  const Value nil;
  uint64_t bits = 0;
  for (size_t r = from; r < to; ++r) {
    bool any = false;
    size_t c = 0;
    for (; c < rc.direct; ++c) any |= test(letters[c], names[c], cells[c][r]);
    for (; c < ncols; ++c) {
      const auto& v = rc.lists[c]->values();
      any |= test(letters[c], names[c], r < v.size() ? v[r] : nil);
    }
    bits |= uint64_t(any) << (r & 63);
    if ((r & 63) == 63 || r + 1 == to) {
      keep[r >> 6] = bits;
      bits = 0;
    }
  }
}

// The copying that follows the scan on the helpers, and its stop when the
// test runs a job on the table (the job might change cells being copied).
struct Following {
  const void* group;  // the table's serialisation group
  RowCells& rc;
  std::atomic<bool> stopped{false};
  std::atomic<size_t> copying{0};  // copiers between two checks of `stopped`

  // Called on the scanning thread before a job of `group` runs inside the
  // test: no copier reads after this returns, and the scan reads through
  // the lists from now on.
  void stop() {
    rc.direct = 0;
    if (stopped.exchange(true)) return;
    while (copying.load() != 0) std::this_thread::yield();
  }
};

thread_local Following* followingOnThisThread = nullptr;

// Calls fn(r) for every kept row r in [from, to), in order; `from` is a
// multiple of 64 and `to` one too unless it is the end of the rows.
template <class F>
void forEachKept(const uint64_t* keep, size_t from, size_t to, F&& fn) {
  for (size_t w = from >> 6, end = (to + 63) >> 6; w < end; ++w)
    for (uint64_t bits = keep[w]; bits; bits &= bits - 1) fn((w << 6) + size_t(std::countr_zero(bits)));
}

}  // namespace

namespace internal {

void noteNestedTableJob(const void* group) {
  if (Following* f = followingOnThisThread; f && f->group == group) f->stop();
}

}  // namespace internal

DataTableRef DataTable::FilterRows(const RowCellTest& test) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    size_t ncols = t.columns_.size();
    auto letters = internal::lettersOfColumns(ncols);
    out = NewDataTable();
    for (const auto& c : t.columns_) {
      DataListRef col = NewDataList();
      col->setName(c->name());
      out->columns().push_back(std::move(col));
    }
    size_t n = ncols ? t.columns_[0]->values().size() : 0;
    RowCells rc;
    bool full = true;
    for (size_t c = 0; c < ncols; ++c) {
      const auto& cells = t.columns_[c]->values();
      rc.lists.push_back(t.columns_[c]);
      rc.cells.push_back(cells.data());
      full = full && cells.size() >= n;
      rc.letters.push_back(letters[c]);
      rc.names.push_back(t.columns_[c]->name());
    }
    rc.direct = full ? ncols : 0;
    Following following{t.mu_.get(), rc};

    // The rows tested so far are published a chunk at a time, so that the
    // helpers copy the kept cells into the new columns while the test still
    // runs here. The end is marked also when the test panics, so that no
    // copier waits on.
    auto keep = std::make_unique_for_overwrite<uint64_t[]>((n + 63) / 64);
    constexpr uint64_t kEnded = uint64_t(1) << 63;
    std::atomic<uint64_t> published{0};
    auto scan = [&] {
      size_t r = 0;
      struct EndMark {
        std::atomic<uint64_t>& published;
        const size_t& rows;
        Following* before;
        ~EndMark() {
          followingOnThisThread = before;
          published.store(rows | kEnded, std::memory_order_release);
          published.notify_all();
        }
      } end{published, r, followingOnThisThread};
      followingOnThisThread = &following;
      while (r < n) {
        size_t r1 = std::min(n, r + kChunk);
        testRows(test, rc, r, r1, keep.get());
        r = r1;
        if (r < n) {
          published.store(r, std::memory_order_release);
          published.notify_all();
        }
      }
    };
    const Value nil;
    // Copies the kept cells of rows [from, to) of column c (read through the
    // list, as the scan left it, when `checked`).
    auto copyRows = [&](size_t c, size_t from, size_t to, bool checked) {
      auto& dst = out->columns()[c]->values();
      const auto& cells = rc.lists[c]->values();
      if (!checked) forEachKept(keep.get(), from, to, [&](size_t r) { dst.push_back(rc.cells[c][r]); });
      else forEachKept(keep.get(), from, to, [&](size_t r) { dst.push_back(r < cells.size() ? cells[r] : nil); });
    };
    // A copier follows the scan a chunk at a time until it ends, or stops
    // (its column is then copied again after the scan).
    auto copyColumn = [&](size_t c) {
      size_t done = 0;
      for (;;) {
        following.copying.fetch_add(1);
        if (following.stopped.load()) {
          following.copying.fetch_sub(1);
          return;
        }
        uint64_t state = published.load(std::memory_order_acquire);
        size_t avail = size_t(state & ~kEnded);
        copyRows(c, done, avail, !full);
        done = avail;
        following.copying.fetch_sub(1);
        if (state & kEnded) return;
        published.wait(state, std::memory_order_acquire);
      }
    };
    // Room for every row, made here so that this thread's heap hands the same
    // memory out again next time (the pages that stay unused are never
    // touched); each column is trimmed at the end if mostly unused.
    for (auto& col : out->columns()) col->values().reserve(n);
    if (n * ncols >= kSplitCells) {
      internal::runBeside(scan, ncols, copyColumn);
    } else {
      following.stopped = true;
      scan();
    }
    // Copied after the scan: the small tables, and every column of a scan
    // whose test ran jobs on the table (what was copied before may be stale).
    if (following.stopped) {
      bool checked = rc.direct == 0;
      auto copyAgain = [&](size_t c) {
        out->columns()[c]->values().clear();
        copyRows(c, 0, n, checked);
      };
      if (n * ncols >= kSplitCells) internal::runInParts(ncols, copyAgain);
      else
        for (size_t c = 0; c < ncols; ++c) copyAgain(c);
    }
    for (auto& col : out->columns())
      if (col->values().size() < col->values().capacity() / 2) col->values().shrink_to_fit();

    std::vector<int64_t> kept;
    if (t.rowNames_ && t.rowNames_->Len() > 0) {
      kept.reserve(ncols ? out->columns()[0]->values().size() : 0);
      forEachKept(keep.get(), 0, n, [&](size_t r) { kept.push_back(int64_t(r)); });
    }
    out->setRowNameIndex(internal::filterRowNames(t.rowNames_, kept));
    out->setName(t.name_);
    out->setTimestamps(t.creationTimestamp_, t.lastModifiedTimestamp_.load());
  });
  return out;
}

}  // namespace moxela
