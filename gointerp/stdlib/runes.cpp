// This file implements rune classes and case mapping over the Unicode tables of utf8proc.
#include "gointerp/stdlib/runes.h"

#include <utf8proc.h>

#include <algorithm>

#include "govalue/utf8.h"
#include "gointerp/stdlib/unicode_tables.h"
#include "gointerp/syntax/unicode.h"

namespace gointerp::stdlib::runes {

namespace {

// Sorts runes into Unicode classes, maps their case, and applies case mapping and folding to whole
// UTF-8 strings. Many tests answer ASCII directly and go to the utf8proc tables only above it, by
// way of category, which relies on valid to screen out surrogates and out-of-range numbers.
// simpleFold steps from a rune to the next one that differs only in case, and equalFold repeats
// that step to match two strings.
bool valid(int32_t r) { return r >= 0 && r <= 0x10FFFF && !(r >= 0xD800 && r <= 0xDFFF); }

utf8proc_category_t category(int32_t r) {
  // An invalid rune counts as unassigned, so every class test built on this says false for it.
  return valid(r) ? utf8proc_category(r) : UTF8PROC_CATEGORY_CN;
}

// This and the four tests below rely on utf8proc numbering the categories of one class
// consecutively, here from Lu to Lo.
bool isLetterCategory(utf8proc_category_t c) { return c >= UTF8PROC_CATEGORY_LU && c <= UTF8PROC_CATEGORY_LO; }
bool isMarkCategory(utf8proc_category_t c) { return c >= UTF8PROC_CATEGORY_MN && c <= UTF8PROC_CATEGORY_ME; }
bool isNumberCategory(utf8proc_category_t c) { return c >= UTF8PROC_CATEGORY_ND && c <= UTF8PROC_CATEGORY_NO; }
bool isPunctCategory(utf8proc_category_t c) { return c >= UTF8PROC_CATEGORY_PC && c <= UTF8PROC_CATEGORY_PO; }
bool isSymbolCategory(utf8proc_category_t c) { return c >= UTF8PROC_CATEGORY_SM && c <= UTF8PROC_CATEGORY_SO; }

}  // namespace

bool isSpace(int32_t r) {
  // Negative runes also take this branch and fail both comparisons.
  if (r < 0x80) return r == ' ' || (r >= '\t' && r <= '\r');
  return syntax::IsUnicodeSpace(r);
}
bool isLetter(int32_t r) {
  // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61), while '[' (0x5B)
  // becomes 0x7B, just past 'z'.
  if (r < 0x80) return (r | 0x20) >= 'a' && (r | 0x20) <= 'z';
  return isLetterCategory(category(r));
}
bool isDigit(int32_t r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  // Only decimal digits count; a Roman numeral character passes isNumber but not this.
  return category(r) == UTF8PROC_CATEGORY_ND;
}
bool isNumber(int32_t r) { return isNumberCategory(category(r)); }
bool isUpper(int32_t r) {
  if (r < 0x80) return r >= 'A' && r <= 'Z';
  return category(r) == UTF8PROC_CATEGORY_LU;
}
bool isLower(int32_t r) {
  if (r < 0x80) return r >= 'a' && r <= 'z';
  return category(r) == UTF8PROC_CATEGORY_LL;
}
bool isTitle(int32_t r) { return category(r) == UTF8PROC_CATEGORY_LT; }
// Go's IsControl is about the Latin-1 control characters only.
bool isControl(int32_t r) { return (r >= 0 && r < 0x20) || (r >= 0x7F && r < 0xA0); }
bool isPunct(int32_t r) { return isPunctCategory(category(r)); }
bool isSymbol(int32_t r) { return isSymbolCategory(category(r)); }
bool isMark(int32_t r) { return isMarkCategory(category(r)); }
bool isGraphic(int32_t r) {
  utf8proc_category_t c = category(r);
  return isLetterCategory(c) || isMarkCategory(c) || isNumberCategory(c) || isPunctCategory(c) ||
         isSymbolCategory(c) || c == UTF8PROC_CATEGORY_ZS;
}
bool isPrint(int32_t r) {
  // The ASCII space is the only space that prints; a no-break space (U+00A0) is graphic but not
  // printable.
  if (r == ' ') return true;
  utf8proc_category_t c = category(r);
  return isLetterCategory(c) || isMarkCategory(c) || isNumberCategory(c) || isPunctCategory(c) || isSymbolCategory(c);
}

// Go's tables keep sharp s as it is: it has no simple upper-case mapping.
constexpr int32_t kSharpS = 0xDF;

int32_t toUpper(int32_t r) {
  if (r < 0x80) return r >= 'a' && r <= 'z' ? r - 32 : r;
  return valid(r) && r != kSharpS ? utf8proc_toupper(r) : r;
}
int32_t toLower(int32_t r) {
  if (r < 0x80) return r >= 'A' && r <= 'Z' ? r + 32 : r;
  return valid(r) ? utf8proc_tolower(r) : r;
}
int32_t toTitle(int32_t r) {
  if (r < 0x80) return toUpper(r);
  return valid(r) && r != kSharpS ? utf8proc_totitle(r) : r;
}

int32_t simpleFold(int32_t r) {
  if (r < 0 || r > 0x10FFFF) return r;
  // Classes of simple case folding that ToLower/ToUpper do not walk: K k K, s ſ S, ι ι ͅ Ι...
  const auto* orbit = unicode_data::kCaseOrbit;
  const auto* end = orbit + unicode_data::kCaseOrbitCount;
  // The binary search needs the table sorted by its first column; the second holds the next rune
  // of the class.
  const auto* it = std::lower_bound(orbit, end, uint32_t(r), [](const uint32_t(&p)[2], uint32_t x) { return p[0] < x; });
  if (it != end && (*it)[0] == uint32_t(r)) return int32_t((*it)[1]);
  // Otherwise the class is the rune with its lower- or upper-case form.
  if (int32_t l = toLower(r); l != r) return l;
  // A rune without case comes back unchanged, which equalFold takes as the end of the walk.
  return toUpper(r);
}

std::string mapRunes(std::string_view s, int32_t (*f)(int32_t)) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      // The result is stored as one byte, so f has to map ASCII to ASCII, as toUpper and toLower
      // do.
      out.push_back(char(f(c)));
      ++i;
      continue;
    }
    govalue::utf8::Decoded d = govalue::utf8::DecodeRune(s.substr(i));
    govalue::utf8::AppendRune(out, f(d.rune));
    i += size_t(d.size);
  }
  return out;
}

bool equalFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  // Each side advances by its own rune size, since equal runes may differ in length: 'k' is one
  // byte, the Kelvin sign three.
  while (i < a.size() && j < b.size()) {
    govalue::utf8::Decoded x = govalue::utf8::DecodeRune(a.substr(i));
    govalue::utf8::Decoded y = govalue::utf8::DecodeRune(b.substr(j));
    i += size_t(x.size);
    j += size_t(y.size);
    if (x.rune == y.rune) continue;
    int32_t r = x.rune;
    bool same = false;
    int steps = 0;
    // Follows the folding class of r until it meets the other rune or returns to r; the step limit
    // ends the walk even if r never comes up again.
    for (int32_t f = simpleFold(r); f != r && steps < 4; f = simpleFold(f), ++steps) {
      if (f == y.rune) {
        same = true;
        break;
      }
    }
    if (!same) return false;
  }
  // Both strings must be used up, so "ab" does not match "abc".
  return i == a.size() && j == b.size();
}

}  // namespace gointerp::stdlib::runes
