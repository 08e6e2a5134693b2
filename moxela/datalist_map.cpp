// This file implements DataList Map: a new list from a function of each position and value.
#include <optional>

#include "govalue/errors.h"
#include "govalue/methods.h"
#include "moxela/datalist.h"
#include "moxela/internal/core/store_builder.h"

namespace moxela {

DataListRef DataList::Map(const IndexValueMapper& fn) {
  // Results of one type are held compactly; a slice is spread into its
  // elements, as a new list spreads it.
  std::optional<internal::core::StoreBuilder> results;
  atomicDo([&](DataList& l) {
    const internal::core::ValueStore& store = l.store();
    if (store.empty()) {
      l.warn("Map", "DataList is empty, returning empty DataList");
      return;
    }
    results.emplace(store.size());
    for (size_t i = 0; i < store.size(); ++i) {
      Value v = store.at(i), r;
      try {
        r = fn(int64_t(i), v);
      } catch (const govalue::GoPanic& p) {
        l.warnf("Map", "Error applying function to element at index %d: %v, keeping original value", int64_t(i),
                p.value());
        r = v;
      }
      if (!r.isNil() && r.type()->underlying()->kind() == govalue::Kind::Slice) {
        for (const Value& e : flattenWithNilSupport(std::span<const Value>(&r, 1))) results->add(e);
      } else {
        results->add(r);
      }
    }
  });
  if (!results) return NewDataList();
  return NewDataList(results->finish());
}

}  // namespace moxela
