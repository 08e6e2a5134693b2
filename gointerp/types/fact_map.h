// FactMap: the checker's facts about syntax nodes, keyed by the node's address.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace gointerp::types {

// A map from pointers to facts. Checking a package records a fact for nearly every node and
// looks them up again while compiling, so this is an open-addressing index over entries kept
// in the order they were added. Entries never move: pointers to them stay valid as the map
// grows. Facts are only ever added, so there is no erase.
template <class Key, class Value>
class FactMap {
 public:
  using value_type = std::pair<const Key, Value>;
  using iterator = typename std::deque<value_type>::iterator;
  using const_iterator = typename std::deque<value_type>::const_iterator;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  iterator find(Key key) {
    size_t slot = probe(key);
    return slots_.empty() || slots_[slot].entry == 0 ? end() : entries_.begin() + (slots_[slot].entry - 1);
  }
  const_iterator find(Key key) const {
    size_t slot = probe(key);
    return slots_.empty() || slots_[slot].entry == 0 ? end() : entries_.begin() + (slots_[slot].entry - 1);
  }
  size_t count(Key key) const { return find(key) == end() ? 0 : 1; }

  Value& operator[](Key key) { return try_emplace(key).first->second; }

  // Adds key with a value made from args unless the key is present; the entry and whether it is new.
  template <class... Args>
  std::pair<iterator, bool> try_emplace(Key key, Args&&... args) {
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    size_t slot = probe(key);
    if (slots_[slot].entry != 0) return {entries_.begin() + (slots_[slot].entry - 1), false};
    entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                          std::forward_as_tuple(std::forward<Args>(args)...));
    slots_[slot] = Slot{key, uint32_t(entries_.size())};
    return {std::prev(entries_.end()), true};
  }
  std::pair<iterator, bool> insert(const value_type& entry) { return try_emplace(entry.first, entry.second); }
  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) try_emplace(first->first, first->second);
  }

 private:
  // The slot holding key, or the empty slot where it would go. slots_ must not be empty
  // unless the result is not used.
  size_t probe(Key key) const {
    if (slots_.empty()) return 0;
    const size_t mask = slots_.size() - 1;
    size_t slot = home(key);
    while (slots_[slot].entry != 0 && slots_[slot].key != key) slot = (slot + 1) & mask;
    return slot;
  }

  // The first slot to try for key: the top bits of a multiplicative hash. Nodes are at least
  // 8-byte aligned, so the low bits of the address carry nothing.
  size_t home(Key key) const {
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(key)) >> 3) * 0x9E3779B97F4A7C15ull >> shift_);
  }

  void grow() {
    const size_t capacity = slots_.empty() ? 16 : slots_.size() * 2;
    slots_.assign(capacity, Slot{});
    shift_ = 64 - std::countr_zero(capacity);
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
      size_t slot = home(entries_[i].first);
      while (slots_[slot].entry != 0) slot = (slot + 1) & mask;
      slots_[slot] = Slot{entries_[i].first, uint32_t(i + 1)};
    }
  }

  // A slot keeps its key beside the entry's place, so that probing reads only the slots.
  struct Slot {
    Key key{};
    uint32_t entry = 0;  // entry index + 1, or 0 for an empty slot
  };
  std::deque<value_type> entries_;
  std::vector<Slot> slots_;
  int shift_ = 64;
};

}  // namespace gointerp::types
