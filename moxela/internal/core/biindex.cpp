// This file implements BiIndex, the row position <-> row name index.
#include "moxela/internal/core/biindex.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "moxela/internal/row_slices.h"

namespace moxela::internal::core {

namespace {

constexpr int64_t kMaxID = int64_t(UINT32_MAX) - 1;

}  // namespace

BiIndex::BiIndex(int64_t capacity) { Reserve(capacity < 0 ? 0 : size_t(capacity)); }

uint32_t BiIndex::hashOf(std::string_view name) {
  uint64_t h = std::hash<std::string_view>{}(name);
  return uint32_t(h ^ (h >> 32));
}

size_t BiIndex::find(std::string_view name, uint32_t hash) const {
  if (slots_.empty()) return kNone;
  size_t mask = slots_.size() - 1;
  for (size_t i = home(hash);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.idPlus1 == 0) return kNone;
    if (s.hash == hash && names_[s.idPlus1 - 1] == name) return i;
  }
}

void BiIndex::insertSlot(uint32_t hash, int64_t id) {
  size_t mask = slots_.size() - 1;
  size_t i = home(hash);
  while (slots_[i].idPlus1 != 0) i = (i + 1) & mask;
  slots_[i] = {hash, uint32_t(id + 1)};
}

void BiIndex::eraseSlot(size_t i) {
  size_t mask = slots_.size() - 1;
  for (size_t j = (i + 1) & mask; slots_[j].idPlus1 != 0; j = (j + 1) & mask) {
    // A later slot of the run moves into the hole unless its home lies
    // cyclically in (i, j], where it would no longer be found.
    size_t k = home(slots_[j].hash);
    bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = {};
}

void BiIndex::rehash(size_t n) {
  size_t size = std::bit_ceil(std::max<size_t>(16, n + n / 2 + 1));
  if (size <= slots_.size()) return;
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
  shift_ = 64 - std::countr_zero(size);
  for (const Slot& s : old)
    if (s.idPlus1 != 0) insertSlot(s.hash, int64_t(s.idPlus1) - 1);
}

void BiIndex::Reserve(size_t n) {
  rehash(n);
  names_.reserve(n);
}

void BiIndex::removeFromFreed(int64_t id) {
  if (freed_.empty()) return;
  auto it = std::find(freed_.begin(), freed_.end(), id);
  if (it != freed_.end()) freed_.erase(it);
}

void BiIndex::unbind(int64_t id) {
  std::string& name = names_[size_t(id)];
  eraseSlot(find(name, hashOf(name)));
  name.clear();
  --count_;
}

std::pair<int64_t, bool> BiIndex::Assign(std::string_view name) {
  if (name.empty()) return {-1, false};
  uint32_t hash = hashOf(name);
  if (size_t s = find(name, hash); s != kNone) return {int64_t(slots_[s].idPlus1) - 1, false};
  int64_t id;
  if (!freed_.empty()) {
    id = freed_.back();
    freed_.pop_back();
  } else {
    id = nextID_++;
  }
  if (names_.size() <= size_t(id)) names_.resize(size_t(id) + 1);
  growFor(size_t(count_) + 1);
  insertSlot(hash, id);
  names_[size_t(id)] = name;
  ++count_;
  return {id, true};
}

std::pair<std::string, bool> BiIndex::Set(int64_t id, std::string_view name) {
  if (id < 0 || id > kMaxID || name.empty()) return {"", false};
  if (names_.size() <= size_t(id)) names_.resize(size_t(id) + 1);
  uint32_t hash = hashOf(name);
  std::string former;
  size_t s = find(name, hash);
  if (s != kNone && int64_t(slots_[s].idPlus1) - 1 == id) {
    former = names_[size_t(id)];
  } else {
    if (!names_[size_t(id)].empty()) {
      former = names_[size_t(id)];
      unbind(id);
      if (s != kNone) s = find(name, hash);  // the erase may have moved its slot
    }
    if (s != kNone) {
      // The name leaves its other id; its slot now leads to this one.
      names_[slots_[s].idPlus1 - 1].clear();
      slots_[s].idPlus1 = uint32_t(id + 1);
      --count_;
    } else {
      growFor(size_t(count_) + 1);
      insertSlot(hash, id);
    }
    names_[size_t(id)] = name;
    ++count_;
  }
  if (id >= nextID_) nextID_ = id + 1;
  removeFromFreed(id);
  return {std::move(former), true};
}

std::vector<uint32_t> BiIndex::Hashes(std::span<const std::string> names) {
  std::vector<uint32_t> out(names.size());
  inRowSlices(names.size(), [&](size_t, size_t lo, size_t hi) {
    for (size_t k = lo; k < hi; ++k) out[k] = hashOf(names[k]);
  });
  return out;
}

bool BiIndex::BindFresh(int64_t id, std::string_view name, uint32_t hash) {
  if (id < 0 || id > kMaxID || name.empty() || nameOf(id)) return false;
  if (find(name, hash) != kNone) return false;
  if (names_.size() <= size_t(id)) names_.resize(size_t(id) + 1);
  growFor(size_t(count_) + 1);
  insertSlot(hash, id);
  names_[size_t(id)] = name;
  ++count_;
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
  size_t s = find(name, hashOf(name));
  if (s == kNone) return {0, false};
  return {int64_t(slots_[s].idPlus1) - 1, true};
}

std::vector<int64_t> BiIndex::IDs() const {
  std::vector<int64_t> out;
  out.reserve(size_t(count_));
  for (size_t id = 0; id < names_.size(); ++id)
    if (!names_[id].empty()) out.push_back(int64_t(id));
  return out;
}

std::pair<std::string, bool> BiIndex::DeleteByID(int64_t id) {
  if (!nameOf(id)) return {"", false};
  std::string name = names_[size_t(id)];
  unbind(id);
  freed_.push_back(id);
  return {std::move(name), true};
}

bool BiIndex::DeleteByName(std::string_view name) {
  size_t s = find(name, hashOf(name));
  if (s == kNone) return false;
  int64_t id = int64_t(slots_[s].idPlus1) - 1;
  eraseSlot(s);
  names_[size_t(id)].clear();
  --count_;
  freed_.push_back(id);
  return true;
}

BiIndex::ShiftResult BiIndex::DeleteAndShift(int64_t id) {
  ShiftResult r;
  if (id < 0) return r;
  if (nameOf(id)) {
    r.removedName = names_[size_t(id)];
    r.hadName = true;
    unbind(id);
  }
  if (size_t(id) < names_.size()) {
    for (size_t k = size_t(id) + 1; k < names_.size(); ++k)
      if (!names_[k].empty()) r.moved.emplace(int64_t(k), int64_t(k) - 1);
    names_.erase(names_.begin() + id);
    if (!r.moved.empty())
      for (Slot& s : slots_)
        if (s.idPlus1 > uint32_t(id + 1)) --s.idPlus1;
  }
  removeFromFreed(id);
  for (int64_t& f : freed_)
    if (f > id) --f;
  if (id < nextID_) --nextID_;
  return r;
}

void BiIndex::DeleteAndShiftMany(std::span<const int64_t> removed) {
  if (removed.empty()) return;
  std::vector<int64_t> sorted(removed.begin(), removed.end());
  std::sort(sorted.begin(), sorted.end());
  auto below = [&](int64_t k) { return int64_t(std::lower_bound(sorted.begin(), sorted.end(), k) - sorted.begin()); };
  auto isRemoved = [&](int64_t k) { return std::binary_search(sorted.begin(), sorted.end(), k); };

  // Surviving ids keep their order, so each moves down by the removals below
  // it, whatever order the removals came in; so do the freed ids. The names
  // close up in one pass and the table's ids are renumbered in another.
  for (int64_t k : sorted)
    if (nameOf(k)) unbind(k);
  std::vector<uint32_t> newID(names_.size());
  size_t out = 0, next = 0;
  for (size_t k = 0; k < names_.size(); ++k) {
    while (next < sorted.size() && sorted[next] < int64_t(k)) ++next;
    if (next < sorted.size() && sorted[next] == int64_t(k)) continue;
    newID[k] = uint32_t(out);
    if (out != k) names_[out] = std::move(names_[k]);
    ++out;
  }
  names_.resize(out);
  inRowSlices(slots_.size(), [&](size_t, size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i)
      if (slots_[i].idPlus1 != 0) slots_[i].idPlus1 = newID[slots_[i].idPlus1 - 1] + 1;
  });

  std::vector<int64_t> freed;
  freed.reserve(freed_.size());
  for (int64_t f : freed_)
    if (!isRemoved(f)) freed.push_back(f - below(f));
  freed_ = std::move(freed);

  // nextID drops once per step whose current position lies below it; the
  // current position is the original one less the earlier removals below it
  // (counted with a Fenwick tree over the ranks of the removed positions).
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
  size_t top = names_.size();
  while (top > 0 && names_[top - 1].empty()) --top;
  names_.resize(top);
  if (int64_t(top) > nextID_) nextID_ = int64_t(top);
  if (!freed_.empty())
    std::erase_if(freed_, [&](int64_t f) { return f >= 0 && size_t(f) < top && !names_[size_t(f)].empty(); });
}

void BiIndex::Permute(std::span<const int64_t> order) {
  size_t n = order.size();
  if (n == 0 || count_ == 0) return;
  if (names_.size() < n) names_.resize(n);
  // The names are gathered into a fresh array in slices side by side (each
  // slice writes its own range), then the table's ids are renumbered.
  std::vector<std::string> moved(names_.size());
  std::vector<uint32_t> newID(n);
  constexpr size_t kAhead = 16;
  inRowSlices(n, [&](size_t, size_t lo, size_t hi) {
    for (size_t k = lo; k < hi; ++k) {
      if (k + kAhead < hi) __builtin_prefetch(&names_[size_t(order[k + kAhead])]);
      moved[k] = std::move(names_[size_t(order[k])]);
      newID[size_t(order[k])] = uint32_t(k);
    }
  });
  for (size_t k = n; k < names_.size(); ++k) moved[k] = std::move(names_[k]);
  names_.swap(moved);
  inRowSlices(slots_.size(), [&](size_t, size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) {
      Slot& s = slots_[i];
      if (s.idPlus1 != 0 && s.idPlus1 <= n) s.idPlus1 = newID[s.idPlus1 - 1] + 1;
    }
  });
  settleAfterReorder();
}

BiIndex BiIndex::Select(std::span<const int64_t> kept) const {
  BiIndex out;
  if (count_ == 0 || kept.empty()) return out;
  if (std::adjacent_find(kept.begin(), kept.end(), std::greater_equal<>()) != kept.end()) {
    // A row kept twice or out of order: in turn, so the later place wins.
    for (size_t i = 0; i < kept.size(); ++i)
      if (const std::string* n = nameOf(kept[i])) out.Set(int64_t(i), *n);
    return out;
  }
  // Distinct rows, so distinct names: copied and hashed in slices side by
  // side, then put in the table in one pass that asks for slots ahead.
  out.names_.resize(kept.size());
  std::vector<uint32_t> hashes(kept.size());
  inRowSlices(kept.size(), [&](size_t, size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i)
      if (const std::string* n = nameOf(kept[i])) {
        out.names_[i] = *n;
        hashes[i] = hashOf(*n);
      }
  });
  size_t named = std::min(size_t(count_), kept.size()), top = 0;
  out.rehash(named);
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i + kAhead < kept.size()) out.Prefetch(hashes[i + kAhead]);
    if (out.names_[i].empty()) continue;
    out.insertSlot(hashes[i], int64_t(i));
    ++out.count_;
    top = i + 1;
  }
  out.names_.resize(top);
  out.nextID_ = int64_t(top);
  return out;
}

void BiIndex::Clear() {
  names_.clear();
  slots_.clear();
  shift_ = 64;
  count_ = 0;
  freed_.clear();
  nextID_ = 0;
}

}  // namespace moxela::internal::core
