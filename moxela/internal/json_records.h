// Arrays of flat JSON objects read straight into rows or columns, without building maps.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moxela/datatable.h"

namespace moxela::internal {

// The rows of the common document, an array of objects (or nulls), each object's keys in their first
// place with their last value, as a decoded map gives them. None for anything else (not such an array,
// a syntax error, an out-of-range number): the general decoder then decides.
std::optional<std::vector<RowValueMap>> scanRecordRows(std::string_view text);

// The columns that appending those rows one by one by column name makes: keys in order of first
// appearance, nil where a row lacks a key, rows without keys before the first key left out.
struct RecordColumns {
  std::vector<std::string> names;
  std::vector<std::vector<Value>> columns;
};

// The same document read in pieces of about chunkBytes (0: the default) on the helper threads, straight
// into columns; none where scanRecordRows gives none.
std::optional<RecordColumns> scanRecordColumns(std::string_view text, std::size_t chunkBytes = 0);

}  // namespace moxela::internal
