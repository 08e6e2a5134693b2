// This file implements BiIndex, the row position <-> row name index.
#include "moxela/internal/core/biindex.h"

#include <algorithm>

namespace moxela::internal::core {

BiIndex::BiIndex(int64_t capacity) {
  size_t n = capacity < 0 ? 0 : size_t(capacity);
  idToString_.reserve(n);
  stringToID_.reserve(n);
}

void BiIndex::removeFromFreed(int64_t id) {
  auto it = std::find(freed_.begin(), freed_.end(), id);
  if (it != freed_.end()) freed_.erase(it);
}

std::pair<int64_t, bool> BiIndex::Assign(std::string_view name) {
  if (name.empty()) return {-1, false};
  std::string key(name);
  if (auto it = stringToID_.find(key); it != stringToID_.end()) return {it->second, false};
  int64_t id;
  if (!freed_.empty()) {
    id = freed_.back();
    freed_.pop_back();
  } else {
    id = nextID_++;
  }
  idToString_[id] = key;
  stringToID_.emplace(std::move(key), id);
  return {id, true};
}

std::pair<std::string, bool> BiIndex::Set(int64_t id, std::string_view name) {
  if (id < 0 || name.empty()) return {"", false};
  std::string key(name);
  if (auto it = stringToID_.find(key); it != stringToID_.end() && it->second != id) {
    idToString_.erase(it->second);
  }
  std::string former;
  if (auto it = idToString_.find(id); it != idToString_.end()) {
    former = std::move(it->second);
    stringToID_.erase(former);
  }
  idToString_[id] = key;
  stringToID_[std::move(key)] = id;
  if (id >= nextID_) nextID_ = id + 1;
  removeFromFreed(id);
  return {former, true};
}

bool BiIndex::BindFresh(int64_t id, std::string_view name) {
  if (id < 0 || name.empty()) return false;
  auto [idIt, idIsNew] = idToString_.try_emplace(id);
  if (!idIsNew) return false;
  auto [nameIt, nameIsNew] = stringToID_.try_emplace(std::string(name), id);
  if (!nameIsNew) {
    idToString_.erase(idIt);
    return false;
  }
  idIt->second = nameIt->first;
  if (id >= nextID_) nextID_ = id + 1;
  if (!freed_.empty()) removeFromFreed(id);
  return true;
}

void BiIndex::Reserve(size_t n) {
  idToString_.reserve(n);
  stringToID_.reserve(n);
}

std::pair<std::string, bool> BiIndex::Get(int64_t id) const {
  auto it = idToString_.find(id);
  if (it == idToString_.end()) return {"", false};
  return {it->second, true};
}

std::pair<int64_t, bool> BiIndex::Index(std::string_view name) const {
  auto it = stringToID_.find(name);
  if (it == stringToID_.end()) return {0, false};
  return {it->second, true};
}

bool BiIndex::Has(std::string_view name) const { return stringToID_.find(name) != stringToID_.end(); }

std::vector<int64_t> BiIndex::IDs() const {
  std::vector<int64_t> out;
  out.reserve(idToString_.size());
  for (const auto& [id, _] : idToString_) out.push_back(id);
  return out;
}

std::pair<std::string, bool> BiIndex::DeleteByID(int64_t id) {
  auto it = idToString_.find(id);
  if (it == idToString_.end()) return {"", false};
  std::string name = std::move(it->second);
  idToString_.erase(it);
  stringToID_.erase(name);
  freed_.push_back(id);
  return {name, true};
}

bool BiIndex::DeleteByName(std::string_view name) {
  auto it = stringToID_.find(name);
  if (it == stringToID_.end()) return false;
  int64_t id = it->second;
  stringToID_.erase(it);
  idToString_.erase(id);
  freed_.push_back(id);
  return true;
}

BiIndex::ShiftResult BiIndex::DeleteAndShift(int64_t id) {
  ShiftResult r;
  if (auto it = idToString_.find(id); it != idToString_.end()) {
    r.removedName = std::move(it->second);
    r.hadName = true;
    idToString_.erase(it);
    stringToID_.erase(r.removedName);
  }
  std::vector<int64_t> higher;
  for (const auto& [k, _] : idToString_)
    if (k > id) higher.push_back(k);
  std::sort(higher.begin(), higher.end());
  for (int64_t k : higher) {
    auto node = idToString_.extract(k);
    stringToID_[node.mapped()] = k - 1;
    node.key() = k - 1;
    idToString_.insert(std::move(node));
    r.moved.emplace(k, k - 1);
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
  // it, whatever order the removals came in; so do the freed ids.
  std::unordered_map<int64_t, std::string> ids;
  ids.reserve(idToString_.size());
  for (auto& [k, name] : idToString_) {
    if (isRemoved(k)) {
      stringToID_.erase(name);
      continue;
    }
    int64_t nk = k - below(k);
    stringToID_[name] = nk;
    ids.emplace(nk, std::move(name));
  }
  idToString_ = std::move(ids);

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

void BiIndex::Clear() {
  idToString_.clear();
  stringToID_.clear();
  freed_.clear();
  nextID_ = 0;
}

}  // namespace moxela::internal::core
