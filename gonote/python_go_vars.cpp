// This file implements the writing of Python cells' values as Go variables of the interpreter.
#include "gonote/python_go_vars.h"

#include <string>
#include <vector>

#include "gonote/go_chunks.h"
#include "gonote/go_literal.h"
#include "gonote/go_strings.h"
#include "gonote/value_handoff.h"
#include "gointerp/bind/values.h"
#include "govalue/json.h"
#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"

namespace gonote {
namespace {

using govalue::Kind;
using govalue::Type;
using govalue::Value;

const std::string& moxelaPath() {
  static const std::string path = moxela::bindings::importPathOf("");
  return path;
}

const std::string& moxsPath() {
  static const std::string path = moxela::bindings::importPathOf("moxs");
  return path;
}

// Decides whether assignDataTable names columns or rows at all: names that are all empty or
// whitespace give no naming statement. One non-blank name is enough, and the whole list is then
// passed, blanks included.
bool anyNonBlank(const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (!TrimSpace(n).empty()) return true;
  return false;
}

// Evaluates generated text; what it prints is dropped.
std::optional<Error> evaluate(Executor& ex, const std::string& text) {
  // The packages the text names must be imported before it runs. A failed import is not reported
  // here; the run below then returns the error.
  ensureLiteralImports(ex, text);
  return ex.runGoSegment(text, false).error;
}

// Passes the list through a handoff slot rather than as text, so the variable can hold the same
// object. The target decides the statement: the moxs shorthand type is rebuilt from the list,
// another existing variable is assigned, and a null target declares a new one. The slots stay in
// scope until evaluate has returned.
std::optional<Error> assignDataList(Executor& ex, std::string_view name, moxela::DataList& list, const Type* target) {
  std::string n(name);
  Handoff slots;
  std::string list_expr = slots.put(moxela::dataListValue(moxela::DataListRef(&list)));
  if (isPkgType(target, moxsPath(), "dl")) {
    if (n.empty()) return unsupportedGoValueError(name);
    // The shorthand copies the list's elements.
    std::string text = n + " = moxs.DL.Of(" + list_expr + ")";
    // Building from the elements leaves the list's name behind, so a second statement sets it. An
    // unnamed list gets the assignment alone.
    if (std::string listName = list.GetName(); !listName.empty())
      text += "\n" + n + ".SetName(" + *formatGoLiteral(Value::String(listName)) + ")";
    return evaluate(ex, text);
  }
  // The slot expression needs a type assertion before it can be assigned. If the existing variable
  // has an unrelated type, such as int, the assignment fails in the interpreter and that error is
  // returned.
  std::string expr = list_expr + ".(*moxela.DataList)";
  return evaluate(ex, target == nullptr ? "var " + n + " moxela.IDataList = " + expr : n + " = " + expr);
}

std::optional<Error> assignDataTable(Executor& ex, std::string_view name, moxela::DataTable& table, const Type* target) {
  std::string n(name);
  Handoff slots;
  if (isPkgType(target, moxsPath(), "dt")) {
    if (n.empty()) return unsupportedGoValueError(name);
    std::vector<std::vector<Value>> rows = table.To2DSlice();
    // With no rows or an empty first row there is nothing to pass, and the return comes before the
    // naming statements.
    if (rows.empty() || rows.front().empty()) return evaluate(ex, n + " = moxs.DT.Of(nil)");
    const Type* rowType = govalue::sliceOf(govalue::types::Any());
    std::vector<Value> rowValues;
    rowValues.reserve(rows.size());
    // Each row becomes a []any and the rows together a [][]any, so that one slot carries the whole
    // table.
    for (const auto& row : rows) rowValues.push_back(gointerp::bind::makeSlice(rowType, row));
    std::string text = n + " = moxs.DT.Of(" + slots.put(gointerp::bind::makeSlice(govalue::sliceOf(rowType), rowValues)) + ")";
    const Type* strings = govalue::sliceOf(govalue::types::String());
    if (std::vector<std::string> cols = table.ColNames(); anyNonBlank(cols))
      text += "\n" + n + ".SetColNames(" + slots.put(gointerp::bind::makeStrings(strings, cols)) + ".([]string))";
    if (std::vector<std::string> rowNames = table.RowNames(); anyNonBlank(rowNames))
      text += "\n" + n + ".SetRowNames(" + slots.put(gointerp::bind::makeStrings(strings, rowNames)) + ".([]string))";
    return evaluate(ex, text);
  }
  std::string expr = slots.put(moxela::dataTableValue(moxela::DataTableRef(&table))) + ".(*moxela.DataTable)";
  return evaluate(ex, target == nullptr ? "var " + n + " moxela.IDataTable = " + expr : n + " = " + expr);
}

// The Go type a new variable gets for a value as the JSON reader gives it, spelled for a type
// assertion; empty for other values.
std::string_view jsonValueType(const Value& v) {
  // Types are compared by identity, so a named type based on string gives the empty result and
  // declarePlain falls back to a literal.
  const Type* t = v.type();
  if (t == govalue::types::Float64()) return "float64";
  if (t == govalue::types::String()) return "string";
  if (t == govalue::types::Bool()) return "bool";
  if (t == govalue::json::anySliceType()) return "[]any";
  if (t == govalue::json::anyMapType()) return "map[string]any";
  return "";
}

// Tries three forms in order: nil, then the JSON reader's types through a slot, then a literal. A
// float64 3 for x gives "var x = <slot>.(float64)", so x is a float64 and the number never passes
// through text.
std::optional<Error> declarePlain(Executor& ex, std::string_view name, const Value& value) {
  std::string n(name);
  // None has no type of its own: the variable holds a nil of type any.
  if (value.isNil()) return evaluate(ex, "var " + n + " any");
  if (std::string_view type = jsonValueType(value); !type.empty()) {
    Handoff slots;
    return evaluate(ex, "var " + n + " = " + slots.put(value) + ".(" + std::string(type) + ")");
  }
  // Here the variable's type is whatever Go infers from the literal. A value with no literal form
  // is refused before anything is evaluated.
  Literal literal = formatGoLiteral(value);
  if (!literal) return unsupportedGoValueError(name);
  return evaluate(ex, "var " + n + " = " + *literal);
}

}  // namespace

const Error& ErrUnsupportedGoValue() {
  static const Error sentinel("unsupported go value");
  return sentinel;
}

Error unsupportedGoValueError(std::string_view name) {
  std::string text = name.empty() ? "unsupported value" : "unsupported value for " + std::string(name);
  return Error::WithCause(std::move(text), ErrUnsupportedGoValue());
}

// Looks through one unnamed pointer only: T and *T match, **T does not. A null type matches
// nothing.
bool isPkgType(const govalue::Type* t, std::string_view pkgPath, std::string_view name) {
  if (t == nullptr) return false;
  if (t->kind() == Kind::Pointer && !t->isNamed()) t = t->elem();
  return t != nullptr && t->pkgPath() == pkgPath && t->name() == name;
}

bool isPkgInterfaceType(const govalue::Type* t, std::string_view pkgPath, std::string_view name) {
  if (!isPkgType(t, pkgPath, name)) return false;
  // The pointer is stripped again because isPkgType only answers yes or no; its yes also
  // guarantees that t is not null here.
  if (t->kind() == Kind::Pointer && !t->isNamed()) t = t->elem();
  return t->kind() == Kind::Interface;
}

// Looks for each package name followed by a dot anywhere in the text, so a match inside a string
// literal also leads to an import.
void ensureLiteralImports(Executor& ex, std::string_view text) {
  auto names = [&](std::string_view pkg) { return text.find(std::string(pkg) + ".") != std::string_view::npos; };
  std::vector<std::string> paths;
  if (names("math")) paths.emplace_back("math");
  if (names("moxela")) paths.push_back(moxelaPath());
  if (names("moxs")) paths.push_back(moxsPath());
  if (names(kHandoffPackage) && !ex.hasImported(kHandoffPath)) {
    // The handoff symbols are registered with the interpreter before their path is imported, and
    // only while the path is not yet imported.
    ex.interpreter().Use(handoffSymbols());
    paths.emplace_back(kHandoffPath);
  }
  // One call per path, so a package that fails to import does not hold back the others.
  for (const std::string& p : paths) (void)ex.PreloadGoImports({p});
}

// Lists and tables are recognised before the target is checked, because their functions handle
// both new and existing variables. For other values a null target means that no such variable
// exists and it is declared; otherwise the literal is made for the variable's own type.
std::optional<Error> setGoVariable(Executor& ex, std::string_view name, const govalue::Value& value) {
  const Type* target = ex.goVarType(name);
  if (moxela::DataList* list = moxela::bindings::listOf(value)) return assignDataList(ex, name, *list, target);
  if (moxela::DataTable* table = moxela::bindings::tableOf(value)) return assignDataTable(ex, name, *table, target);
  if (target == nullptr) return declarePlain(ex, name, value);
  Literal literal = formatGoLiteralForType(value, target);
  if (!literal) return unsupportedGoValueError(name);
  return evaluate(ex, std::string(name) + " = " + *literal);
}

}  // namespace gonote
