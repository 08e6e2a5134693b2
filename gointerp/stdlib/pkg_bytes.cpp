// This file implements package bytes: byte-slice searching over the shared text natives, Reader in Go (Buffer in bytes_buffer.cpp).
#include <algorithm>

#include "gointerp/stdlib/byte_slices.h"
#include "gointerp/stdlib/bytes_buffer.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/runes.h"
#include "gointerp/stdlib/textops.h"

namespace gointerp::stdlib {

namespace {

using text::Str;

std::vector<govalue::Value> byteSlices(const std::vector<Str>& parts) {
  std::vector<govalue::Value> out;
  out.reserve(parts.size());
  for (Str p : parts) out.push_back(bind::makeBytes(p));
  return out;
}

const govalue::Type* bytesType() {
  static const govalue::Type* t = govalue::sliceOf(govalue::types::Uint8());
  return t;
}

// The bytes of b, packed.
std::string packed(const govalue::Value& b) {
  std::string out(size_t(byteLen(b)), '\0');
  readBytes(b, int64_t(out.size()), reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

// The parts of b at views of its packed bytes, as slices of b's own items (as Go's
// subslices, they share them): each part's capacity ends at its length, the last one's at
// b's capacity when lastKeepsCap. The result has capacity cap.
const govalue::Type* bytesSlicesType() {
  static const govalue::Type* t = govalue::sliceOf(bytesType());
  return t;
}

govalue::Value subslices(const govalue::Value& b, std::string_view bytes, const std::vector<Str>& parts,
                         bool lastKeepsCap, int64_t cap) {
  auto* out = govalue::SliceObj::make(bytesType(), int64_t(parts.size()), std::max<int64_t>(cap, int64_t(parts.size())));
  govalue::Value result = govalue::Value::ofObject(bytesSlicesType(), out);
  const govalue::SliceObj* s = b.isNilLike() ? nullptr : b.sliceObj();
  govalue::Box* backing = s ? s->backing() : nullptr;
  const size_t base = backing ? size_t(s->ptr() - backing->data()) : 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    const int64_t off = int64_t(parts[k].data() - bytes.data());
    const int64_t len = int64_t(parts[k].size());
    if (!s) continue;  // the parts of a nil slice are nil
    const bool last = k + 1 == parts.size();
    const int64_t partCap = last && lastKeepsCap ? s->cap() - off : len;
    auto* part = new govalue::SliceObj(backing, backing ? base + size_t(off) : 0, len, partCap);
    part->retain();
    out->at(int64_t(k))->obj = part;
  }
  return result;
}

// Go's capacity for the result of splitting n bytes into at most limit parts.
int64_t splitCap(int64_t n, bool explode, int64_t limit, size_t parts) {
  if (explode) return limit <= 0 || limit > n ? n : limit;
  return limit < 0 ? int64_t(parts) : std::min(limit, n + 1);
}

const NativeType kBytesTypes[] = {{"byteStore", bytesStoreType}};

void natives(bind::Registry& r) {
  bytesBufferNatives(r);
  r.fn("index", [](Str s, Str sub) { return text::index(s, sub); });
  // Reads the slice's items where they are: no copy of the bytes as a string.
  r.fn("indexByte", [](const govalue::Value& b, uint8_t c) -> int64_t {
    if (b.isNilLike()) return -1;
    const govalue::SliceObj* s = b.sliceObj();
    for (int64_t i = 0; i < s->len(); ++i)
      if (uint8_t(s->at(i)->u) == c) return i;
    return -1;
  });
  r.fn("lastIndex", [](Str s, Str sub) { return text::lastIndex(s, sub); });
  r.fn("indexAny", [](Str s, Str chars) { return text::indexAny(s, chars); });
  r.fn("lastIndexAny", [](Str s, Str chars) { return text::lastIndexAny(s, chars); });
  r.fn("indexRune", [](Str s, int32_t c) { return text::indexRune(s, c); });
  r.fn("count", [](Str s, Str sub) { return text::count(s, sub); });
  r.fn("equalFold", [](Str a, Str b) { return runes::equalFold(a, b); });
  r.fn("fields", [](const govalue::Value& b) {
    const std::string bytes = packed(b);
    std::vector<Str> parts = text::fields(bytes);
    return subslices(b, bytes, parts, false, int64_t(parts.size()));
  });
  r.fn("split", [](const govalue::Value& b, Str sep, int64_t save, int64_t n) {
    if (n == 0) return govalue::Value::nilOf(bytesSlicesType());
    const std::string bytes = packed(b);
    std::vector<Str> parts = text::split(bytes, sep, size_t(save), n);
    return subslices(b, bytes, parts, true, splitCap(int64_t(bytes.size()), sep.empty(), n, parts.size()));
  });
  // Join of two or more slices: one new slice of exactly the joined length.
  r.fn("join", [](const govalue::Value& parts, const govalue::Value& sep) {
    const govalue::SliceObj* ps = parts.sliceObj();
    const int64_t sepLen = byteLen(sep);
    int64_t total = sepLen * (ps->len() - 1);
    for (int64_t i = 0; i < ps->len(); ++i) {
      const auto* p = static_cast<const govalue::SliceObj*>(ps->at(i)->obj);
      total += p ? p->len() : 0;
    }
    auto* out = govalue::SliceObj::make(govalue::types::Uint8(), total, total);
    govalue::Value result = govalue::Value::ofObject(bytesType(), out);
    govalue::Word* w = out->ptr();
    for (int64_t i = 0; i < ps->len(); ++i) {
      if (i > 0 && sepLen > 0) w = std::copy_n(sep.sliceObj()->ptr(), sepLen, w);
      if (const auto* p = static_cast<const govalue::SliceObj*>(ps->at(i)->obj)) w = std::copy_n(p->ptr(), p->len(), w);
    }
    return result;
  });
  r.fn("replace", [](Str s, Str o, Str n, int64_t k) { return bind::Bytes{text::replace(s, o, n, k)}; });
  r.fn("repeat", [](Str s, int64_t n) { return bind::Bytes{text::repeat(s, n, "bytes")}; });
  r.fn("toUpper", [](Str s) { return bind::Bytes{runes::mapRunes(s, runes::toUpper)}; });
  r.fn("toLower", [](Str s) { return bind::Bytes{runes::mapRunes(s, runes::toLower)}; });
  r.fn("toTitle", [](Str s) { return bind::Bytes{runes::mapRunes(s, runes::toTitle)}; });
  r.fn("title", [](Str s) { return bind::Bytes{text::title(s)}; });
  // Offsets of the kept part inside s.
  auto bounds = [](Str s, Str kept) {
    const int64_t start = kept.data() - s.data();
    return std::tuple<int64_t, int64_t>{start, start + int64_t(kept.size())};
  };
  r.fn("trimBounds", [bounds](Str s, Str cut, bool left, bool right) {
    Str kept = s;
    if (left) kept = text::trimLeft(kept, cut);
    if (right) kept = text::trimRight(kept, cut);
    return bounds(s, kept);
  });
  r.fn("trimSpaceBounds", [bounds](Str s) { return bounds(s, text::trimSpace(s)); });
}

}  // namespace

PackageSource bytesPackage() { return embeddedPackage("bytes", natives, kBytesTypes); }

}  // namespace gointerp::stdlib
