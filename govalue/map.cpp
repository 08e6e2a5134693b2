// This file implements Go maps over typed words.
#include "govalue/map.h"

#include <bit>

#include "govalue/cycle_collector.h"
#include "govalue/memory.h"
#include "govalue/value.h"

namespace govalue {

// Marks the map as being changed for the life of a change. One atomic exchange:
// of two goroutines that meet, exactly one goes on.
class MapObj::WriteMark {
 public:
  explicit WriteMark(MapObj& m) : m_(m) {
    // If this throws, the destructor does not run, so the losing goroutine leaves the winner's
    // mark in place. The acquire pairs with the release store in the destructor, so a writer sees
    // the previous writer's changes.
    if (m_.writing_.exchange(true, std::memory_order_acquire)) throw ConcurrentMapWrites();
  }
  ~WriteMark() { m_.writing_.store(false, std::memory_order_release); }
  WriteMark(const WriteMark&) = delete;
  WriteMark& operator=(const WriteMark&) = delete;

 private:
  MapObj& m_;
};

// The word counts are read through keyType_ and valType_, so those members must stay declared
// before kw_ and vw_.
MapObj::MapObj(const Type* mapType, size_t hint)
    : Object(ObjKind::Map),
      type_(mapType),
      keyType_(mapType->underlying()->key()),
      valType_(mapType->underlying()->elem()),
      kw_(keyType_->valueWords()),
      vw_(valType_->valueWords()) {
  // Bucket counts are powers of two because probing masks the hash. A hint of 10 gives 28, rounded
  // up to 32; without a hint the index stays empty until the first insertion.
  if (hint) rehash(std::bit_ceil(hint * 2 + 8));
  if (mayFormCycles(mapType)) gc::track(this);
}

void MapObj::gcVisitChildren(const GcVisitor& v) const {
  for (size_t p = 0; p < live_.size(); ++p) {
    if (!live_[p]) continue;
    visitWords(keyType_, &keys_[p * kw_], v);
    visitWords(valType_, &vals_[p * vw_], v);
  }
}

MapObj::~MapObj() { clearUnmarked(); }

// Linear probing: a deleted bucket (-2) is passed over and only an empty one (-1) ends a miss. The
// loop has no other bound, so it relies on insertUnmarked keeping at least a quarter of the
// buckets empty.
int64_t MapObj::lookup(const Word* key, uint64_t h) const {
  if (index_.empty()) return -1;
  size_t mask = index_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    int32_t slot = index_[i];
    if (slot == -1) return -1;
    if (slot >= 0 && hashes_[slot] == h && wordsEqual(keyType_, &keys_[size_t(slot) * kw_], key)) return slot;
  }
}

const Word* MapObj::find(const Word* key) const {
  if (size_ == 0) {
    (void)wordsHash(keyType_, key);  // still panics on an unhashable key, as Go does
    return nullptr;
  }
  int64_t p = lookup(key, wordsHash(keyType_, key));
  return p < 0 ? nullptr : &vals_[size_t(p) * vw_];
}

Word* MapObj::find(const Word* key) { return const_cast<Word*>(static_cast<const MapObj*>(this)->find(key)); }

// Rebuilds only the index, from the stored hashes. Entries keep their positions, so a running
// iteration is not disturbed, and deleted marks disappear.
void MapObj::rehash(size_t buckets) {
  index_.assign(buckets, -1);
  tombstones_ = 0;
  size_t mask = buckets - 1;
  for (size_t p = 0; p < live_.size(); ++p) {
    if (!live_[p]) continue;
    size_t i = hashes_[p] & mask;
    while (index_[i] != -1) i = (i + 1) & mask;
    index_[i] = int32_t(p);
  }
}

Word* MapObj::insert(const Word* key, bool* inserted) {
  WriteMark mark(*this);
  return insertUnmarked(key, inserted);
}

void MapObj::store(const Word* key, const Word* val) {
  WriteMark mark(*this);
  // Uses insertUnmarked because insert() would meet the mark already held here and throw.
  assignWords(valType_, insertUnmarked(key, nullptr), val);
}

// The returned pointer leads into vals_, so a later insertion that grows the vector may invalidate
// it, even though positions stay the same.
Word* MapObj::insertUnmarked(const Word* key, bool* inserted) {
  uint64_t h = wordsHash(keyType_, key);
  if (int64_t p = lookup(key, h); p >= 0) {
    if (inserted) *inserted = false;
    return &vals_[size_t(p) * vw_];
  }
  // Deleted buckets count towards the load. With 8 buckets six entries fit, and the seventh
  // rehashes to 16. One entry and five deleted marks rehash to 8 again, which just clears the
  // marks.
  if ((size_ + tombstones_ + 1) * 4 > index_.size() * 3) rehash(std::max<size_t>(8, std::bit_ceil((size_ + 1) * 2)));
  size_t pos;
  if (!free_.empty()) {
    pos = free_.back();
    free_.pop_back();
  } else {
    pos = live_.size();
    live_.push_back(0);
    hashes_.push_back(0);
    keys_.resize(keys_.size() + kw_);
    vals_.resize(vals_.size() + vw_);
  }
  copyWords(keyType_, &keys_[pos * kw_], key);
  zeroWords(valType_, &vals_[pos * vw_]);
  hashes_[pos] = h;
  live_[pos] = 1;
  size_t mask = index_.size() - 1;
  // The lookup above has shown the key to be absent, so the first deleted bucket can be reused
  // without probing on to an empty one.
  size_t i = h & mask;
  while (index_[i] >= 0) i = (i + 1) & mask;
  if (index_[i] == -2) --tombstones_;
  index_[i] = int32_t(pos);
  ++size_;
  if (inserted) *inserted = true;
  return &vals_[pos * vw_];
}

bool MapObj::erase(const Word* key) {
  WriteMark mark(*this);
  // This also keeps the mask below from being computed on an index that was never built.
  if (size_ == 0) {
    (void)wordsHash(keyType_, key);
    return false;
  }
  uint64_t h = wordsHash(keyType_, key);
  size_t mask = index_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    int32_t slot = index_[i];
    if (slot == -1) return false;
    if (slot >= 0 && hashes_[slot] == h && wordsEqual(keyType_, &keys_[size_t(slot) * kw_], key)) {
      // Marking the bucket empty would cut probe chains: if A sits in bucket 3 and B, with the
      // same start, in 4, a search for B would stop at 3.
      index_[i] = -2;
      ++tombstones_;
      destroyWords(keyType_, &keys_[size_t(slot) * kw_]);
      destroyWords(valType_, &vals_[size_t(slot) * vw_]);
      live_[slot] = 0;
      free_.push_back(uint32_t(slot));
      --size_;
      return true;
    }
  }
}

void MapObj::clear() {
  WriteMark mark(*this);
  clearUnmarked();
}

// Takes no mark, so that clear(), which already holds one, can share it with the destructor and
// gcClearChildren().
void MapObj::clearUnmarked() {
  for (size_t p = 0; p < live_.size(); ++p) {
    if (!live_[p]) continue;
    destroyWords(keyType_, &keys_[p * kw_]);
    destroyWords(valType_, &vals_[p * vw_]);
  }
  keys_.clear();
  vals_.clear();
  hashes_.clear();
  live_.clear();
  free_.clear();
  index_.clear();
  size_ = 0;
  tombstones_ = 0;
}

bool MapObj::entry(size_t pos, const Word** key, Word** val) {
  // A position past the end is refused as well, so a loop survives the map being cleared under it.
  if (pos >= live_.size() || !live_[pos]) return false;
  *key = &keys_[pos * kw_];
  *val = &vals_[pos * vw_];
  return true;
}

MapObj* MapObj::clone() const {
  // The size hint leaves room for all entries without a rehash. Freed positions are not carried
  // over, so positions may differ from the source.
  auto* m = new MapObj(type_, size_);
  for (size_t p = 0; p < live_.size(); ++p) {
    if (!live_[p]) continue;
    m->store(&keys_[p * kw_], &vals_[p * vw_]);
  }
  return m;
}

}  // namespace govalue
