// This file implements the generation of package declarations from native values and their types.
#include "gointerp/stdlib/symbols_package.h"

#include <cctype>
#include <cmath>
#include <set>

#include "govalue/strconv.h"

namespace gointerp::stdlib {

namespace {

using govalue::Kind;
using govalue::Type;
using govalue::Value;

// Records the packages the named types inside t come from.
void collectImports(const Type* t, std::map<std::string, std::string>& imports, std::set<const Type*>& seen) {
  // A null element or key type ends the recursion, and seen, shared by all members of a package,
  // keeps a type from being walked twice.
  if (!t || !seen.insert(t).second) return;
  // A named type appears in the declarations by name alone, so its own package is needed but not
  // those of the types inside it.
  if (t->isNamed()) {
    if (!t->pkgPath().empty()) imports[t->pkgPath()] = t->pkgName();
    return;
  }
  collectImports(t->elem(), imports, seen);
  collectImports(t->key(), imports, seen);
  for (const Type* p : t->params()) collectImports(p, imports, seen);
  for (const Type* r : t->results()) collectImports(r, imports, seen);
  for (const govalue::Field& f : t->fields()) collectImports(f.type, imports, seen);
  for (const govalue::InterfaceMethod& m : t->interfaceMethods()) collectImports(m.sig, imports, seen);
}

// Builds the part of a declaration after the function's name, naming parameters by position:
// func(string, ...int) error gives "(p0 string, p1 ...int) error".
std::string signatureText(const Type* f) {
  std::string s = "(";
  auto params = f->params();
  for (size_t i = 0; i < params.size(); ++i) {
    if (i) s += ", ";
    s += "p" + std::to_string(i) + " ";
    if (f->isVariadic() && i + 1 == params.size()) {
      // The last parameter of a variadic function is a slice type, so its element type follows the
      // dots.
      s += "..." + params[i]->elem()->string();
    } else {
      s += params[i]->string();
    }
  }
  s += ")";
  auto results = f->results();
  if (results.size() == 1) {
    s += " " + results[0]->string();
  } else if (results.size() > 1) {
    s += " (";
    for (size_t i = 0; i < results.size(); ++i) {
      if (i) s += ", ";
      s += results[i]->string();
    }
    s += ")";
  }
  return s;
}

// A Go literal for a basic value, or "" when it has none (NaN, infinities, complex).
std::string literal(const Value& v) {
  Kind k = v.type()->underlying()->kind();
  if (k == Kind::Bool) return v.toBool() ? "true" : "false";
  if (k == Kind::String) return govalue::strconv::Quote(v.str());
  if (govalue::isSignedInt(k)) return std::to_string(v.toInt());
  if (govalue::isUnsignedInt(k)) return std::to_string(v.toUint());
  if (govalue::isFloat(k) && std::isfinite(v.toFloat())) {
    // Precision -1 asks for the shortest text that reads back as the same float64. A whole number
    // may print without a point, which is fine because the constant is declared with its type.
    std::string s = govalue::strconv::FormatFloat(v.toFloat(), 'g', -1, 64);
    return s;
  }
  return "";
}

// Makes an identifier from the last path element: "x/yaml.v3" gives "yaml_v3", and "x/3d" gives
// "p3d" because a Go name cannot start with a digit.
std::string packageName(std::string_view path) {
  std::string_view last = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  std::string name;
  for (char c : last) name.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_');
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name = "p" + name;
  return name;
}

}  // namespace

std::vector<GeneratedPackage> packagesFromSymbols(const std::map<std::string, Value>& symbols) {
  std::map<std::string, std::map<std::string, Value>> byPath;
  for (const auto& [key, v] : symbols) {
    // The last slash separates path from name, so "net/http/Get" is Get in "net/http"; a key
    // without a slash is skipped.
    size_t slash = key.rfind('/');
    if (slash == std::string::npos) continue;
    byPath[key.substr(0, slash)][key.substr(slash + 1)] = v;
  }
  std::vector<GeneratedPackage> out;
  for (const auto& [path, members] : byPath) {
    GeneratedPackage g;
    g.path = path;
    std::map<std::string, std::string> imports;
    std::set<const Type*> seen;
    std::string decls;
    for (const auto& [name, v] : members) {
      // A nil value carries no type to declare, so the name is left out.
      if (v.isNil()) continue;
      collectImports(v.type(), imports, seen);
      // A value of a named function type is not declared as a func; it becomes a variable below
      // and so keeps its type.
      if (v.kind() == Kind::Func && !v.type()->isNamed()) {
        decls += "func " + name + signatureText(v.type()) + "\n\n";
        g.natives[name] = v;
        continue;
      }
      std::string lit = literal(v);
      if (!lit.empty() && (v.type()->underlying() == v.type() || v.type()->isNamed())) {
        decls += "const " + name + " " + v.type()->string() + " = " + lit + "\n\n";
        continue;
      }
      // Go has no bodiless variable, so a bodiless function supplies the initial value: Out
      // becomes `func value_Out() T` and `var Out = value_Out()`. natives holds the value itself
      // under the function's name.
      std::string fn = "value_" + name;
      decls += "func " + fn + "() " + v.type()->string() + "\n\nvar " + name + " = " + fn + "()\n\n";
      g.natives[fn] = v;
    }
    // Members may use the package's own types, but a Go package cannot import itself.
    imports.erase(path);
    std::string head = "package " + packageName(path) + "\n\n";
    for (const auto& [ipath, iname] : imports) {
      // Go does not let package main be imported, so the reason is recorded in error; the source
      // is still generated.
      if (ipath == "main") g.error = "the declarations of " + path + " use types of package main";
      head += "import " + iname + " \"" + ipath + "\"\n";
    }
    // Imports are known only after all members were walked, yet must precede the declarations, so
    // the two texts are built apart.
    g.source = head + "\n" + decls;
    out.push_back(std::move(g));
  }
  return out;
}

}  // namespace gointerp::stdlib
