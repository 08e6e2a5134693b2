// This file implements package log in Go; the standard logger writes to the program's standard error.
#include "gointerp/stdlib/output.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

void natives(bind::Registry& r) {
  r.fn("writeStderr", [](std::string_view s) { stdlib::writeStderr(s); });
}

}  // namespace

PackageSource logPackage() { return embeddedPackage("log", natives); }

}  // namespace gointerp::stdlib
