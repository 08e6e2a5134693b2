// This file implements the backend's hooks onto the embedded Go interpreter and the library's tables.
#include "brimvale/app/interpreter_hooks.h"

#include "brimvale/runner/go_evaluator.h"
#include "gointerp/stdlib/declared_names.h"
#include "gointerp/stdlib/package.h"
#include "moxela/bindings/symbols.h"

namespace brimvale {

InterpreterHooks go_interpreter_hooks() {
  return InterpreterHooks{.make_evaluator = runner::make_go_evaluator,
                          .library_symbols = library_symbol_tables,
                          .standard_symbols = standard_symbol_tables};
}

std::vector<SymbolTable> library_symbol_tables() {
  std::vector<SymbolTable> out;
  for (const moxela::bindings::PackageInfo& p : moxela::bindings::SymbolNames()) out.push_back({p.key, p.names});
  return out;
}

std::vector<SymbolTable> standard_symbol_tables() {
  // The standard packages' declarations do not change: list them once.
  static const std::vector<SymbolTable> tables = [] {
    std::vector<SymbolTable> out;
    for (const gointerp::stdlib::PackageSource& p : gointerp::stdlib::allPackages()) {
      std::string path(p.path);
      // Internal packages cannot be imported by scripts.
      if (path == "internal" || path.starts_with("internal/") || path.find("/internal") != std::string::npos) continue;
      std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
      std::vector<std::string> names;
      if (p.files.empty()) names = gointerp::stdlib::declaredNames(p.source);
      for (const gointerp::stdlib::GoFile& f : p.files) {
        std::vector<std::string> more = gointerp::stdlib::declaredNames(f.text);
        names.insert(names.end(), more.begin(), more.end());
      }
      out.push_back({path + "/" + name, std::move(names)});
    }
    return out;
  }();
  return tables;
}

}  // namespace brimvale
