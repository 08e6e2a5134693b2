// This file implements the byte-string operations of strings and bytes with Go's edge cases.
#include "gointerp/stdlib/textops.h"

#include <algorithm>
#include <cstring>

#include "govalue/utf8.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/runes.h"

namespace gointerp::stdlib::text {

namespace u8 = govalue::utf8;

// An empty sub is found at 0 here, and at s.size() by lastIndex.
int64_t index(Str s, Str sub) {
  size_t i = s.find(sub);
  return i == Str::npos ? -1 : int64_t(i);
}

int64_t lastIndex(Str s, Str sub) {
  size_t i = s.rfind(sub);
  return i == Str::npos ? -1 : int64_t(i);
}

namespace {

// An invalid byte decodes to RuneError, so bad bytes in the text match any bad byte, or an encoded
// U+FFFD, in chars.
bool containsRune(Str chars, int32_t r) {
  for (size_t i = 0; i < chars.size();) {
    u8::Decoded d = u8::DecodeRune(chars.substr(i));
    if (d.rune == r) return true;
    i += size_t(d.size);
  }
  return false;
}

}  // namespace

// Steps by whole runes but returns a byte offset: 'y' in "héy" is at 3, since é takes two bytes.
int64_t indexAny(Str s, Str chars) {
  if (chars.empty()) return -1;
  for (size_t i = 0; i < s.size();) {
    u8::Decoded d = u8::DecodeRune(s.substr(i));
    if (containsRune(chars, d.rune)) return int64_t(i);
    i += size_t(d.size);
  }
  return -1;
}

int64_t lastIndexAny(Str s, Str chars) {
  if (chars.empty()) return -1;
  for (size_t i = s.size(); i > 0;) {
    u8::Decoded d = u8::DecodeLastRune(s.substr(0, i));
    // Moving i back before the test makes it the offset where the rune starts.
    i -= size_t(d.size);
    if (containsRune(chars, d.rune)) return int64_t(i);
  }
  return -1;
}

int64_t indexRune(Str s, int32_t r) {
  // Bytes of multi-byte runes are all 0x80 or above, so a plain byte search cannot hit the middle
  // of one.
  if (r >= 0 && r < 0x80) return index(s, Str(std::string(1, char(r))));
  // Invalid bytes also count as RuneError, and a search for its three-byte encoding would miss
  // them.
  if (r == u8::RuneError) {
    for (size_t i = 0; i < s.size();) {
      u8::Decoded d = u8::DecodeRune(s.substr(i));
      if (d.rune == u8::RuneError) return int64_t(i);
      i += size_t(d.size);
    }
    return -1;
  }
  // Surrogates and values outside the Unicode range have no encoding to search for.
  if (!u8::ValidRune(r)) return -1;
  std::string enc;
  u8::AppendRune(enc, r);
  return index(s, enc);
}

int64_t count(Str s, Str sub) {
  // An empty sub matches before each rune and at the end, so "héy" gives 4.
  if (sub.empty()) return u8::RuneCount(s) + 1;
  int64_t n = 0;
  // Resuming after the match counts without overlap: "aa" occurs twice in "aaaa".
  for (size_t i = s.find(sub); i != Str::npos; i = s.find(sub, i + sub.size())) ++n;
  return n;
}

// The pieces are views into s, so the text behind s must outlive them; the same holds for split.
std::vector<Str> fields(Str s) {
  std::vector<Str> out;
  // The width of the rune at i and whether it is white space (ASCII without decoding).
  auto at = [&](size_t i, bool& space) -> size_t {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      space = c == ' ' || (c >= '\t' && c <= '\r');
      return 1;
    }
    u8::Decoded d = u8::DecodeRune(s.substr(i));
    space = runes::isSpace(d.rune);
    return size_t(d.size);
  };
  size_t i = 0;
  bool space = false;
  while (i < s.size()) {
    while (i < s.size()) {
      size_t w = at(i, space);
      if (!space) break;
      i += w;
    }
    size_t start = i;
    while (i < s.size()) {
      size_t w = at(i, space);
      if (space) break;
      i += w;
    }
    // Trailing white space leaves start equal to i, and no empty field is added.
    if (i > start) out.emplace_back(s.substr(start, i - start));
  }
  return out;
}

std::string join(const std::vector<std::string>& elems, Str sep) {
  std::string out;
  // The empty case is separate because size() - 1 would wrap around.
  size_t total = elems.empty() ? 0 : sep.size() * (elems.size() - 1);
  for (const std::string& e : elems) total += e.size();
  out.reserve(total);
  for (size_t i = 0; i < elems.size(); ++i) {
    if (i) out += sep;
    out += elems[i];
  }
  return out;
}

std::string repeat(Str s, int64_t n, std::string_view pkg) {
  if (n < 0) bind::panicText(std::string(pkg) + ": negative Repeat count");
  // Dividing the limit of 2^40 bytes avoids overflow in the product: with a 4-byte s, n may reach
  // 2^38. The size test prevents division by zero.
  if (n > 0 && s.size() > 0 && uint64_t(n) > (uint64_t(1) << 40) / s.size()) {
    bind::panicText(std::string(pkg) + ": Repeat output length overflow");
  }
  std::string out;
  out.reserve(s.size() * size_t(n));
  for (int64_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string replace(Str s, Str oldS, Str newS, int64_t n) {
  if (oldS == newS || n == 0) return std::string(s);
  int64_t m = count(s, oldS);
  if (m == 0) return std::string(s);
  // A negative n means all matches. Capping n at the count guarantees that each find below
  // succeeds.
  if (n < 0 || m < n) n = m;
  std::string out;
  size_t start = 0;
  for (int64_t i = 0; i < n; ++i) {
    size_t j = start;
    if (oldS.empty()) {
      // With an empty oldS the first insertion goes before the text and each later one after one
      // more rune: "ab" with "-" becomes "-a-b-".
      if (i > 0) j += size_t(u8::DecodeRune(s.substr(start)).size);
    } else {
      j = s.find(oldS, start);
    }
    out += s.substr(start, j - start);
    out += newS;
    start = j + oldS.size();
  }
  out += s.substr(start);
  return out;
}

// sepSave is how many bytes of the separator stay at the end of a piece: "a,b" gives "a" and "b"
// with 0, "a," and "b" with 1. A positive n limits the number of pieces, the last taking the
// unsplit rest; a negative n means no limit.
std::vector<Str> split(Str s, Str sep, size_t sepSave, int64_t n) {
  std::vector<Str> out;
  if (n == 0) return out;
  if (sep.empty()) {
    int64_t l = u8::RuneCount(s);
    // An empty separator splits into runes, so an empty s yields no pieces at all, whereas a
    // non-empty separator yields one empty piece.
    if (n < 0 || n > l) n = l;
    for (int64_t i = 0; i < n - 1 && !s.empty(); ++i) {
      size_t size = size_t(u8::DecodeRune(s).size);
      out.emplace_back(s.substr(0, size));
      s.remove_prefix(size);
    }
    if (n > 0) out.emplace_back(s);
    return out;
  }
  if (n < 0 && sep.size() == 1) {
    // All pieces at a one-byte separator: one pass with memchr.
    const char* p = s.data();
    const char* end = p + s.size();
    while (p != end) {
      const char* q = static_cast<const char*>(std::memchr(p, sep[0], size_t(end - p)));
      if (!q) break;
      out.emplace_back(p, size_t(q - p) + sepSave);
      p = q + 1;
    }
    // Added even when nothing is left, so "a," gives "a" and an empty piece.
    out.emplace_back(p, size_t(end - p));
    return out;
  }
  if (n < 0) n = count(s, sep) + 1;
  // A non-empty separator gives at most size + 1 pieces, so a huge n cannot force a huge
  // reservation.
  if (n > int64_t(s.size()) + 1) n = int64_t(s.size()) + 1;
  out.reserve(size_t(n));
  for (int64_t i = 0; i < n - 1; ++i) {
    size_t m = s.find(sep);
    if (m == Str::npos) break;
    out.emplace_back(s.substr(0, m + sepSave));
    s.remove_prefix(m + sep.size());
  }
  out.emplace_back(s);
  return out;
}

namespace {

// In ASCII all but letters, digits and underscore separate words; above it only white space does,
// so a long dash does not.
bool isSeparator(int32_t r) {
  if (r <= 0x7F) {
    if ((r >= '0' && r <= '9') || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || r == '_') return false;
    return true;
  }
  if (runes::isLetter(r) || runes::isDigit(r)) return false;
  return runes::isSpace(r);
}

}  // namespace

// Changes only the first rune of each word and leaves the others as they are. An apostrophe is a
// separator, so "don't" becomes "Don'T".
std::string title(Str s) {
  std::string out;
  // Starting with a space makes the first rune count as a word start.
  int32_t prev = ' ';
  for (size_t i = 0; i < s.size();) {
    u8::Decoded d = u8::DecodeRune(s.substr(i));
    i += size_t(d.size);
    u8::AppendRune(out, isSeparator(prev) ? runes::toTitle(d.rune) : d.rune);
    prev = d.rune;
  }
  return out;
}

std::string toValidUTF8(Str s, Str replacement) {
  std::string out;
  bool invalid = false;
  for (size_t i = 0; i < s.size();) {
    u8::Decoded d = u8::DecodeRune(s.substr(i));
    // Size 1 tells a bad byte from a properly encoded U+FFFD, which takes three bytes and is kept.
    if (d.rune == u8::RuneError && d.size == 1) {
      // A run of bad bytes yields one replacement: two of them between "a" and "b" give "a?b" with
      // "?".
      if (!invalid) out += replacement;
      invalid = true;
      ++i;
      continue;
    }
    invalid = false;
    out += s.substr(i, size_t(d.size));
    i += size_t(d.size);
  }
  return out;
}

// cutset is a set of runes, not a prefix: "xxyz" with "yx" leaves "z". The result is a view into
// s.
Str trimLeft(Str s, Str cutset) {
  while (!s.empty()) {
    u8::Decoded d = u8::DecodeRune(s);
    if (!containsRune(cutset, d.rune)) break;
    s.remove_prefix(size_t(d.size));
  }
  return s;
}

Str trimRight(Str s, Str cutset) {
  while (!s.empty()) {
    u8::Decoded d = u8::DecodeLastRune(s);
    if (!containsRune(cutset, d.rune)) break;
    s.remove_suffix(size_t(d.size));
  }
  return s;
}

Str trimSpace(Str s) {
  while (!s.empty()) {
    u8::Decoded d = u8::DecodeRune(s);
    if (!runes::isSpace(d.rune)) break;
    s.remove_prefix(size_t(d.size));
  }
  while (!s.empty()) {
    u8::Decoded d = u8::DecodeLastRune(s);
    if (!runes::isSpace(d.rune)) break;
    s.remove_suffix(size_t(d.size));
  }
  return s;
}

// At each position the pairs are tried in their given order and the first match wins, not the
// longest: with a→1 and aa→2, "aa" becomes "11". Replaced text is not searched again, and an odd
// last element is ignored.
std::string replacePairs(Str s, const std::vector<std::string>& oldnew) {
  std::string out;
  size_t i = 0;
  bool emptyOld = false;
  const std::string* emptyNew = nullptr;
  for (size_t k = 0; k + 1 < oldnew.size(); k += 2) {
    // Only the first pair with an empty old text counts; it applies where no other pair matches.
    if (oldnew[k].empty() && !emptyOld) {
      emptyOld = true;
      emptyNew = &oldnew[k + 1];
    }
  }
  // The position after the last byte is visited too, so that an empty old text also inserts at the
  // end: "ab" with "-" becomes "-a-b-".
  while (i <= s.size()) {
    bool matched = false;
    for (size_t k = 0; k + 1 < oldnew.size(); k += 2) {
      const std::string& o = oldnew[k];
      if (!o.empty() && s.compare(i, o.size(), o) == 0 && i + o.size() <= s.size()) {
        out += oldnew[k + 1];
        i += o.size();
        matched = true;
        break;
      }
    }
    if (matched) continue;
    if (emptyOld) out += *emptyNew;
    if (i == s.size()) break;
    out.push_back(s[i]);
    ++i;
  }
  return out;
}

}  // namespace gointerp::stdlib::text
