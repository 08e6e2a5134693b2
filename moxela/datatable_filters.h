// Steps shared by the DataTable filters.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "moxela/datatable.h"

namespace moxela::internal {

// The column letters of the first n columns ("A", "B", ...).
std::vector<std::string> lettersOfColumns(size_t n);

// A filter result's row names: no index without a source index; else a new
// index (sized for the source's names) giving each kept row's non-empty name
// to the row's place among the kept rows.
RowNameIndexRef filterRowNames(const RowNameIndexRef& src, std::span<const int64_t> kept);

}  // namespace moxela::internal
