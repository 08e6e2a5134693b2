// This file implements the Python cells: bindings, the driver run inside the interpreter, the
// payload and its application.
#include "gonote/python_cells.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "gonote/go_chunks.h"
#include "gonote/go_segments.h"
#include "gonote/python_driver.h"
#include "gonote/python_go_vars.h"
#include "gonote/value_handoff.h"
#include "govalue/context.h"
#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/json_writer.h"
#include "govalue/map.h"
#include "govalue/memory.h"
#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"

namespace gonote {
namespace {

using govalue::Kind;
using govalue::Value;

// The executor's address serves as the owner number. The bindings sent out and the values sealed
// on return must use the same executor object, or the numbers differ.
std::uint64_t ownerOf(const Executor& ex) { return reinterpret_cast<std::uintptr_t>(&ex); }

// Writes an array of objects with the keys name and source, the same two keys decodePythonPayload
// reads back from each entry of defs.
std::string defsJSON(const std::vector<PythonDef>& defs) {
  if (defs.empty()) return "[]";
  govalue::json::Writer w;
  w.BeginArray();
  for (const PythonDef& d : defs) {
    w.BeginObject();
    w.Key("name");
    w.String(d.name);
    w.Key("source");
    w.String(d.source);
    w.EndObject();
  }
  w.EndArray();
  return w.Take();
}

// m[key] of the payload map; nil Value when absent.
Value field(const Value& m, std::string_view key) { return m.mapGet(Value::String(key)); }

// The JSON kind of a decoded value, as Go's decoder names it in its errors.
std::string_view jsonKind(const Value& v) {
  switch (v.kind()) {
    case Kind::String: return "string";
    case Kind::Bool: return "bool";
    case Kind::Slice: return "array";
    case Kind::Map: return "object";
    // Nil would also land here and be called a number, so callers rule nil out before they build
    // an error.
    default: return "number";
  }
}

// The argument what holds struct and field together: a number found in the error field reads
// "json: cannot unmarshal number into Go struct field pythonRunPayload.error of type string".
Error typeError(std::string_view what, std::string_view goType, const Value& v) {
  return Error("json: cannot unmarshal " + std::string(jsonKind(v)) + " into Go struct field " + std::string(what) +
               " of type " + std::string(goType));
}

// A text field; nil leaves it empty, as the JSON decoder does.
std::optional<Error> readText(const Value& v, std::string_view what, std::string& out) {
  if (v.isNil()) return std::nullopt;
  if (v.kind() != Kind::String) return typeError(what, "string", v);
  out = v.toString();
  return std::nullopt;
}

}  // namespace

std::vector<PythonBinding> NotebookPythonCells::buildPythonBindings(const std::map<std::string, govalue::Value>& shared) {
  std::vector<PythonBinding> out;
  for (const auto& [name, value] : shared)  // std::map: ascending byte order
    if (canPassToPython(value)) out.push_back({name, value});
  return out;
}

// Reads error, state, vars and defs in that order and stops at the first value of a wrong kind. A
// nil value gives an empty payload, and so does a map without these keys.
Result<PythonRunPayload> NotebookPythonCells::decodePythonPayload(const govalue::Value& v) {
  PythonRunPayload p;
  if (v.isNil()) return p;
  // The key kind is checked too, because field() looks entries up with a string key.
  if (v.kind() != Kind::Map || v.type()->underlying()->key()->kind() != Kind::String)
    return Error("json: cannot unmarshal " + std::string(jsonKind(v)) + " into Go value of type gonote.pythonRunPayload");
  if (auto e = readText(field(v, "error"), "pythonRunPayload.error", p.error)) return *e;
  if (auto e = readText(field(v, "state"), "pythonRunPayload.state", p.state)) return *e;
  Value vars = field(v, "vars");
  if (!vars.isNil()) {
    if (vars.kind() != Kind::Map) return typeError("pythonRunPayload.vars", "map[string]interface {}", vars);
    govalue::MapObj* m = vars.mapObj();
    const govalue::Type* vt = vars.type()->underlying()->elem();
    for (std::size_t pos = 0; m != nullptr && pos < m->positions(); ++pos) {
      const govalue::Word* kw = nullptr;
      govalue::Word* vw = nullptr;
      // A position may hold no entry, so positions() is an upper bound for the walk and not the
      // number of variables.
      if (!m->entry(pos, &kw, &vw)) continue;
      p.vars.emplace_back(std::string(govalue::strView(*kw)), Value::fromWords(vt, vw));
    }
    // Sorting makes the order of application independent of positions in the map, so when one
    // variable fails, the same ones before it have been set.
    std::sort(p.vars.begin(), p.vars.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  Value defs = field(v, "defs");
  if (!defs.isNil()) {
    if (defs.kind() != Kind::Slice) return typeError("pythonRunPayload.defs", "[]gonote.pythonDef", defs);
    for (std::int64_t i = 0, n = defs.len(); i < n; ++i) {
      Value d = defs.index(i);
      PythonDef def;
      // A nil entry still takes its place as a def with empty name and source, so a list of nil
      // and one def gives two defs.
      if (d.isNil()) {
        p.defs.push_back(def);
        continue;
      }
      if (d.kind() != Kind::Map) return typeError("pythonRunPayload.defs", "gonote.pythonDef", d);
      if (auto e = readText(field(d, "name"), "pythonDef.name", def.name)) return *e;
      if (auto e = readText(field(d, "source"), "pythonDef.source", def.source)) return *e;
      p.defs.push_back(std::move(def));
    }
  }
  return p;
}

// Applies state, then defs, then variables. An empty state or an empty defs list leaves what the
// executor holds. Nothing is rolled back: when a variable fails, the state, the defs and the
// variables before it stay applied.
std::optional<Error> NotebookPythonCells::applyPythonPayload(Executor& ex, const PythonRunPayload& payload) {
  if (!payload.state.empty()) ex.setPythonState(payload.state);
  if (!payload.defs.empty()) ex.updatePythonDefs(payload.defs);
  for (const auto& [name, raw] : payload.vars) {
    // The prefix belongs to the wrapper's own Go variables, such as __gonote_py_result_7; a Python
    // variable with such a name must not replace them.
    if (name.empty() || name.rfind("__gonote", 0) == 0) continue;
    std::optional<Value> converted = convertPythonValue(raw);
    if (!converted) continue;
    Value value = sealPythonObject(*converted, seal_, ownerOf(ex));
    // The shared variable is set before the Go steps, so a name that is no Go identifier, or a
    // value Go does not support, is still kept as a shared variable.
    ex.setSharedVar(name, value);
    if (!isGoIdentifier(name)) continue;
    if (std::optional<Error> err = setGoVariable(ex, name, value)) {
      if (err->Is(ErrUnsupportedGoValue())) continue;
      return err;
    }
  }
  return std::nullopt;
}

NotebookPythonCells::WrapperResult NotebookPythonCells::executePythonWrapper(Executor& ex, std::string_view code,
                                                                           std::string_view state,
                                                                           std::string_view defs,
                                                                           std::string_view bindings) {
  WrapperResult r;
  // The run number ties the four names together: number 7 gives __gonote_py_result_7,
  // __gonote_py_err_7 and so on. The evaluations below find the variables by these names.
  const std::string n = std::to_string(ex.nextPythonRunID());
  const std::string result = "__gonote_py_result_" + n, err = "__gonote_py_err_" + n;
  const std::string ctx = "__gonote_py_ctx_" + n, cancel = "__gonote_py_cancel_" + n;

  // Declared in a segment of its own, so that the cancel function can be fetched and registered
  // before the Python run starts.
  std::string decls = "var " + result + " map[string]any\nvar " + err + " error\n" + ctx + ", " + cancel +
                      " := context.WithCancel(context.Background())";
  if (CellOutcome d = ex.runGoSegment(decls, false); d.error) {
    r.error = d.error;
    return r;
  }

  // Stop ends the child through the run's context as well as through the Go evaluation.
  govalue::Ref<govalue::FuncObj> cancelFn;
  if (gointerp::EvalResult c = ex.evalQuiet(cancel); c.ok() && c.value.kind() == Kind::Func)
    cancelFn = moxela::bindings::funcOf(c.value);
  // Captures the reference by value, as the executor keeps this callback outside the local scope.
  // Without a cancel function it does nothing and the run goes on unregistered.
  auto callCancel = [cancelFn] {
    if (cancelFn) (void)moxela::bindings::callFunc(*cancelFn, {});
  };
  if (cancelFn) ex.setPythonCancel(callCancel);
  struct Release {
    Executor& ex;
    std::function<void()> cancel;
    bool registered;
    // Runs on each return below. The callback is taken from the executor first, then the context
    // is cancelled, which Go requires even after a normal end to free its resources.
    ~Release() {
      if (registered) ex.clearPythonCancel();
      cancel();
    }
  } release{ex, callCancel, static_cast<bool>(cancelFn)};

  {
    // The slots must live until the segment has run, hence the block. Cell source, state and JSON
    // travel as values and not as Go literals, so quotes and line breaks in them need no escaping.
    Handoff slots;
    std::string run = err + " = py.RunCodefContext(" + ctx + ", &" + result + ", " +
                      slots.put(Value::String(pythonDriverScript())) + ".(string), " + slots.put(Value::String(code)) +
                      ", " + slots.put(Value::String(state)) + ", " + slots.put(Value::String(defs)) + ", " +
                      slots.put(Value::String(bindings)) + ")";
    ensureLiteralImports(ex, run);
    CellOutcome out = ex.runGoSegment(run, false);
    // Taken before the error check, so that text printed before a failure still reaches the
    // caller.
    r.output = std::move(out.output);
    if (out.error) {
      r.error = out.error;
      return r;
    }
  }

  // A failed evaluation was handled above; this reads the error the call itself returned into the
  // Go variable.
  gointerp::EvalResult e = ex.evalQuiet(err);
  if (!e.ok()) {
    r.error = Error(e.errorText());
    return r;
  }
  if (!e.value.isNil()) {
    // Both context errors become the same stop error that runPythonCell returns for a stop before
    // the run.
    if (govalue::errors::Is(e.value, govalue::context::Canceled()) ||
        govalue::errors::Is(e.value, govalue::context::DeadlineExceeded())) {
      r.error = ErrExecutionStopped();
    } else {
      r.error = Error(govalue::fmt::sprint(e.value));
    }
    return r;
  }

  gointerp::EvalResult got = ex.evalQuiet(result);
  if (!got.ok()) {
    r.error = Error(got.errorText());
    return r;
  }
  // The decode result is examined only after the variable is emptied, so a payload that fails to
  // decode does not stay behind either.
  Result<PythonRunPayload> payload = decodePythonPayload(got.value);
  // The variable stays, emptied: a payload may be large.
  (void)ex.evalQuiet(result + " = nil");
  if (!payload) {
    r.error = payload.error();
    return r;
  }
  r.payload = std::move(payload).value();
  return r;
}

CellOutcome NotebookPythonCells::runPythonCell(Executor& ex, std::string_view source) {
  if (isBlank(source)) return {};
  static const std::vector<std::string> imports = {"context", moxela::bindings::importPathOf("py"),
                                                   moxela::bindings::importPathOf(""),
                                                   moxela::bindings::importPathOf("moxs"), "math"};
  if (std::optional<Error> e = ex.PreloadGoImports(imports)) return {"", e};
  // Catches a stop requested while the imports were loading, before any Python is started.
  if (ex.isStopRequested()) return {"", ErrExecutionStopped()};

  std::map<std::string, Value> shared = ex.snapshotSharedVars();
  std::string state = ex.snapshotPythonState();
  std::vector<PythonDef> defs = ex.snapshotPythonDefs();
  std::vector<PythonBinding> bindings = buildPythonBindings(shared);
  Result<std::string> doc = serializeBindingsToJSON(bindings, seal_, ownerOf(ex));
  if (!doc) return {"", Error::Wrap("failed to serialize bindings: ", doc.error())};

  WrapperResult run = executePythonWrapper(ex, source, state, defsJSON(defs), doc.value());
  if (run.error) return {std::move(run.output), run.error};
  // The payload is applied before its own error is reported, so a cell that fails in Python keeps
  // the state, defs and variables it sent back. If applying fails, that error is returned instead
  // of the Python one.
  if (std::optional<Error> e = applyPythonPayload(ex, run.payload)) return {std::move(run.output), e};
  if (!run.payload.error.empty()) return {std::move(run.output), Error(run.payload.error)};
  return {std::move(run.output), std::nullopt};
}

}  // namespace gonote
