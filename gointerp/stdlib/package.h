// The standard packages: Go declarations with their native implementations.
//
// Each package is Go source: the standard ones are the .go files under gointerp/stdlib/go,
// compiled into the program. Functions declared without a body are native and
// implemented in C++ (registered by name in the package's Registry); functions
// with a body, methods included, are compiled like any script code.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "gointerp/bind/bind.h"
#include "govalue/type.h"

namespace gointerp::stdlib {

// A type declared in a package's source whose values are C++ objects (time.Time).
struct NativeType {
  std::string_view name;
  const govalue::Type* (*type)();
};

// One Go file of a package.
struct GoFile {
  std::string_view name;  // names the file in messages: "bufio/scan.go"
  std::string_view text;
};

// Texts must outlive the package's importers.
struct PackageSource {
  std::string_view path;
  std::string_view source;  // one Go file, package clause included (when files is empty)
  std::function<void(bind::Registry&)> natives;
  std::span<const NativeType> nativeTypes = {};
  std::span<const GoFile> files = {};  // the package's Go files, in place of source
  // The package whose part this is, when its declarations belong to another path: a small
  // part that other packages import without loading the whole (unicode's SpecialCase).
  std::string_view declaresFor = {};
};

// The package of that import path, or null.
const PackageSource* findPackage(std::string_view path);
// Every standard package.
std::span<const PackageSource> allPackages();

}  // namespace gointerp::stdlib
