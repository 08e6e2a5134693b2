// This file implements DataTable::Transpose: rows become columns, in place.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <string>
#include <vector>

#include "govalue/memory.h"
#include "moxela/datatable.h"
#include "moxela/datatable_workers.h"

namespace moxela {

namespace {

// Below this many cells the work stays on the caller's thread.
constexpr size_t kSplitCells = 100000;

// The old columns as the transposing parts see them.
struct OldColumns {
  std::vector<DataListRef> lists;
  std::vector<Value*> cells;
  std::vector<size_t> lengths;
  std::vector<char> own;  // held by the table alone: its cells may be taken
  size_t longest = 0;

  explicit OldColumns(std::vector<DataListRef> from) : lists(std::move(from)) {
    size_t n = lists.size();
    cells.resize(n);
    lengths.resize(n);
    own.resize(n);
    for (size_t j = 0; j < n; ++j) {
      auto& v = lists[j]->values();
      cells[j] = v.data();
      lengths[j] = v.size();
      own[j] = lists[j]->unique();
      longest = std::max(longest, v.size());
    }
  }

  // Square, full and held by the table alone: the cells can change places
  // inside the old storage, which the new columns then take over.
  bool swappableInPlace() const {
    if (lists.size() != longest) return false;
    for (size_t j = 0; j < lists.size(); ++j)
      if (!own[j] || lengths[j] != longest) return false;
    return true;
  }
};

// Swaps every cell across the diagonal, a pair of square tiles per step so
// both tiles stay in the first-level cache. Swapping moves no counted
// payload, so no cell is retained or released. `alongside` runs as one more
// part, at the same time as the swapping.
template <class F>
void swapAcrossDiagonal(OldColumns& old, bool split, F&& alongside) {
  constexpr size_t kTile = 32;
  size_t n = old.longest, tiles = (n + kTile - 1) / kTile;
  std::vector<std::pair<size_t, size_t>> pairs;
  pairs.reserve(tiles * (tiles + 1) / 2);
  for (size_t a = 0; a < tiles; ++a)
    for (size_t b = a; b < tiles; ++b) pairs.emplace_back(a, b);
  auto swapTiles = [&](size_t a, size_t b) {
    size_t c1 = std::min(n, (a + 1) * kTile), r1 = std::min(n, (b + 1) * kTile);
    for (size_t c = a * kTile; c < c1; ++c)
      for (size_t r = a == b ? c + 1 : b * kTile; r < r1; ++r) old.cells[c][r].swap(old.cells[r][c]);
  };
  // Many small parts: a helper that the system keeps waiting holds up little.
  size_t parts = split ? std::min<size_t>(pairs.size(), 64) : 1;
  // The first part, taken first, is the work alongside.
  internal::runInParts(parts + 1, [&](size_t k) {
    if (k == 0) {
      alongside();
      return;
    }
    --k;
    for (size_t p = pairs.size() * k / parts; p < pairs.size() * (k + 1) / parts; ++p)
      swapTiles(pairs[p].first, pairs[p].second);
  });
}

// Fills new columns [lo, hi) from the old ones, a few new columns at a time
// front to back, so each old cache line is read once and the new columns
// are written in order. Each block of new columns is sized first (nil
// cells, still in the cache when the real ones are written over them), so
// the cells are written through plain pointers. An old column that only the
// table holds gives its counted cells up instead of having them copied.
void fillNewColumns(OldColumns& old, std::vector<DataListRef>& cols, size_t lo, size_t hi) {
  constexpr size_t kBlock = 16;
  size_t height = old.lists.size();
  for (size_t i0 = lo; i0 < hi; i0 += kBlock) {
    size_t i1 = std::min(i0 + kBlock, hi);
    Value* dst[kBlock];
    for (size_t i = i0; i < i1; ++i) {
      cols[i]->values().resize(height);
      dst[i - i0] = cols[i]->values().data();
    }
    // Every destination cell is nil, so a cell is built over it without
    // releasing anything; cells past an old column's end stay nil.
    for (size_t j = 0; j < height; ++j) {
      size_t end = std::min(i1, old.lengths[j]);
      Value* src = old.cells[j];
      // Cells without a counted payload are copied: moving them would also
      // write every old cell back to memory.
      if (old.own[j])
        for (size_t i = i0; i < end; ++i) {
          Value& cell = src[i];
          if (cell.type() && govalue::payloadIsRef(cell.type())) std::construct_at(dst[i - i0] + j, std::move(cell));
          else std::construct_at(dst[i - i0] + j, cell);
        }
      else
        for (size_t i = i0; i < end; ++i) std::construct_at(dst[i - i0] + j, src[i]);
    }
  }
}

// New columns of copied (or taken) cells; the old storage is left to be freed.
std::vector<DataListRef> copyIntoNewColumns(OldColumns& old, bool split) {
  size_t width = old.longest, height = old.lists.size();
  // Made on this thread: its heap takes the old storage back when the old
  // columns go and hands it out again next time, where the helpers' heaps
  // would give it back to the system and fault it in afresh.
  std::vector<DataListRef> cols(width);
  for (auto& c : cols) {
    c = NewDataList();
    c->values().reserve(height);
  }
  constexpr size_t kColsPerPart = 32;
  size_t parts = split ? (width + kColsPerPart - 1) / kColsPerPart : 1;
  internal::runInParts(parts, [&](size_t k) {
    if (split) fillNewColumns(old, cols, k * kColsPerPart, std::min(width, (k + 1) * kColsPerPart));
    else fillNewColumns(old, cols, 0, width);
  });
  // The old cells are let go in parts too (a million of them take a while);
  // the storage itself is freed on this thread, with the old lists.
  size_t clearParts = split ? std::min<size_t>(height, 64) : 1;
  internal::runInParts(clearParts, [&](size_t k) {
    for (size_t j = height * k / clearParts; j < height * (k + 1) / clearParts; ++j)
      if (old.own[j]) old.lists[j]->values().clear();
  });
  return cols;
}

// The type every cell of the table has when each column holds them compactly
// and all columns are equally long; null otherwise.
const govalue::Type* sharedCompactType(const std::vector<DataListRef>& lists) {
  if (lists.empty()) return nullptr;
  const internal::core::ValueStore& first = lists[0]->store();
  const govalue::Type* t = first.compactType();
  for (const DataListRef& l : lists)
    if (l->store().compactType() != t || l->store().size() != first.size()) return nullptr;
  return t;
}

// Copies the 8 by 8 tile of words at rows i.. of old columns src[0..8) to
// positions j0.. of new columns dst[0..8): two old columns are read two rows
// at a time and interleaved, so every load and store moves two words.
inline void copyTileAcross(const govalue::Word* const* src, size_t i, govalue::Word* const* dst, size_t j0) {
#if defined(__SSE2__)
  for (size_t j = 0; j < 8; j += 2) {
    const auto* a = reinterpret_cast<const __m128i*>(src[j] + i);
    const auto* b = reinterpret_cast<const __m128i*>(src[j + 1] + i);
    for (size_t k = 0; k < 4; ++k) {
      __m128i x = _mm_loadu_si128(a + k), y = _mm_loadu_si128(b + k);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[2 * k] + j0 + j), _mm_unpacklo_epi64(x, y));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[2 * k + 1] + j0 + j), _mm_unpackhi_epi64(x, y));
    }
  }
#else
  for (size_t j = 0; j < 8; ++j)
    for (size_t k = 0; k < 8; ++k) dst[k][j0 + j] = src[j][i + k];
#endif
}

// New columns of one type from old columns that all hold it compactly: the
// payload words are moved in tiles of a few new columns by a cache line of
// old ones, so each cache line read or written is used whole while it is
// held. Strings are shared by both tables until the old one goes.
std::vector<DataListRef> transposeWords(const std::vector<DataListRef>& lists, const govalue::Type* t, bool split) {
  size_t height = lists.size(), width = lists[0]->store().size();
  std::vector<const govalue::Word*> src(height);
  for (size_t j = 0; j < height; ++j) src[j] = lists[j]->store().words().data();
  bool counted = govalue::payloadIsRef(t);
  // The room is taken on this thread: its heap gets the old columns' storage
  // back and hands it out again, where the helpers' heaps would return it to
  // the system and fault it in afresh. Each part sizes its own columns as it
  // reaches them, so the room is cleared side by side and is still in the
  // cache when it is filled.
  std::vector<std::vector<govalue::Word>> words(width);
  for (auto& w : words) w.reserve(height);
  constexpr size_t kBlock = 32, kLine = 8, kColsPerPart = 64;
  auto fill = [&](size_t lo, size_t hi) {
    for (size_t i0 = lo; i0 < hi; i0 += kBlock) {
      size_t i1 = std::min(i0 + kBlock, hi);
      govalue::Word* dst[kBlock];
      for (size_t i = i0; i < i1; ++i) {
        words[i].resize(height);
        dst[i - i0] = words[i].data();
      }
      size_t j0 = 0;
      if ((i1 - i0) % kLine == 0)
        for (; j0 + kLine <= height; j0 += kLine)
          for (size_t i = i0; i < i1; i += kLine) copyTileAcross(src.data() + j0, i, dst + (i - i0), j0);
      for (; j0 < height; j0 += kLine) {
        size_t j1 = std::min(j0 + kLine, height);
        for (size_t i = i0; i < i1; ++i) {
          govalue::Word* out = dst[i - i0];
          for (size_t j = j0; j < j1; ++j) out[j] = src[j][i];
        }
      }
      if (counted)
        for (size_t i = i0; i < i1; ++i)
          for (const govalue::Word& w : words[i]) govalue::retainObj(w.obj);
    }
  };
  size_t parts = split ? (width + kColsPerPart - 1) / kColsPerPart : 1;
  internal::runInParts(parts, [&](size_t k) {
    if (split) fill(k * kColsPerPart, std::min(width, (k + 1) * kColsPerPart));
    else fill(0, width);
  });
  std::vector<DataListRef> cols(width);
  for (size_t i = 0; i < width; ++i) cols[i] = NewDataList(internal::core::ValueStore::adoptWords(t, std::move(words[i])));
  return cols;
}

}  // namespace

DataTableRef DataTable::Transpose() {
  atomicDo([&](DataTable& t) {
    const govalue::Type* shared = sharedCompactType(t.columns_);
    std::vector<DataListRef> oldLists = std::move(t.columns_);
    t.columns_.clear();
    RowNameIndexRef oldNames = t.rowNames_;
    size_t height = oldLists.size();
    size_t width = 0;
    for (const DataListRef& l : oldLists) width = std::max(width, l->store().size());
    bool split = width * height >= kSplitCells;

    // Each old column j becomes row j, named after it (made unique).
    std::vector<std::string> rowNames(height);
    for (size_t j = 0; j < height; ++j) rowNames[j] = oldLists[j]->name();
    auto nameRows = [&] {
      t.rowNames_ = std::make_shared<RowNameIndex>(int64_t(height));
      RowNameHints hints;
      for (size_t j = 0; j < height; ++j)
        if (!rowNames[j].empty()) t.rowNames_->Set(int64_t(j), t.safeRowName(rowNames[j], &hints));
    };

    std::vector<DataListRef> cols;
    if (shared && width > 0) {
      nameRows();
      cols = transposeWords(oldLists, shared, split);
      oldLists.clear();
    } else {
      OldColumns old(std::move(oldLists));
      if (old.swappableInPlace()) {
        cols.resize(width);
        // While the cells change places, the new lists take the old storage
        // over (the cells stay where they are) and the old lists go.
        swapAcrossDiagonal(old, split, [&] {
          nameRows();
          for (size_t i = 0; i < width; ++i) {
            cols[i] = NewDataList();
            cols[i]->values() = std::move(old.lists[i]->values());
            old.lists[i] = DataListRef();
          }
        });
      } else {
        nameRows();
        cols = copyIntoNewColumns(old, split);
      }
      old.lists.clear();
    }

    // Each old row i that had a name names new column i.
    if (oldNames) {
      for (int64_t id : oldNames->IDs())
        if (id >= 0 && size_t(id) < width) cols[size_t(id)]->setName(*oldNames->nameOf(id));
    }
    t.columns_ = std::move(cols);
    t.updateTimestamp();
  });
  return self();
}

}  // namespace moxela
