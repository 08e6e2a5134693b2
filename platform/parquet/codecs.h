// Page compression: the six codecs Parquet files use, over Debian's libraries.
#pragma once

#include <string>
#include <string_view>

#include "platform/parquet/format.h"

namespace platform::parquet {

// Decompresses into exactly `size` bytes; throws FormatError when the data does not
// decompress to that size or the codec is not supported.
std::string decompress(Codec codec, std::string_view data, size_t size);
std::string compress(Codec codec, std::string_view data);

}  // namespace platform::parquet
