// A column's cells as the calculation language reads them: in place, in
// either form of the store, so that an evaluation never converts the table.
#pragma once

#include <cstddef>
#include <span>

#include "moxela/internal/core/value_store.h"

namespace moxela::internal::ccl {

class ColumnCells {
 public:
  ColumnCells() = default;
  // The cells of a vector of values (or of a general store).
  ColumnCells(std::span<const govalue::Value> values)  // NOLINT(google-explicit-constructor)
      : general_(values.data()), size_(values.size()) {}
  explicit ColumnCells(const core::ValueStore& s)
      : general_(s.compact() ? nullptr : s.generalValues().data()),
        words_(s.compact() ? s.words().data() : nullptr),
        type_(s.compactType()),
        size_(s.size()) {}

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Cell i (below size()), a value of its own.
  govalue::Value operator[](size_t i) const {
    if (general_) return general_[i];
    govalue::Word w = words_[i];
    if (type_->kind() == govalue::Kind::String) govalue::retainObj(w.obj);  // the store keeps its own
    return govalue::Value::adopt(type_, w);
  }

  // The general form's cells; null when the column is compact (or empty).
  const govalue::Value* values() const { return general_; }
  // The compact form's payload words and their one type; null otherwise.
  const govalue::Word* words() const { return words_; }
  const govalue::Type* compactType() const { return type_; }

 private:
  const govalue::Value* general_ = nullptr;
  const govalue::Word* words_ = nullptr;
  const govalue::Type* type_ = nullptr;
  size_t size_ = 0;
};

}  // namespace moxela::internal::ccl
