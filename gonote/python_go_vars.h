// Go variables from Python values: each value a Python cell exported becomes a variable of the
// executor's interpreter, assigned when it exists (converted to its type) or declared anew.
#pragma once

#include <optional>
#include <string_view>

#include "gonote/errors.h"
#include "gonote/executor.h"
#include "govalue/value.h"

namespace gonote {

// "unsupported go value": the sentinel that a value has no Go form; test with Error::Is.
const Error& ErrUnsupportedGoValue();
// "unsupported value for <name>" ("unsupported value" for no name), wrapping the sentinel.
Error unsupportedGoValueError(std::string_view name);

// The type (or the type a pointer refers to) is the named type of that package.
bool isPkgType(const govalue::Type* t, std::string_view pkgPath, std::string_view name);
bool isPkgInterfaceType(const govalue::Type* t, std::string_view pkgPath, std::string_view name);

// Imports what a generated text names: math, the library root, its shorthand package and the
// handoff slots (failures are left for the evaluation to report).
void ensureLiteralImports(Executor& ex, std::string_view text);

// Writes the value into the interpreter under the name. Lists and tables of the library reach
// the variable as the very objects (a new variable keeps their names and is typed IDataList or
// IDataTable); plain values are written as Go literals for an existing variable's type. What the
// text prints is dropped.
std::optional<Error> setGoVariable(Executor& ex, std::string_view name, const govalue::Value& value);

}  // namespace gonote
