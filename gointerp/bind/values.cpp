// This file implements the helpers that build and read slices, pointers and errors for natives.
#include "gointerp/bind/values.h"

#include <functional>
#include <type_traits>
#include <utility>

#include "govalue/errors.h"
#include "govalue/methods.h"
#include "govalue/slot_lock.h"

namespace gointerp::bind {

using govalue::Box;
using govalue::Kind;
using govalue::SliceObj;
using govalue::Type;
using govalue::Value;
using govalue::Word;

Value makeSlice(const Type* sliceType, std::span<const Value> items) {
  // No items gives a nil slice, not an allocated one of length zero. makeStrings inherits this, so
  // callers can't tell the two apart in the result.
  if (items.empty()) return Value::nilOf(sliceType);
  const Type* elem = sliceType->underlying()->elem();
  auto* s = SliceObj::make(elem, int64_t(items.size()), int64_t(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    Word* w = s->at(int64_t(i));
    // toWords writes as if into raw storage, as its use on the uninitialised tmp in setElement
    // shows. Whatever the fresh slot holds must be released first or it would be lost.
    govalue::destroyWords(elem, w);
    items[i].toWords(elem, w);
  }
  return Value::ofObject(sliceType, s);
}

Value makeBytes(const Type* sliceType, std::string_view bytes) {
  if (bytes.empty()) return Value::nilOf(sliceType);
  auto* s = SliceObj::make(sliceType->underlying()->elem(), int64_t(bytes.size()), int64_t(bytes.size()));
  // The cast to uint8_t comes before widening, so where char is signed the byte 0xFF is stored as
  // 255 and not as a sign-extended huge number.
  for (size_t i = 0; i < bytes.size(); ++i) s->at(int64_t(i))->u = uint8_t(bytes[i]);
  return Value::ofObject(sliceType, s);
}

Value makeBytes(std::string_view s) {
  static const Type* const bytesType = govalue::sliceOf(govalue::types::Uint8());
  return makeBytes(bytesType, s);
}

std::string bytesOf(const Value& v) {
  if (v.kind() == Kind::String) return v.toString();
  std::string out;
  // Values that are neither string nor slice, and nil slices, give an empty string rather than an
  // error.
  if (v.kind() != Kind::Slice || !v.object()) return out;
  SliceObj* s = v.sliceObj();
  out.resize(size_t(s->len()));
  for (int64_t i = 0; i < s->len(); ++i) out[size_t(i)] = char(uint8_t(s->at(i)->u));
  return out;
}

std::vector<Value> elementsOf(const Value& v) {
  std::vector<Value> out;
  if (v.isNilLike()) return out;
  int64_t n = v.len();
  out.reserve(size_t(n));
  for (int64_t i = 0; i < n; ++i) out.push_back(v.index(i));
  return out;
}

namespace {

// A value whose use runs no Go code (no methods, nothing inside with methods): nothing can
// change the slice holding it meanwhile.
bool inertValue(const Type* t) {
  // A value without a type is a nil interface, which has no code to run.
  if (!t) return true;
  const Kind k = t->kind();
  return (k == Kind::Bool || isNumeric(k) || k == Kind::String) && t->methods().empty();
}

}  // namespace

// values() ends up looking either straight at the slice's own storage or at copies_. An empty, nil
// or non-slice argument leaves the view empty.
AnyValues::AnyValues(const Value& v) {
  SliceObj* s = v.kind() == Kind::Slice ? v.sliceObj() : nullptr;
  if (!s || s->len() == 0) return;
  // An interface item is its type word and its payload word, as a Value holds them.
  static_assert(sizeof(Value) == 2 * sizeof(Word) && std::is_standard_layout_v<Value>);
  std::span<const Value> items(reinterpret_cast<const Value*>(s->ptr()), size_t(s->len()));
  bool inPlace = s->elem()->kind() == Kind::Interface && !govalue::slotsShared();
  // inPlace is tested first in the loop condition, so items is never read when the elements are
  // not interfaces and the cast above would not describe them. A single item that is not inert
  // sends the whole slice to the copying path.
  for (size_t i = 0; inPlace && i < items.size(); ++i) inPlace = inertValue(items[i].type());
  if (inPlace) {
    view_ = items;
    return;
  }
  copies_ = elementsOf(v);
  // view_ must be set after copies_ is filled, since filling the vector decides where its storage
  // lies.
  view_ = copies_;
}

Value makeStrings(const Type* sliceType, std::span<const std::string> items) {
  std::vector<Value> vs;
  vs.reserve(items.size());
  const Type* elem = sliceType->underlying()->elem();
  for (const std::string& s : items) vs.push_back(Value::ofString(elem, s));
  return makeSlice(sliceType, vs);
}

Value makeSubstrings(const Value& s, std::span<const std::string_view> parts) {
  static const Type* const sliceType = govalue::sliceOf(govalue::types::String());
  if (parts.empty()) return makeStrings(sliceType, {});
  const Type* elem = sliceType->underlying()->elem();
  auto* out = SliceObj::make(elem, int64_t(parts.size()), int64_t(parts.size()));
  // The slice gets its owning Value before any piece is made, so it is not left without an owner
  // if a later allocation throws.
  Value result = Value::ofObject(sliceType, out);
  auto* base = static_cast<govalue::StrObj*>(s.object());
  const std::string_view whole = s.str();
  // std::less_equal gives a total order even for pointers into unrelated buffers, where the
  // built-in operator promises none. Without a string object behind s there is nothing to share,
  // so each non-empty part is copied.
  const auto inside = [&](std::string_view p) {
    return base && std::less_equal<>()(whole.data(), p.data()) && std::less_equal<>()(p.data() + p.size(), whole.data() + whole.size());
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string_view p = parts[i];
    if (p.empty()) continue;  // the zero word is ""
    // A shared piece is described by offset and length: with s "a,bc" and the part "bc" viewed
    // inside it, the offset is 2 and the size 2.
    govalue::StrObj* piece = inside(p) ? govalue::StrObj::substr(base, size_t(p.data() - whole.data()), p.size())
                                       : govalue::StrObj::make(p);
    Value::ofObject(elem, piece).toWords(elem, out->at(int64_t(i)));
  }
  return result;
}

std::string joinStrings(const Value& elems, std::string_view sep) {
  std::string out;
  if (elems.isNilLike()) return out;
  SliceObj* s = elems.sliceObj();
  const int64_t n = s->len();
  if (govalue::slotsShared()) [[unlikely]] {
    // Goroutines may replace elements meanwhile: each one is read as a counted value.
    for (int64_t i = 0; i < n; ++i) {
      if (i) out += sep;
      // The Value returned by index lives to the end of this statement, so the view from str()
      // stays valid while it is appended.
      out += elems.index(i).str();
    }
    return out;
  }
  // Three elements joined with ", " need 2 * 2 = 4 separator bytes. The n > 0 test keeps an empty
  // slice from turning n - 1 into a huge size_t.
  size_t total = n > 0 ? sep.size() * size_t(n - 1) : 0;
  // From here on the elements are read through bare views, without taking a reference. That relies
  // on the slotsShared test above having ruled out concurrent writers.
  for (int64_t i = 0; i < n; ++i) total += govalue::strView(*s->at(i)).size();
  out.reserve(total);
  for (int64_t i = 0; i < n; ++i) {
    if (i) out += sep;
    out += govalue::strView(*s->at(i));
  }
  return out;
}

std::vector<std::string> stringsOf(const Value& v) {
  std::vector<std::string> out;
  for (const Value& e : elementsOf(v)) out.push_back(e.toString());
  return out;
}

void setElement(const Value& slice, int64_t i, const Value& v) {
  SliceObj* s = slice.sliceObj();
  const Type* elem = slice.type()->underlying()->elem();
  // Two words are enough for an interface element, which is a type word and a payload word. The
  // value is converted here first, then assigned over the old element, and the temporary's own
  // hold is released last.
  Word tmp[2];
  v.toWords(elem, tmp);
  govalue::assignWords(elem, s->at(i), tmp);
  govalue::destroyWords(elem, tmp);
}

void swapElements(const Value& slice, int64_t i, int64_t j) {
  if (i == j) return;
  SliceObj* s = slice.sliceObj();
  govalue::swapValues(s->elem(), s->at(i), s->at(j));
}

Value load(const Value& ptr) { return ptr.deref(); }

void store(const Value& ptr, const Value& v) {
  // Storing through nil raises the Go runtime panic before the pointer's target is touched.
  if (!ptr.object()) govalue::panicRuntime("invalid memory address or nil pointer dereference");
  const Type* elem = ptr.type()->underlying()->elem();
  Word tmp[2];
  v.toWords(elem, tmp);
  if (elem->isBoxedValue()) {
    // For a boxed type, tmp[0] refers to a box holding the new contents. They are copied into the
    // existing box, so other pointers to it see the change; replacing the box would cut them off.
    static_cast<Box*>(ptr.object())->assignFrom(*static_cast<const Box*>(tmp[0].obj));
  } else {
    govalue::assignWords(elem, govalue::pointerTarget(ptr.object()), tmp);
  }
  govalue::destroyWords(elem, tmp);
}

Value newPointer(const Value& v) {
  const Type* t = v.type();
  const Type* pt = govalue::pointerTo(t);
  // A boxed value is cloned, so later writes through the pointer do not reach v. Other types get a
  // new cell of one item instead.
  if (t->isBoxedValue()) return Value::ofObject(pt, Box::clone(*v.box()));
  Box* cell = Box::makeItems(t, 1);
  // The cell's initial contents are released before toWords overwrites them, for the same reason
  // as in makeSlice.
  govalue::destroyWords(t, cell->data());
  v.toWords(t, cell->data());
  return Value::ofObject(pt, cell);
}

Value errorOrNil(std::string_view text) { return text.empty() ? Value() : govalue::errors::New(text); }

void panicText(std::string_view text) { throw govalue::GoPanic(Value::String(text)); }

}  // namespace gointerp::bind
