// libFuzzer target over the reader: any bytes open and read column by column, or fail cleanly.
// Built and run by run.sh (clang only); the test suite runs a bounded mutation loop instead.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/parquet/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string err;
  auto r = platform::parquet::FileReader::openBytes(std::string(reinterpret_cast<const char*>(data), size), err);
  if (!r) return 0;
  for (size_t g = 0; g < size_t(r->numRowGroups()); g++)
    for (size_t c = 0; c < r->leaves().size(); c++) {
      platform::parquet::ColumnValues v;
      r->readColumn(g, c, v, err);
    }
  return 0;
}
