// The packages that have natives beside their symbols.go, one line each in package_list.cpp.
#pragma once

#include <span>

#include "moxela/bindings/symbols.h"

namespace moxela::bindings {

std::span<const PackageNatives> packageNatives();

}  // namespace moxela::bindings
