// The compiled program of one interpreter, and the entry point that compiles checked files into it.
#pragma once

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/memory.h"
#include "govalue/value.h"
#include "gointerp/syntax/parser.h"
#include "gointerp/types/check.h"
#include "gointerp/vm/proto.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::compile {

// A body that hands its parameters, in order, to a native with a register entry and returns
// values needing no call: calls of it from other packages compile to that native call in place
// (strings.Builder's WriteString is bufWrite(b, s); return len(s), nil).
struct NativeForward {
  std::string nativeKey;
  enum class Result : uint8_t {
    Native,     // the native's result
    LenString,  // len of the string parameter `param`
    LenSlice,   // len of the slice parameter `param`
    Zero,       // the result type's zero value (nil)
  };
  struct Out {
    Result kind = Result::Zero;
    uint16_t param = 0;  // receiver first
  };
  std::vector<Out> results;
};

// Function slots, package variables and native symbols, shared by every
// text compiled for one interpreter. Later declarations of a name replace
// earlier ones: callers go through the slot.
class Program {
 public:
  explicit Program(std::shared_ptr<vm::Runtime> rt) : rt_(std::move(rt)) {}

  vm::Runtime& runtime() const { return *rt_; }
  const std::shared_ptr<vm::Runtime>& runtimePtr() const { return rt_; }

  // The slot of a package-level function or method: "main.fib", "main.T.M", "main.(*T).M".
  vm::FuncSlot* funcSlot(const std::string& key);
  // The cell holding a package variable of type t ("main.x"); a new cell when the type changed.
  govalue::Box* globalCell(const std::string& key, const govalue::Type* t);
  // Makes the package variable key of type t live in cell (shared with whoever made it):
  // code compiled afterwards reads and writes that cell.
  void bindGlobal(const std::string& key, const govalue::Type* t, govalue::Ref<govalue::Box> cell);
  // Whether a cell bound by bindGlobal holds a function made by this program's runtime: the
  // library may call it after the interpreter's run is over.
  bool sharedCellsHoldOwnFunctions() const;
  // Reads a package variable (for the embedder); nil Value when unknown.
  govalue::Value globalValue(const std::string& key) const;

  // Native members of imported packages, keyed "importpath/name".
  void setNative(std::string key, govalue::Value v);
  const govalue::Value* native(std::string_view key) const;

  // What a call of the function in slot forwards to (see NativeForward); null for other bodies.
  void setNativeForward(const vm::FuncSlot* slot, std::optional<NativeForward> f);
  const NativeForward* nativeForward(const vm::FuncSlot* slot) const;

  // The run-time types of this program's named types: checked packages outlive the program
  // (later interpreters take them as checked), their types' run-time forms and methods do not.
  const govalue::Type* namedType(const types::Named* n) const;
  // The type of an instance with these run-time type arguments, made earlier from another
  // instance object of the same generic type (each set of arguments has one type).
  const govalue::Type* instanceType(const types::Named* orig, const std::vector<const govalue::Type*>& args) const;
  void setNamedType(const types::Named* n, const govalue::Type* t, std::vector<const govalue::Type*> args = {});

 private:
  std::shared_ptr<vm::Runtime> rt_;
  mutable std::mutex mu_;
  std::map<std::string, std::unique_ptr<vm::FuncSlot>> slots_;
  struct Global {
    const govalue::Type* type;
    govalue::Ref<govalue::Box> cell;
  };
  std::map<std::string, Global> globals_;
  std::vector<Global> sharedCells_;
  std::map<std::string, govalue::Value, std::less<>> natives_;
  std::map<const vm::FuncSlot*, NativeForward> forwards_;
  std::unordered_map<const types::Named*, const govalue::Type*> namedTypes_;
  std::map<std::pair<const types::Named*, std::vector<const govalue::Type*>>, const govalue::Type*> instanceTypes_;
};

// While alive, runtimeType gives this program's run-time forms of named types (see namedType).
class ProgramTypes {
 public:
  explicit ProgramTypes(Program& prog);
  ~ProgramTypes();
  ProgramTypes(const ProgramTypes&) = delete;
  ProgramTypes& operator=(const ProgramTypes&) = delete;

 private:
  Program* saved_;
};

struct Unit {
  std::shared_ptr<const vm::Proto> init;  // package variable initialisers, then top-level statements
  vm::FuncSlot* mainFunc = nullptr;       // set when the files declare func main
};

// Thrown for constructs the compiler does not handle.
class CompileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Makes the named types of the package at pkgPath process-wide: every interpreter that
// compiles the package from then on shares their descriptors (and their method sets).
void shareTypesOf(std::string_view pkgPath);

// What compiling a package's files works out from their checked syntax alone. A package
// that stays checked for later programs keeps it (see stdlib::CheckedPackage), so that they
// need not work it out again.
struct SyntaxFacts {
  std::optional<std::unordered_set<const types::Var*>> cellVars;  // of the files (see UnitContext)
  std::unordered_map<const types::Func*, bool> readOnlyReceivers;  // of the package's own methods
  std::unordered_map<const types::Func*, bool> keptReceivers;
  std::unordered_map<const syntax::Node*, std::unordered_set<const types::Var*>> indexOnlyArrays;  // by body
};

// What earlier compilations of a package leave for later ones.
struct PackageMemo {
  // Identifies files that stay the same for the life of the process (a standard package's):
  // the frame layouts of their bodies are kept (see frame_layouts.h). Null for others.
  const void* layoutKey = nullptr;
  SyntaxFacts* facts = nullptr;  // of the checked package being compiled, when it is kept
};

// Compiles checked files of package pkg into prog. topLevel lists statements
// to run after the initialisers (notebook fragments), in order.
Unit compileFiles(Program& prog, types::Package& pkg, const types::Info& info,
                  std::span<const syntax::SyntaxTree* const> files,
                  std::span<syntax::Stmt* const> topLevel = {}, const PackageMemo& memo = {});

}  // namespace gointerp::compile
