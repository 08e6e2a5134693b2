// Recognising the library's lists and tables among interpreter values, and calling their methods.
#pragma once

#include <optional>
#include <string_view>

#include "govalue/value.h"

namespace gonote {

// The value offers the list operations (IDataList): Data, GetName and Show.
bool offersListOps(const govalue::Value& v);
// The value offers the table operations (IDataTable): To2DSlice, ColNames, RowNames and Show.
bool offersTableOps(const govalue::Value& v);

// A reference to a copy of a record value, so that its pointer methods can be called; the value
// itself when it is not a record.
govalue::Value addressable(const govalue::Value& v);

// Calls a method without arguments and returns its first result (nil Value when it has none).
// A Go panic inside it leaves as govalue::GoPanic.
govalue::Value callNoArgs(const govalue::Value& v, std::string_view method);

}  // namespace gonote
