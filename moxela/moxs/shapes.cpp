// This file implements the reading of list-shaped values shared by the table shorthand's From and Push.
#include "moxela/moxs/shapes.h"

#include "gointerp/bind/values.h"
#include "govalue/methods.h"
#include "moxela/logger.h"
#include "moxela/moxs/types.h"

namespace moxela::moxs::internal {

using gointerp::bind::elementsOf;

namespace {

// The list behind a list shorthand, a library list, or the values of any other list through its methods.
DataListRef copiedList(const Value& item) {
  if (item.isNil()) panicNilShorthand();
  std::vector<Value> data;
  std::string name;
  DataListRef source(dataListOf(item));
  if (!source && isListShorthandRef(item)) source = listOf(item);
  if (source || item.isNilLike()) {
    if (!source) panicNilShorthand();
    data = source->Data();
    name = source->GetName();
  } else {
    const govalue::Method* dataFn = govalue::findMethod(item, "Data");
    const govalue::Method* nameFn = govalue::findMethod(item, "GetName");
    if (!dataFn || !nameFn) panicNilShorthand();
    auto r = govalue::callMethod(item, *dataFn);
    if (!r.empty()) data = elementsOf(r[0]);
    auto n = govalue::callMethod(item, *nameFn);
    if (!n.empty()) name = n[0].toString();
  }
  DataListRef list = NewDataList(data);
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
