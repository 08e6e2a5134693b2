// This file implements package unicode: classes and case mapping of runes.
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/runes.h"

namespace gointerp::stdlib {

namespace {

constexpr std::string_view kSource = R"(package unicode

const (
	MaxRune         = '\U0010FFFF'
	ReplacementChar = '\uFFFD'
	MaxASCII        = '\u007F'
	MaxLatin1       = '\u00FF'
)

const (
	UpperCase = iota
	LowerCase
	TitleCase
	MaxCase
)

func IsSpace(r rune) bool
func IsLetter(r rune) bool
func IsDigit(r rune) bool
func IsNumber(r rune) bool
func IsUpper(r rune) bool
func IsLower(r rune) bool
func IsTitle(r rune) bool
func IsPunct(r rune) bool
func IsGraphic(r rune) bool
func IsPrint(r rune) bool
func IsControl(r rune) bool
func IsSymbol(r rune) bool
func IsMark(r rune) bool
func ToUpper(r rune) rune
func ToLower(r rune) rune
func ToTitle(r rune) rune
func SimpleFold(r rune) rune

func To(_case int, r rune) rune {
	switch _case {
	case UpperCase:
		return ToUpper(r)
	case LowerCase:
		return ToLower(r)
	case TitleCase:
		return ToTitle(r)
	}
	return ReplacementChar
}
)";

void natives(bind::Registry& r) {
  r.fn("IsSpace", [](int32_t c) { return runes::isSpace(c); });
  r.fn("IsLetter", [](int32_t c) { return runes::isLetter(c); });
  r.fn("IsDigit", [](int32_t c) { return runes::isDigit(c); });
  r.fn("IsNumber", [](int32_t c) { return runes::isNumber(c); });
  r.fn("IsUpper", [](int32_t c) { return runes::isUpper(c); });
  r.fn("IsLower", [](int32_t c) { return runes::isLower(c); });
  r.fn("IsTitle", [](int32_t c) { return runes::isTitle(c); });
  r.fn("IsPunct", [](int32_t c) { return runes::isPunct(c); });
  r.fn("IsGraphic", [](int32_t c) { return runes::isGraphic(c); });
  r.fn("IsPrint", [](int32_t c) { return runes::isPrint(c); });
  r.fn("IsControl", [](int32_t c) { return runes::isControl(c); });
  r.fn("IsSymbol", [](int32_t c) { return runes::isSymbol(c); });
  r.fn("IsMark", [](int32_t c) { return runes::isMark(c); });
  r.fn("ToUpper", [](int32_t c) { return int64_t(runes::toUpper(c)); });
  r.fn("ToLower", [](int32_t c) { return int64_t(runes::toLower(c)); });
  r.fn("ToTitle", [](int32_t c) { return int64_t(runes::toTitle(c)); });
  r.fn("SimpleFold", [](int32_t c) { return int64_t(runes::simpleFold(c)); });
}

}  // namespace

PackageSource unicodePackage() { return {"unicode", kSource, natives}; }

}  // namespace gointerp::stdlib
