// This file implements the lookup of the embedded Go files by import path.
#include "gointerp/stdlib/embedded_go.h"

#include <algorithm>

namespace gointerp::stdlib {

// Finds the package by binary search, which works only while the table stays sorted by path under
// the same string comparison.
std::span<const GoFile> embeddedGoFiles(std::string_view importPath) {
  std::span<const detail::EmbeddedPackage> packages(detail::kEmbeddedPackages, detail::kEmbeddedPackageCount);
  auto it = std::lower_bound(packages.begin(), packages.end(), importPath,
                             [](const detail::EmbeddedPackage& p, std::string_view x) { return p.path < x; });
  // lower_bound stops at the first path not below the wanted one, so a missing path lands on a
  // neighbour and must be told apart here.
  if (it == packages.end() || it->path != importPath) return {};
  return {detail::kEmbeddedGoFiles + it->first, it->count};
}

PackageSource embeddedPackage(std::string_view importPath, std::function<void(bind::Registry&)> natives,
                              std::span<const NativeType> nativeTypes) {
  // An unknown path still yields a source, with an empty file list.
  return PackageSource{.path = importPath,
                       .natives = std::move(natives),
                       .nativeTypes = nativeTypes,
                       .files = embeddedGoFiles(importPath)};
}

}  // namespace gointerp::stdlib
