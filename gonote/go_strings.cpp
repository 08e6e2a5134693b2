// Unicode-aware trimming and lower-casing with Go's rules, on top of utf8proc.
#include "gonote/go_strings.h"

#include <utf8proc.h>

namespace gonote {
namespace {

// The -1 that marks an invalid byte matches nothing here, so trimming stops at it.
bool IsSpace(utf8proc_int32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

// Decodes the rune at s[i]; r is -1 for an invalid byte (width 1).
utf8proc_ssize_t Decode(std::string_view s, std::size_t i, utf8proc_int32_t& r) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i);
  // Callers keep i below s.size(). An invalid byte still reports width 1, so loops over the text
  // always advance.
  utf8proc_ssize_t n = utf8proc_iterate(p, static_cast<utf8proc_ssize_t>(s.size() - i), &r);
  if (n <= 0) {
    r = -1;
    return 1;
  }
  return n;
}

// Width of the rune that ends at s[end - 1], and the rune (-1 when invalid).
std::size_t DecodeLast(std::string_view s, std::size_t end, utf8proc_int32_t& r) {
  // Needs end of at least 1. Walks back over at most three continuation bytes to a possible lead
  // byte.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  for (std::size_t k = start; k < end; ++k) {
    utf8proc_int32_t candidate;
    // Only a rune ending exactly at end counts. For E3 80 80 (U+3000) the start is E3 and the
    // width 3 fits. For 'a' followed by a stray 80, 'a' has width 1 instead of 2, so the stray
    // byte is reported as invalid.
    if (static_cast<std::size_t>(Decode(s, k, candidate)) == end - k && candidate >= 0) {
      r = candidate;
      return end - k;
    }
  }
  r = -1;
  return 1;
}

}  // namespace

// Returns a view into s, so s must outlive it; a text of white space only gives an empty view.
std::string_view TrimSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    utf8proc_int32_t r;
    const auto n = Decode(s, begin, r);
    if (!IsSpace(r)) break;
    begin += static_cast<std::size_t>(n);
  }
  std::size_t end = s.size();
  while (end > begin) {
    utf8proc_int32_t r;
    const std::size_t n = DecodeLast(s, end, r);
    if (!IsSpace(r)) break;
    end -= n;
  }
  return s.substr(begin, end - begin);
}

std::string ToLower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
      ++i;
      continue;
    }
    utf8proc_int32_t r;
    i += static_cast<std::size_t>(Decode(s, i, r));
    // The replacement takes three bytes for one invalid byte, so the result can be longer than the
    // input.
    const utf8proc_int32_t lower = r < 0 ? 0xFFFD : utf8proc_tolower(r);
    utf8proc_uint8_t buf[4];
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(utf8proc_encode_char(lower, buf)));
  }
  return out;
}

}  // namespace gonote
