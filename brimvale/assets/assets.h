// The page's files built into the program: lookup by request path.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace brimvale::assets {

/// One embedded file; the bytes live for the whole process.
struct Asset {
  std::span<const std::byte> bytes;
  std::string_view content_type;

  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

/// The file served for a request path: "/" and "" give the page document; a leading "/" and
/// any query or fragment are ignored. Paths are matched exactly, so nothing outside the bundle
/// can be named.
std::optional<Asset> find(std::string_view path);

/// Every embedded path, in sorted order (for diagnostics and tests).
std::span<const std::string_view> paths();

}  // namespace brimvale::assets
