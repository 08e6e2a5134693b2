// StoreBuilder: makes a list's or column's store from values given one by
// one, compactly while they share one type that can be held compactly.
#pragma once

#include <cstddef>
#include <vector>

#include "moxela/internal/core/value_store.h"

namespace moxela::internal::core {

class StoreBuilder {
 public:
  // Room for `expected` values is taken at once, on the constructing thread
  // (whose heap hands the same memory out again next time).
  explicit StoreBuilder(size_t expected = 0);
  StoreBuilder(StoreBuilder&&) = default;  // the moved-from builder is left empty
  StoreBuilder& operator=(StoreBuilder&&) = delete;
  ~StoreBuilder();

  void add(const Value& v) {
    if (!general_ && type_ && v.type() == type_) {
      words_.push_back(v.word());
      if (texts_) govalue::retainObj(v.word().obj);
      return;
    }
    addSlow(v);
  }
  // The store of the values added so far, in order; the builder is empty
  // after. Room taken for far more values than came is given back.
  ValueStore finish();

 private:
  void addSlow(const Value& v);

  size_t expected_;
  const govalue::Type* type_ = nullptr;  // the words' type while compact
  bool texts_ = false;                   // the words hold string references
  bool general_ = false;
  std::vector<govalue::Word> words_;
  std::vector<Value> values_;
};

}  // namespace moxela::internal::core
