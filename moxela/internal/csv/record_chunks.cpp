// This file implements splitAtRecords: quote parity and line counts per slice, then a cut after each slice start.
#include "moxela/internal/csv/record_chunks.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "moxela/datatable_workers.h"

namespace moxela::internal::csv {

namespace {

struct SliceCounts {
  std::size_t quotes = 0;
  std::int64_t lines = 0;
};

SliceCounts countQuotesAndLines(std::string_view s) {
  std::size_t quotes = 0, lines = 0, i = 0;
#ifdef __SSE2__
  // 16 bytes at a time, each byte lane counting up to 255 hits, then the lanes summed.
  const __m128i quote = _mm_set1_epi8('"'), feed = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  auto total = [&](__m128i lanes) {
    __m128i sums = _mm_sad_epu8(lanes, zero);
    return std::size_t(_mm_cvtsi128_si32(sums)) + std::size_t(_mm_extract_epi16(sums, 4));
  };
  while (s.size() - i >= 16) {
    __m128i q = zero, f = zero;
    for (std::size_t b = std::min<std::size_t>((s.size() - i) / 16, 255); b > 0; --b, i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
      q = _mm_sub_epi8(q, _mm_cmpeq_epi8(v, quote));  // a hit compares to all ones: minus one
      f = _mm_sub_epi8(f, _mm_cmpeq_epi8(v, feed));
    }
    quotes += total(q);
    lines += total(f);
  }
#endif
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
