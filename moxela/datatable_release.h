// Letting go of a large table's cells on the helper threads.
#pragma once

#include <vector>

#include "moxela/datalist.h"

namespace moxela::internal {

// Empties the columns that only the owner of `columns` holds (the others are
// left alone), in parts when there are many cells: releasing every counted
// payload on its own takes a while. Does nothing when the cells are few; the
// caller's ordinary destruction frees the lists and their storage.
void releaseColumnsInParts(std::vector<DataListRef>& columns);

}  // namespace moxela::internal
