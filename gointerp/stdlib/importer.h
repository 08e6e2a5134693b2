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
#include "gointerp/stdlib/checked_packages.h"
#include "gointerp/stdlib/package.h"
#include "gointerp/types/check.h"

namespace gointerp::stdlib {

// Serves the standard packages to the type checker. The first import of a
// package checks its declarations (or takes them as an ended importer checked
// them), registers its natives into the program, compiles its Go bodies and runs
// its variable initialisers; later imports return the same package. One importer
// belongs to one program (interpreter). Packages checked against an importer must outlive
// it: its end hands its packages on, looking at the instances of their generic types that
// those packages made.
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
  using Loaded = CheckedPackage;
  // Checks a package, then installs it.
  std::shared_ptr<types::Package> load(const PackageSource& src);
  // Installs the package as an ended importer checked it, when one did; null otherwise.
  std::shared_ptr<types::Package> installChecked(std::string_view path, const PackageSource& src);
  // Registers a checked package's natives into the program, compiles it and runs its initialisers.
  std::shared_ptr<types::Package> install(const PackageSource& src, std::unique_ptr<Loaded> l);
  std::shared_ptr<types::Package> fail(const std::string& path, std::string why, std::unique_ptr<Loaded> l = nullptr);
  // Stops serving the package loaded at path.
  void retire(std::string_view path);
  const PackageSource* find(std::string_view path) const;
  // What identifies the declarations of the package at path for a later importer (null for
  // packages whose checks are not handed on).
  const void* description(std::string_view path, const PackageSource& src) const;
  // The import path under which pkg was loaded or taken ("" when none).
  std::string pathOf(const types::Package* pkg) const;

  compile::Program& prog_;
  mutable std::recursive_mutex mu_;
  CheckedSet loaded_;
  CheckedSet adopted_;  // checked packages taken from an ended importer, not installed yet
  bool adoptedTaken_ = false;
  // Packages no longer served, kept until the end: instances of generic types in the
  // packages handed on may have their types as arguments.
  std::vector<std::unique_ptr<Loaded>> retired_;
  std::map<std::string, std::string, std::less<>> failures_;
  std::map<std::string, PackageSource, std::less<>> added_;
  std::set<std::string, std::less<>> libraryPaths_;
  std::set<std::string, std::less<>> generated_;  // paths of packages made by addSymbols
  std::deque<std::string> ownedText_;  // declarations of generated packages
};

}  // namespace gointerp::stdlib
