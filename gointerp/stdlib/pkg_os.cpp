// This file implements the declarations of package os: files, errors, the environment, and Exit ending the evaluation.
#include "gointerp/stdlib/os_natives.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

PackageSource osPackage() {
  return embeddedPackage("os", [](bind::Registry& r) {
    osNatives(r);
    osProcessNatives(r);
    osFileNatives(r);
  });
}

}  // namespace gointerp::stdlib
