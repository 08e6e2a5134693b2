// This file implements Merge: joining two DataTables side by side on key
// columns or row names, or stacking them by column name.
#include <algorithm>
#include <deque>
#include <functional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "moxela/datatable.h"
#include "moxela/datatable_workers.h"
#include "moxela/internal/core/store_builder.h"

namespace moxela {

namespace {

using MergeResult = std::pair<DataTableRef, Value>;

MergeResult fail(std::string_view text) { return {DataTableRef(), govalue::errors::New(text)}; }

// A cell's "%v" text, with the common kinds done directly.
std::string keyText(const Value& v) {
  if (v.type() == govalue::types::String()) return v.toString();
  if (v.type() == govalue::types::Int()) return std::to_string(v.toInt());
  return govalue::fmt::toString(v);
}

constexpr uint32_t kNone = ~uint32_t(0);
// A row that carries no key (a join on row names: an unnamed row).
constexpr uint32_t kNoKey = kNone - 1;

// Distinct int keys numbered 0, 1, ... in the order they are first added:
// addressed directly when they lie in a range not much wider than their
// count, else through an open hash table that grows.
class IntKeys {
 public:
  using Key = int64_t;
  void reserve(size_t n, int64_t minKey, int64_t maxKey) {
    uint64_t span = uint64_t(maxKey) - uint64_t(minKey);  // maxKey >= minKey: no wrap
    if (n > 0 && span < 4 * uint64_t(n) + 64) {
      base_ = minKey;
      dense_.assign(size_t(span) + 1, kNone);
      return;
    }
    rehash(n);
  }
  uint32_t add(int64_t key) {
    if (!dense_.empty()) {
      uint32_t& s = dense_[size_t(uint64_t(key) - uint64_t(base_))];
      if (s == kNone) s = count_++;
      return s;
    }
    if (2 * (count_ + 1) > ids_.size()) rehash(count_ + 1);
    for (size_t i = mix(key) & mask_;; i = (i + 1) & mask_) {
      if (ids_[i] == kNone) {
        keys_[i] = key;
        return ids_[i] = count_++;
      }
      if (keys_[i] == key) return ids_[i];
    }
  }
  uint32_t find(int64_t key) const {
    if (!dense_.empty()) {
      if (key < base_ || uint64_t(key) - uint64_t(base_) >= dense_.size()) return kNone;
      return dense_[size_t(uint64_t(key) - uint64_t(base_))];
    }
    if (ids_.empty()) return kNone;
    for (size_t i = mix(key) & mask_;; i = (i + 1) & mask_) {
      if (ids_[i] == kNone) return kNone;
      if (keys_[i] == key) return ids_[i];
    }
  }
  size_t size() const { return count_; }

 private:
  static uint64_t mix(int64_t k) {
    uint64_t z = uint64_t(k) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  void rehash(size_t n) {
    size_t cap = 16;
    while (cap < 2 * n) cap *= 2;
    if (cap <= ids_.size()) return;
    std::vector<int64_t> keys(cap);
    std::vector<uint32_t> ids(cap, kNone);
    size_t mask = cap - 1;
    for (size_t j = 0; j < ids_.size(); ++j) {
      if (ids_[j] == kNone) continue;
      size_t i = mix(keys_[j]) & mask;
      while (ids[i] != kNone) i = (i + 1) & mask;
      keys[i] = keys_[j];
      ids[i] = ids_[j];
    }
    keys_ = std::move(keys);
    ids_ = std::move(ids);
    mask_ = mask;
  }
  std::vector<int64_t> keys_;
  std::vector<uint32_t> ids_;
  size_t mask_ = 0;
  std::vector<uint32_t> dense_;
  int64_t base_ = 0;
  uint32_t count_ = 0;
};

// Distinct texts numbered in the order they are first added.
class TextKeys {
 public:
  using Key = std::string_view;
  void reserve(size_t n) { ids_.reserve(n); }
  uint32_t add(std::string_view key) {
    if (auto it = ids_.find(key); it != ids_.end()) return it->second;
    uint32_t id = uint32_t(keys_.size());
    keys_.emplace_back(key);
    ids_.emplace(keys_.back(), id);
    return id;
  }
  uint32_t find(std::string_view key) const {
    auto it = ids_.find(key);
    return it == ids_.end() ? kNone : it->second;
  }
  size_t size() const { return keys_.size(); }

 private:
  std::deque<std::string> keys_;  // the map's views stay valid as it grows
  std::unordered_map<std::string_view, uint32_t> ids_;
};

// Where a join's keys come from: key(row, scratch, key) sets the key of the
// row and tells whether the row has one.
// Key columns are read in the form they are held: an int's payload word is
// its number, and a compact string's word is its text.
using internal::core::ValueStore;

struct IntColumnKeys {
  const ValueStore& cells;
  size_t rows() const { return cells.size(); }
  bool key(size_t r, std::string&, int64_t& k) const {
    k = cells.compact() ? cells.words()[r].i : cells.generalValues()[r].toInt();
    return true;
  }
};

// Cells compared by their "%v" text.
struct TextColumnKeys {
  const ValueStore& cells;
  size_t rows() const { return cells.size(); }
  bool key(size_t r, std::string& scratch, std::string_view& k) const {
    if (cells.compactType() == govalue::types::String()) {
      k = govalue::strView(cells.words()[r]);
      return true;
    }
    const Value v = cells[r];
    if (v.type() == govalue::types::String()) {
      k = v.str();
    } else {
      scratch = keyText(v);
      k = scratch;
    }
    return true;
  }
};

struct RowNameKeys {
  const RowNameIndex* names;  // null: no row has a name
  size_t count;
  size_t rows() const { return count; }
  bool key(size_t r, std::string&, std::string_view& k) const {
    const std::string* n = names ? names->nameOf(int64_t(r)) : nullptr;
    if (!n) return false;
    k = *n;
    return true;
  }
};

// One table's rows grouped by key: keys numbered in the order they first
// occur, each with its rows ascending, the last of them (whose cell is the
// key's value), and the other table's number of the same key (kNone: it has
// none). Rows without a key (joins on row names) are listed apart.
struct SideIndex {
  std::vector<uint32_t> rows, start, lastRow, partner, unnamed;
  size_t keys() const { return lastRow.size(); }
  std::span<const uint32_t> rowsOf(uint32_t k) const {
    return std::span<const uint32_t>(rows).subspan(start[k], start[k + 1] - start[k]);
  }
};

// Rows of the table worth splitting into parts.
constexpr size_t kSplitRows = 65536;

size_t partsFor(size_t rows) { return rows >= kSplitRows ? internal::helperParts() : 1; }

// Fills idx.rows, start and lastRow from the key number of every row
// (kNone: the row takes no part).
void groupRows(SideIndex& idx, const std::vector<uint32_t>& keyOfRow, size_t keys) {
  idx.start.assign(keys + 1, 0);
  idx.lastRow.assign(keys, 0);
  for (size_t r = 0; r < keyOfRow.size(); ++r)
    if (uint32_t k = keyOfRow[r]; k < kNoKey) {
      ++idx.start[k + 1];
      idx.lastRow[k] = uint32_t(r);
    }
  for (size_t k = 0; k < keys; ++k) idx.start[k + 1] += idx.start[k];
  idx.rows.resize(idx.start[keys]);
  std::vector<uint32_t> fill(idx.start.begin(), idx.start.end() - 1);
  for (size_t r = 0; r < keyOfRow.size(); ++r)
    if (uint32_t k = keyOfRow[r]; k < kNoKey) idx.rows[fill[k]++] = uint32_t(r);
}

// The smaller table: every key goes into the hash table.
template <class Keys, class Source>
SideIndex indexAll(const Source& src, Keys& table) {
  SideIndex idx;
  std::vector<uint32_t> keyOfRow(src.rows());
  std::string scratch;
  typename Keys::Key key{};
  for (size_t r = 0; r < keyOfRow.size(); ++r) {
    if (src.key(r, scratch, key)) {
      keyOfRow[r] = table.add(key);
    } else {
      keyOfRow[r] = kNoKey;
      idx.unnamed.push_back(uint32_t(r));
    }
  }
  groupRows(idx, keyOfRow, table.size());
  return idx;
}

// The larger table probes the smaller one's hash table, in parts side by
// side; then, in row order, its own keys are numbered as they first occur.
// Its keys that the smaller table lacks are numbered only when `unmatched`
// (the mode shows them), through a table of their own. Sets the smaller
// side's partners.
template <class Keys, class Source>
SideIndex indexByProbing(const Source& src, const Keys& small, SideIndex& smallIdx, bool unmatched) {
  size_t n = src.rows(), parts = partsFor(n);
  std::vector<uint32_t> keyOfRow(n);
  internal::runInParts(parts, [&](size_t p) {
    std::string scratch;
    typename Keys::Key key{};
    for (size_t r = n * p / parts, end = n * (p + 1) / parts; r < end; ++r)
      keyOfRow[r] = src.key(r, scratch, key) ? small.find(key) : kNoKey;
  });
  SideIndex idx;
  std::vector<uint32_t> ownOfSmall(small.size(), kNone), ownOfExtra;
  Keys extra;
  uint32_t next = 0;
  std::string scratch;
  typename Keys::Key key{};
  for (size_t r = 0; r < n; ++r) {
    uint32_t s = keyOfRow[r];
    uint32_t* own;
    if (s == kNoKey) {
      idx.unnamed.push_back(uint32_t(r));
      continue;
    } else if (s != kNone) {
      own = &ownOfSmall[s];
    } else if (unmatched) {
      src.key(r, scratch, key);
      uint32_t e = extra.add(key);
      if (e == ownOfExtra.size()) ownOfExtra.push_back(kNone);
      own = &ownOfExtra[e];
    } else {
      continue;  // keyOfRow[r] stays kNone: the row takes no part
    }
    if (*own == kNone) {
      *own = next++;
      idx.partner.push_back(s);
    }
    keyOfRow[r] = *own;
  }
  groupRows(idx, keyOfRow, next);
  smallIdx.partner = std::move(ownOfSmall);
  return idx;
}

// Both tables' indexes, the hash table built on the one with fewer rows.
template <class Keys, class Source>
std::pair<SideIndex, SideIndex> indexBoth(const Source& a, const Source& b, Keys& keys, int64_t mode) {
  bool aSmaller = a.rows() <= b.rows();
  const Source& small = aSmaller ? a : b;
  const Source& large = aSmaller ? b : a;
  // Keys the larger table alone has reach the result in these modes only.
  bool unmatched = mode == MergeModeOuter || (aSmaller ? mode == MergeModeRight : mode == MergeModeLeft);
  SideIndex si = indexAll(small, keys);
  SideIndex li = indexByProbing(large, keys, si, unmatched);
  if (aSmaller) return {std::move(si), std::move(li)};
  return {std::move(li), std::move(si)};
}

std::pair<SideIndex, SideIndex> indexByIntColumns(const ValueStore& a, const ValueStore& b, int64_t mode) {
  IntColumnKeys small{a.size() <= b.size() ? a : b};
  int64_t lo = 0, hi = 0;
  std::string scratch;
  for (size_t r = 0; r < small.rows(); ++r) {
    int64_t k = 0;
    small.key(r, scratch, k);
    lo = r == 0 ? k : std::min(lo, k);
    hi = r == 0 ? k : std::max(hi, k);
  }
  IntKeys keys;
  keys.reserve(small.rows(), lo, hi);
  return indexBoth(IntColumnKeys{a}, IntColumnKeys{b}, keys, mode);
}

template <class Source>
std::pair<SideIndex, SideIndex> indexByTexts(const Source& a, const Source& b, int64_t mode) {
  TextKeys keys;
  keys.reserve(std::min(a.rows(), b.rows()));
  return indexBoth(a, b, keys, mode);
}

bool allInts(const ValueStore& vals) {
  const govalue::Type* intType = govalue::types::Int();
  if (vals.compact()) return vals.compactType() == intType;
  const std::vector<Value>& cells = vals.generalValues();
  return std::all_of(cells.begin(), cells.end(), [&](const Value& v) { return v.type() == intType; });
}

int64_t findColumn(const DataTable& t, std::string_view name) {
  for (size_t i = 0; i < t.columns().size(); ++i)
    if (t.columns()[i]->name() == name) return int64_t(i);
  return -1;
}

const std::string* rowName(const DataTable& t, int64_t r) {
  return t.rowNameIndex() ? t.rowNameIndex()->nameOf(r) : nullptr;
}

// A run of result rows: the rows of key ka of the first table and kb of the
// second (their cross product, first table outside), or one side's rows
// alone (the other kNone); kNoKey stands for a side's unnamed rows.
struct Block {
  uint32_t ka, kb;
};

// A compact column's payload words, read as cells of its type.
struct CompactCells {
  const ValueStore& store;
  size_t size() const { return store.size(); }
  const govalue::Word& operator[](size_t r) const { return store.words()[r]; }
};

// A result column in the making: payload words of one type when every row
// takes a cell of that type, else values (nil where a row has no cell).
struct OutColumn {
  const govalue::Type* type = nullptr;
  std::vector<govalue::Word> words;
  std::vector<Value> values;
};

// A cell copied into a result column of values or of payload words (each
// word holding a reference of its own).
void putCell(Value* at, const Value& v) { *at = v; }
void putCell(govalue::Word* at, const Value& v) {
  *at = v.word();
  if (govalue::payloadIsRef(v.type())) govalue::retainObj(at->obj);
}
void putWord(const govalue::Type* t, Value* at, govalue::Word w) {
  *at = Value::adopt(t, w);
  if (govalue::payloadIsRef(t)) govalue::retainObj(w.obj);
}
void putWord(const govalue::Type* t, govalue::Word* at, govalue::Word w) {
  *at = w;
  if (govalue::payloadIsRef(t)) govalue::retainObj(w.obj);
}
template <class Out>
void copyCell(const std::vector<Value>&, Out* at, const Value& v) {
  putCell(at, v);
}
template <class Out>
void copyCell(const CompactCells& cells, Out* at, govalue::Word w) {
  putWord(cells.store.compactType(), at, w);
}

// The result rows as runs, their places in the result, and the filling of
// the result's columns and row names from them.
class JoinPlan {
 public:
  JoinPlan(const DataTable& a, const DataTable& b, const SideIndex& ia, const SideIndex& ib, int64_t keyA,
           int64_t keyB)
      : a_(a), b_(b), ia_(ia), ib_(ib), keyA_(keyA), keyB_(keyB) {}

  void add(uint32_t ka, uint32_t kb) {
    blocks_.push_back({ka, kb});
    // Rows of one side alone leave the other side's columns without cells,
    // except the first table's key column, which takes the second's key.
    if (ka == kNone) (kb == kNoKey ? rightOnlyUnkeyed_ : rightOnly_) = true;
    if (kb == kNone) leftOnly_ = true;
    size_t nl = ka == kNone ? 0 : rowsOf(ia_, ka).size(), nr = kb == kNone ? 0 : rowsOf(ib_, kb).size();
    size_t rows = ka != kNone && kb != kNone ? nl * nr : nl + nr;
    offsets_.push_back(offsets_.back() + rows);
  }
  size_t rows() const { return offsets_.back(); }

  // Column c of the result (the first table's columns, then the second's at
  // bCols), its cells filled in parts side by side while `beside` runs here.
  // A column is made of payload words when all its rows take a cell of one
  // type that can be held so.
  std::vector<OutColumn> columns(std::span<const size_t> bCols, const std::function<void()>& beside) {
    size_t na = a_.columns().size(), total = rows();
    std::vector<OutColumn> cols(na + bCols.size());
    auto source = [&](size_t c) -> const ValueStore& {
      return c < na ? a_.columns()[c]->store() : b_.columns()[bCols[c - na]]->store();
    };
    // The second table's key fills the first's key column in rows of the second alone.
    const govalue::Type* keyBType = nullptr;
    if (keyB_ >= 0 && rightOnly_) keyBType = b_.columns()[size_t(keyB_)]->store().uniformType();
    auto prepare = [&](size_t c) {
      bool left = c < na;
      const ValueStore& src = source(c);
      const DataTable& owner = left ? a_ : b_;
      bool holes = size_t(owner.maxColLength()) != src.size() || (left ? rightOnlyUnkeyed_ : leftOnly_);
      const govalue::Type* t = holes || total == 0 ? nullptr : src.uniformType();
      if (t && left && rightOnly_ && (int64_t(c) != keyA_ || keyBType != t)) t = nullptr;
      cols[c].type = t;
      if (t) cols[c].words.resize(total);
      else cols[c].values.resize(total);
    };
    bool split = cols.size() > 1 && total >= kSplitRows;
    internal::runInParts(split ? cols.size() : 1, [&](size_t c) {
      if (split) prepare(c);
      else
        for (size_t k = 0; k < cols.size(); ++k) prepare(k);
    });
    size_t parts = partsFor(total);
    internal::runBeside(beside, parts, [&](size_t p) {
      // The blocks whose first row falls in this part's share of the rows.
      auto first = [&](size_t q) {
        size_t row = total * q / parts;
        return size_t(std::lower_bound(offsets_.begin(), offsets_.end() - 1, row) - offsets_.begin());
      };
      size_t from = first(p), to = p + 1 == parts ? blocks_.size() : first(p + 1);
      for (size_t c = 0; c < cols.size(); ++c) {
        bool left = c < na, isKey = left && int64_t(c) == keyA_;
        const ValueStore& src = source(c);
        OutColumn& out = cols[c];
        if (out.type) {
          if (src.compact()) fill(out.words.data(), CompactCells{src}, left, isKey, from, to);
          else fill(out.words.data(), src.generalValues(), left, isKey, from, to);
        } else {
          if (src.compact()) fill(out.values.data(), CompactCells{src}, left, isKey, from, to);
          else fill(out.values.data(), src.generalValues(), left, isKey, from, to);
        }
      }
    });
    return cols;
  }

  // The result's row names: on key columns the first table's name of the
  // row, else the second's; on row names the key; made unique in row order.
  RowNameIndexRef rowNames(bool byRowNames) const {
    size_t named = byRowNames ? rows() : size_t(names(a_) + names(b_));
    auto idx = std::make_shared<RowNameIndex>(int64_t(std::min(named, rows())));
    DataTable::RowNameHints hints;
    auto give = [&](size_t row, const std::string* name) {
      if (!name || name->empty() || idx->BindFresh(int64_t(row), *name)) return;
      auto [hint, fresh] = hints.try_emplace(*name, 1);
      for (int64_t& k = hint->second;; ++k)
        if (idx->BindFresh(int64_t(row), *name + "_" + std::to_string(k))) {
          ++k;
          return;
        }
    };
    size_t row = 0;
    for (const Block& blk : blocks_) {
      auto L = side(ia_, blk.ka), R = side(ib_, blk.kb);
      if (byRowNames) {
        const std::string* key = nullptr;
        if (blk.ka < kNoKey) key = rowName(a_, ia_.lastRow[blk.ka]);
        else if (blk.kb < kNoKey) key = rowName(b_, ib_.lastRow[blk.kb]);
        for (size_t end = offsets_[size_t(&blk - blocks_.data()) + 1]; row < end; ++row) give(row, key);
        continue;
      }
      auto nameOf = [&](int64_t l, int64_t r) {
        const std::string* n = l >= 0 ? rowName(a_, l) : nullptr;
        return n || r < 0 ? n : rowName(b_, r);
      };
      if (blk.ka != kNone && blk.kb != kNone) {
        for (uint32_t l : L)
          for (uint32_t r : R) give(row++, nameOf(l, r));
      } else if (blk.ka != kNone) {
        for (uint32_t l : L) give(row++, nameOf(l, -1));
      } else {
        for (uint32_t r : R) give(row++, nameOf(-1, r));
      }
    }
    return idx;
  }

 private:
  static int64_t names(const DataTable& t) { return t.rowNameIndex() ? t.rowNameIndex()->Len() : 0; }
  static std::span<const uint32_t> rowsOf(const SideIndex& idx, uint32_t k) {
    return k == kNoKey ? std::span<const uint32_t>(idx.unnamed) : idx.rowsOf(k);
  }
  static std::span<const uint32_t> side(const SideIndex& idx, uint32_t k) {
    return k == kNone ? std::span<const uint32_t>() : rowsOf(idx, k);
  }

  // Blocks [from, to) of one result column: a first-table column (`left`)
  // or a second-table one; the first table's key column takes the second
  // table's key value in rows of the second table alone.
  // Cells come from a general column (a vector of values) or a compact one.
  template <class Out, class Cells>
  void fill(Out* out, const Cells& src, bool left, bool isKey, size_t from, size_t to) const {
    auto cell = [&](uint32_t r) { return r < src.size() ? &src[r] : nullptr; };
    auto put = [&](Out* at, auto* v) {
      if (v) copyCell(src, at, *v);
    };
    // The first table's rows of a key lie scattered over the table, but the
    // rows of consecutive keys are consecutive in its index: their cells are
    // asked for ahead.
    const SideIndex& idx = left ? ia_ : ib_;
    const uint32_t* rowsEnd = idx.rows.data() + idx.rows.size();
    auto ahead = [&](const uint32_t* at) {
      constexpr size_t kAhead = 16;
      if (at + kAhead < rowsEnd && at[kAhead] < src.size()) __builtin_prefetch(&src[at[kAhead]]);
    };
    for (size_t b = from; b < to; ++b) {
      const Block& blk = blocks_[b];
      Out* dst = out + offsets_[b];
      auto L = side(ia_, blk.ka), R = side(ib_, blk.kb);
      if (blk.ka != kNone && blk.kb != kNone) {
        for (const uint32_t& l : L) {
          if (left) {
            if (blk.ka != kNoKey) ahead(&l);
            auto* v = cell(l);
            for (size_t j = 0; j < R.size(); ++j) put(dst++, v);
          } else {
            for (uint32_t r : R) put(dst++, cell(r));
          }
        }
      } else if (blk.ka != kNone) {
        if (left)
          for (const uint32_t& l : L) {
            if (blk.ka != kNoKey) ahead(&l);
            put(dst++, cell(l));
          }
      } else if (!left) {
        for (uint32_t r : R) put(dst++, cell(r));
      } else if (isKey && blk.kb != kNoKey) {
        const Value kv = b_.columns()[size_t(keyB_)]->store()[ib_.lastRow[blk.kb]];
        for (size_t j = 0; j < R.size(); ++j) putCell(dst + j, kv);
      }
    }
  }

  const DataTable& a_;
  const DataTable& b_;
  const SideIndex& ia_;
  const SideIndex& ib_;
  int64_t keyA_, keyB_;
  std::vector<Block> blocks_;
  std::vector<size_t> offsets_{0};
  // Whether some rows come from one side alone (the second table's unkeyed
  // rows apart: they carry no key into the first's key column).
  bool leftOnly_ = false, rightOnly_ = false, rightOnlyUnkeyed_ = false;
};

MergeResult mergeHorizontal(DataTable& a, DataTable& b, std::string_view onA, std::string_view onB, bool byRowNames,
                            int64_t mode, std::string_view what) {
  int64_t keyA = -1, keyB = -1;
  if (!byRowNames) {
    keyA = findColumn(a, onA);
    if (keyA < 0) return fail(govalue::fmt::sprintf("%s %s not found in first table", what, std::string(onA)));
    keyB = findColumn(b, onB);
    if (keyB < 0) return fail(govalue::fmt::sprintf("%s %s not found in second table", what, std::string(onB)));
  }
  if (mode < MergeModeInner || mode > MergeModeRight) return fail(govalue::fmt::sprintf("invalid mode: %v", Value::Int(mode)));
  // Row numbers are kept in 32 bits; no table that fits in memory comes near.
  if (std::max(a.maxColLength(), b.maxColLength()) >= int64_t(kNoKey)) return fail("table too large to join");

  std::pair<SideIndex, SideIndex> sides;
  if (byRowNames) {
    sides = indexByTexts(RowNameKeys{a.rowNameIndex().get(), size_t(a.maxColLength())},
                         RowNameKeys{b.rowNameIndex().get(), size_t(b.maxColLength())}, mode);
  } else {
    const ValueStore& ka = a.columns()[size_t(keyA)]->store();
    const ValueStore& kb = b.columns()[size_t(keyB)]->store();
    if (allInts(ka) && allInts(kb)) sides = indexByIntColumns(ka, kb, mode);
    else sides = indexByTexts(TextColumnKeys{ka}, TextColumnKeys{kb}, mode);
  }
  const SideIndex& ia = sides.first;
  const SideIndex& ib = sides.second;

  std::vector<std::string> colNames;
  std::vector<size_t> bCols;
  for (const auto& c : a.columns()) colNames.push_back(c->name());
  for (size_t i = 0; i < b.columns().size(); ++i) {
    if (int64_t(i) == keyB) continue;
    std::string n = b.columns()[i]->name();
    while (findColumn(a, n) >= 0) n += "_other";
    bCols.push_back(i);
    colNames.push_back(std::move(n));
  }

  // The runs of result rows: the first table's keys in the order they first
  // occur, then the second table's that it lacks, then (on row names) the
  // unnamed rows.
  JoinPlan plan(a, b, ia, ib, keyA, keyB);
  if (mode != MergeModeRight)
    for (uint32_t k = 0; k < ia.keys(); ++k)
      if (ia.partner[k] != kNone || mode != MergeModeInner) plan.add(k, ia.partner[k]);
  if (mode == MergeModeOuter || mode == MergeModeRight)
    for (uint32_t k = 0; k < ib.keys(); ++k)
      if (ib.partner[k] == kNone || mode == MergeModeRight) plan.add(ib.partner[k], k);
  if (byRowNames) {
    if ((mode == MergeModeOuter || mode == MergeModeLeft) && !ia.unnamed.empty()) plan.add(kNoKey, kNone);
    if ((mode == MergeModeOuter || mode == MergeModeRight) && !ib.unnamed.empty()) plan.add(kNone, kNoKey);
  }

  // The row names are given on this thread while the helpers fill the cells.
  bool named = byRowNames || (a.rowNameIndex() && a.rowNameIndex()->Len() > 0) ||
               (b.rowNameIndex() && b.rowNameIndex()->Len() > 0);
  RowNameIndexRef names;
  std::vector<OutColumn> cols = plan.columns(bCols, [&] {
    names = named ? plan.rowNames(byRowNames) : std::make_shared<RowNameIndex>(0);
  });
  DataTableRef result = NewDataTable();
  ColumnNamer namer(*result);
  for (size_t i = 0; i < colNames.size(); ++i) {
    OutColumn& col = cols[i];
    DataListRef l;
    if (col.type) {
      l = NewDataList(ValueStore::adoptWords(col.type, std::move(col.words)));
    } else {
      l = NewDataList();
      l->values() = std::move(col.values);
    }
    std::string name = namer.unique(colNames[i]);
    namer.add(name);
    l->setName(std::move(name));
    result->columns().push_back(std::move(l));
  }
  result->setRowNameIndex(std::move(names));
  return {result, Value()};
}

MergeResult mergeVertical(DataTable& a, DataTable& b, int64_t mode) {
  std::vector<std::string> namesA = a.ColNames(), namesB = b.ColNames();
  std::vector<std::string> names;
  if (mode == MergeModeInner) {
    std::unordered_set<std::string> inB(namesB.begin(), namesB.end());
    for (const auto& n : namesA)
      if (inB.count(n)) names.push_back(n);
  } else {
    std::unordered_set<std::string> seen;
    for (const auto* list : {&namesA, &namesB})
      for (const auto& n : *list)
        if (seen.insert(n).second) names.push_back(n);
  }
  DataTableRef result = NewDataTable();
  if (names.empty()) return {result, Value()};
  ColumnNamer namer(*result);
  for (const auto& n : names) {
    DataListRef l = NewDataList();
    std::string name = namer.unique(n);
    namer.add(name);
    l->setName(std::move(name));
    result->columns().push_back(std::move(l));
  }
  DataTable::RowNameHints hints;
  // A column whose cells share one type is held compactly.
  std::vector<internal::core::StoreBuilder> cells;
  for (size_t c = 0; c < names.size(); ++c) cells.emplace_back(size_t(a.maxColLength() + b.maxColLength()));
  int64_t base = 0;
  auto stack = [&](DataTable& src) {
    int64_t rows = src.maxColLength();
    for (size_t c = 0; c < names.size(); ++c) {
      int64_t from = findColumn(src, names[c]);
      for (int64_t r = 0; r < rows; ++r) cells[c].add(from >= 0 ? src.cellAt(size_t(from), r) : Value());
    }
    if (src.rowNameIndex())
      for (int64_t r = 0; r < rows; ++r)
        if (const std::string* n = src.rowNameIndex()->nameOf(r))
          result->ensureRowNames().Set(base + r, result->safeRowName(*n, &hints));
    base += rows;
  };
  stack(a);
  stack(b);
  for (size_t c = 0; c < names.size(); ++c) result->columns()[c]->store() = cells[c].finish();
  return {result, Value()};
}

}  // namespace

MergeResult DataTable::Merge(IDataTable* other, int64_t direction, int64_t mode, std::span<const std::string> on) {
  if (on.size() > 2) return fail("at most two 'on' parameters are allowed");
  if (direction != MergeDirectionHorizontal && direction != MergeDirectionVertical)
    return fail(govalue::fmt::sprintf("invalid direction: %v", Value::Int(direction)));
  // Both merges read the other table's model directly.
  auto* b = dynamic_cast<DataTable*>(other);
  if (!b) return fail("other must be a *DataTable");
  MergeResult out;
  atomicDo([&](DataTable& a) {
    b->atomicDo([&](DataTable& bt) {
      if (direction == MergeDirectionVertical) {
        out = mergeVertical(a, bt, mode);
        return;
      }
      bool byRowNames = on.empty() || (on.size() == 1 && on[0].empty()) ||
                        (on.size() == 2 && on[0].empty() && on[1].empty());
      std::string_view onA = on.empty() ? std::string_view() : std::string_view(on[0]);
      std::string_view onB = on.size() == 2 ? std::string_view(on[1]) : onA;
      out = mergeHorizontal(a, bt, onA, onB, byRowNames, mode, "column");
    });
  });
  return out;
}

}  // namespace moxela
