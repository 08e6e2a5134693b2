// Unicode classes and case mapping of runes, shared by strings, bytes and unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gointerp::stdlib::runes {

bool isSpace(int32_t r);
bool isLetter(int32_t r);
bool isDigit(int32_t r);
bool isNumber(int32_t r);
bool isUpper(int32_t r);
bool isLower(int32_t r);
bool isTitle(int32_t r);
bool isPunct(int32_t r);
bool isGraphic(int32_t r);
bool isPrint(int32_t r);
bool isControl(int32_t r);
bool isSymbol(int32_t r);
bool isMark(int32_t r);
int32_t toUpper(int32_t r);
int32_t toLower(int32_t r);
int32_t toTitle(int32_t r);
// The next rune after r in its case-folding orbit (as unicode.SimpleFold).
int32_t simpleFold(int32_t r);

// Maps every rune of s (invalid bytes become U+FFFD, as Go's strings.Map does).
std::string mapRunes(std::string_view s, int32_t (*f)(int32_t));
// Go's strings.EqualFold.
bool equalFold(std::string_view a, std::string_view b);

}  // namespace gointerp::stdlib::runes
