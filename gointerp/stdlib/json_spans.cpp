// This file implements finding the members of valid JSON text, so that types reading raw
// JSON (RawMessage, UnmarshalJSON, Number) get the input's bytes as written.
#include "gointerp/stdlib/json_spans.h"

#include "govalue/json.h"
#include "gointerp/stdlib/json_decode.h"

namespace gointerp::stdlib::jsondecode {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipSpace(std::string_view s, size_t i) {
  while (i < s.size() && isSpace(s[i])) ++i;
  return i;
}

// The value starting at s[i] (after white space): its text; i moves past it.
std::string_view nextValue(std::string_view s, size_t& i) {
  i = skipSpace(s, i);
  int64_t n = valueExtent(s.substr(i));
  // Inside a container a closing bracket always follows, so the extent is known.
  size_t len = n < 0 ? s.size() - i : size_t(n);
  std::string_view v = s.substr(i, len);
  i += len;
  return v;
}

// After a member: past the comma, or at the closing bracket; false at the end.
bool nextMember(std::string_view s, size_t& i) {
  i = skipSpace(s, i);
  if (i < s.size() && s[i] == ',') {
    ++i;
    return true;
  }
  return false;
}

std::string_view keyText(std::string_view quoted, std::deque<std::string>& unescaped) {
  std::string_view inner = quoted.substr(1, quoted.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return inner;
  return unescaped.emplace_back(govalue::json::Unmarshal(quoted).value.str());
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
  size_t b = skipSpace(text, 0);
  size_t e = text.size();
  while (e > b && isSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::vector<std::string_view> arrayItems(std::string_view text) {
  std::vector<std::string_view> items;
  size_t i = 1;
  if (skipSpace(text, i) < text.size() && text[skipSpace(text, i)] == ']') return items;
  do {
    items.push_back(nextValue(text, i));
  } while (nextMember(text, i));
  return items;
}

void objectMembers(std::string_view text, ObjectMembers& out) {
  size_t i = 1;
  if (skipSpace(text, i) < text.size() && text[skipSpace(text, i)] == '}') return;
  do {
    std::string_view key = keyText(nextValue(text, i), out.unescaped);
    i = skipSpace(text, i) + 1;  // the colon
    out.list.emplace_back(key, nextValue(text, i));
  } while (nextMember(text, i));
}

}  // namespace gointerp::stdlib::jsondecode
