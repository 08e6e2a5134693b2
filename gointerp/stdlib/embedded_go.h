// The standard packages' Go files, compiled into the program from gointerp/stdlib/go.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "gointerp/stdlib/package.h"

namespace gointerp::stdlib {

// The Go files of the standard package at that import path, sorted by name; empty when
// the path has no folder.
std::span<const GoFile> embeddedGoFiles(std::string_view importPath);

// The standard package at that import path: its embedded files with these natives.
PackageSource embeddedPackage(std::string_view importPath, std::function<void(bind::Registry&)> natives = nullptr,
                              std::span<const NativeType> nativeTypes = {});

namespace detail {

struct EmbeddedPackage {
  std::string_view path;
  std::size_t first;  // index of its first file in kEmbeddedGoFiles
  std::size_t count;
};

// Defined in the generated source; packages sorted by path.
extern const GoFile kEmbeddedGoFiles[];
extern const EmbeddedPackage kEmbeddedPackages[];
extern const std::size_t kEmbeddedPackageCount;

}  // namespace detail

}  // namespace gointerp::stdlib
