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

using internal::core::CellReader;
using internal::core::StoreBuilder;

// Rows tested between two publications (each wakes the copiers, so not too
// few); a multiple of 64, so that the words of the kept-row bits never
// straddle two chunks.
constexpr size_t kChunk = 65536;
// From this many cells on, helpers copy the kept cells while the test runs.
constexpr size_t kSplitCells = 100000;

// Tests every cell of rows [from, to) in row order (the test may count its
// calls); bit r of keep tells whether row r had a selected cell. `from` is a
// multiple of 64. No branch on the outcome, as kept rows come at random.
void testRows(const RowCellTest& test, internal::FilterScan& scan, const internal::NestedJobWatch& watch,
              size_t from, size_t to, uint64_t* keep) {
  size_t ncols = scan.lists.size();
  uint64_t bits = 0;
  for (size_t r = from; r < to; ++r) {
    bool any = false;
    for (size_t c = 0; c < ncols; ++c) any |= test(scan.letters[c], scan.names[c], scan.cell(watch, c, r));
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
  std::atomic<bool> stopped{false};
  std::atomic<size_t> copying{0};  // copiers between two checks of `stopped`

  // Called on the scanning thread before a job of the table runs inside the
  // test: no copier reads after this returns.
  void stop() {
    if (stopped.exchange(true)) return;
    while (copying.load() != 0) std::this_thread::yield();
  }
};

// Calls fn(r) for every kept row r in [from, to), in order; `from` is a
// multiple of 64 and `to` one too unless it is the end of the rows.
template <class F>
void forEachKept(const uint64_t* keep, size_t from, size_t to, F&& fn) {
  for (size_t w = from >> 6, end = (to + 63) >> 6; w < end; ++w)
    for (uint64_t bits = keep[w]; bits; bits &= bits - 1) fn((w << 6) + size_t(std::countr_zero(bits)));
}

}  // namespace

DataTableRef DataTable::FilterRows(const RowCellTest& test) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    internal::FilterScan scan(t);
    size_t ncols = scan.lists.size();
    size_t n = ncols ? scan.lists[0]->store().size() : 0;
    Following following;

    // The rows tested so far are published a chunk at a time, so that the
    // helpers copy the kept cells into the new columns while the test still
    // runs here. The end is marked also when the test panics, so that no
    // copier waits on.
    auto keep = std::make_unique_for_overwrite<uint64_t[]>((n + 63) / 64);
    constexpr uint64_t kEnded = uint64_t(1) << 63;
    std::atomic<uint64_t> published{0};
    auto runScan = [&] {
      size_t r = 0;
      struct EndMark {
        std::atomic<uint64_t>& published;
        const size_t& rows;
        ~EndMark() {
          published.store(rows | kEnded, std::memory_order_release);
          published.notify_all();
        }
      } end{published, r};
      internal::NestedJobWatch watch(t.mu_.get(), [&] { following.stop(); });
      while (r < n) {
        size_t r1 = std::min(n, r + kChunk);
        testRows(test, scan, watch, r, r1, keep.get());
        r = r1;
        if (r < n) {
          published.store(r, std::memory_order_release);
          published.notify_all();
        }
      }
    };
    // Room for every row in each new column, taken on this thread, so that
    // its heap hands the same memory out again next time (the pages that
    // stay unused are never touched).
    std::vector<StoreBuilder> keptCells;
    keptCells.reserve(ncols);
    for (size_t c = 0; c < ncols; ++c) keptCells.emplace_back(n);
    auto copyRows = [&](size_t c, CellReader& cells, size_t from, size_t to) {
      const Value nil;
      forEachKept(keep.get(), from, to, [&](size_t r) { keptCells[c].add(r < cells.size() ? cells[r] : nil); });
    };
    // A copier follows the scan a chunk at a time until it ends, or stops
    // (its column is then copied again after the scan).
    auto copyColumn = [&](size_t c) {
      CellReader cells(scan.lists[c]->store());
      size_t done = 0;
      for (;;) {
        following.copying.fetch_add(1);
        if (following.stopped.load()) {
          following.copying.fetch_sub(1);
          return;
        }
        uint64_t state = published.load(std::memory_order_acquire);
        size_t avail = size_t(state & ~kEnded);
        copyRows(c, cells, done, avail);
        done = avail;
        following.copying.fetch_sub(1);
        if (state & kEnded) return;
        published.wait(state, std::memory_order_acquire);
      }
    };
    if (n * ncols >= kSplitCells) {
      internal::runBeside(runScan, ncols, copyColumn);
    } else {
      following.stopped = true;
      runScan();
    }
    // Copied after the scan: the small tables, and every column of a scan
    // whose test ran jobs on the table (what was copied before may be stale),
    // as the scan left the columns it started with.
    if (following.stopped) {
      auto copyAgain = [&](size_t c) {
        (void)keptCells[c].finish();
        CellReader cells(scan.lists[c]->store());
        copyRows(c, cells, 0, n);
      };
      if (n * ncols >= kSplitCells) internal::runInParts(ncols, copyAgain);
      else
        for (size_t c = 0; c < ncols; ++c) copyAgain(c);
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
