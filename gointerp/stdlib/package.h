// The standard packages: Go declarations with their native implementations.
//
// Each package is Go source. Functions declared without a body are native and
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

struct PackageSource {
  std::string_view path;
  std::string_view source;  // one Go file, package clause included; must outlive its importers
  std::function<void(bind::Registry&)> natives;
  std::span<const NativeType> nativeTypes = {};
};

// The package of that import path, or null.
const PackageSource* findPackage(std::string_view path);
// Every standard package.
std::span<const PackageSource> allPackages();

}  // namespace gointerp::stdlib
