// This file implements the table of standard packages by import path.
#include <algorithm>
#include <array>

#include "gointerp/stdlib/package.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/rand_global.h"

namespace gointerp::stdlib {

namespace {

// Builds the one list of standard packages on first use and answers look-ups from it. Packages
// with natives come from their own functions, embedded folders not yet listed are added after
// them, and the whole is sorted by path so that a look-up can use binary search. The list does not
// change once built, so the pointers and spans handed out stay good for as long as the process
// uses them.
const std::vector<PackageSource>& table() {
  static const std::vector<PackageSource> t = [] {
    std::vector<PackageSource> v = {
        goImporterPackage(),
        unicodeCasePackage(),
        maphashPackage(),
        errorsPackage(),  fmtPackage(),     stringsPackage(), strconvPackage(),  mathPackage(),
        sortPackage(),    osPackage(),      utf8Package(),    unicodePackage(),  timePackage(),
        slicesPackage(),  syncPackage(),    atomicPackage(),  contextPackage(),  logPackage(),
        bytesPackage(),   pathPackage(),    filepathPackage(), jsonPackage(),    regexpPackage(),
        bitsPackage(),    cmplxPackage(),   runtimePackage(), runtimeDebugPackage(), embeddedPackage("math/rand", randNatives),
        digestPackage(),  cryptoRandPackage(), zstreamPackage(), databaseSqlPackage(), reflectPackage(), netPackage(),
        csvPackage(),     aesPackage(),     cryptoOverlapPackage(), nistecPackage(), ed25519Package(),
        bigPackage(),     curve25519Package(), chacha20poly1305Package(), osUserPackage(),
        signalPackage(),
    };
    // Every other folder of Go files is a package written in Go alone.
    std::span<const detail::EmbeddedPackage> embedded(detail::kEmbeddedPackages, detail::kEmbeddedPackageCount);
    for (const detail::EmbeddedPackage& e : embedded) {
      // A folder already listed is skipped: a second entry for its path would carry no natives,
      // and the search could return it instead of the full one.
      bool listed = std::any_of(v.begin(), v.end(), [&](const PackageSource& p) { return p.path == e.path; });
      if (!listed) v.push_back(embeddedPackage(e.path));
    }
    std::sort(v.begin(), v.end(), [](const PackageSource& a, const PackageSource& b) { return a.path < b.path; });
    return v;
  }();
  return t;
}

}  // namespace

const PackageSource* findPackage(std::string_view path) {
  const auto& t = table();
  auto it = std::lower_bound(t.begin(), t.end(), path,
                             [](const PackageSource& p, std::string_view x) { return p.path < x; });
  // lower_bound gives the first path not less than the one asked for, so a missing "os/signa"
  // would stop at a later entry such as "os/signal"; only the equality test turns that into null.
  return it != t.end() && it->path == path ? &*it : nullptr;
}

std::span<const PackageSource> allPackages() { return table(); }

}  // namespace gointerp::stdlib
