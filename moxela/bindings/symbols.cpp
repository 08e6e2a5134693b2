// This file implements Symbols: every package folder's Go declarations joined with its natives.
#include "moxela/bindings/symbols.h"

#include <algorithm>
#include <deque>
#include <map>

#include "gointerp/stdlib/declared_names.h"
#include "moxela/bindings/embedded_go.h"
#include "moxela/bindings/package_list.h"
#include "moxela/module_path.h"
#include "moxela/internal/sql/drivers.h"

namespace moxela::bindings {

namespace {

// Joins each embedded Go declaration file with the natives of the same folder and offers the
// result to interpreters. The first call that needs the tables builds them in built(); Symbols and
// SymbolNames then return parts of that one object. Load registers the database drivers before it
// hands the tables over.
std::string_view packageNameOf(std::string_view dir) {
  if (dir.empty()) return "moxela";
  size_t slash = dir.rfind('/');
  return slash == std::string_view::npos ? dir : dir.substr(slash + 1);
}

struct Built {
  gointerp::LibraryTables tables;
  std::vector<PackageInfo> infos;
  // A deque, because appending never moves its existing strings. A vector would move them as it
  // grows, leaving the views dangling.
  std::deque<std::string> paths;  // the import paths the sources' views point into
};

const Built& built() {
  // Initialising a local static runs once, even if several threads arrive together.
  static const Built b = [] {
    Built out;
    std::map<std::string_view, const PackageNatives*> natives;
    // The pointers stay valid because packageNatives() returns a view of a static vector.
    for (const PackageNatives& p : packageNatives()) natives[p.dir] = &p;
    for (const EmbeddedGoFile& f : embeddedGoFiles()) {
      const std::string& path = out.paths.emplace_back(importPathOf(f.dir));
      std::string name(packageNameOf(f.dir));
      gointerp::stdlib::PackageSource source{path, f.text, {}};
      // A folder without natives still gets a table, from its declarations alone.
      if (auto it = natives.find(f.dir); it != natives.end()) {
        source.natives = it->second->natives;
        source.nativeTypes = it->second->nativeTypes;
      }
      std::string key = path + "/" + name;
      out.tables.emplace(key, source);
      out.infos.push_back(PackageInfo{key, path, name, gointerp::stdlib::declaredNames(f.text)});
    }
    std::sort(out.infos.begin(), out.infos.end(),
              [](const PackageInfo& a, const PackageInfo& b) { return a.key < b.key; });
    return out;
  }();
  return b;
}

}  // namespace

std::string importPathOf(std::string_view dir) {
  std::string path(kModulePath);
  // For "stats" this gives the module path followed by "/stats"; the root package is the module
  // path itself.
  if (!dir.empty()) {
    path += '/';
    path += dir;
  }
  return path;
}

const gointerp::LibraryTables& Symbols() { return built().tables; }

const std::vector<PackageInfo>& SymbolNames() { return built().infos; }

void Load(gointerp::Interpreter& interpreter) {
  // Scripts reach databases through database/sql with the built-in drivers.
  internal::sql::registerDrivers();
  interpreter.Use(Symbols());
}

}  // namespace moxela::bindings
