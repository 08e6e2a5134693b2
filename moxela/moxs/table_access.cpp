// This file implements the table shorthand's addressing and change: Col, Row, At, Push, CCL and UseDT.
#include "gointerp/bind/values.h"
#include "govalue/fmt.h"
#include "moxela/logger.h"
#include "moxela/moxs/moxs.h"
#include "moxela/moxs/shapes.h"

namespace moxela::moxs {

namespace {

// Reads and changes the table inside a table shorthand, choosing the path by the exact Go type of
// each argument. The shorthand operations first unwrap their receiver through tableOrPanic, so one
// without a table panics before any address is looked at. Reads go through the table's own getters
// and filters, while Push reduces its value to lists or maps and appends them to the same table.
// An unexpected kind goes to a fatal log, except in At, which warns and returns nil.
bool isInt(const Value& v) { return v.type() == govalue::types::Int(); }
bool isText(const Value& v) { return v.type() == govalue::types::String(); }
bool isName(const Value& v) { return v.type() == nameType(); }

// Never returns an empty reference, so callers use the result without a check of their own.
DataTableRef tableOrPanic(const Value& self) {
  DataTableRef table = tableOf(self);
  if (!table) panicNilShorthand();
  return table;
}

// The one-row table of the row of that name (empty when no row has it).
DataTableRef rowNamed(DataTable& table, const Value& name) {
  return table.FilterRowsByRowNameEqualTo(nameValue(name));
}

// At's refusal of an address kind.
Value refuseAddress(const Value& address) {
  LogWarning("DT", "At", "got unexpected type %T. Returning nil.", address);
  return Value();
}

// Appends one Col map to the table as one new column, through a temporary one-row table.
void pushCol(DataTable& table, const Value& colMap) {
  Value temp = UseDT(NewDataTable());
  DataTableRef tempTable = tableOf(temp);
  // The map fills a private table first, so a refused map leaves the target untouched: the private
  // table has no rows and the loop below appends nothing.
  Value err = fromRowToDT(*tempTable, colMap);
  if (!err.isNil()) internal::fatal("Push", "%v", err);
  int64_t rows = tempTable->Size().first;
  table.atomicDo([&](DataTable& t) {
    for (int64_t i = 0; i < rows; ++i) {
      // Reading the row back as a list turns it on its side: A = 1, B = 2 becomes a column with 1
      // above 2.
      DataListRef row = tempTable->GetRow(i);
      t.AppendCols(std::span<const DataListRef>(&row, 1));
    }
  });
}

void pushRow(DataTable& table, const Value& rowMap) {
  // fromRowToDT checks the keys before it appends, so a refused map adds no part of a row.
  Value err = fromRowToDT(table, rowMap);
  if (!err.isNil()) internal::fatal("Push", "%v", err);
}

void appendEach(DataTable& table, std::span<const DataListRef> lists) {
  for (const auto& l : lists) table.AppendCols(std::span<const DataListRef>(&l, 1));
}

}  // namespace

namespace dt {

Value Col(const Value& self, const Value& address) {
  DataTableRef table = tableOrPanic(self);
  if (isInt(address)) return newListShorthand(table->GetColByNumber(address.toInt()));
  if (isText(address)) return newListShorthand(table->GetCol(address.str()));
  // The filter keeps the columns of that name and the first of them is taken, so further columns
  // with the same name are ignored.
  if (isName(address)) return newListShorthand(table->FilterColsByColNameEqualTo(nameValue(address))->GetColByNumber(0));
  internal::fatal("Col", "got unexpected type %T", address);
  return newListShorthand(DataListRef());
}

Value Row(const Value& self, const Value& address) {
  DataTableRef table = tableOrPanic(self);
  // Unlike Col, a text is not accepted here; a row is addressed by number or by a name value.
  if (isInt(address)) return newListShorthand(table->GetRow(address.toInt()));
  if (isName(address)) return newListShorthand(rowNamed(*table, address)->GetRow(0));
  internal::fatal("Row", "got unexpected type %T", address);
  return newListShorthand(DataListRef());
}

Value At(const Value& self, const Value& row, const Value& col) {
  DataTableRef table = tableOrPanic(self);
  // Both kinds are checked before any lookup, column first, so with two bad addresses the warning
  // shows the column's type. The branches below rely on these checks.
  if (!isInt(col) && !isText(col) && !isName(col)) return refuseAddress(col);
  if (!isInt(row) && !isName(row)) return refuseAddress(row);
  // The table the row address leaves (the row's own one-row table for a name) and the row in it.
  DataTableRef source = table;
  // Stays 0 for a row name, because rowNamed leaves a table in which the wanted row comes first.
  int64_t r = 0;
  if (isInt(row)) r = row.toInt();
  if (isName(col)) {
    // After this filter the wanted column is number 0, whatever its place in the full table, and
    // the row filter then works on the narrowed table.
    source = source->FilterColsByColNameEqualTo(nameValue(col));
    if (isName(row)) source = rowNamed(*source, row);
    return source->GetElementByNumberIndex(r, 0);
  }
  if (isName(row)) source = rowNamed(*source, row);
  if (isInt(col)) return source->GetElementByNumberIndex(r, col.toInt());
  // Only a text can be left here, and it is read as column letters.
  return source->GetElement(r, col.str());
}

Value Push(const Value& self, const Value& value) {
  DataTableRef table = tableOrPanic(self);
  const govalue::Type* t = value.type();
  if (t == dataListType()) {
    DataListRef list(dataListOf(value));
    table->AppendCols(std::span<const DataListRef>(&list, 1));
  } else if (isListShorthandRef(value)) {
    DataListRef list = listOf(value);
    table->AppendCols(std::span<const DataListRef>(&list, 1));
  } else if (internal::isDataListSlice(t)) {
    // These are the script's own list references, not copies as in the DLs branch.
    std::vector<DataListRef> lists = internal::listsOfSlice(value);
    table->atomicDo([&](DataTable& tt) { appendEach(tt, lists); });
  } else if (internal::isListShorthandSlice(t)) {
    appendEach(*table, internal::listsOfSlice(value));
  } else if (isDLsType(t)) {
    // copiedLists finishes before the first append, so a nil element panics with no column added.
    table->atomicDo([&](DataTable& tt) { appendEach(tt, internal::copiedLists(value)); });
  } else if (t == RowType()) {
    pushRow(*table, value);
  } else if (t == RowsType()) {
    table->atomicDo([&](DataTable& tt) {
      // Wrapping and unwrapping yields a DataTableRef to the table handed to this step, which
      // pushRow then appends to.
      DataTableRef same = tableOf(UseDT(tt.self()));
      for (const Value& m : gointerp::bind::elementsOf(value)) pushRow(*same, m);
    });
  } else if (t == ColType()) {
    pushCol(*table, value);
  } else if (t == ColsType()) {
    // Each map goes through its own temporary table and ends as one column, in slice order.
    for (const Value& m : gointerp::bind::elementsOf(value)) pushCol(*table, m);
  } else {
    internal::fatal("Push", "got unexpected type %T", value);
  }
  return self;
}

Value CCL(const Value& self, std::string_view statements) {
  // The shorthand returned is a new value, whereas Push hands back the receiver itself.
  return UseDT(tableOrPanic(self)->ExecuteCCL(statements));
}

}  // namespace dt

Value UseDT(const DataTableRef& table) { return newTableShorthand(table); }

Value UseDT(const Value& tableOrShorthand) {
  if (tableOrShorthand.type() == dataTableType()) return UseDT(DataTableRef(dataTableOf(tableOrShorthand)));
  // A dt is unwrapped first, so the new shorthand holds the table directly and shares it with the
  // old one.
  if (tableOrShorthand.type() == dtType()) return UseDT(tableOf(tableOrShorthand));
  vLogFatal("moxs", "PtrDT", "got unexpected type %T", std::span<const Value>(&tableOrShorthand, 1));
  return Value();
}

}  // namespace moxela::moxs
