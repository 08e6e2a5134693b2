// This file implements the listing of a Go file's package-level names.
#include "gointerp/stdlib/declared_names.h"

#include "gointerp/syntax/ast.h"
#include "gointerp/syntax/parser.h"
#include "gointerp/types/checker.h"

namespace gointerp::stdlib {

namespace sx = gointerp::syntax;

// Parses the source and walks its top-level declarations once, passing each name through one
// filter. Names are copied into strings because the syntax tree they point into dies on return.
std::vector<std::string> declaredNames(std::string_view goSource) {
  std::vector<std::string> out;
  sx::SyntaxTree tree = sx::ParseFile("declarations.go", goSource, 0);
  if (!tree.file()) return out;
  auto keep = [&](std::string_view name, bool isType) {
    // The size test drops the blank identifier: `type _ int` is skipped, while a type `_Reader` is
    // kept.
    if (types::IsExportedName(name) || (isType && name.size() > 1 && name.front() == '_')) out.emplace_back(name);
  };
  for (sx::Decl* d : tree.file()->decls) {
    if (auto* fd = sx::As<sx::FuncDecl>(d)) {
      if (!fd->recv && fd->name) keep(fd->name->name, false);
      continue;
    }
    auto* gd = sx::As<sx::GenDecl>(d);
    if (!gd) continue;
    for (sx::Spec* s : gd->specs) {
      if (auto* ts = sx::As<sx::TypeSpec>(s)) {
        if (ts->name) keep(ts->name->name, true);
      } else if (auto* vs = sx::As<sx::ValueSpec>(s)) {
        // One spec can declare several names: `var A, b, C int` adds A and C.
        for (sx::Ident* id : vs->names) keep(id->name, false);
      }
    }
  }
  return out;
}

}  // namespace gointerp::stdlib
