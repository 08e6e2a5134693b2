// The standard packages, one function per package file.
#pragma once

#include "gointerp/stdlib/package.h"

namespace gointerp::stdlib {

PackageSource errorsPackage();
PackageSource ioPackage();
PackageSource fmtPackage();
PackageSource stringsPackage();
PackageSource strconvPackage();
PackageSource mathPackage();
PackageSource sortPackage();
PackageSource osPackage();
PackageSource utf8Package();
PackageSource unicodePackage();
PackageSource timePackage();
PackageSource bufioPackage();
PackageSource cmpPackage();
PackageSource slicesPackage();
PackageSource mapsPackage();
PackageSource syncPackage();
PackageSource atomicPackage();
PackageSource contextPackage();
PackageSource logPackage();
PackageSource bytesPackage();
PackageSource pathPackage();
PackageSource filepathPackage();
PackageSource fsPackage();
PackageSource csvPackage();
PackageSource jsonPackage();
PackageSource regexpPackage();
PackageSource listPackage();
PackageSource heapPackage();
PackageSource bitsPackage();
PackageSource randPackage();
PackageSource cmplxPackage();
PackageSource runtimePackage();

}  // namespace gointerp::stdlib
