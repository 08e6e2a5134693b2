// This file implements the standard-package importer: check, native registration, compilation and initialisation.
#include "gointerp/stdlib/importer.h"

#include <mutex>
#include <optional>
#include <set>

#include "gointerp/compile/func_compiler.h"
#include "gointerp/stdlib/checked_packages.h"
#include "gointerp/stdlib/package.h"
#include "gointerp/stdlib/shared_methods.h"
#include "gointerp/stdlib/symbols_package.h"
#include "gointerp/syntax/parser.h"
#include "gointerp/vm/closure.h"
#include "gointerp/vm/entry.h"

namespace gointerp::stdlib {

namespace tc = gointerp::types;

Importer::Importer(compile::Program& prog) : prog_(prog) {}

Importer::~Importer() {
  // The packages checked here, and those taken but not used, serve a later importer.
  CheckedSet back = std::move(adopted_);
  for (auto& [path, l] : loaded_) {
    if (l->description) back[path] = std::move(l);
  }
  handBackCheckedSet(std::move(back), std::move(retired_));
}

std::shared_ptr<tc::Package> Importer::Import(std::string_view path) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  if (auto it = loaded_.find(path); it != loaded_.end()) return it->second->pkg;
  if (failures_.count(path)) return nullptr;
  const PackageSource* src = find(path);
  if (!src) return nullptr;
  if (auto checked = installChecked(path, *src)) return checked;
  return load(*src);
}

const void* Importer::description(std::string_view path, const PackageSource& src) const {
  // The declarations of a standard package or a library live as long as the process; those
  // of other added packages may change from one importer to the next.
  if (generated_.count(path) || (added_.count(path) && !libraryPaths_.count(path))) return nullptr;
  return src.files.empty() ? static_cast<const void*>(src.source.data()) : static_cast<const void*>(src.files.data());
}

std::shared_ptr<tc::Package> Importer::installChecked(std::string_view path, const PackageSource& src) {
  const void* from = description(path, src);
  if (!from) return nullptr;
  if (!adoptedTaken_) {
    adopted_ = takeCheckedSet();
    adoptedTaken_ = true;
  }
  auto it = adopted_.find(path);
  if (it == adopted_.end() || it->second->description != from) return nullptr;
  std::unique_ptr<Loaded> l = std::move(it->second);
  adopted_.erase(it);
  // Its imports first, in the order its check imported them: they must be the very packages
  // it was checked against, else it is checked again.
  for (const auto& imp : l->pkg->imports()) {
    std::string key = pathOf(imp.get());
    if (key.empty() || Import(key) != imp) {
      retired_.push_back(std::move(l));
      return nullptr;
    }
  }
  return install(src, std::move(l));
}

std::string Importer::pathOf(const tc::Package* pkg) const {
  for (const CheckedSet* set : {&loaded_, &adopted_}) {
    for (const auto& [path, l] : *set) {
      if (l && l->pkg.get() == pkg) return path;
    }
  }
  return "";
}

void Importer::addPackage(const PackageSource& source) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  added_[std::string(source.path)] = source;
}

void Importer::addLibraryPackage(const PackageSource& source) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  added_[std::string(source.path)] = source;
  libraryPaths_.emplace(source.path);
}

std::vector<std::string> Importer::addSymbols(const std::map<std::string, govalue::Value>& symbols) {
  std::vector<std::string> problems;
  std::lock_guard<std::recursive_mutex> lock(mu_);
  for (GeneratedPackage& g : packagesFromSymbols(symbols)) {
    if (!g.error.empty()) {
      problems.push_back(g.error);
      continue;
    }
    ownedText_.push_back(std::move(g.source));
    ownedText_.push_back(std::move(g.path));
    const std::string& path = ownedText_.back();
    generated_.insert(path);
    const std::string& text = ownedText_[ownedText_.size() - 2];
    auto natives = std::make_shared<std::map<std::string, govalue::Value>>(std::move(g.natives));
    // A package imported before keeps its members; a new description applies from then on.
    retire(path);
    failures_.erase(path);
    added_[path] = PackageSource{path, text, [natives](bind::Registry& r) {
                                   for (const auto& [name, v] : *natives) {
                                     r.add(name, [v](const govalue::Type*) { return v; });
                                   }
                                 }};
  }
  return problems;
}

const PackageSource* Importer::find(std::string_view path) const {
  if (auto it = added_.find(path); it != added_.end()) return &it->second;
  return findPackage(path);
}

void Importer::addGenericFacts(tc::Info& info) const {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  for (const auto& [path, l] : loaded_) {
    if (!l->hasGenerics) continue;
    const tc::Info& from = *l->info;
    info.types.insert(from.types.begin(), from.types.end());
    info.instances.insert(from.instances.begin(), from.instances.end());
    info.defs.insert(from.defs.begin(), from.defs.end());
    info.uses.insert(from.uses.begin(), from.uses.end());
    info.implicits.insert(from.implicits.begin(), from.implicits.end());
    info.selections.insert(from.selections.begin(), from.selections.end());
    info.scopes.insert(from.scopes.begin(), from.scopes.end());
  }
}

namespace {

// Packages of Go's standard library that reach below the interpreter: never available to scripts.
bool outOfScope(std::string_view path) {
  auto under = [&](std::string_view root) {
    return path == root || (path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/');
  };
  return under("syscall") || under("plugin") || under("runtime/cgo") || under("cmd") || under("unsafe");
}

}  // namespace

std::string Importer::ImportError(std::string_view path) {
  if (outOfScope(path)) return "package " + std::string(path) + " is not available to scripts";
  std::string why = failure(path);
  return why.empty() ? "package not found" : why;
}

std::string Importer::failure(std::string_view path) const {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  auto it = failures_.find(path);
  return it == failures_.end() ? "" : it->second;
}

namespace {

// Marks bodiless package functions as natives: the compiler calls them through the program's table.
std::vector<tc::Func*> markNatives(tc::Package& pkg) {
  std::vector<tc::Func*> natives;
  for (tc::Object* o : pkg.scope()->objects()) {
    auto* f = tc::As<tc::Func>(o);
    if (!f || !f->decl || f->decl->body) continue;
    f->nativeKey = pkg.path() + "/" + f->name();
    natives.push_back(f);
  }
  return natives;
}

// The syntax tree of a built-in package file, parsed by the first importer that needs it.
// Trees are read-only after parsing, so every interpreter and thread shares one.
std::shared_ptr<const syntax::SyntaxTree> parsedOnce(std::string_view name, std::string_view text) {
  static std::mutex mu;
  static auto* trees = new std::map<std::string, std::shared_ptr<const syntax::SyntaxTree>, std::less<>>();
  std::string key = std::string(name) + '\n' + std::string(text);
  std::lock_guard<std::mutex> lock(mu);
  auto it = trees->find(key);
  if (it == trees->end()) {
    it = trees->emplace(std::move(key), std::make_shared<const syntax::SyntaxTree>(syntax::ParseFile(name, text, 0))).first;
  }
  return it->second;
}

// Process-wide types (time.Time, a library's types) get their methods from the first program
// that compiles their package: until it is done, another program compiling the package would
// add the same methods beside it while a third reads them. Holds the setup of path's types.
class SharedTypesSetup {
 public:
  explicit SharedTypesSetup(const std::string& path) : path_(path), lock_(mu()) {
    if (done().count(path_)) lock_.unlock();
  }
  // The types have all their methods: later programs compile the package without waiting.
  void finish() {
    if (!lock_.owns_lock()) return;
    done().insert(path_);
    lock_.unlock();
  }

 private:
  static std::recursive_mutex& mu() {
    static auto* m = new std::recursive_mutex();
    return *m;
  }
  static std::set<std::string>& done() {
    static auto* paths = new std::set<std::string>();
    return *paths;
  }
  std::string path_;
  std::unique_lock<std::recursive_mutex> lock_;
};

void keepForever(govalue::Value v) {
  static std::mutex mu;
  static std::vector<govalue::Value>* kept = new std::vector<govalue::Value>();
  std::lock_guard<std::mutex> lock(mu);
  kept->push_back(std::move(v));
}

}  // namespace

std::shared_ptr<tc::Package> Importer::fail(const std::string& path, std::string why, std::unique_ptr<Loaded> l) {
  failures_[path] = std::move(why);
  retire(path);
  if (l) retired_.push_back(std::move(l));
  return nullptr;
}

void Importer::retire(std::string_view path) {
  if (auto it = loaded_.find(path); it != loaded_.end()) {
    retired_.push_back(std::move(it->second));
    loaded_.erase(it);
  }
}

std::shared_ptr<tc::Package> Importer::load(const PackageSource& source) {
  const PackageSource* src = &source;
  const std::string path(source.path);
  auto l = std::make_unique<Loaded>();
  l->description = description(path, source);
  // Packages built into the process parse once; those generated for one importer each time.
  const bool builtIn = !generated_.count(path);
  auto parse = [&](std::string_view name, std::string_view text) {
    return builtIn ? parsedOnce(name, text)
                   : std::make_shared<const syntax::SyntaxTree>(syntax::ParseFile(name, text, 0));
  };
  if (src->files.empty()) {
    l->trees.push_back(parse(path + ".go", src->source));
  } else {
    for (const GoFile& f : src->files) l->trees.push_back(parse(f.name, f.text));
  }
  std::vector<const syntax::SyntaxTree*> files;
  for (const auto& t : l->trees) {
    if (!t->ok()) return fail(path, t->errors()[0].Error(), std::move(l));
    files.push_back(t.get());
  }
  l->info = std::make_unique<tc::Info>();
  tc::Config conf;
  conf.importer = this;
  tc::CheckResult checked = tc::Check(src->declaresFor.empty() ? source.path : src->declaresFor, files, conf, l->info.get());
  if (!checked.ok()) return fail(path, checked.ErrorText(), std::move(l));
  l->pkg = checked.package;
  for (tc::Object* o : l->pkg->scope()->objects()) {
    auto* f = tc::As<tc::Func>(o);
    auto* tn = tc::As<tc::TypeName>(o);
    auto* named = tn ? tc::As<tc::Named>(tn->type()) : nullptr;
    if ((f && !f->sig()->typeParams.empty()) || (named && !named->typeParams.empty())) l->hasGenerics = true;
  }
  // Instances of an imported package's generic code (atomic.Pointer[T]) compile here, from
  // that package's syntax: its facts join this package's.
  for (const auto& imp : l->pkg->imports()) {
    auto it = loaded_.find(imp->path());
    if (it != loaded_.end() && it->second->hasGenerics) {
      addGenericFacts(*l->info);
      break;
    }
  }
  return install(source, std::move(l));
}

std::shared_ptr<tc::Package> Importer::install(const PackageSource& source, std::unique_ptr<Loaded> l) {
  compile::ProgramTypes types(prog_);
  const PackageSource* src = &source;
  const std::string path(source.path);
  tc::Package& pkg = *l->pkg;
  std::vector<const syntax::SyntaxTree*> files;
  for (const auto& t : l->trees) files.push_back(t.get());
  for (const NativeType& nt : src->nativeTypes) {
    auto* tn = tc::As<tc::TypeName>(pkg.scope()->Lookup(nt.name));
    auto* named = tn ? tc::As<tc::Named>(tn->type()) : nullptr;
    if (!named) return fail(path, "native type " + std::string(nt.name) + " is not declared", std::move(l));
    named->runtime = nt.type();
  }

  // Before any of the package's types gets its run-time form (the natives' signatures need them).
  const bool library = libraryPaths_.count(path) != 0;
  if (library) compile::shareTypesOf(path);
  bind::Registry registry;
  if (src->natives) src->natives(registry);
  // `func sentinel(key string) error` reads another package's error variable ("io.EOF"),
  // so that every package reports the very same value.
  compile::Program* prog = &prog_;
  registry.fn("sentinel", [prog](std::string_view key) { return prog->globalValue(std::string(key)); });
  // Variables whose storage the package's natives own (views onto library variables).
  for (const auto& [name, makeCell] : registry.variables()) {
    auto* var = tc::As<tc::Var>(pkg.scope()->Lookup(name));
    if (!var) return fail(path, "native variable " + name + " is not declared", std::move(l));
    const govalue::Type* t = compile::runtimeType(var->type());
    if (govalue::Ref<govalue::Box> cell = makeCell(t)) prog_.bindGlobal(path + "." + name, t, std::move(cell));
  }
  try {
    for (tc::Func* f : markNatives(pkg)) {
      const bind::Maker* make = registry.find(f->name());
      // Generic natives and missing ones stay unregistered: a call reports the missing implementation.
      if (!make || !f->sig()->typeParams.empty()) continue;
      govalue::Value fn = (*make)(compile::runtimeType(f->sig()));
      // Methods compiled onto process-wide native types (time.Time) outlive this program:
      // the natives their code calls must too.
      if (!src->nativeTypes.empty() || libraryPaths_.count(path)) keepForever(fn);
      prog_.setNative(f->nativeKey, std::move(fn));
    }
    std::optional<SharedTypesSetup> setup;
    if (!src->nativeTypes.empty() || library) setup.emplace(path);
    compile::Unit unit = compile::compileFiles(prog_, pkg, *l->info, files, {},
                                               compile::PackageMemo{l->description, &l->facts});
    for (const NativeType& nt : src->nativeTypes) {
      shareNativeTypeMethods(prog_, const_cast<govalue::Type*>(nt.type()), src->path);
    }
    // A library's types outlive this program: their methods dispatch to the calling one's bodies.
    for (tc::Object* o : pkg.scope()->objects()) {
      if (!library) break;
      auto* tn = tc::As<tc::TypeName>(o);
      auto* named = tn && !tn->isAlias ? tc::As<tc::Named>(tn->type()) : nullptr;
      if (!named || named->IsGeneric()) continue;
      shareNativeTypeMethods(prog_, const_cast<govalue::Type*>(compile::runtimeType(named)), src->path);
    }
    if (setup) setup->finish();
    if (unit.init) {
      govalue::Ref<vm::Closure> init(new vm::Closure(prog_.runtimePtr(), unit.init));
      vm::RunOutcome r = vm::runMain(prog_.runtime(), nullptr, *init, {});
      if (r.panicked) return fail(path, r.panicText, std::move(l));
      if (r.stopped) return fail(path, r.stopped->message(), std::move(l));
    }
  } catch (const std::exception& e) {
    // Compile errors and limits of the compiler (register counts...) alike.
    return fail(path, e.what(), std::move(l));
  }
  std::shared_ptr<tc::Package> out = l->pkg;
  loaded_[path] = std::move(l);
  return out;
}

}  // namespace gointerp::stdlib
