// The importer of standard packages: checks their declarations and installs them into one program.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gointerp/compile/program.h"
#include "gointerp/stdlib/package.h"
#include "gointerp/types/check.h"

namespace gointerp::stdlib {

// Serves the standard packages to the type checker. The first import of a
// package checks its declarations, registers its natives into the program,
// compiles its Go bodies and runs its variable initialisers; later imports
// return the same package. One importer belongs to one program (interpreter).
class Importer final : public types::Importer {
 public:
  explicit Importer(compile::Program& prog);
  ~Importer() override;

  // Makes another package importable, described like the standard ones (Go declarations
  // plus natives): the data library's packages come in this way. It takes precedence over
  // a standard package of the same path that has not been imported yet.
  void addPackage(const PackageSource& source);
  // The same for a package of a native library whose types exist once per process: every
  // interpreter that imports it shares its named types and their methods (see shareTypesOf).
  void addLibraryPackage(const PackageSource& source);

  // Makes the packages of native values keyed "importpath/name" importable: functions with
  // their own types, basic values as constants, others as variables. Returns the reasons
  // of packages that cannot be described (none when all can).
  std::vector<std::string> addSymbols(const std::map<std::string, govalue::Value>& symbols);

  // The package, or null for an unknown path (the checker reports it naming the path).
  std::shared_ptr<types::Package> Import(std::string_view path) override;
  // Why a path has no package: one scripts may not use (syscall, cmd/...), a fault in its
  // declarations, or none found.
  std::string ImportError(std::string_view path) override;

  // Adds the facts recorded for the generic functions of loaded packages to info: the
  // compiler compiles their bodies per instantiation, inside the importing files' unit.
  void addGenericFacts(types::Info& info) const;

  // Why the last import of a known path failed ("" when none did): a fault in
  // its declarations or natives, reported instead of "package not found".
  std::string failure(std::string_view path) const;

 private:
  struct Loaded;
  std::shared_ptr<types::Package> load(const PackageSource& src);
  const PackageSource* find(std::string_view path) const;

  compile::Program& prog_;
  mutable std::recursive_mutex mu_;
  std::map<std::string, std::unique_ptr<Loaded>, std::less<>> loaded_;
  std::map<std::string, std::string, std::less<>> failures_;
  std::map<std::string, PackageSource, std::less<>> added_;
  std::set<std::string, std::less<>> libraryPaths_;
  std::set<std::string, std::less<>> generated_;  // paths of packages made by addSymbols
  std::deque<std::string> ownedText_;  // declarations of generated packages
};

}  // namespace gointerp::stdlib
