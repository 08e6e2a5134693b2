// This file implements package strings: searching, splitting and case natives; Builder, Reader and the func forms in Go.
#include <algorithm>

#include "govalue/utf8.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/runes.h"
#include "gointerp/stdlib/textops.h"

namespace gointerp::stdlib {

namespace {

constexpr std::string_view kSource = R"(package strings

import (
	"errors"
	"io"
	"unicode/utf8"
)

func Clone(s string) string { return s }
func Compare(a, b string) int
func Contains(s, substr string) bool
func ContainsAny(s, chars string) bool
func ContainsRune(s string, r rune) bool
func Count(s, substr string) int
func EqualFold(s, t string) bool
func Fields(s string) []string
func HasPrefix(s, prefix string) bool
func HasSuffix(s, suffix string) bool
func Index(s, substr string) int
func IndexAny(s, chars string) int
func IndexByte(s string, c byte) int
func IndexRune(s string, r rune) int
func Join(elems []string, sep string) string
func LastIndex(s, substr string) int
func LastIndexAny(s, chars string) int
func LastIndexByte(s string, c byte) int
func Repeat(s string, count int) string
func Replace(s, old, new string, n int) string
func ReplaceAll(s, old, new string) string { return Replace(s, old, new, -1) }
func Split(s, sep string) []string { return SplitN(s, sep, -1) }
func SplitAfter(s, sep string) []string { return SplitAfterN(s, sep, -1) }
func SplitAfterN(s, sep string, n int) []string
func SplitN(s, sep string, n int) []string
func Title(s string) string
func ToLower(s string) string
func ToTitle(s string) string
func ToUpper(s string) string
func ToValidUTF8(s, replacement string) string
func Trim(s, cutset string) string
func TrimLeft(s, cutset string) string
func TrimPrefix(s, prefix string) string
func TrimRight(s, cutset string) string
func TrimSpace(s string) string
func TrimSuffix(s, suffix string) string

func Cut(s, sep string) (before, after string, found bool) {
	if i := Index(s, sep); i >= 0 {
		return s[:i], s[i+len(sep):], true
	}
	return s, "", false
}

func CutPrefix(s, prefix string) (after string, found bool) {
	if !HasPrefix(s, prefix) {
		return s, false
	}
	return s[len(prefix):], true
}

func CutSuffix(s, suffix string) (before string, found bool) {
	if !HasSuffix(s, suffix) {
		return s, false
	}
	return s[:len(s)-len(suffix)], true
}

func Map(mapping func(rune) rune, s string) string {
	var b []byte
	for _, c := range s {
		r := mapping(c)
		if r >= 0 {
			b = utf8.AppendRune(b, r)
		}
	}
	return string(b)
}

func IndexFunc(s string, f func(rune) bool) int {
	for i, r := range s {
		if f(r) {
			return i
		}
	}
	return -1
}

func LastIndexFunc(s string, f func(rune) bool) int {
	for i := len(s); i > 0; {
		r, size := utf8.DecodeLastRuneInString(s[0:i])
		i -= size
		if f(r) {
			return i
		}
	}
	return -1
}

func ContainsFunc(s string, f func(rune) bool) bool { return IndexFunc(s, f) >= 0 }

func TrimLeftFunc(s string, f func(rune) bool) string {
	for i, r := range s {
		if !f(r) {
			return s[i:]
		}
	}
	return ""
}

func TrimRightFunc(s string, f func(rune) bool) string {
	i := len(s)
	for i > 0 {
		r, size := utf8.DecodeLastRuneInString(s[:i])
		if !f(r) {
			break
		}
		i -= size
	}
	return s[:i]
}

func TrimFunc(s string, f func(rune) bool) string {
	return TrimRightFunc(TrimLeftFunc(s, f), f)
}

func FieldsFunc(s string, f func(rune) bool) []string {
	var out []string
	start := -1
	for i, r := range s {
		if f(r) {
			if start >= 0 {
				out = append(out, s[start:i])
				start = -1
			}
		} else if start < 0 {
			start = i
		}
	}
	if start >= 0 {
		out = append(out, s[start:])
	}
	return out
}

// A Builder accumulates text; its zero value is ready to use.
type Builder struct {
	buf []byte
}

func (b *Builder) String() string { return string(b.buf) }
func (b *Builder) Len() int       { return len(b.buf) }
func (b *Builder) Cap() int       { return cap(b.buf) }
func (b *Builder) Reset()         { b.buf = nil }

func (b *Builder) Grow(n int) {
	if n < 0 {
		panic("strings.Builder.Grow: negative count")
	}
	if cap(b.buf)-len(b.buf) < n {
		nb := make([]byte, len(b.buf), 2*cap(b.buf)+n)
		copy(nb, b.buf)
		b.buf = nb
	}
}

func (b *Builder) Write(p []byte) (int, error) {
	b.buf = append(b.buf, p...)
	return len(p), nil
}

func (b *Builder) WriteByte(c byte) error {
	b.buf = append(b.buf, c)
	return nil
}

func (b *Builder) WriteRune(r rune) (int, error) {
	n := len(b.buf)
	b.buf = utf8.AppendRune(b.buf, r)
	return len(b.buf) - n, nil
}

func (b *Builder) WriteString(s string) (int, error) {
	b.buf = append(b.buf, s...)
	return len(s), nil
}

// A Reader reads from a string.
type Reader struct {
	s        string
	i        int64
	prevRune int
}

func NewReader(s string) *Reader { return &Reader{s, 0, -1} }

func (r *Reader) Len() int {
	if r.i >= int64(len(r.s)) {
		return 0
	}
	return int(int64(len(r.s)) - r.i)
}

func (r *Reader) Size() int64 { return int64(len(r.s)) }

func (r *Reader) Read(b []byte) (n int, err error) {
	if r.i >= int64(len(r.s)) {
		return 0, errEOF
	}
	r.prevRune = -1
	n = copy(b, r.s[r.i:])
	r.i += int64(n)
	return
}

func (r *Reader) ReadAt(b []byte, off int64) (n int, err error) {
	if off < 0 {
		return 0, errors.New("strings.Reader.ReadAt: negative offset")
	}
	if off >= int64(len(r.s)) {
		return 0, errEOF
	}
	n = copy(b, r.s[off:])
	if n < len(b) {
		err = errEOF
	}
	return
}

func (r *Reader) ReadByte() (byte, error) {
	r.prevRune = -1
	if r.i >= int64(len(r.s)) {
		return 0, errEOF
	}
	b := r.s[r.i]
	r.i++
	return b, nil
}

func (r *Reader) UnreadByte() error {
	if r.i <= 0 {
		return errors.New("strings.Reader.UnreadByte: at beginning of string")
	}
	r.prevRune = -1
	r.i--
	return nil
}

func (r *Reader) ReadRune() (ch rune, size int, err error) {
	if r.i >= int64(len(r.s)) {
		r.prevRune = -1
		return 0, 0, errEOF
	}
	r.prevRune = int(r.i)
	if c := r.s[r.i]; c < utf8.RuneSelf {
		r.i++
		return rune(c), 1, nil
	}
	ch, size = utf8.DecodeRuneInString(r.s[r.i:])
	r.i += int64(size)
	return
}

func (r *Reader) UnreadRune() error {
	if r.i <= 0 {
		return errors.New("strings.Reader.UnreadRune: at beginning of string")
	}
	if r.prevRune < 0 {
		return errors.New("strings.Reader.UnreadRune: previous operation was not ReadRune")
	}
	r.i = int64(r.prevRune)
	r.prevRune = -1
	return nil
}

func (r *Reader) Seek(offset int64, whence int) (int64, error) {
	r.prevRune = -1
	var abs int64
	switch whence {
	case io.SeekStart:
		abs = offset
	case io.SeekCurrent:
		abs = r.i + offset
	case io.SeekEnd:
		abs = int64(len(r.s)) + offset
	default:
		return 0, errors.New("strings.Reader.Seek: invalid whence")
	}
	if abs < 0 {
		return 0, errors.New("strings.Reader.Seek: negative position")
	}
	r.i = abs
	return abs, nil
}

func (r *Reader) WriteTo(w io.Writer) (n int64, err error) {
	r.prevRune = -1
	if r.i >= int64(len(r.s)) {
		return 0, nil
	}
	s := r.s[r.i:]
	m, err := io.WriteString(w, s)
	if m > len(s) {
		panic("strings.Reader.WriteTo: invalid WriteString count")
	}
	r.i += int64(m)
	n = int64(m)
	if m != len(s) && err == nil {
		err = errShortWrite
	}
	return
}

func (r *Reader) Reset(s string) { *r = Reader{s, 0, -1} }

// A Replacer replaces a list of strings with replacements, trying them in argument order at each position.
type Replacer struct {
	oldnew []string
}

func NewReplacer(oldnew ...string) *Replacer {
	if len(oldnew)%2 == 1 {
		panic("strings.NewReplacer: odd argument count")
	}
	return &Replacer{append([]string(nil), oldnew...)}
}

func (r *Replacer) Replace(s string) string { return replaceAll(s, r.oldnew) }

func (r *Replacer) WriteString(w io.Writer, s string) (n int, err error) {
	return io.WriteString(w, r.Replace(s))
}

func replaceAll(s string, oldnew []string) string

func sentinel(text string) error

var errEOF = sentinel("io.EOF")
var errShortWrite = sentinel("io.ErrShortWrite")
)";

using text::Str;

void natives(bind::Registry& r) {
  r.fn("Compare", [](Str a, Str b) { return int64_t(a < b ? -1 : a > b ? 1 : 0); });
  r.fn("Contains", [](Str s, Str sub) { return s.find(sub) != Str::npos; });
  r.fn("ContainsAny", [](Str s, Str chars) { return text::indexAny(s, chars) >= 0; });
  r.fn("ContainsRune", [](Str s, int32_t c) { return text::indexRune(s, c) >= 0; });
  r.fn("Count", [](Str s, Str sub) { return text::count(s, sub); });
  r.fn("EqualFold", [](Str a, Str b) { return runes::equalFold(a, b); });
  r.fn("Fields", [](Str s) { return text::fields(s); });
  r.fn("HasPrefix", [](Str s, Str p) { return s.substr(0, p.size()) == p; });
  r.fn("HasSuffix", [](Str s, Str p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; });
  r.fn("Index", [](Str s, Str sub) { return text::index(s, sub); });
  r.fn("IndexAny", [](Str s, Str chars) { return text::indexAny(s, chars); });
  r.fn("IndexByte", [](Str s, uint8_t c) { return text::index(s, Str(reinterpret_cast<const char*>(&c), 1)); });
  r.fn("IndexRune", [](Str s, int32_t c) { return text::indexRune(s, c); });
  r.fn("Join", [](std::vector<std::string> elems, Str sep) { return text::join(elems, sep); });
  r.fn("LastIndex", [](Str s, Str sub) { return text::lastIndex(s, sub); });
  r.fn("LastIndexAny", [](Str s, Str chars) { return text::lastIndexAny(s, chars); });
  r.fn("LastIndexByte", [](Str s, uint8_t c) { return text::lastIndex(s, Str(reinterpret_cast<const char*>(&c), 1)); });
  r.fn("Repeat", [](Str s, int64_t n) { return text::repeat(s, n, "strings"); });
  r.fn("Replace", [](Str s, Str oldS, Str newS, int64_t n) { return text::replace(s, oldS, newS, n); });
  r.fn("SplitN", [](Str s, Str sep, int64_t n) { return text::split(s, sep, 0, n); });
  r.fn("SplitAfterN", [](Str s, Str sep, int64_t n) { return text::split(s, sep, sep.size(), n); });
  r.fn("Title", [](Str s) { return text::title(s); });
  r.fn("ToLower", [](Str s) { return runes::mapRunes(s, runes::toLower); });
  r.fn("ToUpper", [](Str s) { return runes::mapRunes(s, runes::toUpper); });
  r.fn("ToTitle", [](Str s) { return runes::mapRunes(s, runes::toTitle); });
  r.fn("ToValidUTF8", [](Str s, Str rep) { return text::toValidUTF8(s, rep); });
  r.fn("Trim", [](Str s, Str cut) { return std::string(text::trimRight(text::trimLeft(s, cut), cut)); });
  r.fn("TrimLeft", [](Str s, Str cut) { return std::string(text::trimLeft(s, cut)); });
  r.fn("TrimRight", [](Str s, Str cut) { return std::string(text::trimRight(s, cut)); });
  r.fn("TrimPrefix", [](Str s, Str p) { return std::string(s.substr(0, p.size()) == p ? s.substr(p.size()) : s); });
  r.fn("TrimSuffix", [](Str s, Str p) {
    return std::string(s.size() >= p.size() && s.substr(s.size() - p.size()) == p ? s.substr(0, s.size() - p.size()) : s);
  });
  r.fn("TrimSpace", [](Str s) { return std::string(text::trimSpace(s)); });
  r.fn("replaceAll", [](Str s, std::vector<std::string> oldnew) { return text::replacePairs(s, oldnew); });
}

}  // namespace

PackageSource stringsPackage() { return {"strings", kSource, natives}; }

}  // namespace gointerp::stdlib
