// The embedding API: an interpreter that evaluates Go texts as package main, with notebook semantics.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/context.h"
#include "govalue/value.h"
#include "gointerp/stdlib/package.h"

namespace gointerp {

namespace types {
class Package;
class Importer;
}  // namespace types

struct InterpreterOptions {
  // Where the script's standard output and error go (the process's streams when unset).
  std::function<void(std::string_view)> stdoutWriter;
  std::function<void(std::string_view)> stderrWriter;
};

struct EvalResult {
  govalue::Value value;                // the trailing expression's value (nil Value when none)
  const govalue::Type* type = nullptr;  // its static type (null when there is no trailing expression)
  // nil on success; otherwise a Go error value: compile errors, "panic: ..." texts,
  // "exit status N", or an error wrapping context.Canceled.
  govalue::Value err;
  int exitCode = -1;  // set when os.Exit or log.Fatal ended the evaluation (2 for panics and fatal errors)
  // An unrecovered panic ended the evaluation: its value (err holds Go's printed panic text).
  bool panicked = false;
  govalue::Value panicValue;
  bool ok() const { return err.isNil(); }
  std::string errorText() const;
};

// Native symbols by "importpath/name": functions are values of func type; variables are pointers.
using Symbols = std::map<std::string, govalue::Value>;

// A native library's packages by key "importpath/name", each described as the standard
// packages are (Go declarations whose bodiless functions are C++ natives); source.path is
// the key's import path. The descriptions must outlive every interpreter that uses them.
using LibraryTables = std::map<std::string, stdlib::PackageSource, std::less<>>;

class Interpreter {
 public:
  explicit Interpreter(InterpreterOptions options = {});
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Makes native packages importable (keys "importpath/name").
  void Use(const Symbols& symbols);
  // Makes a library's packages importable by their import paths; nothing is compiled until a
  // script imports a package. Returns the keys that name no package (no "/").
  std::vector<std::string> Use(const LibraryTables& tables);

  // Loads packages ahead of the texts that will import them, running their initialisation
  // now; main's scope does not change. A package that cannot load reports its error when a
  // text imports it.
  void Preload(std::span<const std::string_view> paths);

  // Evaluates text as part of package main. A text with a package clause is a whole file;
  // otherwise imports persist between calls, top-level statements run at once, a
  // re-declaration replaces the earlier one, and main runs when the text declares it.
  EvalResult Eval(const govalue::context::ContextPtr& ctx, std::string_view text);

  // A package-level variable of main with its static type (nil Value when unknown).
  govalue::Value Variable(std::string_view name, const govalue::Type** type = nullptr) const;

  // How many interpreters of this process could not end a goroutine stuck where stops are not
  // seen, and so stay in memory with it: a process that sees this grow should be replaced.
  static int abandonedCount();

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace gointerp
