// This file implements splitAtRecords: quote parity and line counts per slice, then a cut after each slice start.
#include "moxela/internal/csv/record_chunks.h"

#include <algorithm>
#include <cstring>

#include "moxela/datatable_workers.h"

namespace moxela::internal::csv {

namespace {

struct SliceCounts {
  std::size_t quotes = 0;
  std::int64_t lines = 0;
};

SliceCounts countQuotesAndLines(std::string_view s) {
  // 32 bytes at a time, each lane counting up to 255 hits before the lanes are added up.
  using Bytes = unsigned char __attribute__((vector_size(32)));
  std::size_t quotes = 0, lines = 0, i = 0;
  while (s.size() - i >= sizeof(Bytes)) {
    Bytes q{}, n{};
    std::size_t blocks = std::min<std::size_t>((s.size() - i) / sizeof(Bytes), 255);
    for (std::size_t b = 0; b < blocks; ++b, i += sizeof(Bytes)) {
      Bytes v;
      std::memcpy(&v, s.data() + i, sizeof v);
      q -= (Bytes)(v == '"');  // a hit compares to all ones: minus one
      n -= (Bytes)(v == '\n');
    }
    for (std::size_t l = 0; l < sizeof(Bytes); ++l) {
      quotes += q[l];
      lines += n[l];
    }
  }
  for (; i < s.size(); ++i) {
    quotes += s[i] == '"';
    lines += s[i] == '\n';
  }
  return {quotes, std::int64_t(lines)};
}

}  // namespace

RecordSplit splitAtRecords(std::string_view text, std::size_t parts, bool toEnd) {
  parts = std::clamp<std::size_t>(parts, 1, std::max<std::size_t>(text.size(), 1));
  auto sliceBegin = [&](std::size_t k) { return k == parts ? text.size() : text.size() / parts * k; };
  std::vector<SliceCounts> counts(parts);
  runInParts(parts, [&](std::size_t k) {
    counts[k] = countQuotesAndLines(text.substr(sliceBegin(k), sliceBegin(k + 1) - sliceBegin(k)));
  });
  // What the slices before each one hold.
  std::vector<SliceCounts> before(parts + 1);
  for (std::size_t k = 0; k < parts; ++k)
    before[k + 1] = {before[k].quotes + counts[k].quotes, before[k].lines + counts[k].lines};

  RecordSplit split;
  split.end = text.size();
  split.lines = before[parts].lines;
  if (!toEnd) {
    // Back from the end to the last line feed outside quoted fields.
    std::size_t quotes = before[parts].quotes;
    std::size_t i = text.size();
    for (; i > 0; --i) {
      char c = text[i - 1];
      if (c == '"') {
        --quotes;
      } else if (c == '\n') {
        if (quotes % 2 == 0) break;
        --split.lines;
      }
    }
    split.end = i;
    if (i == 0) split.lines = 0;
  }

  // Each piece after the first starts after the first even line feed at or after its slice start.
  split.chunks.resize(parts);
  runInParts(parts, [&](std::size_t k) {
    if (k == 0) return;
    bool inQuotes = before[k].quotes % 2 != 0;
    std::int64_t lines = before[k].lines;
    std::size_t i = sliceBegin(k);
    for (; i < split.end; ++i) {
      char c = text[i];
      if (c == '"') {
        inQuotes = !inQuotes;
      } else if (c == '\n') {
        ++lines;
        if (!inQuotes) break;
      }
    }
    split.chunks[k].begin = std::min(i + 1, split.end);
    split.chunks[k].linesBefore = lines;
  });
  for (std::size_t k = 0; k + 1 < parts; ++k) split.chunks[k].end = split.chunks[k + 1].begin;
  split.chunks[parts - 1].end = split.end;
  return split;
}

}  // namespace moxela::internal::csv
