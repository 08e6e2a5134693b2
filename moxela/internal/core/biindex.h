// BiIndex: the two-way index between row positions (ids) and row names.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace moxela::internal::core {

// Every name is bound to exactly one id and every id to at most one name; the
// empty name is never stored; ids stay below 2^32 - 1 (Set refuses higher
// ones). No lock: the owning table serialises access.
//
// Ids are row positions, so the names live in one array indexed by id (the
// empty text where an id has none) and the name -> id direction is one open
// hash table of ids, probed by each name's hash. Moving rows (reorders,
// removals, selections) moves the array's texts only: the table is built
// again from the names when a name is next looked up, so a run of row moves
// pays for it once, and moves that no lookup follows never do. A clone shares
// both until one side changes.
//
// A reorder (Permute) does not move the names at all: it composes the rows'
// new order into a position array (and its inverse) that reads go through,
// and the next change writes it into the store. A selection of rows (Select)
// and the removal of many rows borrow the names the same way, the array
// listing the rows that remain.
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
  // Binds the name to the id when neither is bound yet, with one lookup; false
  // (index unchanged) otherwise. The same end state as Set in that case, for bulk naming.
  bool BindFresh(int64_t id, std::string_view name);
  // On an index without names: for each id k in order, names[k] when not
  // empty is bound to k as it is when no id has it yet, or else handed to
  // `taken(k)` (which may Set k another name) with the index as the names
  // before k left it. The end state of BindFresh, else `taken`, one by one;
  // the names are copied and hashed side by side first.
  void NameAll(std::span<const std::string> names, const std::function<void(size_t)>& taken);
  // Room for n names without rehashing.
  void Reserve(size_t n);
  std::pair<std::string, bool> Get(int64_t id) const;
  std::pair<int64_t, bool> Index(std::string_view name) const;
  // Index of each name in turn (-1 for a name not bound), asking for the
  // table's slots ahead; for many lookups at once.
  std::vector<int64_t> IndexAll(std::span<const std::string> names) const;
  bool Has(std::string_view name) const { return Index(name).second; }
  int64_t Len() const { return view_ && view_->selection ? view_->count : store().count; }
  // The bound ids, ascending.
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

  // Rows reordered: id k takes the name id order[k] had, for every k below
  // order.size() (order is a permutation of those ids); higher ids keep
  // theirs. Afterwards no bound id is on `freed` and nextID lies above every
  // bound id.
  void Permute(std::span<const int64_t> order);
  // A new index in which id i carries the name id kept[i] has here (a row
  // kept twice keeps its name at the later place), as Set of each in turn
  // into a fresh index would give. Kept rows in ascending order that are
  // not few borrow this index's names until either index changes.
  BiIndex Select(std::span<const int64_t> kept) const;

  // Shares the names until either index changes.
  BiIndex Clone() const { return *this; }
  void Clear();

  int64_t nextID() const { return nextID_; }
  const std::vector<int64_t>& freed() const { return freed_; }
  // The name of an id, or null; for hot loops inside a table job.
  const std::string* nameOf(int64_t id) const { return store().nameOf(storeID(id)); }

 private:
  // One slot of the hash table: the name's 32-bit hash and its id + 1 (0: empty).
  struct Slot {
    uint32_t hash = 0;
    uint32_t idPlus1 = 0;
  };
  static constexpr size_t kNone = ~size_t(0);

  // The names and the hash table, shared between an index and its clones
  // until one of them changes (as a table copy shares its row names).
  struct Store {
    std::vector<std::string> names;  // by id; the empty text: no name
    // The hash table, filled from the names when first needed after rows
    // moved; clones sharing the store may look names up from two threads,
    // so the filling is locked. Size a power of two (or 0).
    mutable std::vector<Slot> slots;
    mutable int shift = 64;  // 64 - log2(slots.size())
    mutable std::atomic<bool> tableReady{true};
    mutable std::mutex tableMu;
    int64_t count = 0;

    Store() = default;
    Store(const Store& o);
    // The names moved: the table is filled again when next needed.
    void dropTable() {
      slots.clear();
      shift = 64;
      tableReady.store(false, std::memory_order_relaxed);
    }
    void needTable() const {
      if (!tableReady.load(std::memory_order_acquire)) fillTable();
    }
    void fillTable() const;
    // Puts every named id of names [0, n) into the empty table, in parts
    // side by side; false (and the table empty again) when a name occurs twice.
    bool insertAllDistinct(size_t n, std::span<const uint32_t> hashes);

    size_t home(uint32_t hash) const { return size_t((hash * uint64_t(0x9E3779B97F4A7C15)) >> shift); }
    const std::string* nameOf(int64_t id) const {
      if (id < 0 || size_t(id) >= names.size() || names[size_t(id)].empty()) return nullptr;
      return &names[size_t(id)];
    }
    // The slot holding the name, or kNone.
    size_t find(std::string_view name, uint32_t hash) const;
    // The slot of a bound id whose name has that hash.
    size_t findID(uint32_t hash, int64_t id) const;
    // Puts an id whose name is not in the table yet into it.
    void insertSlot(uint32_t hash, int64_t id) const;
    // Takes the slot out, moving later slots of its run back (no tombstones).
    void eraseSlot(size_t slot) const;
    // Sizes the table for n names and puts the held ids back.
    void rehash(size_t n) const;
    void growFor(size_t n) {
      if (n * 4 > slots.size() * 3) rehash(n);
    }
    void unbind(int64_t id);
  };

  // Rows reordered since the store was last written: id k carries the store's
  // name of id order[k] (ids from order.size() on carry their own), and
  // inverse[order[k]] == k. A selection shows only the rows it lists: ids
  // from order.size() on carry no name, kNoID in order stands for a row
  // without one, and a store id it does not list belongs to no id; its
  // inverse is made when a name is first looked up. Shared by clones; never
  // changed once made (but for a selection's inverse, made once).
  static constexpr uint32_t kNoID = UINT32_MAX;
  struct View {
    std::vector<uint32_t> order;
    mutable std::vector<uint32_t> inverse;
    bool selection = false;
    int64_t count = 0;  // a selection's named ids
    mutable std::atomic<bool> inverseReady{true};
    mutable std::mutex inverseMu;
    // A selection of `ids` ids, its order still to be filled.
    static std::shared_ptr<View> newSelection(size_t ids);
    // Makes a selection's inverse over a store of `storeIDs` ids.
    void needInverse(size_t storeIDs) const {
      if (!inverseReady.load(std::memory_order_acquire)) fillInverse(storeIDs);
    }
    void fillInverse(size_t storeIDs) const;
  };
  // The store's id holding an id's name (-1 or past the names for none), and
  // back (-1 for a store id that no id carries).
  int64_t storeID(int64_t id) const {
    if (!view_ || id < 0) return id;
    if (size_t(id) < view_->order.size()) return int64_t(view_->order[size_t(id)]);
    return view_->selection ? -1 : id;
  }
  int64_t viewID(int64_t storeId) const {
    if (!view_) return storeId;
    if (view_->selection) view_->needInverse(store().names.size());
    if (size_t(storeId) >= view_->inverse.size()) return view_->selection ? -1 : storeId;
    uint32_t id = view_->inverse[size_t(storeId)];
    return id == kNoID ? -1 : int64_t(id);
  }
  // Writes a pending reorder into the store; every change starts with it.
  void flatten();
  // Moves the store's names to their reordered ids (Permute's contract).
  template <class Order>
  void applyOrder(const Order& order);
  // Gives a selection's rows names of their own.
  void applySelection(const View& view);

  static uint32_t hashOf(std::string_view name);
  void prefetch(uint32_t hash) const {
    const Store& s = store();
    if (!s.slots.empty()) __builtin_prefetch(&s.slots[s.home(hash)]);
  }
  const Store& store() const { return store_ ? *store_ : kEmptyStore; }
  static const Store kEmptyStore;
  // The store, copied first when another index shares it.
  Store& own();
  void removeFromFreed(int64_t id);
  // Raises nextID past the highest bound id and takes bound ids off `freed`;
  // after a reorder.
  void settleAfterReorder();

  std::shared_ptr<Store> store_ = std::make_shared<Store>();
  std::shared_ptr<const View> view_;
  std::vector<int64_t> freed_;  // a stack: Assign takes the last entry
  int64_t nextID_ = 0;
};

}  // namespace moxela::internal::core
