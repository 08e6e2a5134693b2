// Small text helpers shared by the time files.
#include "govalue/time_text.h"

namespace govalue::gotime::detail {

namespace {

// Length of the UTF-8 sequence at text[i] as Go's range loop decodes it (1 for invalid bytes).
size_t RuneWidth(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  auto cont = [&](size_t k) { return k < text.size() && (byte(k) & 0xC0) == 0x80; };
  // A lead of 0xC0 or 0xC1 could only begin an overlong form, so the range starts at 0xC2.
  if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) return 2;
  if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
    unsigned char c1 = byte(i + 1);
    // E0 followed by a byte under A0 is overlong, and ED followed by one over 9F would encode a
    // surrogate; both count as invalid, width 1.
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return 1;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    unsigned char c1 = byte(i + 1);
    // F0 followed by a byte under 90 is overlong, and F4 followed by one over 8F passes U+10FFFF.
    if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return 1;
    return 4;
  }
  return 1;
}

}  // namespace

std::string Quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 || c < ' ') {
      // An invalid byte decodes as one error rune of width 1, as does a literal U+FFFD
      // followed by more: both print byte by byte.
      size_t width = c < 0x80 ? 1 : RuneWidth(text, i);
      for (size_t j = 0; j < width; ++j) {
        auto b = static_cast<unsigned char>(text[i + j]);
        out += "\\x";
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
      }
      i += width;
      continue;
    }
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(static_cast<char>(c));
    ++i;
  }
  out.push_back('"');
  return out;
}

void AppendInt(std::string& out, int64_t x, int width) {
  uint64_t u = static_cast<uint64_t>(x);
  if (x < 0) {
    out.push_back('-');
    // Negating the unsigned copy is defined even for the lowest int64_t, where -x would overflow.
    u = 0 - u;
  }
  char buf[20];
  // Digits come out lowest first, so the buffer fills from its end. Twenty bytes hold the longest
  // uint64_t.
  int i = 20;
  do {
    buf[--i] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  // The sign is already written, so -5 with width 2 gives "-05". A number longer than width is not
  // cut.
  for (int w = 20 - i; w < width; ++w) out.push_back('0');
  out.append(buf + i, 20 - i);
}

std::optional<LeadingInt> ReadLeadingInt(std::string_view text) {
  uint64_t x = 0;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') break;
    // Checked before multiplying, so x * 10 plus a digit cannot wrap uint64_t; the test after it
    // then enforces the exact limit of 1<<63.
    if (x > (uint64_t{1} << 63) / 10) return std::nullopt;
    x = x * 10 + static_cast<uint64_t>(c - '0');
    if (x > (uint64_t{1} << 63)) return std::nullopt;
  }
  // Text without a leading digit is no failure: the value is 0 and rest is the whole text.
  return LeadingInt{x, text.substr(i)};
}

std::optional<int64_t> Atoi(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  auto read = ReadLeadingInt(text);
  if (!read || !read->rest.empty()) return std::nullopt;
  auto x = static_cast<int64_t>(read->value);
  // Negating as unsigned lets "-9223372036854775808" through, whose magnitude of 1<<63 has no
  // positive int64_t.
  return negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(x)) : x;
}

}  // namespace govalue::gotime::detail
