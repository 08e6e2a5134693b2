// The code point tables of package unicode (categories, scripts, properties, case ranges).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace gointerp::stdlib::unicode_data {

// FoldCategory and FoldScript tables hold what case folding adds to a category or script.
enum class TableKind { Category, Script, Property, FoldCategory, FoldScript };

struct Table {
  TableKind kind;
  std::string_view name;
  const uint32_t* ranges;  // lo, hi, stride per range, sorted
  size_t count;            // ranges
};

struct CaseRange {
  uint32_t lo, hi;
  int32_t delta[3];  // to upper, lower and title case
};

// Defined in the generated unicode_tables_data.cpp.
extern const Table kTables[];
extern const size_t kTableCount;
extern const CaseRange kCaseRanges[];
extern const size_t kCaseRangeCount;
// Pairs (rune, next rune of its simple case folding class) where that is not ToLower(rune),
// else ToUpper(rune); sorted by rune.
extern const uint32_t kCaseOrbit[][2];
extern const size_t kCaseOrbitCount;

}  // namespace gointerp::stdlib::unicode_data
