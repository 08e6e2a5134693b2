// This file implements the table shorthand's constructor From/Of, the row-map step fromRowToDT
// and numberToColIndex.
#include <algorithm>
#include <array>

#include "gointerp/bind/values.h"
#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/map.h"
#include "moxela/moxs/moxs.h"
#include "moxela/moxs/shapes.h"
#include "moxela/moxs/sources.h"
#include "moxela/read.h"

namespace moxela::moxs {

using govalue::Kind;
using govalue::Type;

namespace {

// Builds a table shorthand from a Go value by testing its exact type against a chain of accepted
// shapes. Lists become columns, maps become rows that are transposed afterwards for the Col kinds,
// and two-dimensional slices and file records go through readers whose errors are logged. The row
// step fromRowToDT is shared with Push and turns int keys into letters through numberToColIndex.
// After a logged failure to read or recognise the source, the shorthand holds no table.
constexpr std::string_view kFrom = "From";

// [][]T for the element kinds the two-dimensional reader is handed.
bool isTwoDimensionalList(const Type* t) {
  // Built on the first call and kept. Types are matched by pointer, so a named type declared over
  // [][]int is not found here.
  static const std::array<const Type*, 18> kLists = [] {
    namespace ty = govalue::types;
    std::array<const Type*, 18> elems = {ty::Any(),    ty::String(),  ty::Bool(),      ty::Int(),       ty::Int8(),
                                         ty::Int16(),  ty::Int32(),   ty::Int64(),     ty::Uint(),      ty::Uint8(),
                                         ty::Uint16(), ty::Uint32(),  ty::Uint64(),    ty::Uintptr(),   ty::Float32(),
                                         ty::Float64(), ty::Complex64(), ty::Complex128()};
    // Each element type is replaced in place by its slice of slices: int becomes [][]int.
    for (auto& e : elems) e = govalue::sliceOf(govalue::sliceOf(e));
    return elems;
  }();
  return std::find(kLists.begin(), kLists.end(), t) != kLists.end();
}

// The entries of a map value in its iteration order.
template <class F>
void forEachEntry(const Value& m, F&& f) {
  // A nil map counts as a map without entries.
  if (m.isNilLike()) return;
  govalue::MapObj* obj = m.mapObj();
  const Type* mt = m.type()->underlying();
  for (size_t pos = 0; pos < obj->positions(); ++pos) {
    const govalue::Word* k = nullptr;
    govalue::Word* v = nullptr;
    // A position may hold no entry, so positions() bounds the walk but does not count the entries.
    if (!obj->entry(pos, &k, &v)) continue;
    f(Value::fromWords(mt->key(), k), Value::fromWords(mt->elem(), v));
  }
}

// One row keyed by column letters, from a map whose keys are texts or (turned into letters) ints.
RowValueMap lettersRow(const Value& m) {
  RowValueMap row;
  forEachEntry(m, [&](const Value& k, const Value& v) {
    // Text keys pass through unchecked as column letters, while ints are converted: 0 gives A and
    // 27 gives AB.
    row.emplace_back(k.kind() == Kind::String ? k.toString() : numberToColIndex(k.toInt()), v);
  });
  return row;
}

DataTableRef tableFromLists(std::span<const DataListRef> lists) {
  DataTableRef table = NewDataTable();
  // One append per list gives one column per list, in order; an empty slice leaves an empty table.
  for (const auto& l : lists) table->AppendCols(std::span<const DataListRef>(&l, 1));
  return table;
}

// A table from Row or Col maps: one fromRowToDT per map, a refused map logged and skipped.
DataTableRef tableFromMaps(std::span<const Value> maps, bool transpose) {
  DataTableRef table = NewDataTable();
  for (const Value& m : maps) {
    Value err = fromRowToDT(*table, m);
    if (!err.isNil()) internal::fatal(kFrom, "%v", err);
  }
  // Col maps are laid down as rows and turned once at the end, so A = 1, B = 2 becomes a column
  // with 1 above 2. Turning inside the loop would flip the maps already added.
  if (transpose) table->Transpose();
  return table;
}

// A reader's table, or none with its error logged.
DataTableRef readerTable(const ReadResult& r) {
  // The error alone decides; a table that came with it is dropped.
  if (!r.second.isNil()) {
    internal::fatal(kFrom, "%v", r.second);
    return DataTableRef();
  }
  return r.first;
}

DataTableRef tableFrom(const Value& source) {
  const Type* t = source.type();
  if (isTwoDimensionalList(t)) return readerTable(Slice2DToDataTable(source));
  if (t == dataListType()) return NewDataTable({DataListRef(dataListOf(source))});
  if (isListShorthandRef(source)) return NewDataTable({listOf(source)});
  if (internal::isDataListSlice(t) || internal::isListShorthandSlice(t))
    return tableFromLists(internal::listsOfSlice(source));
  if (isDLsType(t)) return tableFromLists(internal::copiedLists(source));
  // A single map is passed as a span of one, so the single and plural forms share the same steps.
  if (t == RowType() || t == ColType()) return tableFromMaps(std::span<const Value>(&source, 1), t == ColType());
  if (t == RowsType() || t == ColsType()) {
    std::vector<Value> maps = gointerp::bind::elementsOf(source);
    return tableFromMaps(maps, t == ColsType());
  }
  if (t == ExcelType()) return readerTable(readExcelSource(source));
  if (t == CSVType()) return readerTable(readCSVSource(source));
  if (t == JSONType()) return readerTable(readJSONSource(source));
  // These plain maps skip fromRowToDT: their type already fixes one key kind for all entries, so
  // no key can be refused and the map becomes one row.
  bool textKeys = t == govalue::mapOf(govalue::types::String(), govalue::types::Any());
  if (textKeys || t == govalue::mapOf(govalue::types::Int(), govalue::types::Any())) {
    DataTableRef table = NewDataTable();
    RowValueMap row = lettersRow(source);
    table->AppendRowsByColIndex(std::span<const RowValueMap>(&row, 1));
    return table;
  }
  internal::fatal(kFrom, "got unexpected type %T", source);
  return DataTableRef();
}

}  // namespace

namespace dt {

Value From(const Value& source) {
  // Answered before the type tests, so a nil source is not logged as an unexpected type.
  if (source.isNil()) return newTableShorthand(DataTableRef());
  return newTableShorthand(tableFrom(source));
}

Value Of(const Value& source) { return From(source); }

}  // namespace dt

Value fromRowToDT(DataTable& table, const Value& rowMap) {
  // Each flag survives only while all keys seen have its type. One int key and one text key
  // together clear all three, and the map is refused. An empty map keeps them all and takes the
  // first branch with a row of no cells.
  bool ints = true, texts = true, names = true;
  // All keys are classified before anything is appended, so a refused map leaves the table as it
  // was.
  forEachEntry(rowMap, [&](const Value& k, const Value&) {
    ints = ints && k.type() == govalue::types::Int();
    texts = texts && k.type() == govalue::types::String();
    names = names && k.type() == nameType();
  });
  if (ints || texts) {
    RowValueMap row = lettersRow(rowMap);
    table.AppendRowsByColIndex(std::span<const RowValueMap>(&row, 1));
    return Value();
  }
  if (names) {
    RowValueMap row;
    // Name keys select columns by their name, so a name of "A" is not read as the letter of the
    // first column.
    forEachEntry(rowMap, [&](const Value& k, const Value& v) { row.emplace_back(nameValue(k), v); });
    table.AppendRowsByColName(std::span<const RowValueMap>(&row, 1));
    return Value();
  }
  // The map arrives as a plain map of any keys to any values, whatever its declared type.
  Value plain = Value::nilOf(govalue::mapOf(govalue::types::Any(), govalue::types::Any()));
  return govalue::fmt::errorf("got unexpected type %T", plain);
}

std::string numberToColIndex(int64_t n) {
  std::string letters;
  // Letters have no zero digit, hence the extra 1 taken off after each division. 701 gives Z, then
  // 701 / 26 − 1 = 25 gives another Z, and the next value −1 ends the loop with "ZZ"; 702 gives
  // "AAA". The rightmost letter comes out first, so each new one goes in front.
  while (n >= 0) {
    letters.insert(letters.begin(), char('A' + n % 26));
    n = n / 26 - 1;
  }
  return letters;
}

}  // namespace moxela::moxs
