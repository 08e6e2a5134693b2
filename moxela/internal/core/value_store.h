// ValueStore: the elements of a list or table column, held compactly when they
// all share one scalar or string type.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "govalue/value.h"

namespace moxela::internal::core {

using govalue::Value;

// Two forms behind one read interface:
//   general: one Value (16 bytes: type and payload) per element;
//   compact: every element has the same dynamic type (bool, a number kind up to
//            complex64, or a string kind); the type is kept once and each
//            element is its 8-byte payload word (strings hold a reference).
// at(i) gives the same Value in both forms, so results never depend on the form.
//
// general() hands out the mutable vector, converting a compact store once; the
// store stays general until assign() or compactInPlace() is called again.
// Conversion is guarded, so concurrent general() calls are safe; readers of the
// compact form must not overlap a conversion (the owner's job serialises them).
class ValueStore {
 public:
  ValueStore() = default;
  explicit ValueStore(std::vector<Value> values);  // compact when it can be
  ValueStore(const ValueStore& o);
  ValueStore(ValueStore&& o) noexcept;
  ValueStore& operator=(const ValueStore& o);
  ValueStore& operator=(ValueStore&& o) noexcept;
  ~ValueStore();

  // A compact store of float64 numbers.
  static ValueStore ofFloats(std::span<const double> xs);
  // A store of payload words of type t, taking over the references they hold
  // (strings): compact when t allows it.
  static ValueStore adoptWords(const govalue::Type* t, std::vector<govalue::Word> words);
  // Whether values of dynamic type t can be held compactly.
  static bool compactable(const govalue::Type* t);

  size_t size() const { return compact() ? words_.size() : general_.size(); }
  bool empty() const { return size() == 0; }
  // The type every element has, in the compact form; null in the general form.
  const govalue::Type* compactType() const { return type_.load(std::memory_order_acquire); }
  bool compact() const { return compactType() != nullptr; }
  // Whether the store is compact with float64 elements (their numbers are floatAt(i)).
  bool floats() const;
  // The type every element has when it can be held compactly: the compact
  // type, or found by a look at every element of a general store; null
  // when there is none (or the store is empty).
  const govalue::Type* uniformType() const;

  Value at(size_t i) const;
  double floatAt(size_t i) const { return words_[i].f; }
  std::span<const govalue::Word> words() const { return words_; }
  std::span<govalue::Word> words() { return words_; }
  // Reading as from a const vector, so read-only code takes either form. The
  // result is a copy: writes go through general().
  const Value operator[](size_t i) const { return at(i); }
  const Value front() const { return at(0); }
  const Value back() const { return at(size() - 1); }
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;
    Iterator() = default;
    Iterator(const ValueStore* s, size_t i) : s_(s), i_(i) {}
    Value operator*() const { return s_->at(i_); }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    Iterator operator++(int) { return Iterator(s_, i_++); }
    bool operator==(const Iterator& o) const { return i_ == o.i_; }

   private:
    const ValueStore* s_ = nullptr;
    size_t i_ = 0;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

  // The elements of a general store (precondition: !compact()).
  const std::vector<Value>& generalValues() const { return general_; }
  // Every element as a Value, in order.
  std::vector<Value> toValues() const;

  // Trades the payload words of a compact store for others of the same type
  // that hold the same references (a reordering of them, for instance).
  void swapWords(std::vector<govalue::Word>& other) { words_.swap(other); }

  // The mutable elements; a compact store converts to the general form first.
  std::vector<Value>& general();
  // Adds the values at the end, staying compact (or becoming so, when empty)
  // while they have the store's type.
  void append(std::span<const Value> values);
  // Replaces the elements, holding them compactly when they allow it.
  void assign(std::vector<Value> values);
  // Removes the elements at the given ascending, distinct positions (those
  // past the end are ignored), in whichever form the store is held.
  void eraseSorted(std::span<const int64_t> positions);
  // Lets every element go, in whichever form the store is held, keeping the
  // storage (freed with the store).
  void clearKeepingRoom();
  // Turns a general store whose elements allow it into the compact form.
  void compactInPlace();
  void shrinkToFit();

 private:
  void releaseWords();
  void retainWords() const;

  std::vector<Value> general_;
  std::vector<govalue::Word> words_;
  std::atomic<const govalue::Type*> type_{nullptr};
};

// Calls f(const Value&) for every element in order, without converting the store.
template <class F>
void forEachValue(const ValueStore& s, F&& f) {
  if (!s.compact()) {
    for (const Value& v : s.generalValues()) f(v);
    return;
  }
  for (size_t i = 0, n = s.size(); i < n; ++i) f(s.at(i));
}

}  // namespace moxela::internal::core
