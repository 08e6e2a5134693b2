// Symbols: the library's packages as scripts import them, one table per package.
//
// A package table is the package's Go declarations (its folder's symbols.go, compiled into
// the program) plus the C++ natives that its bodiless functions name. How a package adds
// its table is described in docs/bindings.md.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gointerp/bind/bind.h"
#include "gointerp/interp/interpreter.h"
#include "gointerp/stdlib/package.h"

namespace moxela::bindings {

// What a package supplies beside its symbols.go: the natives and the native types.
struct PackageNatives {
  std::string_view dir;  // the package's folder under moxela/ ("" for the root package)
  std::function<void(gointerp::bind::Registry&)> natives;
  std::span<const gointerp::stdlib::NativeType> nativeTypes = {};
};

// One entry of Symbols, for listings.
struct PackageInfo {
  std::string key;                 // "<prefix>moxela/stats/stats"
  std::string importPath;          // "<prefix>moxela/stats"
  std::string name;                // "stats"
  std::vector<std::string> names;  // what scripts can name, plus the "_" wrappers
};

// The 13 package tables by key "importpath/name", built once on first use and never changed.
const gointerp::LibraryTables& Symbols();
// The same packages with their names, in key order.
const std::vector<PackageInfo>& SymbolNames();

// The import path of a package folder ("" is the root package).
std::string importPathOf(std::string_view dir);

// Loads the tables into an interpreter (after its standard packages, which it has built in).
void Load(gointerp::Interpreter& interpreter);

}  // namespace moxela::bindings
