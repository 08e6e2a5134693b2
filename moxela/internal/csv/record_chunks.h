// Cutting CSV text into pieces that each start a record, so the pieces can be read side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace moxela::internal::csv {

// A piece [begin, end) of a text and the number of lines before it (its first line is linesBefore + 1).
struct RecordChunk {
  std::size_t begin = 0, end = 0;
  std::int64_t linesBefore = 0;
};

struct RecordSplit {
  std::vector<RecordChunk> chunks;  // in order, covering [0, end); some may be empty
  std::size_t end = 0;              // where the last piece ends
  std::int64_t lines = 0;           // line feeds in [0, end)
};

// Cuts text, which starts a record, into about `parts` pieces, each ending just after a line feed outside
// quoted fields: one with an even number of quotes before it. In text the reader accepts, quotes come in
// pairs around quoted fields only, so each cut is a record boundary; past the first bad quote the cuts may
// fall anywhere, but a reader stops there with an error in the piece that holds it. When `toEnd` is false
// the text is the start of a longer one: the pieces stop after the last line feed outside quoted fields
// (end 0 when there is none), leaving the unfinished record out. Counts on the helper threads.
RecordSplit splitAtRecords(std::string_view text, std::size_t parts, bool toEnd);

}  // namespace moxela::internal::csv
