// This file implements the escaping of texts for the places they take in a chart page.
#include "platform/echarts/escape.h"

#include <cctype>

namespace platform::echarts {

// Works in one pass over the input, so the '&' of a reference just written is not escaped again.
void appendHtmlEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

std::string htmlEscaped(std::string_view text) {
  std::string out;
  appendHtmlEscaped(out, text);
  return out;
}

std::string cssValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Bytes from 0x80 up are kept, so UTF-8 characters stay whole. A semicolon (0x3b) becomes a
  // backslash, "3b" and a blank.
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == ' ' || c == '.' || c == '%' || c == '#' || c == '(' || c == ')' || c == ',' ||
        c == '-' || c == '+' || c >= 0x80) {
      out += char(c);
    } else {
      // "\HH " is one character to CSS; the blank ends the escape.
      out += '\\';
      // Values below 16 need one digit: a newline becomes a backslash, "a" and a blank.
      if (c >= 16) out += kHex[c >> 4];
      out += kHex[c & 15];
      out += ' ';
    }
  }
  return out;
}

namespace {

// Only s is lowered, so word must be given in lower case. at must not exceed s.size(), or the
// unsigned subtraction wraps.
bool startsWithNoCase(std::string_view s, size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
  return true;
}

}  // namespace

void appendInlineScript(std::string& out, std::string_view script) {
  // from is the first byte not yet copied. For "a</script>" the match is at 1: "a<" and a
  // backslash are written, from becomes 2, and the last append adds "/script>".
  size_t from = 0;
  for (size_t at = script.find('<'); at != std::string_view::npos; at = script.find('<', at + 1)) {
    if (startsWithNoCase(script, at, "</script") || startsWithNoCase(script, at, "<!--")) {
      // "<\/script" and "<\!--" read the same inside JavaScript strings and comments.
      out.append(script, from, at + 1 - from);
      out += '\\';
      from = at + 1;
    }
  }
  out.append(script, from);
}

std::string fileUrl(std::string_view absolutePath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : absolutePath) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace platform::echarts
