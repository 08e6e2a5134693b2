// The embedded Go interpreter as the backend uses it: a fresh interpreter per run, with the library loaded.
#pragma once

#include "brimvale/app/app.h"

namespace brimvale {

// Script runs on the interpreter with the library's tables, and both symbol listings.
InterpreterHooks go_interpreter_hooks();

// The completion list's tables: the library's packages, and the interpreter's standard packages.
std::vector<SymbolTable> library_symbol_tables();
std::vector<SymbolTable> standard_symbol_tables();

}  // namespace brimvale
