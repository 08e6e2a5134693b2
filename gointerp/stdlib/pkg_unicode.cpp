// This file implements package unicode: classes and case mapping of runes.
#include <span>
#include <string>
#include <vector>

#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/runes.h"
#include "gointerp/stdlib/unicode_tables.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

// A view over the static table array; nothing is copied, so calling it in each native costs
// nothing.
std::span<const unicode_data::Table> tablesOf() { return {unicode_data::kTables, unicode_data::kTableCount}; }

// The kinds as package unicode numbers them: 0 categories, 1 scripts, 2 properties, 3 and 4
// the case-folding additions to categories and to scripts.
unicode_data::TableKind kindOf(int64_t k) {
  using K = unicode_data::TableKind;
  // The position in this array is the number used on the Go side, so the order must not change: 3
  // selects FoldCategory, for example.
  static constexpr K kinds[] = {K::Category, K::Script, K::Property, K::FoldCategory, K::FoldScript};
  // A number outside 0 to 4, such as -1 or 5, falls back to Property rather than indexing past the
  // array.
  return k >= 0 && k < int64_t(std::size(kinds)) ? kinds[k] : K::Property;
}

void tableNatives(bind::Registry& r) {
  // Names come out in table order, not sorted by this code.
  r.fn("tableNames", [](int64_t kind) {
    std::vector<std::string> names;
    for (const unicode_data::Table& t : tablesOf()) {
      if (t.kind == kindOf(kind)) names.emplace_back(t.name);
    }
    return names;
  });
  r.fn("tableRanges", [](int64_t kind, std::string_view name) {
    std::vector<Value> out;
    for (const unicode_data::Table& t : tablesOf()) {
      // An unknown name matches no table and gives an empty list. The loop does not stop at a
      // match, so tables sharing kind and name would be joined.
      if (t.kind != kindOf(kind) || t.name != name) continue;
      // Each range takes three consecutive numbers, returned flat: a table with count 2 yields six
      // integers, and the second range starts at index 3.
      out.reserve(t.count * 3);
      for (size_t i = 0; i < t.count * 3; ++i) out.push_back(Value::Int(int64_t(t.ranges[i])));
    }
    return out;
  });
  r.fn("caseRanges", [] {
    std::vector<Value> out;
    // Each case range becomes five integers: lo, hi and its three deltas. Record i starts at index
    // 5 * i, so a reader must step by five.
    out.reserve(unicode_data::kCaseRangeCount * 5);
    for (size_t i = 0; i < unicode_data::kCaseRangeCount; ++i) {
      const unicode_data::CaseRange& c = unicode_data::kCaseRanges[i];
      // The casts give the braced list a single element type, which the range-for needs in order
      // to deduce it.
      for (int64_t v : {int64_t(c.lo), int64_t(c.hi), int64_t(c.delta[0]), int64_t(c.delta[1]), int64_t(c.delta[2])}) {
        out.push_back(Value::Int(v));
      }
    }
    return out;
  });
}

void natives(bind::Registry& r) {
  tableNatives(r);
  // The class tests and mappings take the rune as a signed 32-bit value, Go's rune type, and
  // forward it to the shared helpers in runes.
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
  // Mapped runes are widened to int64_t, the integer form that the other natives here return too.
  r.fn("ToUpper", [](int32_t c) { return int64_t(runes::toUpper(c)); });
  r.fn("ToLower", [](int32_t c) { return int64_t(runes::toLower(c)); });
  r.fn("ToTitle", [](int32_t c) { return int64_t(runes::toTitle(c)); });
  r.fn("SimpleFold", [](int32_t c) { return int64_t(runes::simpleFold(c)); });
}

}  // namespace

PackageSource unicodePackage() { return embeddedPackage("unicode", natives); }

// Registers just the three case mappings, with lower-case names and without the tables or class
// tests. They call the same helpers as package unicode, so both packages map a rune alike.
PackageSource unicodeCasePackage() {
  PackageSource p = embeddedPackage("internal/unicodecase", [](bind::Registry& r) {
    r.fn("toUpper", [](int32_t c) { return int64_t(runes::toUpper(c)); });
    r.fn("toLower", [](int32_t c) { return int64_t(runes::toLower(c)); });
    r.fn("toTitle", [](int32_t c) { return int64_t(runes::toTitle(c)); });
  });
  p.declaresFor = "unicode";
  return p;
}

}  // namespace gointerp::stdlib
