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

constexpr std::string_view kSource = R"(package fmt

import (
	"errors"
	"io"
)

type Stringer interface {
	String() string
}

type GoStringer interface {
	GoString() string
}

func Print(a ...any) (n int, err error)
func Println(a ...any) (n int, err error)
func Printf(format string, a ...any) (n int, err error)
func Sprint(a ...any) string
func Sprintln(a ...any) string
func Sprintf(format string, a ...any) string
type wrapError struct {
	msg string
	err error
}

func (e *wrapError) Error() string { return e.msg }
func (e *wrapError) Unwrap() error { return e.err }

type wrapErrors struct {
	msg  string
	errs []error
}

func (e *wrapErrors) Error() string   { return e.msg }
func (e *wrapErrors) Unwrap() []error { return e.errs }

// wrapped returns the format with %w read as %v, and the operand indexes of its %w verbs.
func wrapped(format string, n int) (string, []int)

func Errorf(format string, a ...any) error {
	f, idx := wrapped(format, len(a))
	s := Sprintf(f, a...)
	var errs []error
	for _, i := range idx {
		if e, ok := a[i].(error); ok {
			errs = append(errs, e)
		} else {
			// A %w operand that is not an error prints as Go prints it.
			return errors.New(Sprintf(format, a...))
		}
	}
	switch len(errs) {
	case 0:
		if len(idx) > 0 {
			return &wrapError{s, nil}
		}
		return errors.New(s)
	case 1:
		return &wrapError{s, errs[0]}
	}
	return &wrapErrors{s, errs}
}

func Fprint(w io.Writer, a ...any) (n int, err error) {
	return w.Write([]byte(Sprint(a...)))
}

func Fprintln(w io.Writer, a ...any) (n int, err error) {
	return w.Write([]byte(Sprintln(a...)))
}

func Fprintf(w io.Writer, format string, a ...any) (n int, err error) {
	return w.Write([]byte(Sprintf(format, a...)))
}

func Append(b []byte, a ...any) []byte {
	return append(b, Sprint(a...)...)
}

func Appendln(b []byte, a ...any) []byte {
	return append(b, Sprintln(a...)...)
}

func Appendf(b []byte, format string, a ...any) []byte {
	return append(b, Sprintf(format, a...)...)
}

func Sscan(str string, a ...any) (n int, err error) {
	return scan(str, "", false, a)
}

func Sscanln(str string, a ...any) (n int, err error) {
	return scan(str, "", true, a)
}

func Sscanf(str string, format string, a ...any) (n int, err error) {
	return scan(str, format, false, a)
}

func scan(str, format string, line bool, a []any) (int, error)

func sentinel(key string) error

var errEOF = sentinel("io.EOF")

// readStdin reads what standard input has, up to len(p) bytes; 0 at its end.
func readStdin(p []byte) int

type stdinReader struct{}

func (stdinReader) Read(p []byte) (int, error) {
	if len(p) == 0 {
		return 0, nil
	}
	n := readStdin(p[:1])
	if n == 0 {
		return 0, errEOF
	}
	return n, nil
}

func readByte(r io.Reader) (byte, bool) {
	if br, ok := r.(io.ByteReader); ok {
		b, err := br.ReadByte()
		return b, err == nil
	}
	var buf [1]byte
	for {
		n, err := r.Read(buf[:])
		if n == 1 {
			return buf[0], true
		}
		if err != nil {
			return 0, false
		}
	}
}

func isSpaceByte(b byte) bool { return b == ' ' || b == '\t' || b == '\r' || b == '\n' }

func readLine(r io.Reader) (string, bool) {
	var b []byte
	for {
		c, ok := readByte(r)
		if !ok {
			return string(b), len(b) > 0
		}
		if c == '\n' {
			return string(b), true
		}
		b = append(b, c)
	}
}

// storeToken converts tok into the operand p points at; the error text on failure.
func storeToken(p any, tok string) string

// scanStream reads operands from r the way Fscan (nlIsSpace) and Fscanln do: a byte that ends
// a token is given back when r can take it back.
func scanStream(r io.Reader, nlIsSpace bool, a []any) (n int, err error) {
	unread := func() {
		if rs, ok := r.(io.ByteScanner); ok {
			rs.UnreadByte()
		}
	}
	for i, p := range a {
		// Skip space before the operand.
		var c byte
		ok := false
		for {
			c, ok = readByte(r)
			if !ok {
				if i == 0 {
					return 0, errEOF
				}
				return n, errors.New("unexpected EOF")
			}
			if c == '\n' && !nlIsSpace {
				return n, errors.New("unexpected newline")
			}
			if !isSpaceByte(c) {
				break
			}
		}
		tok := []byte{c}
		for {
			c, ok = readByte(r)
			if !ok {
				break
			}
			if isSpaceByte(c) {
				unread()
				break
			}
			tok = append(tok, c)
		}
		if e := storeToken(p, string(tok)); e != "" {
			return n, errors.New(e)
		}
		n++
	}
	if !nlIsSpace {
		for {
			c, ok := readByte(r)
			if !ok || c == '\n' {
				break
			}
			if !isSpaceByte(c) {
				return n, errors.New("expected newline")
			}
		}
	}
	return n, nil
}

func Fscan(r io.Reader, a ...any) (n int, err error)   { return scanStream(r, true, a) }
func Fscanln(r io.Reader, a ...any) (n int, err error) { return scanStream(r, false, a) }

func Fscanf(r io.Reader, format string, a ...any) (n int, err error) {
	text, ok := readLine(r)
	if !ok {
		return 0, errEOF
	}
	return scan(text, format, false, a)
}

func Scan(a ...any) (n int, err error)                 { return Fscan(stdinReader{}, a...) }
func Scanln(a ...any) (n int, err error)               { return Fscanln(stdinReader{}, a...) }
func Scanf(format string, a ...any) (n int, err error) { return Fscanf(stdinReader{}, format, a...) }
)";

using govalue::Kind;
using govalue::Value;

std::tuple<int64_t, Value> printed(const std::string& s) {
  writeStdout(s);
  return {int64_t(s.size()), Value()};
}

// --- Scanning: space-separated operands into pointers to basic types ---

struct Scanner {
  std::string_view in;
  size_t pos = 0;
  bool stopAtNewline = false;

  void skipSpace() {
    while (pos < in.size() && (in[pos] == ' ' || in[pos] == '\t' || in[pos] == '\r' ||
                               (!stopAtNewline && in[pos] == '\n'))) {
      ++pos;
    }
  }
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
  int base = verb == 'x' || verb == 'X' ? 16 : verb == 'o' ? 8 : verb == 'b' ? 2 : 0;
  if (govalue::isSignedInt(k)) {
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
    auto r = govalue::strconv::ParseFloat(tok, k == Kind::Float32 ? 32 : 64);
    if (!r.ok()) return tok.empty() ? "unexpected EOF" : "strconv.ParseFloat: parsing " + govalue::strconv::Quote(tok) + ": invalid syntax";
    bind::store(ptr, Value::ofFloat(t, r.value));
    return "";
  }
  return "can't scan type: " + ptr.type()->string();
}

std::tuple<int64_t, Value> scan(std::string_view str, std::string_view format, bool line,
                                const std::vector<Value>& targets) {
  Scanner s{str, 0, line};
  int64_t n = 0;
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
      s.skipSpace();
      if (s.pos < str.size() && str[s.pos] != '\n') return fail("expected newline");
    }
    return {n, Value()};
  }
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      s.skipSpace();
      continue;
    }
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
      tok = str.substr(start, s.pos - start);
    }
    if (tok.empty()) return fail("unexpected EOF");
    std::string err = storeOperand(targets[next++], tok, verb);
    if (!err.empty()) return fail(err);
    ++n;
  }
  if (next < targets.size()) return fail("too many operands");
  return {n, Value()};
}

// The format with %w verbs as %v, and the operands those verbs take (in range only).
std::tuple<std::string, std::vector<Value>> wrappedOperands(std::string_view format, int64_t n) {
  std::string out(format);
  std::vector<Value> idx;
  int64_t arg = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '%') continue;
    ++i;
    while (i < out.size() && std::strchr("+-# 0", out[i])) ++i;
    auto number = [&] {
      if (i < out.size() && out[i] == '[') {
        size_t close = out.find(']', i);
        if (close != std::string::npos) {
          arg = std::atoll(out.c_str() + i + 1) - 1;
          i = close + 1;
        }
      }
      if (i < out.size() && out[i] == '*') {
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
    if (i < out.size() && out[i] == '[') {
      size_t close = out.find(']', i);
      if (close != std::string::npos) {
        arg = std::atoll(out.c_str() + i + 1) - 1;
        i = close + 1;
      }
    }
    if (i >= out.size() || out[i] == '%') continue;
    if (out[i] == 'w') {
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
  r.fn("Print", [](std::vector<Value> a) { return printed(f::Sprint(a)); });
  r.fn("Println", [](std::vector<Value> a) { return printed(f::Sprintln(a)); });
  r.fn("Printf", [](std::string_view format, std::vector<Value> a) { return printed(f::Sprintf(format, a)); });
  r.fn("Sprint", [](std::vector<Value> a) { return f::Sprint(a); });
  r.fn("Sprintln", [](std::vector<Value> a) { return f::Sprintln(a); });
  r.fn("Sprintf", [](std::string_view format, std::vector<Value> a) { return f::Sprintf(format, a); });
  r.fn("readStdin", [](const Value& p) {
    char c;
    ssize_t n;
    do {
      n = ::read(0, &c, 1);
    } while (n < 0 && errno == EINTR);
    if (n <= 0 || p.len() < 1) return int64_t(0);
    p.sliceObj()->at(0)->u = uint8_t(c);
    return int64_t(1);
  });
  r.fn("storeToken", [](const Value& p, std::string_view tok) { return storeOperand(p, tok, 'v'); });
  r.fn("scan", [](std::string_view str, std::string_view format, bool line, std::vector<Value> a) {
    return scan(str, format, line, a);
  });
}

}  // namespace

PackageSource fmtPackage() { return {"fmt", kSource, natives}; }

}  // namespace gointerp::stdlib
