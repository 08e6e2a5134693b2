// This file implements package unicode: classes and case mapping of runes.
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/runes.h"

namespace gointerp::stdlib {

namespace {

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

PackageSource unicodePackage() { return embeddedPackage("unicode", natives); }

}  // namespace gointerp::stdlib
