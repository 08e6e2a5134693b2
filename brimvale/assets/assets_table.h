// The shape of the generated table of embedded files (internal to the assets module).
#pragma once

#include <cstddef>
#include <string_view>

namespace brimvale::assets::detail {

struct Entry {
  std::string_view path;          // relative to the bundle root, "/" separators
  const char* data;
  std::size_t size;
  std::string_view content_type;
};

// Defined in the generated source, sorted by path.
extern const Entry kEntries[];
extern const std::size_t kEntryCount;
extern const std::string_view kPaths[];

}  // namespace brimvale::assets::detail
