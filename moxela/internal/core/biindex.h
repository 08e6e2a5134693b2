// BiIndex: the two-way index between row positions (ids) and row names.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace moxela::internal::core {

// Lets the name map be searched with a string_view, without a copy.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Every name is bound to exactly one id and every id to at most one name; the
// empty name is never stored. No lock: the owning table serialises access.
class BiIndex {
 public:
  BiIndex() = default;
  explicit BiIndex(int64_t capacity);

  // Binds the name to a fresh id (last freed first, else nextID); (-1, false)
  // for the empty name, (its id, false) for a name already bound.
  std::pair<int64_t, bool> Assign(std::string_view name);
  // Binds the name to that id, taking it from any other id; returns the id's
  // former name. (empty, false) for a negative id or an empty name.
  std::pair<std::string, bool> Set(int64_t id, std::string_view name);
  // Binds the name to the id when neither is bound yet, with one lookup in each map; false
  // (index unchanged) otherwise. The same end state as Set in that case, for bulk naming.
  bool BindFresh(int64_t id, std::string_view name);
  // Room for n names without rehashing.
  void Reserve(size_t n);
  std::pair<std::string, bool> Get(int64_t id) const;
  std::pair<int64_t, bool> Index(std::string_view name) const;
  bool Has(std::string_view name) const;
  int64_t Len() const { return int64_t(idToString_.size()); }
  std::vector<int64_t> IDs() const;
  std::pair<std::string, bool> DeleteByID(int64_t id);
  bool DeleteByName(std::string_view name);

  struct ShiftResult {
    std::string removedName;
    std::unordered_map<int64_t, int64_t> moved;  // old id -> new id; empty when none moved
    bool hadName = false;
  };
  // Removes the id and moves every higher id down by one.
  ShiftResult DeleteAndShift(int64_t id);
  // The same final state as calling DeleteAndShift once per removed row, in
  // the given order, each time with that row's position at that moment;
  // `removed` holds the rows' original positions (distinct). One pass over
  // the names instead of one per row.
  void DeleteAndShiftMany(std::span<const int64_t> removed);

  BiIndex Clone() const { return *this; }
  void Clear();

  int64_t nextID() const { return nextID_; }
  const std::vector<int64_t>& freed() const { return freed_; }
  // The name of an id, or null; for hot loops inside a table job.
  const std::string* nameOf(int64_t id) const {
    auto it = idToString_.find(id);
    return it == idToString_.end() ? nullptr : &it->second;
  }

 private:
  void removeFromFreed(int64_t id);

  std::unordered_map<int64_t, std::string> idToString_;
  std::unordered_map<std::string, int64_t, NameHash, std::equal_to<>> stringToID_;
  std::vector<int64_t> freed_;  // a stack: Assign takes the last entry
  int64_t nextID_ = 0;
};

}  // namespace moxela::internal::core
