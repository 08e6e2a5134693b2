// This file implements the DataTable's own name.
#include "moxela/datatable.h"

namespace moxela {

std::string DataTable::GetName() {
  std::string out;
  atomicDo([&](DataTable& t) { out = t.name_; });
  return out;
}

DataTableRef DataTable::SetName(std::string_view name) {
  atomicDo([&](DataTable& t) {
    t.name_ = std::string(name);
    t.updateTimestamp();
  });
  return self();
}

}  // namespace moxela
