// The import path under which scripts reach the library's root package.
#pragma once

#include <string_view>

namespace moxela {

// Scripts import the root package by this path and every other package by this path,
// "/" and the package name; the library's Go types carry it as their package path.
inline constexpr std::string_view kImportPrefix = "github.com/brimvale-works/";
inline constexpr std::string_view kModulePath = "github.com/brimvale-works/moxela";

}  // namespace moxela
