// Go maps: a hash table keyed by typed words with Go's key equality.
//
// Entries live in dense arrays and never move while they exist, so a range
// loop over positions sees every entry that was present when it started and
// not yet deleted exactly once, as Go requires; freed positions are reused.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "govalue/memory.h"
#include "govalue/object.h"
#include "govalue/type.h"

namespace govalue {

// Two goroutines changed one map at once. Like Go, writers mark the map while they
// change it; a second writer meeting the mark stops the program rather than
// corrupting the table.
class ConcurrentMapWrites : public std::runtime_error {
 public:
  ConcurrentMapWrites() : std::runtime_error("concurrent map writes") {}
};

class MapObj final : public Object {
 public:
  explicit MapObj(const Type* mapType, size_t hint = 0);
  ~MapObj() override;

  const Type* mapType() const { return type_; }
  size_t size() const { return size_; }

  // The value words for key, or null. Throws UncomparableError for an
  // interface key whose dynamic type cannot be hashed.
  const Word* find(const Word* key) const;
  Word* find(const Word* key);
  // The value words for key, inserting a zero value (and a copy of key) when absent.
  // The caller writes the value before another goroutine may change the map.
  Word* insert(const Word* key, bool* inserted = nullptr);
  // m[key] = val (val holds a value of the element type) as one change.
  void store(const Word* key, const Word* val);
  bool erase(const Word* key);
  void clear();

  // Iteration by position: positions 0..positions()-1, some of them empty.
  size_t positions() const { return live_.size(); }
  bool entry(size_t pos, const Word** key, Word** val);

  // A copy with the same entries (for maps.Clone).
  MapObj* clone() const;

  uint32_t* gcIndexSlot() override { return &gcIndex_; }
  void gcVisitChildren(const GcVisitor& v) const override;
  void gcClearChildren() override { clearUnmarked(); }

 private:
  int64_t lookup(const Word* key, uint64_t h) const;
  void rehash(size_t buckets);
  Word* insertUnmarked(const Word* key, bool* inserted);
  void clearUnmarked();
  class WriteMark;

  std::atomic<bool> writing_{false};  // a change is in progress (see ConcurrentMapWrites)
  const Type* type_;
  const Type* keyType_;
  const Type* valType_;
  uint32_t kw_, vw_;
  std::vector<Word> keys_, vals_;
  std::vector<uint64_t> hashes_;
  std::vector<uint8_t> live_;
  std::vector<uint32_t> free_;
  std::vector<int32_t> index_;  // -1 empty, -2 deleted, otherwise a position
  size_t size_ = 0;
  size_t tombstones_ = 0;
  uint32_t gcIndex_ = 0;
};

}  // namespace govalue
