// This file implements package regexp over RE2: Go's matching rules for repeated searches, templates and errors.
#include <re2/re2.h>

#include <memory>

#include "govalue/native.h"
#include "govalue/utf8.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

constexpr std::string_view kSource = R"(package regexp

import "strconv"

// A Regexp is a compiled regular expression; safe for concurrent use.
type Regexp struct {
	h       any
	expr    string
	numSub  int
	names   []string
	longest bool
}

type Error struct {
	msg string
}

func (e *Error) Error() string { return e.msg }

func compile(expr string, longest bool) (h any, numSub int, names []string, err string)
func find(h any, s string, pos int) []int
func findAll(h any, s string, n int) [][]int
func replaceAll(h any, src, repl string, literal bool) string
func expand(template string, src string, match []int, names []string) string
func QuoteMeta(s string) string

func newRegexp(expr string, longest bool) (*Regexp, error) {
	h, n, names, err := compile(expr, longest)
	if err != "" {
		return nil, &Error{err}
	}
	return &Regexp{h, expr, n, names, longest}, nil
}

func Compile(expr string) (*Regexp, error)      { return newRegexp(expr, false) }
func CompilePOSIX(expr string) (*Regexp, error) { return newRegexp(expr, true) }

func MustCompile(str string) *Regexp {
	re, err := Compile(str)
	if err != nil {
		panic("regexp: Compile(" + quote(str) + "): " + err.Error())
	}
	return re
}

func MustCompilePOSIX(str string) *Regexp {
	re, err := CompilePOSIX(str)
	if err != nil {
		panic("regexp: CompilePOSIX(" + quote(str) + "): " + err.Error())
	}
	return re
}

func quote(s string) string {
	if strconv.CanBackquote(s) {
		return "`" + s + "`"
	}
	return strconv.Quote(s)
}

func MatchString(pattern string, s string) (matched bool, err error) {
	re, err := Compile(pattern)
	if err != nil {
		return false, err
	}
	return re.MatchString(s), nil
}

func Match(pattern string, b []byte) (matched bool, err error) { return MatchString(pattern, string(b)) }

func (re *Regexp) String() string        { return re.expr }
func (re *Regexp) NumSubexp() int        { return re.numSub }
func (re *Regexp) SubexpNames() []string { return re.names }
func (re *Regexp) Longest() {
	h, _, _, _ := compile(re.expr, true)
	re.h = h
	re.longest = true
}

func (re *Regexp) SubexpIndex(name string) int {
	if name != "" {
		for i, s := range re.names {
			if name == s {
				return i
			}
		}
	}
	return -1
}

func (re *Regexp) MatchString(s string) bool { return find(re.h, s, 0) != nil }
func (re *Regexp) Match(b []byte) bool       { return find(re.h, string(b), 0) != nil }

func (re *Regexp) FindString(s string) string {
	m := find(re.h, s, 0)
	if m == nil {
		return ""
	}
	return s[m[0]:m[1]]
}

func (re *Regexp) FindStringIndex(s string) (loc []int) {
	m := find(re.h, s, 0)
	if m == nil {
		return nil
	}
	return m[0:2]
}

func (re *Regexp) FindStringSubmatch(s string) []string {
	m := find(re.h, s, 0)
	if m == nil {
		return nil
	}
	return substrings(s, m)
}

func (re *Regexp) FindStringSubmatchIndex(s string) []int { return find(re.h, s, 0) }

func substrings(s string, m []int) []string {
	out := make([]string, len(m)/2)
	for i := range out {
		if m[2*i] >= 0 {
			out[i] = s[m[2*i]:m[2*i+1]]
		}
	}
	return out
}

func (re *Regexp) FindAllString(s string, n int) []string {
	ms := findAll(re.h, s, n)
	if ms == nil {
		return nil
	}
	out := make([]string, len(ms))
	for i, m := range ms {
		out[i] = s[m[0]:m[1]]
	}
	return out
}

func (re *Regexp) FindAllStringIndex(s string, n int) [][]int {
	ms := findAll(re.h, s, n)
	if ms == nil {
		return nil
	}
	out := make([][]int, len(ms))
	for i, m := range ms {
		out[i] = m[0:2]
	}
	return out
}

func (re *Regexp) FindAllStringSubmatch(s string, n int) [][]string {
	ms := findAll(re.h, s, n)
	if ms == nil {
		return nil
	}
	out := make([][]string, len(ms))
	for i, m := range ms {
		out[i] = substrings(s, m)
	}
	return out
}

func (re *Regexp) FindAllStringSubmatchIndex(s string, n int) [][]int { return findAll(re.h, s, n) }

func (re *Regexp) Find(b []byte) []byte {
	m := find(re.h, string(b), 0)
	if m == nil {
		return nil
	}
	return b[m[0]:m[1]:m[1]]
}

func (re *Regexp) FindIndex(b []byte) (loc []int) { return re.FindStringIndex(string(b)) }

func (re *Regexp) FindSubmatch(b []byte) [][]byte {
	m := find(re.h, string(b), 0)
	if m == nil {
		return nil
	}
	out := make([][]byte, len(m)/2)
	for i := range out {
		if m[2*i] >= 0 {
			out[i] = b[m[2*i]:m[2*i+1]:m[2*i+1]]
		}
	}
	return out
}

func (re *Regexp) FindAll(b []byte, n int) [][]byte {
	ms := findAll(re.h, string(b), n)
	if ms == nil {
		return nil
	}
	out := make([][]byte, len(ms))
	for i, m := range ms {
		out[i] = b[m[0]:m[1]:m[1]]
	}
	return out
}

func (re *Regexp) ReplaceAllString(src, repl string) string {
	return replaceAll(re.h, src, repl, false)
}

func (re *Regexp) ReplaceAllLiteralString(src, repl string) string {
	return replaceAll(re.h, src, repl, true)
}

func (re *Regexp) ReplaceAll(src, repl []byte) []byte {
	return []byte(replaceAll(re.h, string(src), string(repl), false))
}

func (re *Regexp) ReplaceAllLiteral(src, repl []byte) []byte {
	return []byte(replaceAll(re.h, string(src), string(repl), true))
}

func (re *Regexp) ReplaceAllStringFunc(src string, repl func(string) string) string {
	ms := findAll(re.h, src, -1)
	var b []byte
	last := 0
	for _, m := range ms {
		b = append(b, src[last:m[0]]...)
		b = append(b, repl(src[m[0]:m[1]])...)
		last = m[1]
	}
	b = append(b, src[last:]...)
	return string(b)
}

func (re *Regexp) ReplaceAllFunc(src []byte, repl func([]byte) []byte) []byte {
	return []byte(re.ReplaceAllStringFunc(string(src), func(s string) string { return string(repl([]byte(s))) }))
}

func (re *Regexp) ExpandString(dst []byte, template string, src string, match []int) []byte {
	return append(dst, expand(template, src, match, re.names)...)
}

func (re *Regexp) Expand(dst []byte, template []byte, src []byte, match []int) []byte {
	return append(dst, expand(string(template), string(src), match, re.names)...)
}

func (re *Regexp) Split(s string, n int) []string {
	if n == 0 {
		return nil
	}
	if len(re.expr) > 0 && len(s) == 0 {
		return []string{""}
	}
	matches := re.FindAllStringIndex(s, n)
	strings := make([]string, 0, len(matches))
	beg := 0
	end := 0
	for _, match := range matches {
		if n > 0 && len(strings) == n-1 {
			break
		}
		end = match[0]
		if match[1] != 0 {
			strings = append(strings, s[beg:end])
		}
		beg = match[1]
	}
	if end != len(s) {
		strings = append(strings, s[beg:])
	}
	return strings
}
)";

using govalue::Value;

struct Compiled {
  std::unique_ptr<re2::RE2> re;
};

const govalue::Type* handleType() {
  static const govalue::Type* t = govalue::newNativeType(
      "handle", "regexp", "regexp", [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
  return t;
}

const re2::RE2& regexOf(const Value& h) {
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
    if (expr[i] == '\\' && i + 1 < expr.size()) {
      out += expr.substr(i, 2);
      ++i;
      continue;
    }
    if (expr.substr(i, 3) == "(?<" && i + 3 < expr.size() && expr[i + 3] != '=' && expr[i + 3] != '!') {
      out += "(?P<";
      i += 2;
      continue;
    }
    out.push_back(expr[i]);
  }
  return out;
}

std::tuple<Value, int64_t, std::vector<std::string>, std::string> compile(std::string_view expr, bool longest) {
  re2::RE2::Options opts;
  opts.set_log_errors(false);
  opts.set_longest_match(longest);
  opts.set_encoding(re2::RE2::Options::EncodingUTF8);
  std::string pattern = translate(expr);
  auto re = std::make_unique<re2::RE2>(pattern, opts);
  if (!re->ok()) {
    std::string arg = re->error_arg();
    std::string msg = "error parsing regexp: " + std::string(goErrorCode(re->error_code())) + ": `" + arg + "`";
    return {Value(), 0, {}, msg};
  }
  int n = re->NumberOfCapturingGroups();
  std::vector<std::string> names(size_t(n) + 1);
  for (const auto& [index, name] : re->CapturingGroupNames()) names[size_t(index)] = name;
  auto* obj = new govalue::NativeObj<Compiled>(Compiled{std::move(re)});
  return {Value::ofObject(handleType(), obj), n, names, ""};
}

// One leftmost match at or after pos: 2*(groups+1) indexes, -1 for groups that took no part.
bool matchAt(const re2::RE2& re, std::string_view s, size_t pos, std::vector<int64_t>& out) {
  int n = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> sub(static_cast<size_t>(n));
  if (!re.Match(re2::StringPiece(s.data(), s.size()), pos, s.size(), re2::RE2::UNANCHORED, sub.data(), n)) return false;
  out.assign(size_t(2 * n), -1);
  for (int i = 0; i < n; ++i) {
    if (sub[size_t(i)].data() == nullptr) continue;
    out[size_t(2 * i)] = sub[size_t(i)].data() - s.data();
    out[size_t(2 * i + 1)] = out[size_t(2 * i)] + int64_t(sub[size_t(i)].size());
  }
  return true;
}

// Go's walk over successive matches: an empty match right after the previous match is skipped.
std::vector<std::vector<int64_t>> allMatches(const re2::RE2& re, std::string_view s, int64_t n) {
  std::vector<std::vector<int64_t>> out;
  if (n < 0) n = int64_t(s.size()) + 1;
  int64_t prevMatchEnd = -1;
  size_t pos = 0;
  std::vector<int64_t> m;
  while (int64_t(out.size()) < n && pos <= s.size()) {
    if (!matchAt(re, s, pos, m)) break;
    bool accept = true;
    if (m[1] == int64_t(pos)) {
      if (m[0] == prevMatchEnd) accept = false;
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
      used = close + 1;
    } else {
      while (used < rest.size() && isWord(rest[used])) ++used;
      if (used == 0) {
        out.push_back('$');
        continue;
      }
      name = rest.substr(0, used);
    }
    i += used;
    bool numeric = !name.empty();
    int64_t num = 0;
    for (char c : name) {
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
    if (!matchAt(regexOf(h), s, size_t(pos), m)) return std::vector<Value>{};
    return intsValue(m);
  });
  r.add("findAll", bind::rawTyped([](const govalue::Type* sig, std::span<const Value> args) {
    std::string_view s = args[1].str();
    auto all = allMatches(regexOf(args[0]), s, args[2].toInt());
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
      if (std::string_view("\\.+*?()|[]{}^$").find(c) != std::string_view::npos) out.push_back('\\');
      out.push_back(c);
    }
    return out;
  });
}

}  // namespace

PackageSource regexpPackage() { return {"regexp", kSource, natives}; }

}  // namespace gointerp::stdlib
