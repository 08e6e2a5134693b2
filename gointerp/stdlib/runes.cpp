// This file implements rune classes and case mapping over the C library's Unicode tables.
#include "gointerp/stdlib/runes.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include "govalue/utf8.h"
#include "gointerp/syntax/unicode.h"

namespace gointerp::stdlib::runes {

namespace {

// The C library's UTF-8 character tables, without touching the process's locale.
locale_t utf8Locale() {
  static locale_t l = [] {
    locale_t x = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return x ? x : newlocale(LC_CTYPE_MASK, "C", locale_t(0));
  }();
  return l;
}

bool valid(int32_t r) { return r >= 0 && r <= 0x10FFFF && !(r >= 0xD800 && r <= 0xDFFF); }

}  // namespace

bool isSpace(int32_t r) {
  if (r < 0x80) return r == ' ' || (r >= '\t' && r <= '\r');
  return syntax::IsUnicodeSpace(r);
}
bool isLetter(int32_t r) {
  if (r < 0x80) return (r | 0x20) >= 'a' && (r | 0x20) <= 'z';
  return syntax::IsUnicodeLetter(r);
}
bool isDigit(int32_t r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  return syntax::IsUnicodeDigit(r);
}
bool isNumber(int32_t r) {
  if (isDigit(r)) return true;
  return valid(r) && r >= 0x80 && iswalnum_l(wint_t(r), utf8Locale()) && !isLetter(r);
}
bool isUpper(int32_t r) {
  if (r < 0x80) return r >= 'A' && r <= 'Z';
  return valid(r) && iswupper_l(wint_t(r), utf8Locale());
}
bool isLower(int32_t r) {
  if (r < 0x80) return r >= 'a' && r <= 'z';
  return valid(r) && iswlower_l(wint_t(r), utf8Locale());
}
bool isControl(int32_t r) { return (r >= 0 && r < 0x20) || (r >= 0x7F && r < 0xA0); }
bool isGraphic(int32_t r) { return valid(r) && !isControl(r) && syntax::IsUnicodeGraphic(r); }
bool isPrint(int32_t r) {
  if (r == ' ') return true;
  return isGraphic(r) && !(r != ' ' && isSpace(r));
}
bool isPunct(int32_t r) {
  if (r < 0x80) {
    return (r >= '!' && r <= '/' && r != '$' && r != '+') || (r >= ':' && r <= '@' && r != '<' && r != '=' && r != '>') ||
           (r >= '[' && r <= '`' && r != '^' && r != '`') || r == '_' || r == '{' || r == '}';
  }
  return valid(r) && iswpunct_l(wint_t(r), utf8Locale()) && !isSymbol(r);
}
bool isSymbol(int32_t r) {
  if (r < 0x80) return r == '$' || r == '+' || r == '<' || r == '=' || r == '>' || r == '^' || r == '`' || r == '|' || r == '~';
  // Currency, math and other symbol blocks; the C tables do not separate punctuation from symbols.
  return (r >= 0x20A0 && r <= 0x20CF) || (r >= 0x2100 && r <= 0x214F) || (r >= 0x2190 && r <= 0x23FF) ||
         (r >= 0x2500 && r <= 0x27BF) || (r >= 0x2900 && r <= 0x2BFF) || (r >= 0x1F300 && r <= 0x1FAFF) ||
         r == 0xA2 || r == 0xA3 || r == 0xA4 || r == 0xA5 || r == 0xA6 || r == 0xA8 || r == 0xA9 || r == 0xAC ||
         r == 0xAE || r == 0xAF || r == 0xB0 || r == 0xB1 || r == 0xB4 || r == 0xB8 || r == 0xD7 || r == 0xF7;
}
bool isMark(int32_t r) {
  return (r >= 0x300 && r <= 0x36F) || (r >= 0x1AB0 && r <= 0x1AFF) || (r >= 0x1DC0 && r <= 0x1DFF) ||
         (r >= 0x20D0 && r <= 0x20FF) || (r >= 0xFE20 && r <= 0xFE2F);
}

int32_t toUpper(int32_t r) {
  if (r < 0x80) return r >= 'a' && r <= 'z' ? r - 32 : r;
  return valid(r) ? int32_t(towupper_l(wint_t(r), utf8Locale())) : r;
}
int32_t toLower(int32_t r) {
  if (r < 0x80) return r >= 'A' && r <= 'Z' ? r + 32 : r;
  return valid(r) ? int32_t(towlower_l(wint_t(r), utf8Locale())) : r;
}
int32_t toTitle(int32_t r) {
  // Digraphs have their own title-case forms.
  switch (r) {
    case 0x01C4: case 0x01C5: case 0x01C6: return 0x01C5;
    case 0x01C7: case 0x01C8: case 0x01C9: return 0x01C8;
    case 0x01CA: case 0x01CB: case 0x01CC: return 0x01CB;
    case 0x01F1: case 0x01F2: case 0x01F3: return 0x01F2;
    default: return toUpper(r);
  }
}

int32_t simpleFold(int32_t r) {
  if (r < 0 || r > 0x10FFFF) return r;
  // The orbit of a rune: its other case forms, in increasing order, wrapping around.
  int32_t cands[3] = {toUpper(r), toLower(r), toTitle(r)};
  int32_t best = -1, smallest = r;
  for (int32_t c : cands) {
    if (c > r && (best < 0 || c < best)) best = c;
    if (c < smallest) smallest = c;
  }
  if (r == 'k' || r == 'K') return r == 'K' ? 'k' : 0x212A;
  if (r == 0x212A) return 'K';
  if (r == 's' || r == 'S') return r == 'S' ? 's' : 0x17F;
  if (r == 0x17F) return 'S';
  return best >= 0 ? best : smallest;
}

std::string mapRunes(std::string_view s, int32_t (*f)(int32_t)) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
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
  while (i < a.size() && j < b.size()) {
    govalue::utf8::Decoded x = govalue::utf8::DecodeRune(a.substr(i));
    govalue::utf8::Decoded y = govalue::utf8::DecodeRune(b.substr(j));
    i += size_t(x.size);
    j += size_t(y.size);
    if (x.rune == y.rune) continue;
    int32_t r = x.rune;
    bool same = false;
    int steps = 0;
    for (int32_t f = simpleFold(r); f != r && steps < 4; f = simpleFold(f), ++steps) {
      if (f == y.rune) {
        same = true;
        break;
      }
    }
    if (!same) return false;
  }
  return i == a.size() && j == b.size();
}

}  // namespace gointerp::stdlib::runes
