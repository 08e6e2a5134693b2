// CellReader: reads the cells of a store in place, in either form, for scans
// that hand each cell to a caller's test.
#pragma once

#include <new>

#include "moxela/internal/core/value_store.h"

namespace moxela::internal::core {

class CellReader {
 public:
  CellReader() = default;
  explicit CellReader(const ValueStore& s)
      : general_(s.compact() ? nullptr : s.generalValues().data()),
        words_(s.compact() ? s.words().data() : nullptr),
        type_(s.compactType()),
        size_(s.size()) {}

  size_t size() const { return size_; }

  // Cell i (below size()). For a compact store it is a view of the word that
  // takes no reference of its own: it stays valid until the next call and
  // while the store is unchanged (a copy of it is a value like any other).
  const Value& operator[](size_t i) {
    if (general_) return general_[i];
    Value* v = ::new (static_cast<void*>(view_)) Value(Value::adopt(type_, words_[i]));
    return *v;
  }

 private:
  const Value* general_ = nullptr;
  const govalue::Word* words_ = nullptr;
  const govalue::Type* type_ = nullptr;
  size_t size_ = 0;
  // Never destroyed: the word's reference belongs to the store.
  alignas(Value) unsigned char view_[sizeof(Value)];
};

}  // namespace moxela::internal::core
