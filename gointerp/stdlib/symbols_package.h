// Packages made from native values keyed "importpath/name": Go declarations generated from their types.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/value.h"

namespace gointerp::stdlib {

// The Go text and natives of one generated package.
struct GeneratedPackage {
  std::string path;
  std::string source;                            // package clause, imports and declarations
  std::map<std::string, govalue::Value> natives;  // bodiless functions by name
  std::string error;                             // why the package cannot be described ("" when it can)
};

// One package per import path found in symbols. Functions become bodiless declarations
// of their own types; basic values become typed constants; other values become
// variables initialised from natives.
std::vector<GeneratedPackage> packagesFromSymbols(const std::map<std::string, govalue::Value>& symbols);

}  // namespace gointerp::stdlib
