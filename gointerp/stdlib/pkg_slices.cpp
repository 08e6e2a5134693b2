// This file implements the natives of package slices (its generic functions are compiled per instantiation).
#include "gointerp/stdlib/native_sort.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

void slicesNatives(bind::Registry& r) { r.fn("sortFunc", sortSliceCmp); }

}  // namespace

PackageSource slicesPackage() { return embeddedPackage("slices", slicesNatives); }

}  // namespace gointerp::stdlib
