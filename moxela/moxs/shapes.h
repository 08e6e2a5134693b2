// Steps shared by the table shorthand's constructor and its Push: reading the list-shaped values
// they take and the fatal log of the table shorthand.
#pragma once

#include <string_view>
#include <vector>

#include "govalue/value.h"
#include "moxela/datalist.h"
#include "moxela/datatable.h"

namespace moxela::moxs::internal {

// []*moxela.DataList and []dl.
bool isDataListSlice(const govalue::Type* t);
bool isListShorthandSlice(const govalue::Type* t);
// The lists of such a slice, in order (null for nil elements).
std::vector<DataListRef> listsOfSlice(const Value& slice);
// For each element of a DLs value: a new list of the element's Data, named with its name.
std::vector<DataListRef> copiedLists(const Value& dls);

// LogFatal with the package label "DT", a format and one argument or none.
void fatal(std::string_view fn, std::string_view format, const Value& arg);
void fatal(std::string_view fn, std::string_view message);

}  // namespace moxela::moxs::internal
