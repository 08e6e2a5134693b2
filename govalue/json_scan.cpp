// This file implements JSON syntax checking with Go's error texts, and Indent, Compact and Valid.
#include <string>

#include "govalue/json.h"
#include "govalue/json_scan.h"
#include "govalue/strconv.h"
#include "govalue/utf8.h"

namespace govalue::json {

// Checks JSON text in one pass without building values, and rewrites checked text in compact or
// indented form. Checker walks the bytes with a state variable and a stack of open brackets, and
// keeps the first error with its offset. Compact and Indent run that check before they append
// anything, because the rewriting loops detect no errors themselves and rely on well-formed input.
// quoteChar renders the offending byte for the messages.
std::string quoteChar(unsigned char c) {
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  std::string utf;
  utf8::AppendRune(utf, utf8::Rune(c));
  std::string q = strconv::Quote(utf);
  return "'" + q.substr(1, q.size() - 2) + "'";
}

namespace {

constexpr int kMaxDepth = 10000;

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A recursive checker whose messages follow Go's scanner state by state.
class Checker {
 public:
  explicit Checker(std::string_view s) : s_(s) {}

  // Loops over states, skipping white space before each one. The returned error has an empty
  // message when the whole text is one valid value.
  SyntaxError run() {
    // An explicit stack of open containers keeps deep nesting off the C++ stack.
    std::string open;
    // The two First states exist only right after an opening bracket, where a closing one is
    // allowed. After a comma the state is Key or Value, so {} passes but {"a":1,} fails at the
    // brace.
    enum class State { Value, FirstValueOrEnd, FirstKeyOrEnd, Key, AfterValue } state = State::Value;
    for (;;) {
      skip();
      switch (state) {
        case State::FirstKeyOrEnd:
          // The comma operator discards fail's false and returns the error it has just recorded.
          if (eof()) return fail(""), err_;
          if (peek() == '}') {
            ++i_;
            open.pop_back();
            state = State::AfterValue;
            continue;
          }
          [[fallthrough]];
        case State::Key:
          if (eof()) return fail(""), err_;
          if (peek() != '"') return fail("looking for beginning of object key string"), err_;
          if (!string()) return err_;
          skip();
          if (eof()) return fail(""), err_;
          if (peek() != ':') return fail("after object key"), err_;
          ++i_;
          state = State::Value;
          continue;
        case State::FirstValueOrEnd:
          if (eof()) return fail(""), err_;
          if (peek() == ']') {
            ++i_;
            open.pop_back();
            state = State::AfterValue;
            continue;
          }
          [[fallthrough]];
        case State::Value: {
          if (eof()) return fail(""), err_;
          unsigned char c = peek();
          if (c == '{' || c == '[') {
            // Tested before the push, so 10000 containers may be open at once and the next opening
            // bracket fails.
            if (open.size() >= size_t(kMaxDepth)) return maxDepth(), err_;
            open += char(c);
            ++i_;
            state = c == '{' ? State::FirstKeyOrEnd : State::FirstValueOrEnd;
            continue;
          }
          if (!scalar()) return err_;
          state = State::AfterValue;
          continue;
        }
        case State::AfterValue:
          // With no container open the top-level value is complete. White space is already
          // skipped, so any byte left is an error.
          if (open.empty()) {
            if (i_ < s_.size()) fail("after top-level value");
            return err_;
          }
          if (eof()) return fail(""), err_;
          if (open.back() == '{') {
            if (peek() == '}') {
              ++i_;
              open.pop_back();
              // The state stays AfterValue, since a closed container is itself a finished value of
              // its parent.
              continue;
            }
            if (peek() != ',') return fail("after object key:value pair"), err_;
            ++i_;
            state = State::Key;
          } else {
            if (peek() == ']') {
              ++i_;
              open.pop_back();
              continue;
            }
            if (peek() != ',') return fail("after array element"), err_;
            ++i_;
            state = State::Value;
          }
          continue;
      }
    }
  }

 private:
  void skip() {
    while (i_ < s_.size() && isSpace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  bool fail(std::string_view context) {
    // Only the first error is kept. For a bad byte the offset counts that byte, so index 2 gives
    // 3; at the end of input it is the text's length.
    if (err_.message.empty()) {
      if (i_ >= s_.size()) {
        err_.message = "unexpected end of JSON input";
        err_.offset = int64_t(s_.size());
      } else {
        err_.message = "invalid character " + quoteChar(static_cast<unsigned char>(s_[i_])) + " " + std::string(context);
        err_.offset = int64_t(i_) + 1;
      }
    }
    return false;
  }
  // At the end of input Go's scanner feeds one space: states that cannot take
  // one report it, the others report the unexpected end.
  bool failAtEnd(std::string_view context) {
    if (err_.message.empty()) {
      err_.message = "invalid character ' ' " + std::string(context);
      err_.offset = int64_t(s_.size()) + 1;
    }
    return false;
  }
  bool eof() const { return i_ >= s_.size(); }
  unsigned char peek() const { return static_cast<unsigned char>(s_[i_]); }

  // Picks the scanner from the first byte. The caller must have ruled out the end of input, since
  // peek does no bounds check.
  bool scalar() {
    unsigned char c = peek();
    switch (c) {
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return number();
        return fail("looking for beginning of value");
    }
  }

  bool maxDepth() {
    if (err_.message.empty()) {
      err_.message = "invalid character " + quoteChar(peek()) + " exceeded max depth";
      err_.offset = int64_t(i_) + 1;
    }
    return false;
  }

  // Starts on the opening quote and ends just past the closing one. Bytes from 0x80 up pass
  // without a UTF-8 check.
  bool string() {
    ++i_;
    for (;;) {
      if (eof()) return fail("");
      unsigned char c = peek();
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return fail("in string literal");
      if (c == '\\') {
        ++i_;
        if (eof()) return failAtEnd("in string escape code");
        c = peek();
        if (c == 'u') {
          ++i_;
          for (int k = 0; k < 4; ++k) {
            if (eof()) return failAtEnd("in \\u hexadecimal character escape");
            if (!isxdigit(peek())) return fail("in \\u hexadecimal character escape");
            ++i_;
          }
          // The index already stands past the four digits, so the shared step at the loop's end
          // must be skipped.
          continue;
        }
        if (c != 'b' && c != 'f' && c != 'n' && c != 'r' && c != 't' && c != '\\' && c != '/' && c != '"')
          return fail("in string escape code");
      }
      ++i_;
    }
  }

  // The first letter was matched by scalar, so comparison starts at index 1. For "trxe" the
  // mismatch comes at k = 2, reported as 'x' where 'u' was expected, with offset 3.
  bool literal(std::string_view word) {
    ++i_;
    for (size_t k = 1; k < word.size(); ++k) {
      std::string context = "in literal " + std::string(word) + " (expecting " + quoteChar(static_cast<unsigned char>(word[k])) + ")";
      if (eof()) return failAtEnd(context);
      if (peek() != static_cast<unsigned char>(word[k])) return fail(context);
      ++i_;
    }
    return true;
  }

  bool digits() {
    bool any = false;
    while (!eof() && peek() >= '0' && peek() <= '9') {
      ++i_;
      any = true;
    }
    return any;
  }

  bool number() {
    if (peek() == '-') {
      ++i_;
      if (eof()) return failAtEnd("in numeric literal");
      if (!(peek() >= '0' && peek() <= '9')) return fail("in numeric literal");
    }
    // A leading zero ends the integer part. In "01" the number is just 0, and run then rejects the
    // '1' as following the top-level value.
    if (peek() == '0') ++i_;
    else digits();
    if (!eof() && peek() == '.') {
      ++i_;
      if (eof()) return failAtEnd("after decimal point in numeric literal");
      if (!(peek() >= '0' && peek() <= '9')) return fail("after decimal point in numeric literal");
      digits();
    }
    if (!eof() && (peek() == 'e' || peek() == 'E')) {
      ++i_;
      if (eof()) return failAtEnd("in exponent of numeric literal");
      if (peek() == '+' || peek() == '-') {
        ++i_;
        if (eof()) return failAtEnd("in exponent of numeric literal");
      }
      if (!(peek() >= '0' && peek() <= '9')) return fail("in exponent of numeric literal");
      digits();
    }
    return true;
  }

  std::string_view s_;
  size_t i_ = 0;
  SyntaxError err_;
};

}  // namespace

SyntaxError checkSyntax(std::string_view src) { return Checker(src).run(); }

bool Valid(std::string_view src) { return checkSyntax(src).message.empty(); }

void compactInto(std::string& out, std::string_view src, bool escapeHTML) {
  bool inString = false;
  for (size_t i = 0; i < src.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(src[i]);
    if (inString) {
      if (escapeHTML && (c == '<' || c == '>' || c == '&')) {
        static const char hex[] = "0123456789abcdef";
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
        continue;
      }
      // U+2028 and U+2029 are escaped as Go does.
      if (c == 0xE2 && i + 2 < src.size() && static_cast<unsigned char>(src[i + 1]) == 0x80 &&
          (static_cast<unsigned char>(src[i + 2]) & 0xFE) == 0xA8) {
        // The two characters are E2 80 A8 and E2 80 A9, which the 0xFE mask above folds together,
        // so the last byte picks the escape. Adding 2 to the loop's own step passes all three
        // bytes.
        out += (static_cast<unsigned char>(src[i + 2]) == 0xA8) ? "\\u2028" : "\\u2029";
        i += 2;
        continue;
      }
      out += char(c);
      // Copies the escaped byte along with its backslash, so that \" does not end the string.
      if (c == '\\' && i + 1 < src.size()) {
        out += src[++i];
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (isSpace(c)) continue;
    if (c == '"') inString = true;
    out += char(c);
  }
}

std::string Compact(std::string& out, std::string_view src) {
  auto err = checkSyntax(src);
  if (!err.message.empty()) return err.message;
  compactInto(out, src, false);
  return {};
}

std::string Indent(std::string& out, std::string_view src, std::string_view prefix, std::string_view indent) {
  auto err = checkSyntax(src);
  if (!err.message.empty()) return err.message;
  size_t start = 0;
  while (start < src.size() && isSpace(static_cast<unsigned char>(src[start]))) ++start;
  size_t end = src.size();
  while (end > start && isSpace(static_cast<unsigned char>(src[end - 1]))) --end;
  // Set by an opening bracket to put off the line break and the deeper level until an element
  // follows. A closing bracket that finds it still set prints {} or [] on one line.
  bool needIndent = false;
  int depth = 0;
  auto newline = [&] {
    out += '\n';
    out += prefix;
    for (int k = 0; k < depth; ++k) out += indent;
  };
  // With an indent of two spaces and no prefix, [1,[]] gives "[", then "  1,", then "  []", then
  // "]". The inner pair never raises depth, so only the outer bracket lowers it again.
  for (size_t i = start; i < end; ++i) {
    char c = src[i];
    if (isSpace(static_cast<unsigned char>(c))) continue;
    if (needIndent && c != ']' && c != '}') {
      needIndent = false;
      ++depth;
      newline();
    }
    if (c == '"') {
      // The search for the closing quote has no bounds check: the syntax check has proved that it
      // exists. A backslash skips two bytes, so an escaped quote is passed over.
      size_t j = i + 1;
      while (src[j] != '"') j += src[j] == '\\' ? 2 : 1;
      out.append(src.substr(i, j - i + 1));
      i = j;
      continue;
    }
    switch (c) {
      case '{':
      case '[':
        needIndent = true;
        out += c;
        break;
      case ',':
        out += c;
        newline();
        break;
      case ':':
        out += c;
        out += ' ';
        break;
      case '}':
      case ']':
        if (needIndent) {
          needIndent = false;
        } else {
          --depth;
          newline();
        }
        out += c;
        break;
      default:
        out += c;
    }
  }
  // White space after the value is copied unchanged, while that before it is dropped.
  out.append(src.substr(end));
  return {};
}

}  // namespace govalue::json
