// This file implements BiIndex, the row position <-> row name index.
#include "moxela/internal/core/biindex.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <functional>

#include "moxela/datatable_workers.h"
#include "moxela/internal/row_slices.h"

namespace moxela::internal::core {

namespace {

constexpr int64_t kMaxID = int64_t(UINT32_MAX) - 1;

// work(slice, first row, end row) over n rows in rowSliceCount(n) slices,
// run by the table helper threads (kept running, so a split costs a wake-up
// rather than starting threads).
template <class F>
void inSlices(size_t n, F&& work) {
  size_t slices = rowSliceCount(n);
  if (slices == 1) {
    work(size_t(0), size_t(0), n);
    return;
  }
  runInParts(slices, [&](size_t k) { work(k, n * k / slices, n * (k + 1) / slices); });
}

}  // namespace

BiIndex::BiIndex(int64_t capacity) { Reserve(capacity < 0 ? 0 : size_t(capacity)); }

uint32_t BiIndex::hashOf(std::string_view name) {
  uint64_t h = std::hash<std::string_view>{}(name);
  return uint32_t(h ^ (h >> 32));
}

constinit const BiIndex::Store BiIndex::kEmptyStore;

BiIndex::Store& BiIndex::own() {
  if (!store_) {
    store_ = std::make_shared<Store>();
  } else if (store_.use_count() != 1) {
    store_ = std::make_shared<Store>(*store_);
  } else {
    // The last clone let go of the store: what it did with it happens before
    // this index changes it.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *store_;
}

BiIndex::Store::Store(const Store& o) : names(o.names), count(o.count) {
  // The other store may be filling its table on another thread.
  std::lock_guard lock(o.tableMu);
  if (o.tableReady.load(std::memory_order_relaxed)) {
    slots = o.slots;
    shift = o.shift;
  } else {
    dropTable();
  }
}

void BiIndex::Store::fillTable() const {
  std::lock_guard lock(tableMu);
  if (tableReady.load(std::memory_order_relaxed)) return;
  // The names are hashed in slices side by side, then put in the table in
  // one pass that asks for slots ahead.
  std::vector<uint32_t> hashes(names.size());
  inSlices(names.size(), [&](size_t, size_t lo, size_t hi) {
    for (size_t k = lo; k < hi; ++k)
      if (!names[k].empty()) hashes[k] = hashOf(names[k]);
  });
  size_t size = std::bit_ceil(std::max<size_t>(16, size_t(count) + size_t(count) / 2 + 1));
  slots.assign(size, Slot{});
  shift = 64 - std::countr_zero(size);
  constexpr size_t kAhead = 8;
  for (size_t k = 0; k < names.size(); ++k) {
    if (k + kAhead < names.size()) __builtin_prefetch(&slots[home(hashes[k + kAhead])]);
    if (!names[k].empty()) insertSlot(hashes[k], int64_t(k));
  }
  tableReady.store(true, std::memory_order_release);
}

size_t BiIndex::Store::find(std::string_view name, uint32_t hash) const {
  needTable();
  if (slots.empty()) return kNone;
  size_t mask = slots.size() - 1;
  for (size_t i = home(hash);; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.idPlus1 == 0) return kNone;
    if (s.hash == hash && names[s.idPlus1 - 1] == name) return i;
  }
}

size_t BiIndex::Store::findID(uint32_t hash, int64_t id) const {
  needTable();
  size_t mask = slots.size() - 1;
  for (size_t i = home(hash);; i = (i + 1) & mask)
    if (slots[i].idPlus1 == uint32_t(id + 1)) return i;
}

void BiIndex::Store::insertSlot(uint32_t hash, int64_t id) const {
  size_t mask = slots.size() - 1;
  size_t i = home(hash);
  while (slots[i].idPlus1 != 0) i = (i + 1) & mask;
  slots[i] = {hash, uint32_t(id + 1)};
}

void BiIndex::Store::eraseSlot(size_t i) const {
  size_t mask = slots.size() - 1;
  for (size_t j = (i + 1) & mask; slots[j].idPlus1 != 0; j = (j + 1) & mask) {
    // A later slot of the run moves into the hole unless its home lies
    // cyclically in (i, j], where it would no longer be found.
    size_t k = home(slots[j].hash);
    bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (stays) continue;
    slots[i] = slots[j];
    i = j;
  }
  slots[i] = {};
}

void BiIndex::Store::rehash(size_t n) const {
  needTable();
  size_t size = std::bit_ceil(std::max<size_t>(16, n + n / 2 + 1));
  if (size <= slots.size()) return;
  std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(size));
  shift = 64 - std::countr_zero(size);
  for (const Slot& s : old)
    if (s.idPlus1 != 0) insertSlot(s.hash, int64_t(s.idPlus1) - 1);
}

void BiIndex::Reserve(size_t n) {
  flatten();
  Store& st = own();
  st.rehash(n);
  st.names.reserve(n);
}

void BiIndex::removeFromFreed(int64_t id) {
  if (freed_.empty()) return;
  auto it = std::find(freed_.begin(), freed_.end(), id);
  if (it != freed_.end()) freed_.erase(it);
}

void BiIndex::Store::unbind(int64_t id) {
  std::string& name = names[size_t(id)];
  eraseSlot(findID(hashOf(name), id));
  name.clear();
  --count;
}

std::pair<int64_t, bool> BiIndex::Assign(std::string_view name) {
  flatten();
  Store& st = own();
  if (name.empty()) return {-1, false};
  uint32_t hash = hashOf(name);
  if (size_t s = st.find(name, hash); s != kNone) return {int64_t(st.slots[s].idPlus1) - 1, false};
  int64_t id;
  if (!freed_.empty()) {
    id = freed_.back();
    freed_.pop_back();
  } else {
    id = nextID_++;
  }
  if (st.names.size() <= size_t(id)) st.names.resize(size_t(id) + 1);
  st.growFor(size_t(st.count) + 1);
  st.insertSlot(hash, id);
  st.names[size_t(id)] = name;
  ++st.count;
  return {id, true};
}

std::pair<std::string, bool> BiIndex::Set(int64_t id, std::string_view name) {
  flatten();
  Store& st = own();
  if (id < 0 || id > kMaxID || name.empty()) return {"", false};
  if (st.names.size() <= size_t(id)) st.names.resize(size_t(id) + 1);
  uint32_t hash = hashOf(name);
  std::string former;
  size_t s = st.find(name, hash);
  if (s != kNone && int64_t(st.slots[s].idPlus1) - 1 == id) {
    former = st.names[size_t(id)];
  } else {
    if (!st.names[size_t(id)].empty()) {
      former = st.names[size_t(id)];
      st.unbind(id);
      if (s != kNone) s = st.find(name, hash);  // the erase may have moved its slot
    }
    if (s != kNone) {
      // The name leaves its other id; its slot now leads to this one.
      st.names[st.slots[s].idPlus1 - 1].clear();
      st.slots[s].idPlus1 = uint32_t(id + 1);
      --st.count;
    } else {
      st.growFor(size_t(st.count) + 1);
      st.insertSlot(hash, id);
    }
    st.names[size_t(id)] = name;
    ++st.count;
  }
  if (id >= nextID_) nextID_ = id + 1;
  removeFromFreed(id);
  return {std::move(former), true};
}

void BiIndex::NameAll(std::span<const std::string> names, const std::function<void(size_t)>& taken) {
  flatten();
  Store& st = own();
  size_t n = names.size();
  if (st.names.size() < n) st.names.resize(n);
  std::vector<uint32_t> hashes(n);
  inSlices(n, [&](size_t, size_t lo, size_t hi) {
    for (size_t k = lo; k < hi; ++k) {
      st.names[k] = names[k];
      hashes[k] = hashOf(names[k]);
    }
  });
  st.rehash(n);
  if (st.count == 0 && rowSliceCount(n) > 1 && st.insertAllDistinct(n, hashes)) {
    settleAfterReorder();
    return;
  }
  // The ids past k carry their names in the array already but not in the
  // table, so lookups (which go through the table) see only the names so far.
  constexpr size_t kAhead = 8;
  for (size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) prefetch(hashes[k + kAhead]);
    if (names[k].empty()) continue;
    if (st.find(names[k], hashes[k]) == kNone) {
      st.insertSlot(hashes[k], int64_t(k));
      ++st.count;
      continue;
    }
    st.names[k].clear();
    taken(k);
  }
  settleAfterReorder();
}

bool BiIndex::Store::insertAllDistinct(size_t n, std::span<const uint32_t> hashes) {
  // The table is cut into as many regions as there are slices, and each
  // region is filled by one thread with the names whose home slot lies in it
  // (in row order), so no two threads touch one slot and each works in a
  // part of the table small enough to stay in its cache. A name whose run
  // passes its region's end is put in afterwards, on this thread.
  size_t regions = std::bit_floor(rowSliceCount(n));
  int regionShift = std::countr_zero(slots.size()) - std::countr_zero(regions);
  auto regionOf = [&](uint32_t hash) { return home(hash) >> regionShift; };
  // Phase 1: the named rows of each slice, counted and then placed by region.
  std::vector<std::vector<size_t>> counts(regions, std::vector<size_t>(regions, 0));
  inSlices(n, [&](size_t slice, size_t lo, size_t hi) {
    for (size_t k = lo; k < hi; ++k)
      if (!names[k].empty()) ++counts[slice][regionOf(hashes[k])];
  });
  std::vector<size_t> start(regions + 1, 0);
  std::vector<std::vector<size_t>> at(regions, std::vector<size_t>(regions));
  size_t total = 0;
  for (size_t r = 0; r < regions; ++r) {
    start[r] = total;
    for (size_t sl = 0; sl < regions; ++sl) {
      at[sl][r] = total;
      total += counts[sl][r];
    }
  }
  start[regions] = total;
  std::vector<uint32_t> byRegion(total);
  inSlices(n, [&](size_t slice, size_t lo, size_t hi) {
    for (size_t k = lo; k < hi; ++k)
      if (!names[k].empty()) byRegion[at[slice][regionOf(hashes[k])]++] = uint32_t(k);
  });
  // Phase 2: each region filled by a thread of its own.
  size_t regionSize = slots.size() / regions;
  std::atomic<bool> twice{false};
  std::vector<std::vector<uint32_t>> spilled(regions);
  auto fill = [&](size_t r) {
    size_t end = (r + 1) * regionSize;
    constexpr size_t kAhead = 8;
    for (size_t j = start[r]; j < start[r + 1]; ++j) {
      if (j + kAhead < start[r + 1]) __builtin_prefetch(&slots[home(hashes[byRegion[j + kAhead]])]);
      uint32_t k = byRegion[j];
      size_t i = home(hashes[k]);
      for (; i < end; ++i) {
        if (slots[i].idPlus1 == 0) {
          slots[i] = {hashes[k], k + 1};
          break;
        }
        if (slots[i].hash == hashes[k] && names[slots[i].idPlus1 - 1] == names[k]) {
          twice.store(true, std::memory_order_relaxed);
          return;
        }
      }
      if (i == end) spilled[r].push_back(k);
    }
  };
  runInParts(regions, fill);
  // Phase 3: the spilled names, their runs continuing past their region.
  for (const auto& list : spilled) {
    for (uint32_t k : list) {
      if (twice.load(std::memory_order_relaxed)) break;
      if (find(names[k], hashes[k]) != kNone) twice.store(true);
      else insertSlot(hashes[k], int64_t(k));
    }
  }
  if (twice.load()) {
    std::fill(slots.begin(), slots.end(), Slot{});
    return false;
  }
  count += int64_t(total);
  return true;
}

bool BiIndex::BindFresh(int64_t id, std::string_view name) {
  flatten();
  if (id < 0 || id > kMaxID || name.empty() || nameOf(id)) return false;
  uint32_t hash = hashOf(name);
  if (store().find(name, hash) != kNone) return false;
  Store& st = own();
  if (st.names.size() <= size_t(id)) st.names.resize(size_t(id) + 1);
  st.growFor(size_t(st.count) + 1);
  st.insertSlot(hash, id);
  st.names[size_t(id)] = name;
  ++st.count;
  if (id >= nextID_) nextID_ = id + 1;
  removeFromFreed(id);
  return true;
}

std::pair<std::string, bool> BiIndex::Get(int64_t id) const {
  const std::string* n = nameOf(id);
  if (!n) return {"", false};
  return {*n, true};
}

std::pair<int64_t, bool> BiIndex::Index(std::string_view name) const {
  const Store& st = store();
  size_t s = st.find(name, hashOf(name));
  if (s == kNone) return {0, false};
  int64_t id = viewID(int64_t(st.slots[s].idPlus1) - 1);
  if (id < 0) return {0, false};
  return {id, true};
}

std::vector<int64_t> BiIndex::IndexAll(std::span<const std::string> names) const {
  const Store& st = store();
  st.needTable();
  std::vector<uint32_t> hashes(names.size());
  for (size_t i = 0; i < names.size(); ++i) hashes[i] = hashOf(names[i]);
  std::vector<int64_t> out(names.size(), -1);
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i + kAhead < names.size() && !st.slots.empty()) __builtin_prefetch(&st.slots[st.home(hashes[i + kAhead])]);
    if (size_t s = st.find(names[i], hashes[i]); s != kNone) out[i] = viewID(int64_t(st.slots[s].idPlus1) - 1);
  }
  return out;
}

std::vector<int64_t> BiIndex::IDs() const {
  const Store& st = store();
  std::vector<int64_t> out;
  out.reserve(size_t(st.count));
  size_t end = std::max(st.names.size(), view_ ? view_->order.size() : 0);
  if (view_ && view_->selection) end = view_->order.size();
  for (size_t id = 0; id < end; ++id)
    if (nameOf(int64_t(id))) out.push_back(int64_t(id));
  return out;
}

std::pair<std::string, bool> BiIndex::DeleteByID(int64_t id) {
  flatten();
  if (!nameOf(id)) return {"", false};
  Store& st = own();
  std::string name = st.names[size_t(id)];
  st.unbind(id);
  freed_.push_back(id);
  return {std::move(name), true};
}

bool BiIndex::DeleteByName(std::string_view name) {
  flatten();
  Store& st = own();
  size_t s = st.find(name, hashOf(name));
  if (s == kNone) return false;
  int64_t id = int64_t(st.slots[s].idPlus1) - 1;
  st.eraseSlot(s);
  st.names[size_t(id)].clear();
  --st.count;
  freed_.push_back(id);
  return true;
}

BiIndex::ShiftResult BiIndex::DeleteAndShift(int64_t id) {
  flatten();
  Store& st = own();
  ShiftResult r;
  if (id < 0) return r;
  if (nameOf(id)) {
    r.removedName = st.names[size_t(id)];
    r.hadName = true;
    st.unbind(id);
  }
  if (size_t(id) < st.names.size()) {
    for (size_t k = size_t(id) + 1; k < st.names.size(); ++k)
      if (!st.names[k].empty()) r.moved.emplace(int64_t(k), int64_t(k) - 1);
    st.names.erase(st.names.begin() + id);
    if (!r.moved.empty())
      for (Slot& s : st.slots)
        if (s.idPlus1 > uint32_t(id + 1)) --s.idPlus1;
  }
  removeFromFreed(id);
  for (int64_t& f : freed_)
    if (f > id) --f;
  if (id < nextID_) --nextID_;
  return r;
}

void BiIndex::DeleteAndShiftMany(std::span<const int64_t> removed) {
  flatten();
  if (removed.empty()) return;
  std::vector<int64_t> sorted(removed.begin(), removed.end());
  if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
  auto below = [&](int64_t k) { return int64_t(std::lower_bound(sorted.begin(), sorted.end(), k) - sorted.begin()); };
  auto isRemoved = [&](int64_t k) { return std::binary_search(sorted.begin(), sorted.end(), k); };

  // Surviving ids keep their order, so each moves down by the removals below
  // it, whatever order the removals came in; so do the freed ids. A store
  // shared with a clone is read, and the result built beside it.
  const Store& from = store();
  bool shared = store_.use_count() > 1;
  size_t n = from.names.size(), out = n - size_t(below(int64_t(n)));
  int64_t gone = 0;
  for (int64_t k : sorted)
    if (from.nameOf(k)) ++gone;
  bool fewRemoved = sorted.size() * 16 < n;
  if (fewRemoved && from.tableReady.load(std::memory_order_acquire)) {
    // A few rows: the removed names leave the table and the others' ids are
    // renumbered, so the next lookup need not fill the table again.
    std::shared_ptr<Store> built;
    if (shared) {
      built = std::make_shared<Store>();
      built->slots = from.slots;
      built->shift = from.shift;
      built->count = from.count;
    }
    const Store& to = shared ? *built : from;
    for (int64_t k : sorted)
      if (const std::string* name = from.nameOf(k)) to.eraseSlot(to.findID(hashOf(*name), k));
    inSlices(to.slots.size(), [&](size_t, size_t lo, size_t hi) {
      for (size_t i = lo; i < hi; ++i)
        if (uint32_t id = to.slots[i].idPlus1; id != 0) to.slots[i].idPlus1 = id - uint32_t(below(int64_t(id) - 1));
    });
    Store& names = shared ? *built : own();
    names.count = from.count - gone;
    if (shared) {
      names.names.resize(out);
    }
    // Moved in place on a store of this index's own, copied out of a shared one.
    size_t w = 0, next = 0;
    for (size_t k = 0; k < n; ++k) {
      if (next < sorted.size() && sorted[next] == int64_t(k)) {
        ++next;
        continue;
      }
      if (shared) names.names[w] = from.names[k];
      else if (w != k) names.names[w] = std::move(names.names[k]);
      ++w;
    }
    names.names.resize(out);
    if (shared) store_ = std::move(built);
  } else {
    // Many rows: the remaining ids read their names through the list of
    // the store's surviving ids (a selection), until the next change gives
    // them names of their own; the table of names serves lookups meanwhile.
    std::shared_ptr<View> view = View::newSelection(out);
    inSlices(n, [&](size_t, size_t lo, size_t hi) {
      size_t next = size_t(below(int64_t(lo))), w = lo - next;
      for (size_t k = lo; k < hi; ++k) {
        if (next < sorted.size() && sorted[next] == int64_t(k)) {
          ++next;
          continue;
        }
        view->order[w++] = uint32_t(k);
      }
    });
    view->count = from.count - gone;
    view_ = std::move(view);
  }

  std::vector<int64_t> freed;
  freed.reserve(freed_.size());
  for (int64_t f : freed_)
    if (!isRemoved(f)) freed.push_back(f - below(f));
  freed_ = std::move(freed);

  // nextID drops once per step whose current position lies below it; the
  // current position is the original one less the earlier removals below it
  // (counted with a Fenwick tree over the ranks of the removed positions).
  // When every removed position lies below nextID, each step's does: after i
  // steps a position below m (the bound) stands below m - i.
  if (sorted.back() < nextID_) {
    nextID_ -= int64_t(sorted.size());
    return;
  }
  std::vector<int64_t> tree(sorted.size() + 1, 0);
  for (int64_t s : removed) {
    size_t rank = size_t(below(s));
    int64_t earlierBelow = 0;
    for (size_t i = rank; i > 0; i -= i & (~i + 1)) earlierBelow += tree[i];
    if (s - earlierBelow < nextID_) --nextID_;
    for (size_t i = rank + 1; i < tree.size(); i += i & (~i + 1)) ++tree[i];
  }
}

void BiIndex::settleAfterReorder() {
  Store& st = own();
  size_t top = st.names.size();
  while (top > 0 && st.names[top - 1].empty()) --top;
  st.names.resize(top);
  if (int64_t(top) > nextID_) nextID_ = int64_t(top);
  if (!freed_.empty())
    std::erase_if(freed_, [&](int64_t f) { return f >= 0 && size_t(f) < top && !st.names[size_t(f)].empty(); });
}

template <class Order>
void BiIndex::applyOrder(const Order& order) {
  size_t n = order.size();
  if (n == 0 || Len() == 0) return;
  // The names are gathered into a fresh store in slices side by side (each
  // slice writes its own range), moved out of a store of this index's own
  // and copied out of one shared with a clone; the table's ids are renumbered
  // on the way.
  Store& from = *store_;
  bool shared = store_.use_count() > 1;
  auto to = std::make_shared<Store>();
  to->names.resize(std::max(from.names.size(), n));
  to->slots.resize(from.slots.size());
  to->shift = from.shift;
  to->count = from.count;
  auto take = [&](size_t dst, size_t src) {
    if (src >= from.names.size()) return;
    if (shared) to->names[dst] = from.names[src];
    else to->names[dst] = std::move(from.names[src]);
  };
  // A table still to be filled (or one about to be filled by a clone's
  // lookup) is not read: the new store's is filled when needed.
  bool renumber = from.tableReady.load(std::memory_order_acquire);
  std::vector<uint32_t> newID(renumber ? n : 0);
  constexpr size_t kAhead = 16;
  inSlices(n, [&](size_t, size_t lo, size_t hi) {
    for (size_t k = lo; k < hi; ++k) {
      size_t src = size_t(order[k]);
      if (k + kAhead < hi && size_t(order[k + kAhead]) < from.names.size())
        __builtin_prefetch(&from.names[size_t(order[k + kAhead])]);
      take(k, src);
      if (renumber) newID[src] = uint32_t(k);
    }
  });
  for (size_t k = n; k < from.names.size(); ++k) take(k, k);
  if (!renumber) {
    to->dropTable();
    store_ = std::move(to);
    settleAfterReorder();
    return;
  }
  inSlices(from.slots.size(), [&](size_t, size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) {
      Slot s = from.slots[i];
      if (s.idPlus1 != 0 && s.idPlus1 <= n) s.idPlus1 = newID[s.idPlus1 - 1] + 1;
      to->slots[i] = s;
    }
  });
  store_ = std::move(to);
  settleAfterReorder();
}

void BiIndex::applySelection(const View& view) {
  // The selected names are gathered into a fresh store in slices side by
  // side, moved out of a store of this index's own; the table is filled
  // when next needed.
  Store& from = *store_;
  bool shared = store_.use_count() > 1;
  auto to = std::make_shared<Store>();
  size_t n = view.order.size();
  to->names.resize(n);
  inSlices(n, [&](size_t, size_t lo, size_t hi) {
    for (size_t k = lo; k < hi; ++k) {
      size_t src = view.order[k];
      if (src >= from.names.size()) continue;
      if (shared)
        to->names[k] = from.names[src];
      else
        to->names[k] = std::move(from.names[src]);
    }
  });
  to->count = view.count;
  to->dropTable();
  store_ = std::move(to);
  settleAfterReorder();
}

std::shared_ptr<BiIndex::View> BiIndex::View::newSelection(size_t ids) {
  auto view = std::make_shared<View>();
  view->selection = true;
  view->inverseReady.store(false, std::memory_order_relaxed);
  view->order.resize(ids);
  return view;
}

void BiIndex::View::fillInverse(size_t storeIDs) const {
  std::lock_guard lock(inverseMu);
  if (inverseReady.load(std::memory_order_relaxed)) return;
  inverse.assign(storeIDs, kNoID);
  for (size_t k = 0; k < order.size(); ++k)
    if (order[k] < storeIDs) inverse[order[k]] = uint32_t(k);
  inverseReady.store(true, std::memory_order_release);
}

void BiIndex::flatten() {
  if (!view_) return;
  std::shared_ptr<const View> view = std::move(view_);
  view_.reset();
  if (view->selection)
    applySelection(*view);
  else
    applyOrder(view->order);
}

void BiIndex::Permute(std::span<const int64_t> order) {
  size_t n = order.size();
  if (n == 0 || Len() == 0) return;
  if (view_ && view_->selection) flatten();
  // The new order is composed with any pending one: id k now carries what id
  // order[k] carried, which is the store's name of storeID(order[k]).
  size_t before = view_ ? view_->order.size() : 0, size = std::max(before, n);
  auto view = std::make_shared<View>();
  view->order.resize(size);
  view->inverse.resize(size);
  inSlices(size, [&](size_t, size_t lo, size_t hi) {
    for (size_t k = lo; k < hi; ++k) view->order[k] = uint32_t(storeID(k < n ? order[k] : int64_t(k)));
  });
  inSlices(size, [&](size_t, size_t lo, size_t hi) {
    for (size_t k = lo; k < hi; ++k) view->inverse[view->order[k]] = uint32_t(k);
  });
  view_ = std::move(view);
  // As after moving the names: nextID lies above every named id, and no
  // named id is on `freed`.
  size_t top = std::max(size, store().names.size());
  while (top > 0 && !nameOf(int64_t(top) - 1)) --top;
  if (int64_t(top) > nextID_) nextID_ = int64_t(top);
  if (!freed_.empty()) std::erase_if(freed_, [&](int64_t f) { return f >= 0 && size_t(f) < top && nameOf(f); });
}

BiIndex BiIndex::Select(std::span<const int64_t> kept) const {
  const Store& st = store();
  BiIndex out;
  if (Len() == 0 || kept.empty()) return out;
  if (std::adjacent_find(kept.begin(), kept.end(), std::greater_equal<>()) != kept.end()) {
    // A row kept twice or out of order: in turn, so the later place wins.
    for (size_t i = 0; i < kept.size(); ++i)
      if (const std::string* n = nameOf(kept[i])) out.Set(int64_t(i), *n);
    return out;
  }
  if (kept.size() * 8 < st.names.size() || kept.back() > kMaxID) {
    // A few rows: their names are copied, so that the result does not hold
    // every name of this index.
    Store& os = out.own();
    os.names.resize(kept.size());
    size_t top = 0;
    for (size_t i = 0; i < kept.size(); ++i)
      if (const std::string* n = nameOf(kept[i])) {
        os.names[i] = *n;
        ++os.count;
        top = i + 1;
      }
    os.names.resize(top);
    os.dropTable();
    out.nextID_ = int64_t(top);
    return out;
  }
  // Distinct rows, so distinct names: the result reads this index's names
  // through the list of kept rows, and the table of this index's names
  // serves its lookups.
  std::shared_ptr<View> view = View::newSelection(kept.size());
  size_t top = 0;
  if (!view_ && st.count == int64_t(st.names.size()) && kept.back() < int64_t(st.names.size())) {
    // Every row of this index has a name: so has every kept one.
    for (size_t i = 0; i < kept.size(); ++i) view->order[i] = uint32_t(kept[i]);
    view->count = int64_t(kept.size());
    top = kept.size();
  } else {
    for (size_t i = 0; i < kept.size(); ++i) {
      int64_t id = storeID(kept[i]);
      bool named = st.nameOf(id) != nullptr;
      view->order[i] = named ? uint32_t(id) : kNoID;
      view->count += named;
      if (named) top = i + 1;
    }
  }
  out.store_ = store_;
  out.view_ = std::move(view);
  out.nextID_ = int64_t(top);
  return out;
}

void BiIndex::Clear() {
  store_ = std::make_shared<Store>();
  view_.reset();
  freed_.clear();
  nextID_ = 0;
}

}  // namespace moxela::internal::core
