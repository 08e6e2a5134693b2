// Building and reading Go values from C++: slices, byte slices, pointers to records, errors.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/type.h"
#include "govalue/value.h"

namespace gointerp::bind {

// A slice of type sliceType holding items (each converted to the element type when it is an interface).
govalue::Value makeSlice(const govalue::Type* sliceType, std::span<const govalue::Value> items);
// A []byte (or a named byte-slice type) holding the bytes of s.
govalue::Value makeBytes(const govalue::Type* sliceType, std::string_view s);
govalue::Value makeBytes(std::string_view s);
// The bytes of a []byte value (or the text of a string value).
std::string bytesOf(const govalue::Value& v);
// The elements of a slice or array value.
std::vector<govalue::Value> elementsOf(const govalue::Value& v);
// The elements of a []any argument (variadic ...any) as they are in the slice: its interface
// words are the values, read while the argument keeps the slice alive. While other goroutines
// run, an element may be overwritten meanwhile: the values are then counted copies.
class AnyValues {
 public:
  explicit AnyValues(const govalue::Value& slice);
  std::span<const govalue::Value> values() const { return view_; }

 private:
  std::vector<govalue::Value> copies_;
  std::span<const govalue::Value> view_;
};
// A []string.
govalue::Value makeStrings(const govalue::Type* sliceType, std::span<const std::string> items);
std::vector<std::string> stringsOf(const govalue::Value& v);
// A []string of parts: views into the string s share its bytes, other parts are copied.
govalue::Value makeSubstrings(const govalue::Value& s, std::span<const std::string_view> parts);
// The elements of a []string joined with sep between them.
std::string joinStrings(const govalue::Value& elems, std::string_view sep);

// Writes v into element i of a slice (v has the element type, or it is an interface element).
void setElement(const govalue::Value& slice, int64_t i, const govalue::Value& v);
// Swaps elements i and j of a slice in place.
void swapElements(const govalue::Value& slice, int64_t i, int64_t j);

// The value a pointer points at, and storing through a pointer.
govalue::Value load(const govalue::Value& ptr);
void store(const govalue::Value& ptr, const govalue::Value& v);

// A new pointer to a copy of v (a *T for v of type T).
govalue::Value newPointer(const govalue::Value& v);

// An error value with that text (nil Value for an empty text).
govalue::Value errorOrNil(std::string_view text);

// The Go text of a panic raised by a native: panics with a string, the way Go's library does.
[[noreturn]] void panicText(std::string_view text);

}  // namespace gointerp::bind
