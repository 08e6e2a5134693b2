// This file implements package regexp over RE2: Go's matching rules for repeated searches, templates and errors.
#include <re2/re2.h>

#include <memory>

#include "govalue/native.h"
#include "govalue/utf8.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

// Compiles Go patterns with RE2 and serves searching, replacing and template expansion to the
// interpreter as natives. The compile native rewrites a pattern, builds the RE2 once and returns a
// handle that owns it; find, findAll and replaceAll pass that handle to regexOf to get the RE2
// back. Matches travel as flat vectors of byte offsets, two per group with the whole match first:
// matchAt fills them, allMatches walks the text with them, and expandTemplate reads them to fill
// in a template.
struct Compiled {
  // An RE2 can be neither copied nor moved, so it sits behind a pointer that can move into the
  // NativeObj.
  std::unique_ptr<re2::RE2> re;
};

// The static gives one type for the whole process, which regexOf relies on when it compares types
// by address. Handles are equal only if they are the same object, so compiling one pattern twice
// gives two unequal handles.
const govalue::Type* handleType() {
  static const govalue::Type* t = govalue::newNativeType(
      "handle", "regexp", "regexp", [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
  return t;
}

const re2::RE2& regexOf(const Value& h) {
  // The type has to be checked before the static_cast below, which tests nothing itself.
  if (h.type() != handleType() || !h.object()) bind::panicText("regexp: use of an uncompiled Regexp");
  return *static_cast<const govalue::NativeObj<Compiled>*>(h.object())->value.re;
}

std::string_view goErrorCode(re2::RE2::ErrorCode c) {
  switch (c) {
    case re2::RE2::ErrorBadEscape: return "invalid escape sequence";
    case re2::RE2::ErrorBadCharClass: return "invalid character class";
    case re2::RE2::ErrorBadCharRange: return "invalid character class range";
    case re2::RE2::ErrorMissingBracket: return "missing closing ]";
    case re2::RE2::ErrorMissingParen: return "missing closing )";
    case re2::RE2::ErrorUnexpectedParen: return "unexpected )";
    case re2::RE2::ErrorTrailingBackslash: return "trailing backslash at end of expression";
    case re2::RE2::ErrorRepeatArgument: return "missing argument to repetition operator";
    case re2::RE2::ErrorRepeatSize: return "invalid repeat count";
    case re2::RE2::ErrorRepeatOp: return "invalid nested repetition operator";
    case re2::RE2::ErrorBadPerlOp: return "invalid or unsupported Perl syntax";
    case re2::RE2::ErrorBadUTF8: return "invalid UTF-8";
    case re2::RE2::ErrorBadNamedCapture: return "invalid named capture";
    case re2::RE2::ErrorPatternTooLarge: return "expression too large";
    default: return "internal error";
  }
}

// Go accepts (?<name>re) as well as (?P<name>re); this RE2 knows only the second.
std::string translate(std::string_view expr) {
  std::string out;
  out.reserve(expr.size());
  for (size_t i = 0; i < expr.size(); ++i) {
    // An escape is copied as a pair, so an escaped parenthesis can't be taken for the start of a
    // group. A lone backslash at the end falls through and is left for RE2 to reject.
    if (expr[i] == '\\' && i + 1 < expr.size()) {
      out += expr.substr(i, 2);
      ++i;
      continue;
    }
    // "(?<=" and "(?<!" open lookbehinds, not names, so they stay unchanged and RE2 reports them.
    if (expr.substr(i, 3) == "(?<" && i + 3 < expr.size() && expr[i + 3] != '=' && expr[i + 3] != '!') {
      out += "(?P<";
      // Together with the loop's own step this passes the three characters of "(?<": "(?<y>a)"
      // resumes at y and becomes "(?P<y>a)".
      i += 2;
      continue;
    }
    out.push_back(expr[i]);
  }
  return out;
}

// Returns the handle, the group count, the group names and an error text. An empty error text
// means success; on failure the handle is an empty Value.
std::tuple<Value, int64_t, std::vector<std::string>, std::string> compile(std::string_view expr, bool longest) {
  re2::RE2::Options opts;
  // RE2 logs bad patterns by default; here the error goes back to the caller as text instead.
  opts.set_log_errors(false);
  opts.set_longest_match(longest);
  opts.set_encoding(re2::RE2::Options::EncodingUTF8);
  std::string pattern = translate(expr);
  auto re = std::make_unique<re2::RE2>(pattern, opts);
  if (!re->ok()) {
    std::string arg = re->error_arg();
    // The pattern "a[b" gives "error parsing regexp: missing closing ]: `[b`".
    std::string msg = "error parsing regexp: " + std::string(goErrorCode(re->error_code())) + ": `" + arg + "`";
    return {Value(), 0, {}, msg};
  }
  int n = re->NumberOfCapturingGroups();
  // Slot 0 stands for the whole match and unnamed groups keep an empty name: "(?P<y>a)(b)" gives
  // "", "y", "".
  std::vector<std::string> names(size_t(n) + 1);
  for (const auto& [index, name] : re->CapturingGroupNames()) names[size_t(index)] = name;
  // The move empties re, so the group count and names have to be read before it.
  auto* obj = new govalue::NativeObj<Compiled>(Compiled{std::move(re)});
  return {Value::ofObject(handleType(), obj), n, names, ""};
}

// One leftmost match at or after pos: 2*(groups+1) indexes, -1 for groups that took no part.
bool matchAt(const re2::RE2& re, std::string_view s, size_t pos, std::vector<int64_t>& out) {
  int n = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> sub(static_cast<size_t>(n));
  // RE2 gets the whole text and a start position, not a shortened text, so that ^ and \b at pos
  // still take account of the bytes before it.
  if (!re.Match(re2::StringPiece(s.data(), s.size()), pos, s.size(), re2::RE2::UNANCHORED, sub.data(), n)) return false;
  out.assign(size_t(2 * n), -1);
  for (int i = 0; i < n; ++i) {
    // RE2 leaves a null pointer for a group that took no part, and its pair stays -1: "(a)|(b)" on
    // "b" gives 0, 1, -1, -1, 0, 1.
    if (sub[size_t(i)].data() == nullptr) continue;
    out[size_t(2 * i)] = sub[size_t(i)].data() - s.data();
    out[size_t(2 * i + 1)] = out[size_t(2 * i)] + int64_t(sub[size_t(i)].size());
  }
  return true;
}

// Go's walk over successive matches: an empty match right after the previous match is skipped.
std::vector<std::vector<int64_t>> allMatches(const re2::RE2& re, std::string_view s, int64_t n) {
  std::vector<std::vector<int64_t>> out;
  // A negative n means no limit. Accepted matches can't outnumber the positions in the text, which
  // for "ab" are 0, 1 and 2.
  if (n < 0) n = int64_t(s.size()) + 1;
  int64_t prevMatchEnd = -1;
  size_t pos = 0;
  std::vector<int64_t> m;
  while (int64_t(out.size()) < n && pos <= s.size()) {
    if (!matchAt(re, s, pos, m)) break;
    bool accept = true;
    // A match ending at pos must be empty, since it can't start before pos. For "a*" on "ba",
    // [0,0] is kept, then [1,2], and the empty match at 2 is dropped because it starts where the
    // last one ended.
    if (m[1] == int64_t(pos)) {
      if (m[0] == prevMatchEnd) accept = false;
      // Moves on by a whole rune, so the next search doesn't begin inside a multi-byte character.
      // At the end of the text the extra 1 takes pos past the size and stops the loop.
      pos += pos < s.size() ? size_t(govalue::utf8::DecodeRune(s.substr(pos)).size) : 1;
    } else {
      pos = size_t(m[1]);
    }
    prevMatchEnd = m[1];
    if (accept) out.push_back(m);
  }
  return out;
}

std::vector<Value> intsValue(const std::vector<int64_t>& m) {
  std::vector<Value> v;
  v.reserve(m.size());
  for (int64_t x : m) v.push_back(Value::Int(x));
  return v;
}

// Go's template expansion: $1, ${1}, $name, ${name}, $$.
void expandTemplate(std::string& out, std::string_view tmpl, std::string_view src, const std::vector<int64_t>& m,
                    const std::vector<std::string>& names) {
  auto group = [&](int64_t i) {
    // A group number beyond the match, or a group that took no part, adds nothing to the output.
    if (i >= 0 && size_t(2 * i + 1) < m.size() && m[size_t(2 * i)] >= 0) {
      out += src.substr(size_t(m[size_t(2 * i)]), size_t(m[size_t(2 * i + 1)] - m[size_t(2 * i)]));
    }
  };
  auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] != '$' || i + 1 >= tmpl.size()) {
      out.push_back(tmpl[i]);
      continue;
    }
    std::string_view rest = tmpl.substr(i + 1);
    if (rest[0] == '$') {
      out.push_back('$');
      ++i;
      continue;
    }
    std::string_view name;
    size_t used = 0;
    if (rest[0] == '{') {
      size_t close = rest.find('}');
      // With no closing brace, or with "${}", only the dollar sign is written here; the scan then
      // copies the rest as ordinary text.
      if (close == std::string_view::npos || close == 1) {
        out.push_back('$');
        continue;
      }
      name = rest.substr(1, close - 1);
      bool ok = true;
      for (char c : name) ok = ok && isWord(c);
      if (!ok) {
        out.push_back('$');
        continue;
      }
      // Counts both braces, so "{1}" uses 3 characters.
      used = close + 1;
    } else {
      while (used < rest.size() && isWord(rest[used])) ++used;
      if (used == 0) {
        out.push_back('$');
        continue;
      }
      // The name is the longest run of word characters: "$1x" asks for a group named "1x", while
      // "${1}x" is group 1 followed by x.
      name = rest.substr(0, used);
    }
    // Leaves i on the last character of the reference, and the loop's step moves past it.
    i += used;
    bool numeric = !name.empty();
    int64_t num = 0;
    for (char c : name) {
      // The bound stops num from overflowing on a long run of digits; it can't grow beyond
      // 1000009.
      if (!std::isdigit(static_cast<unsigned char>(c)) || num > 100000) {
        numeric = false;
        break;
      }
      num = num * 10 + (c - '0');
    }
    if (numeric) {
      group(num);
      continue;
    }
    for (size_t g = 0; g < names.size(); ++g) {
      // The first group with this name is used. The name can't be empty here, so unnamed groups
      // are not hit.
      if (names[g] == name) {
        group(int64_t(g));
        break;
      }
    }
  }
}

void natives(bind::Registry& r) {
  r.fn("compile", compile);
  r.fn("find", [](const Value& h, std::string_view s, int64_t pos) {
    std::vector<int64_t> m;
    // An empty result means no match, as a match has at least two offsets.
    if (!matchAt(regexOf(h), s, size_t(pos), m)) return std::vector<Value>{};
    return intsValue(m);
  });
  r.add("findAll", bind::rawTyped([](const govalue::Type* sig, std::span<const Value> args) {
    std::string_view s = args[1].str();
    auto all = allMatches(regexOf(args[0]), s, args[2].toInt());
    // The slice types come from the native's own Go signature: outer for the list of matches,
    // inner for one match.
    const govalue::Type* outer = sig->results()[0];
    const govalue::Type* inner = outer->elem();
    if (all.empty()) return std::vector<Value>{Value::nilOf(outer)};
    std::vector<Value> rows;
    for (const auto& m : all) rows.push_back(bind::makeSlice(inner, intsValue(m)));
    return std::vector<Value>{bind::makeSlice(outer, rows)};
  }));
  r.fn("replaceAll", [](const Value& h, std::string_view src, std::string_view repl, bool literal) {
    const re2::RE2& re = regexOf(h);
    std::vector<std::string> names(size_t(re.NumberOfCapturingGroups()) + 1);
    for (const auto& [index, name] : re.CapturingGroupNames()) names[size_t(index)] = name;
    std::string out;
    size_t last = 0;
    // Copies the text between matches and puts the replacement in place of each one. Replacing
    // "a*" in "ba" by "-" writes "-" for [0,0], then "b" and "-" for [1,2], giving "-b-".
    for (const auto& m : allMatches(re, src, -1)) {
      out += src.substr(last, size_t(m[0]) - last);
      if (literal) {
        out += repl;
      } else {
        expandTemplate(out, repl, src, m, names);
      }
      last = size_t(m[1]);
    }
    out += src.substr(last);
    return out;
  });
  // Needs no handle: the caller supplies the offsets and the group names that expandTemplate
  // reads.
  r.fn("expand", [](std::string_view tmpl, std::string_view src, std::vector<Value> match, std::vector<std::string> names) {
    std::vector<int64_t> m;
    for (const Value& v : match) m.push_back(v.toInt());
    std::string out;
    expandTemplate(out, tmpl, src, m, names);
    return out;
  });
  r.fn("QuoteMeta", [](std::string_view s) {
    std::string out;
    for (char c : s) {
      // Works byte by byte, which leaves multi-byte UTF-8 characters whole because the special
      // characters are all ASCII. "a.b" becomes "a\.b".
      if (std::string_view("\\.+*?()|[]{}^$").find(c) != std::string_view::npos) out.push_back('\\');
      out.push_back(c);
    }
    return out;
  });
}

}  // namespace

PackageSource regexpPackage() { return embeddedPackage("regexp", natives); }

}  // namespace gointerp::stdlib
