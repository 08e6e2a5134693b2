// This file implements string concatenation, slicing, rune decoding and the string conversions.
#include <cstring>
#include <string>

#include "govalue/utf8.h"
#include "gointerp/vm/errors.h"
#include "gointerp/vm/slice_to_array.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::vm {

using govalue::SliceObj;
using govalue::StrObj;

namespace {

// Takes its reference to s before dropping the old string, so storing the same object again does
// not free it.
void setString(Reg& dst, StrObj* s) {
  govalue::Object* old = dst.w0.obj;
  if (s) s->retain();
  dst.w0.obj = s;
  govalue::releaseObj(old);
}

// The empty string is represented by a null pointer, so no object is made for it.
StrObj* makeString(std::string_view s) { return s.empty() ? nullptr : StrObj::make(s); }

SliceObj* newSlice(const Type* elem, int64_t n) { return SliceObj::make(elem, n, n); }

}  // namespace

void stringConcat(Reg& dst, const Reg& a, const Reg& b) {
  std::string_view x = govalue::strView(a.w0), y = govalue::strView(b.w0);
  // If one side is empty the other's object is shared instead of copied.
  if (y.empty()) {
    regSetRef(dst, a.w0.obj);
    return;
  }
  if (x.empty()) {
    regSetRef(dst, b.w0.obj);
    return;
  }
  char* bytes = nullptr;
  StrObj* s = StrObj::makeUninit(x.size() + y.size(), &bytes);
  std::memcpy(bytes, x.data(), x.size());
  std::memcpy(bytes + x.size(), y.data(), y.size());
  // Comes after both copies because dst may be an operand, as in s = s + t, and x would then view
  // bytes that this call can free.
  setString(dst, s);
}

void stringSlice(Reg& dst, const Reg& s, int64_t lo, int64_t hi) {
  std::string_view v = govalue::strView(s.w0);
  int64_t len = int64_t(v.size());
  if (hi < 0 || hi > len || lo < 0 || lo > hi) panicSliceBounds(lo, hi, len, len, false, true);
  // An empty result becomes null and so does not keep the source string alive.
  if (lo == hi) {
    setString(dst, nullptr);
    return;
  }
  if (lo == 0 && hi == len) {
    regSetRef(dst, s.w0.obj);
    return;
  }
  setString(dst, StrObj::substr(static_cast<StrObj*>(s.w0.obj), size_t(lo), size_t(hi - lo)));
}

// i must not exceed the string's length, or substr throws. The two results are the rune and its
// width in bytes; they overwrite w0 without a release, so these registers must not hold
// references.
void runeAt(Reg* dst, const Reg& s, int64_t i) {
  std::string_view v = govalue::strView(s.w0);
  auto d = govalue::utf8::DecodeRune(v.substr(size_t(i)));
  dst[0].w0.i = d.rune;
  dst[1].w0.i = d.size;
}

void convert(ConvKind kind, const Type* target, Reg& dst, const Reg& src) {
  switch (kind) {
    case ConvKind::RuneToString: {
      int64_t r = src.w0.i;
      char buf[4];
      // The range test uses the full 64-bit value, before the cast to Rune, so a large integer
      // becomes RuneError and cannot turn into some other valid rune.
      int n = govalue::utf8::EncodeRune(buf, (r < 0 || r > 0x10FFFF) ? govalue::utf8::RuneError
                                                                       : govalue::utf8::Rune(r));
      setString(dst, makeString(std::string_view(buf, size_t(n))));
      return;
    }
    case ConvKind::BytesToString: {
      auto* s = static_cast<SliceObj*>(src.w0.obj);
      int64_t n = s ? s->len() : 0;
      if (n == 0) {
        setString(dst, nullptr);
        return;
      }
      char* bytes = nullptr;
      StrObj* out = StrObj::makeUninit(size_t(n), &bytes);
      // Slice items are one word each, so the bytes have to be gathered one by one and cannot be
      // copied as a block.
      for (int64_t i = 0; i < n; ++i) bytes[i] = char(s->ptr()[i].u);
      setString(dst, out);
      return;
    }
    case ConvKind::RunesToString: {
      auto* s = static_cast<SliceObj*>(src.w0.obj);
      std::string out;
      int64_t n = s ? s->len() : 0;
      for (int64_t i = 0; i < n; ++i) govalue::utf8::AppendRune(out, govalue::utf8::Rune(s->ptr()[i].i));
      setString(dst, makeString(out));
      return;
    }
    case ConvKind::StringToBytes: {
      std::string_view v = govalue::strView(src.w0);
      // There is no shortcut to null here: an empty string still gets a slice object of length 0,
      // since Go's result is non-nil.
      SliceObj* s = newSlice(target->underlying()->elem(), int64_t(v.size()));
      for (size_t i = 0; i < v.size(); ++i) s->ptr()[i].u = uint8_t(v[i]);
      regSetRef(dst, s);
      return;
    }
    case ConvKind::StringToRunes: {
      std::string_view v = govalue::strView(src.w0);
      // Counting first gives the slice its exact size. For "é!" the count is 2, and pos moves from
      // 0 to 2 to 3 as the runes are decoded.
      int64_t n = govalue::utf8::RuneCount(v);
      SliceObj* s = newSlice(target->underlying()->elem(), n);
      size_t pos = 0;
      for (int64_t i = 0; i < n; ++i) {
        auto d = govalue::utf8::DecodeRune(v.substr(pos));
        s->ptr()[i].i = d.rune;
        pos += size_t(d.size);
      }
      regSetRef(dst, s);
      return;
    }
    case ConvKind::Retype:
      // The representation is the same under both types, so a typed copy is enough.
      regSetTyped(target, dst, &src.w0);
      return;
    case ConvKind::SliceToArray:
      sliceToArray(target, dst, src);
      return;
    case ConvKind::SliceToArrayPtr:
      sliceToArrayPointer(target, dst, src);
      return;
  }
}

}  // namespace gointerp::vm
