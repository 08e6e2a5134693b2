// Go string and rune quoting: Quote*, Unquote, UnquoteChar, QuotedPrefix, CanBackquote, IsPrint, IsGraphic.
#include <algorithm>

#include "govalue/strconv.h"
#include "govalue/strconv_detail.h"

namespace govalue::strconv {
namespace {

// Converts between raw text and Go literals in both directions. Quoting walks the input rune by
// rune and sends whatever is not plain ASCII to one escaping routine, where a mode decides which
// runes may stay as they are. Unquoting finds where the leading literal ends and, on request,
// builds its value, so the whole-string and prefix entry points share one parser. The print and
// graphic tests search sorted tables and steer the quoting side only.
constexpr char kHex[] = "0123456789abcdef";

// Plain keeps runes that pass IsPrint, ASCII keeps only those below 0x80, and Graphic also keeps
// those that only IsGraphic accepts.
enum class Mode { Plain, ASCII, Graphic };

// Writes exactly the given number of digits, highest first, with leading zeros: 0xAD with 4 digits
// becomes 00ad.
void appendHexDigits(std::string& dst, std::uint32_t v, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) dst.push_back(kHex[(v >> shift) & 0xF]);
}

void appendEscapedRune(std::string& dst, Rune r, char quote, Mode mode) {
  // This comes before the print test because the quote and the backslash are printable and would
  // otherwise be copied bare, ending the literal early or starting an escape.
  if (r == static_cast<unsigned char>(quote) || r == '\\') {
    dst.push_back('\\');
    dst.push_back(static_cast<char>(r));
    return;
  }
  if (mode == Mode::ASCII) {
    if (r < utf8::RuneSelf && IsPrint(r)) {
      dst.push_back(static_cast<char>(r));
      return;
    }
  } else if (IsPrint(r) || (mode == Mode::Graphic && IsGraphic(r))) {
    utf8::AppendRune(dst, r);
    return;
  }
  switch (r) {
    case '\a': dst += "\\a"; return;
    case '\b': dst += "\\b"; return;
    case '\f': dst += "\\f"; return;
    case '\n': dst += "\\n"; return;
    case '\r': dst += "\\r"; return;
    case '\t': dst += "\\t"; return;
    case '\v': dst += "\\v"; return;
    default: break;
  }
  if (r >= 0 && (r < ' ' || r == 0x7F)) {
    dst += "\\x";
    appendHexDigits(dst, static_cast<std::uint32_t>(r), 2);
    return;
  }
  if (!utf8::ValidRune(r)) r = utf8::RuneError;
  if (r < 0x10000) {
    dst += "\\u";
    appendHexDigits(dst, static_cast<std::uint32_t>(r), 4);
  } else {
    dst += "\\U";
    appendHexDigits(dst, static_cast<std::uint32_t>(r), 8);
  }
}

void appendQuotedWith(std::string& dst, std::string_view s, char quote, Mode mode) {
  // Room for the quotes and an input without escapes; each escape makes the string grow beyond
  // this.
  dst.reserve(dst.size() + s.size() + 2);
  dst.push_back(quote);
  while (!s.empty()) {
    auto b = static_cast<unsigned char>(s[0]);
    // Plain printable ASCII is by far the most common byte: copy it without further checks.
    if (b >= 0x20 && b < 0x7F && b != static_cast<unsigned char>(quote) && b != '\\') {
      dst.push_back(static_cast<char>(b));
      s.remove_prefix(1);
      continue;
    }
    Rune r = b;
    int width = 1;
    if (b >= 0x80) {
      utf8::Decoded d = utf8::DecodeRune(s);
      r = d.rune;
      width = d.size;
    }
    // Width tells a broken byte from a genuine U+FFFD, which decodes with width 3. The broken byte
    // 0xFF is kept as \xff, so unquoting restores the same byte.
    if (width == 1 && r == utf8::RuneError) {
      dst += "\\x";
      appendHexDigits(dst, b, 2);
    } else {
      appendEscapedRune(dst, r, quote, mode);
    }
    s.remove_prefix(width);
  }
  dst.push_back(quote);
}

void appendQuotedRuneWith(std::string& dst, Rune r, Mode mode) {
  dst.push_back('\'');
  // Replaced before escaping, so the print test judges U+FFFD and not the invalid value.
  if (!utf8::ValidRune(r)) r = utf8::RuneError;
  appendEscapedRune(dst, r, '\'', mode);
  dst.push_back('\'');
}

std::optional<Rune> unhex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The literal at the start of in: its value when unescape is set (else empty), and the length it spans.
struct Unquoted {
  std::string value;
  size_t length;
};

// Tries a shortcut for bodies with no backslash or newline, then falls back to decoding one
// character at a time. The length covers both quotes, and text after the closing quote is left to
// the caller to accept or refuse.
std::optional<Unquoted> unquote(std::string_view in, bool unescape) {
  if (in.size() < 2) return std::nullopt;
  const char quote = in[0];
  size_t end = in.find(quote, 1);
  if (end == std::string_view::npos) return std::nullopt;
  end += 1;  // just past the closing quote when there are no escapes

  if (quote == '`') {
    Unquoted out{{}, end};
    if (unescape) {
      // Carriage returns are dropped from raw literals; their bytes are not checked for UTF-8.
      for (char c : in.substr(1, end - 2))
        if (c != '\r') out.value.push_back(c);
    }
    return out;
  }
  if (quote != '"' && quote != '\'') return std::nullopt;

  std::string_view body = in.substr(1, end - 2);
  // Without a backslash the first matching quote must be the closing one. In "a\"b" the quote
  // found first is escaped, so the loop below has to look for the real end.
  if (body.find('\\') == std::string_view::npos && body.find('\n') == std::string_view::npos) {
    bool valid;
    if (quote == '"') {
      valid = utf8::Valid(body);
    } else {
      utf8::Decoded d = utf8::DecodeRune(body);
      // An empty body passes here, as in Go: '' unquotes to the empty string.
      valid = static_cast<size_t>(d.size) == body.size() && !(d.rune == utf8::RuneError && d.size == 1);
    }
    // A failed check is not yet an error: in double quotes the loop below turns each broken byte
    // into U+FFFD, while for 'ab' it stops after a and finds no closing quote.
    if (valid) return Unquoted{unescape ? std::string(body) : std::string(), end};
  }

  Unquoted out{{}, 0};
  std::string_view rest = in.substr(1);
  while (!rest.empty() && rest[0] != quote) {
    if (rest[0] == '\n') return std::nullopt;
    std::optional<UnquotedChar> c = UnquoteChar(rest, quote);
    if (!c) return std::nullopt;
    rest = c->tail;
    if (unescape) {
      if (c->value < utf8::RuneSelf || !c->multibyte) {
        out.value.push_back(static_cast<char>(c->value));
      } else {
        utf8::AppendRune(out.value, c->value);
      }
    }
    if (quote == '\'') break;  // a rune literal holds one character
  }
  if (rest.empty() || rest[0] != quote) return std::nullopt;
  // rest starts at the closing quote, hence the 1. With 8 bytes of input and 4 left from that
  // quote on, the literal spans 5.
  out.length = in.size() - rest.size() + 1;
  return out;
}

}  // namespace

bool IsPrint(Rune r) {
  // Negative runes also land here and fail both ranges, so the cast to unsigned further down sees
  // only positive values.
  if (r <= 0xFF) {
    if (r >= 0x20 && r <= 0x7E) return true;
    if (r >= 0xA1 && r <= 0xFF) return r != 0xAD;
    return false;
  }
  const auto u = static_cast<std::uint32_t>(r);
  const auto& t = detail::kPrintRanges;
  // Finds the first range that starts after u, so the one before it is the only candidate. The
  // table must stay sorted by lo, without overlaps.
  auto it = std::upper_bound(t.begin(), t.end(), u, [](std::uint32_t v, const detail::PrintRange& p) { return v < p.lo; });
  return it != t.begin() && u <= std::prev(it)->hi;
}

bool IsGraphic(Rune r) {
  if (IsPrint(r)) return true;
  const auto& g = detail::kGraphicOnly;
  // The sign test must come first: cast to unsigned, -1 would become 0xFFFFFFFF. The table must be
  // sorted for the binary search.
  return r >= 0 && std::binary_search(g.begin(), g.end(), static_cast<std::uint32_t>(r));
}

bool CanBackquote(std::string_view s) {
  while (!s.empty()) {
    utf8::Decoded d = utf8::DecodeRune(s);
    s.remove_prefix(d.size);
    if (d.size > 1) {
      if (d.rune == 0xFEFF) return false;  // a byte order mark is invisible
      continue;
    }
    // Only runes of width 1 get this far, so RuneError here means a broken byte; a real U+FFFD has
    // width 3 and was accepted above.
    if (d.rune == utf8::RuneError) return false;
    // Tab is the one control character allowed. Carriage return must be refused because unquoting
    // a raw literal drops it.
    if ((d.rune < ' ' && d.rune != '\t') || d.rune == '`' || d.rune == 0x7F) return false;
  }
  return true;
}

void AppendQuote(std::string& dst, std::string_view s) { appendQuotedWith(dst, s, '"', Mode::Plain); }
void AppendQuoteToASCII(std::string& dst, std::string_view s) { appendQuotedWith(dst, s, '"', Mode::ASCII); }
void AppendQuoteToGraphic(std::string& dst, std::string_view s) { appendQuotedWith(dst, s, '"', Mode::Graphic); }
void AppendQuoteRune(std::string& dst, Rune r) { appendQuotedRuneWith(dst, r, Mode::Plain); }
void AppendQuoteRuneToASCII(std::string& dst, Rune r) { appendQuotedRuneWith(dst, r, Mode::ASCII); }
void AppendQuoteRuneToGraphic(std::string& dst, Rune r) { appendQuotedRuneWith(dst, r, Mode::Graphic); }

std::string Quote(std::string_view s) {
  std::string out;
  AppendQuote(out, s);
  return out;
}
std::string QuoteToASCII(std::string_view s) {
  std::string out;
  AppendQuoteToASCII(out, s);
  return out;
}
std::string QuoteToGraphic(std::string_view s) {
  std::string out;
  AppendQuoteToGraphic(out, s);
  return out;
}
std::string QuoteRune(Rune r) {
  std::string out;
  AppendQuoteRune(out, r);
  return out;
}
std::string QuoteRuneToASCII(Rune r) {
  std::string out;
  AppendQuoteRuneToASCII(out, r);
  return out;
}
std::string QuoteRuneToGraphic(Rune r) {
  std::string out;
  AppendQuoteRuneToGraphic(out, r);
  return out;
}

// Decodes one character or escape and returns the unread rest as tail, so a caller can loop by
// feeding the tail back in. Empty input, a bare closing quote and a malformed escape all give
// nullopt.
std::optional<UnquotedChar> UnquoteChar(std::string_view s, char quote) {
  if (s.empty()) return std::nullopt;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == static_cast<unsigned char>(quote) && (quote == '\'' || quote == '"')) return std::nullopt;
  if (c >= utf8::RuneSelf) {
    utf8::Decoded d = utf8::DecodeRune(s);
    // A broken byte is not refused: it yields RuneError and moves on by one byte.
    return UnquotedChar{d.rune, true, s.substr(d.size)};
  }
  if (c != '\\') return UnquotedChar{c, false, s.substr(1)};

  if (s.size() <= 1) return std::nullopt;
  const char e = s[1];
  s.remove_prefix(2);
  Rune value = 0;
  bool multibyte = false;
  switch (e) {
    case 'a': value = '\a'; break;
    case 'b': value = '\b'; break;
    case 'f': value = '\f'; break;
    case 'n': value = '\n'; break;
    case 'r': value = '\r'; break;
    case 't': value = '\t'; break;
    case 'v': value = '\v'; break;
    case 'x':
    case 'u':
    case 'U': {
      const size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
      if (s.size() < n) return std::nullopt;
      std::uint32_t v = 0;
      for (size_t j = 0; j < n; ++j) {
        std::optional<Rune> x = unhex(s[j]);
        if (!x) return std::nullopt;
        // Each digit shifts the earlier ones up by four bits: \x41 goes from 4 to 65. Eight digits
        // exactly fill the 32 bits.
        v = v << 4 | static_cast<std::uint32_t>(*x);
      }
      s.remove_prefix(n);
      if (e == 'x') {  // a single byte, possibly not UTF-8
        value = static_cast<Rune>(v);
        break;
      }
      if (v > static_cast<std::uint32_t>(utf8::MaxRune) || !utf8::ValidRune(static_cast<Rune>(v))) return std::nullopt;
      value = static_cast<Rune>(v);
      multibyte = true;
      break;
    }
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
      Rune v = e - '0';
      // An octal escape has exactly three digits, so two more must follow: \101 goes 1, 8, 65.
      if (s.size() < 2) return std::nullopt;
      for (size_t j = 0; j < 2; ++j) {
        Rune x = s[j] - '0';
        if (x < 0 || x > 7) return std::nullopt;
        v = v << 3 | x;
      }
      s.remove_prefix(2);
      // Three octal digits reach 511, but the escape stands for one byte: \377 is the last
      // accepted and \400 is refused.
      if (v > 255) return std::nullopt;
      value = v;
      break;
    }
    case '\\': value = '\\'; break;
    case '\'':
    case '"':
      // Only the quote in use may be escaped: \' fails inside double quotes, and \" inside single
      // ones.
      if (e != quote) return std::nullopt;
      value = e;
      break;
    default: return std::nullopt;
  }
  return UnquotedChar{value, multibyte, s};
}

std::optional<std::string> Unquote(std::string_view s) {
  std::optional<Unquoted> u = unquote(s, true);
  // The literal must fill the whole input, so "a"b is refused here although QuotedPrefix accepts
  // its first three bytes.
  if (!u || u->length != s.size()) return std::nullopt;
  return std::move(u->value);
}

std::optional<std::string_view> QuotedPrefix(std::string_view s) {
  // Only the length is needed, so no value is built, and the result is a view into the caller's s.
  std::optional<Unquoted> u = unquote(s, false);
  if (!u) return std::nullopt;
  return s.substr(0, u->length);
}

}  // namespace govalue::strconv
