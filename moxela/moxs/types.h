// Go types of the shorthand package: the list and table shorthands, the name marker, the row and
// column maps and the file-source records, with the helpers that build and read their values.
#pragma once

#include <span>
#include <string_view>

#include "govalue/type.h"
#include "govalue/value.h"
#include "moxela/datalist.h"
#include "moxela/datatable.h"

namespace moxela::moxs {

// The import path of the package, which its Go types carry.
std::string_view packagePath();
inline constexpr std::string_view kPackageName = "moxs";

// struct { *moxela.DataList } and struct { *moxela.DataTable }: one embedded reference each.
const govalue::Type* dlType();
const govalue::Type* dtType();
// struct { value string }: marks a key or an address as a name.
const govalue::Type* nameType();
// map[any]any describing one row, or one column.
const govalue::Type* RowType();
const govalue::Type* ColType();
// []Row and []Col (aliases: no types of their own).
const govalue::Type* RowsType();
const govalue::Type* ColsType();
// File sources and their options.
const govalue::Type* JSONType();
const govalue::Type* CSVType();
const govalue::Type* CSV_inOptsType();
const govalue::Type* CSV_outOptsType();
const govalue::Type* ExcelType();
const govalue::Type* Excel_inOptsType();

// Whether t is DLs: a slice of the library's list interface.
bool isDLsType(const govalue::Type* t);

// Name: a name marker holding the text unchanged.
Value Name(std::string_view text);
// The text of a name marker.
std::string nameValue(const Value& name);

// A record of type t with the given field values (missing ones zero).
Value makeRecord(const govalue::Type* t, std::span<const Value> fields);

// A new *dl holding the list (which may be null), and the list held by a *dl or a dl (null for
// a nil pointer or an empty shorthand).
Value newListShorthand(const DataListRef& list);
DataListRef listOf(const Value& shorthand);
// The same for *dt and dt.
Value newTableShorthand(const DataTableRef& table);
DataTableRef tableOf(const Value& shorthand);

// Kinds of the shorthand values.
inline bool isListShorthandRef(const Value& v) { return v.type() == govalue::pointerTo(dlType()); }
inline bool isTableShorthandRef(const Value& v) { return v.type() == govalue::pointerTo(dtType()); }

// Go's nil-dereference panic, for operations on a shorthand without a list or table.
[[noreturn]] void panicNilShorthand();

}  // namespace moxela::moxs
