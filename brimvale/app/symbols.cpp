// The editor's completion list: "package.Symbol" for every exported table of the interpreter and the library.
#include "brimvale/app/symbols.h"

namespace brimvale {
namespace {

void append_table(const SymbolTable& table, std::vector<std::string>& out) {
  auto slash = table.key.rfind('/');
  std::string package = slash == std::string::npos ? table.key : table.key.substr(slash + 1);
  for (const auto& name : table.names) {
    if (name == "init" || name == "main" || (!name.empty() && name.front() == '_')) continue;
    out.push_back(package + "." + name);
  }
}

}  // namespace

std::vector<std::string> completion_symbols(std::span<const SymbolTable> library,
                                            std::span<const SymbolTable> standard_library) {
  std::vector<std::string> out;
  for (const auto& t : library) append_table(t, out);
  for (const auto& t : standard_library) append_table(t, out);
  return out;
}

}  // namespace brimvale
