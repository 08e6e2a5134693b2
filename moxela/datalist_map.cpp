// This file implements DataList Map: a new list from a function of each position and value.
#include "govalue/errors.h"
#include "govalue/methods.h"
#include "moxela/datalist.h"

namespace moxela {

DataListRef DataList::Map(const IndexValueMapper& fn) {
  std::vector<Value> results;
  bool empty = false;
  atomicDo([&](DataList& l) {
    if (l.values().empty()) {
      l.warn("Map", "DataList is empty, returning empty DataList");
      empty = true;
      return;
    }
    results.resize(l.values().size());
    for (size_t i = 0; i < l.values().size(); ++i) {
      try {
        results[i] = fn(int64_t(i), l.values()[i]);
      } catch (const govalue::GoPanic& p) {
        l.warnf("Map", "Error applying function to element at index %d: %v, keeping original value", int64_t(i),
                p.value());
        results[i] = l.values()[i];
      }
    }
  });
  if (empty) return NewDataList();
  return NewDataList(results);
}

}  // namespace moxela
