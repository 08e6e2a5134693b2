// This file implements package strings: searching, splitting and case natives; Builder, Reader and the func forms in Go.
#include <algorithm>

#include "govalue/memory.h"
#include "govalue/methods.h"
#include "govalue/native.h"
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

// A Builder accumulates text; its zero value is ready to use. The text lives in C++,
// one byte per byte.
type Builder struct {
	buf textBuffer
}

// textBuffer is the word that holds a Builder's bytes (made on first write).
type textBuffer struct {
	h uintptr
}

func bufWrite(b *textBuffer, s string)
func bufWriteBytes(b *textBuffer, p []byte)
func bufWriteByte(b *textBuffer, c byte)
func bufWriteRune(b *textBuffer, r rune) int
func bufString(b *textBuffer) string
func bufLen(b *textBuffer) int
func bufCap(b *textBuffer) int
func bufGrow(b *textBuffer, n int)
func bufReset(b *textBuffer)

func (b *Builder) String() string { return bufString(&b.buf) }
func (b *Builder) Len() int       { return bufLen(&b.buf) }
func (b *Builder) Cap() int       { return bufCap(&b.buf) }
func (b *Builder) Reset()         { bufReset(&b.buf) }

func (b *Builder) Grow(n int) {
	if n < 0 {
		panic("strings.Builder.Grow: negative count")
	}
	bufGrow(&b.buf, n)
}

func (b *Builder) Write(p []byte) (int, error) {
	bufWriteBytes(&b.buf, p)
	return len(p), nil
}

func (b *Builder) WriteByte(c byte) error {
	bufWriteByte(&b.buf, c)
	return nil
}

func (b *Builder) WriteRune(r rune) (int, error) { return bufWriteRune(&b.buf, r), nil }

func (b *Builder) WriteString(s string) (int, error) {
	bufWrite(&b.buf, s)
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
using govalue::Value;

using TextObj = govalue::NativeObj<std::string>;

const govalue::Type* textBufferType() {
  static const govalue::Type* t = govalue::newNativeType(
      "textBuffer", "strings", "strings", [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
  return t;
}

// The text behind a textBuffer word, made on first use when create is set (null otherwise).
std::string* textOf(const Value& ptr, bool create) {
  if (!ptr.object()) govalue::panicRuntime("invalid memory address or nil pointer dereference");
  govalue::Word* w = govalue::pointerTarget(ptr.object());
  if (!w->obj && create) {
    auto* obj = new TextObj(std::string());
    obj->retain();
    w->obj = obj;
  }
  return w->obj ? &static_cast<TextObj*>(w->obj)->value : nullptr;
}

void builderNatives(bind::Registry& r) {
  r.fn("bufWrite", [](const Value& b, Str s) { textOf(b, true)->append(s); });
  r.fn("bufWriteBytes", [](const Value& b, const Value& p) {
    std::string* t = textOf(b, true);
    if (p.isNilLike()) return;
    govalue::SliceObj* sl = p.sliceObj();
    for (int64_t i = 0; i < sl->len(); ++i) t->push_back(char(uint8_t(sl->at(i)->u)));
  });
  r.fn("bufWriteByte", [](const Value& b, uint8_t c) { textOf(b, true)->push_back(char(c)); });
  r.fn("bufWriteRune", [](const Value& b, int32_t c) {
    std::string* t = textOf(b, true);
    size_t before = t->size();
    govalue::utf8::AppendRune(*t, govalue::utf8::ValidRune(c) ? c : govalue::utf8::RuneError);
    return int64_t(t->size() - before);
  });
  r.fn("bufString", [](const Value& b) {
    std::string* t = textOf(b, false);
    return t ? *t : std::string();
  });
  r.fn("bufLen", [](const Value& b) {
    std::string* t = textOf(b, false);
    return int64_t(t ? t->size() : 0);
  });
  r.fn("bufCap", [](const Value& b) {
    std::string* t = textOf(b, false);
    return int64_t(t ? t->capacity() : 0);
  });
  r.fn("bufGrow", [](const Value& b, int64_t n) {
    std::string* t = textOf(b, true);
    t->reserve(t->size() + size_t(n));
  });
  r.fn("bufReset", [](const Value& b) {
    govalue::Word* w = govalue::pointerTarget(b.object());
    govalue::Object* old = w->obj;
    w->obj = nullptr;
    govalue::releaseObj(old);
  });
}

const NativeType kStringsTypes[] = {{"textBuffer", textBufferType}};

void natives(bind::Registry& r) {
  builderNatives(r);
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

PackageSource stringsPackage() { return {"strings", kSource, natives, kStringsTypes}; }

}  // namespace gointerp::stdlib
