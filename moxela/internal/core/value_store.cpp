// This file implements ValueStore: its two forms and the conversions between them.
#include "moxela/internal/core/value_store.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace moxela::internal::core {

using govalue::Kind;
using govalue::Word;

namespace {

// Conversions to the general form are rare; one lock for all stores keeps each store small.
std::mutex& conversionLock() {
  static std::mutex m;
  return m;
}

bool isStringType(const govalue::Type* t) { return t->kind() == Kind::String; }

}  // namespace

// A string payload is a reference, yet strings pass before the payloadIsRef() test because this
// class counts the references its words hold. The other kinds are picked by their order in Kind,
// from Bool to Complex64, so the range depends on that order.
bool ValueStore::compactable(const govalue::Type* t) {
  if (!t) return false;
  Kind k = t->kind();
  if (k == Kind::String) return true;
  return k >= Kind::Bool && k <= Kind::Complex64 && !govalue::payloadIsRef(t);
}

ValueStore::ValueStore(std::vector<Value> values) { assign(std::move(values)); }

ValueStore::ValueStore(const ValueStore& o) : general_(o.general_), words_(o.words_) {
  // The type is set before retainWords(), which reads it to decide whether the copied words need
  // references of their own.
  type_.store(o.compactType(), std::memory_order_release);
  retainWords();
}

ValueStore::ValueStore(ValueStore&& o) noexcept
    : general_(std::move(o.general_)), words_(std::move(o.words_)) {
  // The references move with the words, so no count changes; taking the type from o leaves it an
  // empty general store.
  type_.store(o.type_.exchange(nullptr), std::memory_order_release);
  o.words_.clear();
}

ValueStore& ValueStore::operator=(const ValueStore& o) {
  if (this != &o) {
    // The copy is made in full before the old elements go, so a copy that throws leaves this store
    // as it was.
    ValueStore copy(o);
    *this = std::move(copy);
  }
  return *this;
}

ValueStore& ValueStore::operator=(ValueStore&& o) noexcept {
  if (this != &o) {
    // Must come before words_ and type_ are replaced, since it needs the old values of both.
    releaseWords();
    general_ = std::move(o.general_);
    words_ = std::move(o.words_);
    o.words_.clear();
    type_.store(o.type_.exchange(nullptr), std::memory_order_release);
  }
  return *this;
}

ValueStore::~ValueStore() { releaseWords(); }

// An empty span gives a general store, for which floats() is false.
ValueStore ValueStore::ofFloats(std::span<const double> xs) {
  std::vector<Word> words(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) words[i].f = xs[i];
  return adoptWords(govalue::types::Float64(), std::move(words));
}

ValueStore ValueStore::adoptWords(const govalue::Type* t, std::vector<Word> words) {
  ValueStore s;
  if (words.empty()) return s;  // empty stores are general, as assign() leaves them
  if (!compactable(t)) {
    std::vector<Value> values;
    values.reserve(words.size());
    for (const Word& w : words) values.push_back(Value::adopt(t, w));
    s.general_ = std::move(values);
    return s;
  }
  s.words_ = std::move(words);
  s.type_.store(t, std::memory_order_release);
  return s;
}

bool ValueStore::floats() const { return compactType() == govalue::types::Float64(); }

const govalue::Type* ValueStore::uniformType() const {
  if (const govalue::Type* t = compactType()) return t;
  if (general_.empty() || !compactable(general_.front().type())) return nullptr;
  const govalue::Type* t = general_.front().type();
  for (const Value& v : general_)
    if (v.type() != t) return nullptr;
  return t;
}

Value ValueStore::at(size_t i) const {
  const govalue::Type* t = compactType();
  if (!t) return general_[i];
  Word w = words_[i];
  // The word keeps its reference while the returned Value adopts one, so a second is needed. The
  // index is not checked.
  if (isStringType(t)) govalue::retainObj(w.obj);
  return Value::adopt(t, w);
}

std::vector<Value> ValueStore::toValues() const {
  if (!compact()) return general_;
  std::vector<Value> out;
  out.reserve(words_.size());
  for (size_t i = 0; i < words_.size(); ++i) out.push_back(at(i));
  return out;
}

std::vector<Value>& ValueStore::general() {
  if (!compact()) return general_;
  std::lock_guard<std::mutex> lock(conversionLock());
  // The type is read again under the lock because another thread may have converted the store
  // while this one waited; the mutex gives the ordering, so a relaxed load is enough.
  if (const govalue::Type* t = type_.load(std::memory_order_relaxed)) {
    std::vector<Value> values;
    values.reserve(words_.size());
    // The words' references move into the values.
    for (const Word& w : words_) values.push_back(Value::adopt(t, w));
    // The values are in place before the store says so; the words go last.
    general_ = std::move(values);
    type_.store(nullptr, std::memory_order_release);
    std::vector<Word>().swap(words_);
  }
  return general_;
}

void ValueStore::append(std::span<const Value> values) {
  if (values.empty()) return;
  // An empty general store takes its type from the first new value: [1.5, 2.0] makes it compact
  // with float64, and a later string turns it general. A general store that has elements stays
  // general, even if the new values share one type.
  const govalue::Type* t = compactType();
  bool empty = !t && general_.empty();
  if (empty && compactable(values.front().type())) t = values.front().type();
  bool same = t && std::all_of(values.begin(), values.end(), [&](const Value& v) { return v.type() == t; });
  if (!same) {
    std::vector<Value>& all = general();
    all.insert(all.end(), values.begin(), values.end());
    return;
  }
  // Room grows by doubling, so appending values one at a time stays linear.
  if (words_.capacity() < words_.size() + values.size())
    words_.reserve(std::max(words_.size() + values.size(), 2 * words_.capacity()));
  bool texts = isStringType(t);
  for (const Value& v : values) {
    words_.push_back(v.word());
    if (texts) govalue::retainObj(v.word().obj);
  }
  if (empty) type_.store(t, std::memory_order_release);
}

void ValueStore::assign(std::vector<Value> values) {
  // Releasing needs the old type, and compactInPlace() returns at once unless the type is null, so
  // the type is cleared between the two.
  releaseWords();
  std::vector<Word>().swap(words_);
  type_.store(nullptr, std::memory_order_release);
  general_ = std::move(values);
  compactInPlace();
}

namespace {

// Closes the gaps left by removing items[positions...], in place; removed(item)
// is called on each removed item before it is overwritten.
template <class T, class Removed>
void closeUp(std::vector<T>& items, std::span<const int64_t> positions, Removed&& removed) {
  // With items a b c d e and positions 1 and 3, c moves to slot 1, e to slot 2, and the size
  // becomes 3. A repeated position would never match again and would block those after it, hence
  // distinct and ascending.
  size_t w = size_t(positions.front()), k = 0;
  // Without this return, the resize at the end would lengthen the vector when the first position
  // lies past it.
  if (w >= items.size()) return;
  for (size_t r = w; r < items.size(); ++r) {
    if (k < positions.size() && size_t(positions[k]) == r) {
      removed(items[r]);
      ++k;
      continue;
    }
    items[w++] = std::move(items[r]);
  }
  items.resize(w);
}

}  // namespace

void ValueStore::eraseSorted(std::span<const int64_t> positions) {
  if (positions.empty()) return;
  const govalue::Type* t = compactType();
  // Values drop their own references when overwritten or destroyed, so nothing is left to do for a
  // removed one; words need the explicit release below.
  if (!t) return closeUp(general_, positions, [](Value&) {});
  bool texts = isStringType(t);
  closeUp(words_, positions, [&](Word& w) {
    if (texts) govalue::releaseObj(w.obj);
  });
}

void ValueStore::clearKeepingRoom() {
  // The type is left alone, so a compact store stays compact with no words.
  releaseWords();
  words_.clear();
  general_.clear();
}

void ValueStore::compactInPlace() {
  if (compact() || general_.empty()) return;
  const govalue::Type* t = general_.front().type();
  if (!compactable(t)) return;
  for (const Value& v : general_)
    if (v.type() != t) return;
  std::vector<Word> words(general_.size());
  for (size_t i = 0; i < general_.size(); ++i) words[i] = general_[i].word();
  words_ = std::move(words);
  // The type goes in before retainWords(), which does nothing while it is null.
  type_.store(t, std::memory_order_release);
  retainWords();  // the words' own references, before the values let theirs go
  std::vector<Value>().swap(general_);
}

void ValueStore::shrinkToFit() {
  general_.shrink_to_fit();
  words_.shrink_to_fit();
}

// Only the counts drop; the words stay in place, so the caller must clear, replace or destroy them
// before they are read or released again.
void ValueStore::releaseWords() {
  const govalue::Type* t = compactType();
  if (!t || !isStringType(t)) return;
  for (const Word& w : words_) govalue::releaseObj(w.obj);
}

void ValueStore::retainWords() const {
  const govalue::Type* t = compactType();
  if (!t || !isStringType(t)) return;
  for (const Word& w : words_) govalue::retainObj(w.obj);
}

}  // namespace moxela::internal::core
