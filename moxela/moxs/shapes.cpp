// This file implements the reading of list-shaped values shared by the table shorthand's From and Push.
#include "moxela/moxs/shapes.h"

#include "gointerp/bind/values.h"
#include "moxela/bindings/convert.h"
#include "moxela/logger.h"
#include "moxela/moxs/types.h"

namespace moxela::moxs::internal {

using gointerp::bind::elementsOf;

namespace {

// A new list of an IDataList's values, named as it is. Only library lists and the list
// shorthand (by pointer or by value) meet IDataList; a nil one is Go's nil dereference.
DataListRef copiedList(const Value& item) {
  DataList* source = bindings::listOf(item);
  if (!source) panicNilShorthand();
  DataListRef list = NewDataList(source->Data());
  std::string name = source->GetName();
  if (!name.empty()) list->SetName(name);
  return list;
}

}  // namespace

bool isDataListSlice(const govalue::Type* t) { return t == govalue::sliceOf(dataListType()); }

bool isListShorthandSlice(const govalue::Type* t) { return t == govalue::sliceOf(dlType()); }

std::vector<DataListRef> listsOfSlice(const Value& slice) {
  std::vector<DataListRef> lists;
  bool shorthands = isListShorthandSlice(slice.type());
  for (const Value& v : elementsOf(slice)) lists.push_back(shorthands ? listOf(v) : DataListRef(dataListOf(v)));
  return lists;
}

std::vector<DataListRef> copiedLists(const Value& dls) {
  std::vector<DataListRef> lists;
  for (const Value& v : elementsOf(dls)) lists.push_back(copiedList(v));
  return lists;
}

void fatal(std::string_view fn, std::string_view format, const Value& arg) {
  vLogFatal("DT", fn, format, std::span<const Value>(&arg, 1));
}

void fatal(std::string_view fn, std::string_view message) { vLogFatal("DT", fn, message, {}); }

}  // namespace moxela::moxs::internal
