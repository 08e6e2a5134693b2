// Value and level encodings: the RLE/bit-packed hybrid, PLAIN, dictionary indices, the DELTA
// encodings and BYTE_STREAM_SPLIT (decoding), and what the writer needs (encoding).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/parquet/column.h"

namespace platform::parquet {

// The RLE/bit-packed hybrid of `bitWidth`-bit values (0 to 32), without a length prefix.
class RleDecoder {
 public:
  RleDecoder(std::string_view data, int bitWidth);
  // Fills `out` with `n` values; throws FormatError when the data runs out.
  void decode(uint32_t* out, size_t n);

 private:
  bool nextRun();
  std::string_view data_;
  int width_;
  uint32_t repeatValue_ = 0;
  size_t repeatLeft_ = 0;
  size_t packedLeft_ = 0;   // values left in the current bit-packed run
  const uint8_t* packed_ = nullptr;
  size_t packedIndex_ = 0;
};

// Appends `count` non-null values decoded with `enc` to `out` (whose type says how to read them).
// Dictionary encodings gather from `dict`. Encodings that repeat bytes (dictionary, prefixes) may
// not grow out.bytes beyond `maxBytes`.
void decodeValues(Encoding enc, std::string_view data, size_t count, ColumnValues& out, const ColumnValues* dict,
                  size_t maxBytes = SIZE_MAX);

// Levels or indices in the hybrid encoding (runs of repeats where they occur, else bit-packed).
std::string encodeRle(const uint32_t* values, size_t n, int bitWidth);
// PLAIN bytes of rows [from, from + count) of a column, nulls left out.
std::string encodePlain(const ColumnValues& c, size_t from, size_t count);

inline int bitWidthOf(uint64_t maxValue) {
  int w = 0;
  while (maxValue) {
    w++;
    maxValue >>= 1;
  }
  return w;
}

}  // namespace platform::parquet
