// The shorthand package: one-call constructors of lists and tables and short table addressing.
//
// Shorthands cross to scripts as Go values: a list shorthand is a *dl, a table shorthand a *dt
// (types.h). The operations take and return those values, so that a returned receiver is the
// very reference the script holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "govalue/value.h"
#include "moxela/datalist.h"
#include "moxela/datatable.h"
#include "moxela/moxs/types.h"

namespace moxela::moxs {

namespace dl {

// A new *dl holding NewDataList of the values (nested lists spread); the receiver is not read.
Value From(std::span<const Value> values);
Value Of(std::span<const Value> values);
// The element at index (negative counts from the end), or nil with the list's warning.
Value At(const Value& self, int64_t index);
// Appends each value as one element; returns self.
Value Push(const Value& self, std::span<const Value> values);

}  // namespace dl

namespace dt {

// A new *dt made from a table-shaped source; it holds no table for nil or a failed source.
Value From(const Value& source);
Value Of(const Value& source);
// One column (a copy) or one row as a new *dl; the *dl holds no list when nothing was found.
Value Col(const Value& self, const Value& address);
Value Row(const Value& self, const Value& address);
// The cell at a row address and a column address, or nil.
Value At(const Value& self, const Value& row, const Value& col);
// Appends columns or rows by the kind of the value; returns self.
Value Push(const Value& self, const Value& value);
// Runs column-calculation statements on the table; a new *dt holding the same table.
Value CCL(const Value& self, std::string_view statements);

}  // namespace dt

// A new *dt around a table reference (an empty one gives a shorthand without a table).
Value UseDT(const DataTableRef& table);
// The same for a Go value: a *DataTable or a dt; any other kind is a fatal log and gives nil.
Value UseDT(const Value& tableOrShorthand);

// Appends one Row or Col map to the table as one row; nil or an error value.
Value fromRowToDT(DataTable& table, const Value& rowMap);

// Column letters of a column number counted from 0 ("A", ..., "Z", "AA"); "" for a negative number.
std::string numberToColIndex(int64_t n);

}  // namespace moxela::moxs
