// The standard packages with natives, one function per package file (packages in Go alone
// come straight from their embedded files).
#pragma once

#include "gointerp/stdlib/embedded_go.h"

namespace gointerp::stdlib {

// Declares the functions that table() in packages.cpp calls to build its list, each returning a
// PackageSource by value. Declaring and defining a new one is not enough: until table() calls it,
// an embedded folder of that path is listed without natives. The order here has no effect, since
// the table is sorted by path afterwards.
PackageSource goImporterPackage();
PackageSource maphashPackage();
PackageSource errorsPackage();
PackageSource fmtPackage();
PackageSource stringsPackage();
PackageSource strconvPackage();
PackageSource mathPackage();
PackageSource sortPackage();
PackageSource osPackage();
PackageSource utf8Package();
PackageSource unicodePackage();
PackageSource unicodeCasePackage();
PackageSource timePackage();
PackageSource slicesPackage();
PackageSource syncPackage();
PackageSource atomicPackage();
PackageSource contextPackage();
PackageSource logPackage();
PackageSource bytesPackage();
PackageSource pathPackage();
PackageSource filepathPackage();
PackageSource jsonPackage();
PackageSource regexpPackage();
PackageSource bitsPackage();
PackageSource cmplxPackage();
PackageSource runtimePackage();
PackageSource runtimeDebugPackage();
PackageSource digestPackage();
PackageSource cryptoRandPackage();
PackageSource zstreamPackage();
PackageSource databaseSqlPackage();
PackageSource netPackage();
PackageSource osUserPackage();
PackageSource signalPackage();
PackageSource reflectPackage();
PackageSource csvPackage();
PackageSource aesPackage();
// Serves crypto/internal/subtle; it is defined in pkg_aes.cpp, next to the packages for AES and
// ChaCha20-Poly1305.
PackageSource cryptoOverlapPackage();
PackageSource nistecPackage();
PackageSource ed25519Package();
PackageSource bigPackage();
PackageSource curve25519Package();
PackageSource chacha20poly1305Package();

}  // namespace gointerp::stdlib
