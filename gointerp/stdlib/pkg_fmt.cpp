// This file implements package fmt: printing through the value model's formatter, scanning of simple operands.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/strconv.h"
#include "gointerp/stdlib/output.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Kind;
using govalue::Value;

// Gives Go's (n, err) pair: the length in bytes, not runes, and a nil error.
std::tuple<int64_t, Value> printed(const std::string& s) {
  writeStdout(s);
  return {int64_t(s.size()), Value()};
}

// --- Scanning: space-separated operands into pointers to basic types ---

struct Scanner {
  // A view only, so the scanned text must outlive the scanner.
  std::string_view in;
  size_t pos = 0;
  bool stopAtNewline = false;

  void skipSpace() {
    // With stopAtNewline set, a newline stays unread, so token returns an empty operand at the end
    // of the line.
    while (pos < in.size() && (in[pos] == ' ' || in[pos] == '\t' || in[pos] == '\r' ||
                               (!stopAtNewline && in[pos] == '\n'))) {
      ++pos;
    }
  }
  // An empty result means that no operand was left; scan looks at pos to tell the end of a line
  // from the end of the input.
  std::string_view token() {
    skipSpace();
    size_t start = pos;
    while (pos < in.size() && !std::isspace(static_cast<unsigned char>(in[pos]))) ++pos;
    return in.substr(start, pos - start);
  }
};

// Stores the operand text into the pointer's target; the error text on failure.
std::string storeOperand(const Value& ptr, std::string_view tok, char verb) {
  if (ptr.kind() != Kind::Pointer || !ptr.object()) return "can't scan type: " + govalue::fmt::toString(ptr);
  const govalue::Type* t = ptr.type()->elem();
  // The underlying kind chooses the parser, while values are built with t, so a target of a named
  // type gets a value of that named type.
  Kind k = t->underlying()->kind();
  if (k == Kind::String) {
    bind::store(ptr, Value::ofString(t, tok));
    return "";
  }
  if (k == Kind::Bool) {
    auto r = govalue::strconv::ParseBool(tok);
    if (!r.ok()) return "syntax error scanning boolean";
    bind::store(ptr, Value::ofInt(t, r.value));
    return "";
  }
  // 0 means that the verb sets no base, as with %d and %v.
  int base = verb == 'x' || verb == 'X' ? 16 : verb == 'o' ? 8 : verb == 'b' ? 2 : 0;
  if (govalue::isSignedInt(k)) {
    // Decimal is tried first, so "010" reads as 10. Only if that fails does the next line let the
    // prefix decide, which reads "0x1F" as 31.
    auto r = govalue::strconv::ParseInt(tok, base == 0 ? 10 : base, int(t->underlying() == govalue::types::Int() ? 64 : 64));
    if (base == 0 && !r.ok()) r = govalue::strconv::ParseInt(tok, 0, 64);
    if (!r.ok()) return tok.empty() ? "unexpected EOF" : "expected integer";
    bind::store(ptr, Value::ofInt(t, r.value));
    return "";
  }
  if (govalue::isUnsignedInt(k)) {
    auto r = govalue::strconv::ParseUint(tok, base == 0 ? 10 : base, 64);
    if (!r.ok()) return tok.empty() ? "unexpected EOF" : "expected integer";
    bind::store(ptr, Value::ofUint(t, r.value));
    return "";
  }
  if (govalue::isFloat(k)) {
    // The target's size is passed on so that a float32 operand is rounded to that precision.
    auto r = govalue::strconv::ParseFloat(tok, k == Kind::Float32 ? 32 : 64);
    if (!r.ok()) return tok.empty() ? "unexpected EOF" : "strconv.ParseFloat: parsing " + govalue::strconv::Quote(tok) + ": invalid syntax";
    bind::store(ptr, Value::ofFloat(t, r.value));
    return "";
  }
  return "can't scan type: " + ptr.type()->string();
}

// What a pointer operand of Go's scanner points at: kind (the targetX constants of scan.go),
// size in bits, and the operand's type for error texts.
enum ScanTarget : int64_t { NotPointer, Bool, Int, Uint, String, Bytes, Float, Complex, Other };

int64_t kindBits(Kind k) {
  switch (k) {
    case Kind::Int8: case Kind::Uint8: return 8;
    case Kind::Int16: case Kind::Uint16: return 16;
    case Kind::Int32: case Kind::Uint32: case Kind::Float32: return 32;
    case Kind::Complex64: return 64;
    case Kind::Complex128: return 128;
    // Covers int, uint and float64, and also kinds for which a width has no meaning, such as
    // strings.
    default: return 64;
  }
}

std::tuple<int64_t, int64_t, std::string> scanTarget(const Value& p) {
  // A nil interface has no type, so this must come before the type's name is read.
  if (!p.type()) return {NotPointer, 0, "<nil>"};
  std::string name = p.type()->string();
  if (p.kind() != Kind::Pointer) return {NotPointer, 0, name};
  // A nil pointer still has a type name but nothing to store into, so it is reported as Other.
  if (!p.object()) return {Other, 0, name};
  const govalue::Type* u = p.type()->elem()->underlying();
  Kind k = u->kind();
  // The first match wins. Testing the underlying type lets named types count too: a pointer to a
  // type defined as int64 gives Int.
  ScanTarget target = k == Kind::Bool              ? Bool
                      : govalue::isSignedInt(k)   ? Int
                      : govalue::isUnsignedInt(k) ? Uint
                      : k == Kind::String         ? String
                      : govalue::isFloat(k)       ? Float
                      // Named complex types would need a typed complex value; Go scans those too.
                      : govalue::isComplex(k) && p.type()->elem() == u ? Complex
                      : k == Kind::Slice && u->elem()->kind() == Kind::Uint8 ? Bytes
                                                                             : Other;
  return {target, kindBits(k), name};
}

void storeScanned(const Value& p, const Value& v) {
  // Each branch rebuilds the value with the target's own element type, since v may come as a more
  // general type.
  const govalue::Type* t = p.type()->elem();
  Kind k = t->underlying()->kind();
  if (k == Kind::Bool || govalue::isSignedInt(k)) return bind::store(p, Value::ofInt(t, v.toInt()));
  if (govalue::isUnsignedInt(k)) return bind::store(p, Value::ofUint(t, v.toUint()));
  if (govalue::isFloat(k)) return bind::store(p, Value::ofFloat(t, v.toFloat()));
  if (k == Kind::String) return bind::store(p, Value::ofString(t, v.str()));
  if (k == Kind::Complex64) return bind::store(p, Value::Complex64(std::complex<float>(v.toComplex())));
  // v is stored unchanged, which fits because scanTarget accepts only unnamed complex types.
  if (k == Kind::Complex128) return bind::store(p, v);
  // What remains is a byte slice, with v holding its content as a string. Targets that scanTarget
  // calls NotPointer or Other must not get here.
  bind::store(p, bind::makeBytes(t, v.str()));
}

std::tuple<int64_t, Value> scan(std::string_view str, std::string_view format, bool line,
                                const std::vector<Value>& targets) {
  // An empty format selects plain scanning of space-separated operands; otherwise the format
  // drives the loop below.
  Scanner s{str, 0, line};
  int64_t n = 0;
  // Captures n by reference, so an error also reports the operands already stored: "1 x" into two
  // integers gives 1 and "expected integer".
  auto fail = [&](std::string_view why) { return std::tuple<int64_t, Value>{n, govalue::errors::New(why)}; };
  if (format.empty()) {
    for (const Value& t : targets) {
      std::string_view tok = s.token();
      if (tok.empty()) return fail(line && s.pos < str.size() ? "unexpected newline" : "unexpected EOF");
      std::string err = storeOperand(t, tok, 'v');
      if (!err.empty()) return fail(err);
      ++n;
    }
    if (line) {
      // In line mode only a newline or the end of the input may follow the last operand, so "1 2
      // 3" into two targets fails.
      s.skipSpace();
      if (s.pos < str.size() && str[s.pos] != '\n') return fail("expected newline");
    }
    return {n, Value()};
  }
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      // A space in the format matches any run of blanks in the input, including none.
      s.skipSpace();
      continue;
    }
    // Ordinary characters, and a lone % at the end of the format, must appear in the input; blanks
    // before them are skipped.
    if (c != '%' || i + 1 >= format.size()) {
      s.skipSpace();
      if (s.pos >= str.size()) return fail("unexpected EOF");
      if (str[s.pos] != c) return fail("input does not match format");
      ++s.pos;
      continue;
    }
    char verb = format[++i];
    if (verb == '%') {
      s.skipSpace();
      if (s.pos >= str.size() || str[s.pos] != '%') return fail("missing literal %");
      ++s.pos;
      continue;
    }
    if (next >= targets.size()) return fail("too few operands for format '%" + std::string(1, verb) + "'");
    std::string_view tok;
    // Takes one byte without skipping blanks, so a space can itself be the operand.
    if (verb == 'c') {
      tok = str.substr(s.pos, s.pos < str.size() ? 1 : 0);
      s.pos += tok.size();
    } else {
      s.skipSpace();
      size_t start = s.pos;
      // A numeric operand ends where the format's next literal begins.
      char stop = i + 1 < format.size() && format[i + 1] != '%' && !std::isspace(static_cast<unsigned char>(format[i + 1]))
                      ? format[i + 1]
                      : '\0';
      while (s.pos < str.size() && !std::isspace(static_cast<unsigned char>(str[s.pos])) && str[s.pos] != stop) ++s.pos;
      // With format "%d-%d" and input "10-20", the first operand stops at "-", the literal step
      // consumes it, and the second operand is "20".
      tok = str.substr(start, s.pos - start);
    }
    if (tok.empty()) return fail("unexpected EOF");
    std::string err = storeOperand(targets[next++], tok, verb);
    if (!err.empty()) return fail(err);
    // Counts only stored operands, whereas next has already moved on even if storing failed.
    ++n;
  }
  if (next < targets.size()) return fail("too many operands");
  return {n, Value()};
}

// The format with %w verbs as %v, and the operands those verbs take (in range only).
std::tuple<std::string, std::vector<Value>> wrappedOperands(std::string_view format, int64_t n) {
  // Edits replace one byte with another, so positions in out stay valid during the loop.
  std::string out(format);
  std::vector<Value> idx;
  // The 0-based operand that the next verb takes. It has to advance as the formatter does, or the
  // wrong operands would be reported for %w.
  int64_t arg = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '%') continue;
    ++i;
    while (i < out.size() && std::strchr("+-# 0", out[i])) ++i;
    auto number = [&] {
      if (i < out.size() && out[i] == '[') {
        size_t close = out.find(']', i);
        if (close != std::string::npos) {
          // Indexes in the format are 1-based: "[3]" makes arg 2. Text that is not a number gives
          // -1, which the range test for %w rejects.
          arg = std::atoll(out.c_str() + i + 1) - 1;
          i = close + 1;
        }
      }
      if (i < out.size() && out[i] == '*') {
        // A width or precision given as * uses up an operand. In "%*d %w" the star takes 0, d
        // takes 1, and %w is recorded as 2.
        ++arg;
        ++i;
      } else {
        while (i < out.size() && std::isdigit(static_cast<unsigned char>(out[i]))) ++i;
      }
    };
    number();
    if (i < out.size() && out[i] == '.') {
      ++i;
      number();
    }
    // An index may also follow the width or precision, as in "%6[2]w", where number stops after
    // the 6.
    if (i < out.size() && out[i] == '[') {
      size_t close = out.find(']', i);
      if (close != std::string::npos) {
        arg = std::atoll(out.c_str() + i + 1) - 1;
        i = close + 1;
      }
    }
    // "%%" takes no operand, so it skips the increment at the end of the loop.
    if (i >= out.size() || out[i] == '%') continue;
    if (out[i] == 'w') {
      // A %w without a matching operand stays in the format and is not listed.
      if (arg >= 0 && arg < n) {
        out[i] = 'v';
        idx.push_back(Value::Int(arg));
      }
    }
    ++arg;
  }
  return {out, idx};
}

void natives(bind::Registry& r) {
  namespace f = govalue::fmt;
  r.fn("wrapped", wrappedOperands);
  r.fn("Print", [](const bind::AnyValues& a) { return printed(f::Sprint(a.values())); });
  r.fn("Println", [](const bind::AnyValues& a) { return printed(f::Sprintln(a.values())); });
  r.fn("Printf", [](std::string_view format, const bind::AnyValues& a) { return printed(f::Sprintf(format, a.values())); });
  r.fn("Sprint", [](const bind::AnyValues& a) { return f::Sprint(a.values()); });
  r.fn("Sprintln", [](const bind::AnyValues& a) { return f::Sprintln(a.values()); });
  r.fn("Sprintf", [](std::string_view format, const bind::AnyValues& a) { return f::Sprintf(format, a.values()); });
  r.fn("readStdin", [](const Value& p) {
    char c;
    ssize_t n;
    do {
      // Reads one byte at a time, so nothing beyond what the script asked for is taken from
      // standard input. A read interrupted by a signal is repeated.
      n = ::read(0, &c, 1);
    } while (n < 0 && errno == EINTR);
    if (n <= 0 || p.len() < 1) return int64_t(0);
    // Each byte has a word of its own; the cast to uint8_t keeps bytes from 0x80 up from being
    // sign-extended.
    p.sliceObj()->at(0)->u = uint8_t(c);
    return int64_t(1);
  });
  r.fn("scanTarget", scanTarget);
  r.fn("storeScanned", storeScanned);
  r.fn("scan", [](std::string_view str, std::string_view format, bool line, std::vector<Value> a) {
    return scan(str, format, line, a);
  });
}

}  // namespace

PackageSource fmtPackage() { return embeddedPackage("fmt", natives); }

}  // namespace gointerp::stdlib
