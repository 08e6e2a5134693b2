// This file implements StoreBuilder: the switch from the compact to the
// general form when a value of another type arrives.
#include "moxela/internal/core/store_builder.h"

#include <algorithm>

namespace moxela::internal::core {

StoreBuilder::StoreBuilder(size_t expected) : expected_(expected) {
  if (expected == 0) return;
  words_.reserve(expected);
}

StoreBuilder::~StoreBuilder() {
  if (texts_)
    for (const govalue::Word& w : words_) govalue::releaseObj(w.obj);
}

void StoreBuilder::addSlow(const Value& v) {
  if (!general_ && !type_ && ValueStore::compactable(v.type())) {
    // The first value fixes the type.
    type_ = v.type();
    texts_ = type_->kind() == govalue::Kind::String;
    add(v);
    return;
  }
  if (!general_) {
    // Another type: the words so far become values (their references move).
    general_ = true;
    values_.reserve(std::max(expected_, words_.size() + 1));
    for (const govalue::Word& w : words_) values_.push_back(Value::adopt(type_, w));
    std::vector<govalue::Word>().swap(words_);
    texts_ = false;
  }
  values_.push_back(v);
}

ValueStore StoreBuilder::finish() {
  if (words_.size() < words_.capacity() / 2) words_.shrink_to_fit();
  if (values_.size() < values_.capacity() / 2) values_.shrink_to_fit();
  ValueStore out;
  if (general_) {
    out.general() = std::move(values_);
  } else if (type_) {
    out = ValueStore::adoptWords(type_, std::move(words_));
  }
  type_ = nullptr;
  texts_ = general_ = false;
  words_.clear();
  values_.clear();
  return out;
}

}  // namespace moxela::internal::core
