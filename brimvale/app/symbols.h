// The editor's completion list: "package.Symbol" for every exported table of the interpreter and the library.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace brimvale {

// One package's symbol table as the interpreter loads it: key "import/path/name", symbol names.
struct SymbolTable {
  std::string key;
  std::vector<std::string> names;
};

// Supplies the tables on each call; empty until the interpreter and the library bindings exist.
using SymbolTablesSource = std::function<std::vector<SymbolTable>()>;

// Library tables first, then the standard library's; "init", "main" and names starting with "_"
// are left out; duplicates stay.
std::vector<std::string> completion_symbols(std::span<const SymbolTable> library,
                                            std::span<const SymbolTable> standard_library);

}  // namespace brimvale
