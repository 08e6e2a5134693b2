// This file implements package strings: searching, splitting and case natives; Builder, Reader and the func forms in Go.
#include <algorithm>

#include "govalue/memory.h"
#include "govalue/methods.h"
#include "govalue/native.h"
#include "govalue/utf8.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/runes.h"
#include "gointerp/stdlib/textops.h"

namespace gointerp::stdlib {

namespace {

using text::Str;
using govalue::Value;

using TextObj = govalue::NativeObj<std::string>;

// Holds the text storage of Go's strings.Builder and the natives of package strings. A Builder
// keeps one word that points to a native std::string object: textOf finds it, or has newText make
// it on the first write or grow, and bufReset lets it go. Reading natives take an empty word as
// empty text and create nothing. The remaining natives keep no state and work directly on the
// strings they are given.
const govalue::Type* textBufferType() {
  static const govalue::Type* t = govalue::newNativeType(
      "textBuffer", "strings", "strings", [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
  return t;
}

// Makes the text of a Builder's empty textBuffer word.
__attribute__((noinline)) std::string* newText(govalue::Word* w) {
  auto* obj = new TextObj(std::string());
  // This reference belongs to the Builder's word, and bufReset gives it up.
  obj->retain();
  w->obj = obj;
  return &obj->value;
}

// The text behind a Builder's textBuffer word, made on first use when create is set (null otherwise).
inline std::string* textOf(bind::Target b, bool create) {
  govalue::Word* w = b.word;
  if (w->obj) [[likely]] return &static_cast<TextObj*>(w->obj)->value;
  return create ? newText(w) : nullptr;
}

// The natives take a Builder pointer as a bind::Target, so that the interpreter calls them
// on its registers (no Go values, no pointer to the field made per call).
void builderNatives(bind::Registry& r) {
  r.fn("bufWrite", [](bind::Target b, Str s) { textOf(b, true)->append(s); });
  r.fn("bufWriteBytes", [](const Value& b, const Value& p) {
    std::string* t = textOf(bind::Target::of(b.object()), true);
    // A nil slice adds nothing and is turned away before its SliceObj is read.
    if (p.isNilLike()) return;
    govalue::SliceObj* sl = p.sliceObj();
    // Each byte sits in a slot of its own, so the bytes are gathered one at a time and not
    // appended as a block.
    for (int64_t i = 0; i < sl->len(); ++i) t->push_back(char(uint8_t(sl->at(i)->u)));
  });
  r.fn("bufWriteByte", [](bind::Target b, uint8_t c) { textOf(b, true)->push_back(char(c)); });
  r.fn("bufWriteRune", [](bind::Target b, int32_t c) {
    std::string* t = textOf(b, true);
    size_t before = t->size();
    // A value that is no valid rune, such as the surrogate 0xD800, is written as the replacement
    // character.
    govalue::utf8::AppendRune(*t, govalue::utf8::ValidRune(c) ? c : govalue::utf8::RuneError);
    // The growth in size is the number of bytes written: 2 for U+00E9.
    return int64_t(t->size() - before);
  });
  r.fn("bufString", [](bind::Target b) {
    std::string* t = textOf(b, false);
    // Returns a copy, so later writes to the Builder don't change a string already handed out.
    return t ? *t : std::string();
  });
  r.fn("bufLen", [](bind::Target b) {
    std::string* t = textOf(b, false);
    return int64_t(t ? t->size() : 0);
  });
  r.fn("bufCap", [](bind::Target b) {
    std::string* t = textOf(b, false);
    return int64_t(t ? t->capacity() : 0);
  });
  r.fn("bufGrow", [](bind::Target b, int64_t n) {
    std::string* t = textOf(b, true);
    // n is room beyond the present text, not a total: 10 bytes held and n of 20 reserve 30. It has
    // to be zero or more, since it is cast to size_t.
    t->reserve(t->size() + size_t(n));
  });
  r.fn("bufReset", [](bind::Target b) {
    govalue::Object* old = b.word->obj;
    // The word is cleared before the release, so it doesn't point to an object that may be gone.
    // The next write makes a new one.
    b.word->obj = nullptr;
    govalue::releaseObj(old);
  });
}

const NativeType kStringsTypes[] = {{"textBuffer", textBufferType}};

void natives(bind::Registry& r) {
  builderNatives(r);
  // The views compare as unsigned bytes, which is Go's string order too.
  r.fn("Compare", [](Str a, Str b) { return int64_t(a < b ? -1 : a > b ? 1 : 0); });
  // An empty sub is found at position 0, so the answer is true even for an empty s.
  r.fn("Contains", [](Str s, Str sub) { return s.find(sub) != Str::npos; });
  r.fn("ContainsAny", [](Str s, Str chars) { return text::indexAny(s, chars) >= 0; });
  r.fn("ContainsRune", [](Str s, int32_t c) { return text::indexRune(s, c) >= 0; });
  r.fn("Count", [](Str s, Str sub) { return text::count(s, sub); });
  r.fn("EqualFold", [](Str a, Str b) { return runes::equalFold(a, b); });
  r.fn("Fields", [](const govalue::Value& s) { return bind::makeSubstrings(s, text::fields(s.str())); });
  // substr stops at the end of s, so a text shorter than p simply compares unequal.
  r.fn("HasPrefix", [](Str s, Str p) { return s.substr(0, p.size()) == p; });
  // The size test has to come first, as the subtraction would wrap round for a suffix longer than
  // s.
  r.fn("HasSuffix", [](Str s, Str p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; });
  r.fn("Index", [](Str s, Str sub) { return text::index(s, sub); });
  r.fn("IndexAny", [](Str s, Str chars) { return text::indexAny(s, chars); });
  // Searches for a one-byte view of the parameter, so a value of 128 or more is matched as a raw
  // byte and not as a rune.
  r.fn("IndexByte", [](Str s, uint8_t c) { return text::index(s, Str(reinterpret_cast<const char*>(&c), 1)); });
  r.fn("IndexRune", [](Str s, int32_t c) { return text::indexRune(s, c); });
  r.fn("Join", [](const govalue::Value& elems, Str sep) { return bind::joinStrings(elems, sep); });
  r.fn("LastIndex", [](Str s, Str sub) { return text::lastIndex(s, sub); });
  r.fn("LastIndexAny", [](Str s, Str chars) { return text::lastIndexAny(s, chars); });
  r.fn("LastIndexByte", [](Str s, uint8_t c) { return text::lastIndex(s, Str(reinterpret_cast<const char*>(&c), 1)); });
  r.fn("Repeat", [](Str s, int64_t n) { return text::repeat(s, n, "strings"); });
  r.fn("Replace", [](Str s, Str oldS, Str newS, int64_t n) { return text::replace(s, oldS, newS, n); });
  r.fn("SplitN", [](const govalue::Value& s, Str sep, int64_t n) {
    // The 0 is how many bytes of the separator stay on each piece: "a,b" gives "a" and "b".
    return bind::makeSubstrings(s, text::split(s.str(), sep, 0, n));
  });
  r.fn("SplitAfterN", [](const govalue::Value& s, Str sep, int64_t n) {
    // Keeps the whole separator on the piece before it: "a,b" gives "a," and "b".
    return bind::makeSubstrings(s, text::split(s.str(), sep, sep.size(), n));
  });
  r.fn("Title", [](Str s) { return text::title(s); });
  r.fn("ToLower", [](Str s) { return runes::mapRunes(s, runes::toLower); });
  r.fn("ToUpper", [](Str s) { return runes::mapRunes(s, runes::toUpper); });
  r.fn("ToTitle", [](Str s) { return runes::mapRunes(s, runes::toTitle); });
  r.fn("ToValidUTF8", [](Str s, Str rep) { return text::toValidUTF8(s, rep); });
  // The right end is trimmed from what the left trim leaves, so a text made only of cut characters
  // is already empty by then.
  r.fn("Trim", [](Str s, Str cut) { return std::string(text::trimRight(text::trimLeft(s, cut), cut)); });
  r.fn("TrimLeft", [](Str s, Str cut) { return std::string(text::trimLeft(s, cut)); });
  r.fn("TrimRight", [](Str s, Str cut) { return std::string(text::trimRight(s, cut)); });
  // Takes the prefix off once: "aab" without "a" is "ab", whereas TrimLeft with the same argument
  // gives "b".
  r.fn("TrimPrefix", [](Str s, Str p) { return std::string(s.substr(0, p.size()) == p ? s.substr(p.size()) : s); });
  r.fn("TrimSuffix", [](Str s, Str p) {
    // Returns s unchanged when the suffix is longer or doesn't match; the size test again guards
    // the subtraction.
    return std::string(s.size() >= p.size() && s.substr(s.size() - p.size()) == p ? s.substr(0, s.size() - p.size()) : s);
  });
  r.fn("TrimSpace", [](Str s) { return std::string(text::trimSpace(s)); });
  r.fn("replaceAll", [](Str s, std::vector<std::string> oldnew) { return text::replacePairs(s, oldnew); });
}

}  // namespace

PackageSource stringsPackage() { return embeddedPackage("strings", natives, kStringsTypes); }

}  // namespace gointerp::stdlib
