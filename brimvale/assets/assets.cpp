// Lookup of the embedded page files by request path.
#include "brimvale/assets/assets.h"

#include <algorithm>

#include "brimvale/assets/assets_table.h"

namespace brimvale::assets {
namespace {

std::string_view normalise(std::string_view path) {
  // The cut comes before the slashes are stripped, so "/?v=2" shrinks to "/" and then to nothing,
  // which still selects the index page.
  if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return "index.html";
  return path;
}

}  // namespace

std::optional<Asset> find(std::string_view path) {
  const std::string_view key = normalise(path);
  const auto* begin = detail::kEntries;
  const auto* end = detail::kEntries + detail::kEntryCount;
  // Binary search needs the table sorted by path. It yields the first entry not below the key,
  // possibly a different path, hence the equality check that follows.
  const auto* it = std::lower_bound(begin, end, key,
                                    [](const detail::Entry& e, std::string_view k) { return e.path < k; });
  if (it == end || it->path != key) return std::nullopt;
  return Asset{{reinterpret_cast<const std::byte*>(it->data), it->size}, it->content_type};
}

std::span<const std::string_view> paths() {
  return {detail::kPaths, detail::kEntryCount};
}

}  // namespace brimvale::assets
