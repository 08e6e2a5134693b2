// Byte-string operations with Go's semantics, shared by strings and bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gointerp::stdlib::text {

using Str = std::string_view;

int64_t index(Str s, Str sub);
int64_t lastIndex(Str s, Str sub);
int64_t indexAny(Str s, Str chars);
int64_t lastIndexAny(Str s, Str chars);
int64_t indexRune(Str s, int32_t r);
int64_t count(Str s, Str sub);  // runes + 1 for an empty sub
// Pieces of s (views into it).
std::vector<Str> fields(Str s);
std::string join(const std::vector<std::string>& elems, Str sep);
// Panics with "<pkg>: negative Repeat count" as Go does.
std::string repeat(Str s, int64_t n, std::string_view pkg);
std::string replace(Str s, Str oldS, Str newS, int64_t n);
// Go's genSplit: sepSave bytes of the separator stay with each piece; n < 0 means all.
std::vector<Str> split(Str s, Str sep, size_t sepSave, int64_t n);
std::string title(Str s);
std::string toValidUTF8(Str s, Str replacement);
Str trimLeft(Str s, Str cutset);
Str trimRight(Str s, Str cutset);
Str trimSpace(Str s);
// Replaces old/new pairs left to right, trying the pairs in order at each position.
std::string replacePairs(Str s, const std::vector<std::string>& oldnew);

}  // namespace gointerp::stdlib::text
