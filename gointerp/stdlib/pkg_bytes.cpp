// This file implements package bytes: byte-slice searching over the shared text natives, Reader in Go (Buffer in bytes_buffer.cpp).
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
  r.fn("fields", [](Str s) { return byteSlices(text::fields(s)); });
  r.fn("split", [](Str s, Str sep, int64_t save, int64_t n) { return byteSlices(text::split(s, sep, size_t(save), n)); });
  r.fn("replace", [](Str s, Str o, Str n, int64_t k) { return bind::Bytes{text::replace(s, o, n, k)}; });
  r.fn("repeat", [](Str s, int64_t n) { return bind::Bytes{text::repeat(s, n, "bytes")}; });
  r.fn("toUpper", [](Str s) { return bind::Bytes{runes::mapRunes(s, runes::toUpper)}; });
  r.fn("toLower", [](Str s) { return bind::Bytes{runes::mapRunes(s, runes::toLower)}; });
  r.fn("toTitle", [](Str s) { return bind::Bytes{runes::mapRunes(s, runes::toTitle)}; });
  r.fn("title", [](Str s) { return bind::Bytes{text::title(s)}; });
  r.fn("trim", [](Str s, Str cut, bool left, bool right) {
    if (left) s = text::trimLeft(s, cut);
    if (right) s = text::trimRight(s, cut);
    return bind::Bytes{std::string(s)};
  });
  r.fn("trimSpace", [](Str s) { return bind::Bytes{std::string(text::trimSpace(s))}; });
}

}  // namespace

PackageSource bytesPackage() { return embeddedPackage("bytes", natives, kBytesTypes); }

}  // namespace gointerp::stdlib
