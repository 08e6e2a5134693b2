// Check entry point, error reporting, operand printing and the recording of facts into Info.
#include <algorithm>

#include "gointerp/types/checker.h"

namespace gointerp::types {

// ---- Info lookups ----

bool TypeAndValue::IsNil() const {
  // Nil has no mode of its own: it is a value with the untyped nil type, so a nil recorded with a
  // converted type no longer matches.
  auto* b = As<Basic>(type);
  return mode == Mode::Value && b != nullptr && b->basic == BasicKind::UntypedNil;
}

const TypeAndValue* Info::TypeOf(const syntax::Expr* e) const {
  auto it = types.find(e);
  return it == types.end() ? nullptr : &it->second;
}

Type* Info::TypeOfExpr(const syntax::Expr* e) const {
  if (auto* tv = TypeOf(e)) return tv->type;
  // Identifiers without an entry in types, such as some declared names, still get the type of
  // their object.
  if (auto* id = syntax::As<syntax::Ident>(e)) {
    if (Object* o = ObjectOf(id)) return o->type();
  }
  return nullptr;
}

Object* Info::ObjectOf(const syntax::Ident* id) const {
  // A name found in defs ends the search even if its object is null, as for the blank identifier.
  if (auto it = defs.find(id); it != defs.end()) return it->second;
  if (auto it = uses.find(id); it != uses.end()) return it->second;
  return nullptr;
}

const Selection* Info::SelectionOf(const syntax::SelectorExpr* e) const {
  auto it = selections.find(e);
  return it == selections.end() ? nullptr : &it->second;
}

std::string Error::String() const {
  std::string p = pos.String();
  // Without a usable position the message stands alone; otherwise the text looks like
  // "main.go:3:5: msg".
  if (p == "-" || p.empty()) return msg;
  return p + ": " + msg;
}

std::string CheckResult::ErrorText() const {
  if (errors.empty()) return "";
  std::string s = errors[0].String();
  // The first error is not counted again, so three errors end in "(and 2 more errors)".
  if (errors.size() > 1) s += " (and " + std::to_string(errors.size() - 1) + " more errors)";
  return s;
}

bool Operand::IsNil() const {
  auto* b = As<Basic>(type);
  return mode == Mode::Value && b != nullptr && b->basic == BasicKind::UntypedNil;
}

// ---- Checker ----

Checker::Checker(const Config& c, std::shared_ptr<Package> p, Info* i)
    : conf(c), pkgRef(std::move(p)), pkg(pkgRef.get()), heap(pkg->heap()), info(i ? i : &ownInfo) {}

// Stores the trees first, because the phases below take no arguments and work from the checker's
// own state. The leftover untyped expressions are recorded last, when no phase can convert them
// any more.
void Checker::CheckFiles(std::span<const syntax::SyntaxTree* const> trees) {
  for (const syntax::SyntaxTree* t : trees) {
    if (t == nullptr || t->file() == nullptr) continue;
    files.push_back({t, nullptr});
  }
  CollectObjects();
  AssociateMethods();
  CheckFileScopeConflicts();
  PackageObjects();
  ProcessDelayed();
  CheckInstantiationCycles();
  InitOrder();
  // In the REPL a later fragment may still use the import.
  if (!conf.repl) UnusedImports();
  // Expressions still untyped (operands of constant expressions, untyped results nobody
  // converted) are recorded with their untyped types, as go/types does.
  for (auto& [e, u] : untyped) RecordTypeAndValue(e, u.mode, u.type, u.val);
  untyped.clear();
  // Set whether or not errors were found, so it means that checking has run, not that it
  // succeeded.
  pkg->complete = true;
}

std::vector<Error> Checker::TakeErrors() {
  // The sort is stable, so errors at the same position keep the order in which they were found.
  std::stable_sort(errors.begin(), errors.end(), [](const Error& a, const Error& b) {
    if (a.pos.filename != b.pos.filename) return a.pos.filename < b.pos.filename;
    if (a.pos.line != b.pos.line) return a.pos.line < b.pos.line;
    return a.pos.column < b.pos.column;
  });
  // Moves the list out, so call this once, after CheckFiles.
  return std::move(errors);
}

void Checker::ErrorAt(const syntax::SourceFile* file, Pos pos, std::string msg, bool soft) {
  // Messages that mention an invalid operand or type are usually consequences of an earlier error,
  // so they are dropped once one exists. If nothing has been reported yet, the message is kept so
  // that the failure is not silent. The match is on text that OpString produces, so both must
  // change together.
  bool invalidErr = msg.find("invalid operand") != std::string::npos || msg.find("invalid type") != std::string::npos;
  if (invalidErr && !errors.empty()) return;
  Error err;
  if (file != nullptr && syntax::IsValid(pos)) err.pos = file->PositionOf(pos);
  else if (file != nullptr) err.pos.filename = file->name();
  err.msg = std::move(msg);
  err.soft = soft;
  // Drops an error with the same position and text as an earlier one. This happens before onError,
  // so the callback does not see the repeat either.
  for (const Error& e : errors)
    if (e.pos.line == err.pos.line && e.pos.column == err.pos.column && e.pos.filename == err.pos.filename &&
        e.msg == err.msg)
      return;
  // The callback gets errors as they are found, whereas TakeErrors returns them sorted.
  if (conf.onError) conf.onError(err);
  errors.push_back(std::move(err));
}

void Checker::Errorf(Pos pos, std::string msg) {
  // A valid env.errpos overrides the caller's position. The file comes from env too, so env must
  // belong to the file being checked.
  ErrorAt(env.file, syntax::IsValid(env.errpos) ? env.errpos : pos, std::move(msg), false);
}
void Checker::SoftErrorf(Pos pos, std::string msg) {
  ErrorAt(env.file, syntax::IsValid(env.errpos) ? env.errpos : pos, std::move(msg), true);
}

std::string Checker::TS(Type* t) { return TypeString(t, pkg); }

std::string Checker::ObjString(Object* obj) {
  if (obj == nullptr) return "<nil>";
  return obj->name();
}

// Describes an operand for messages, for example "x (variable of type int)" or, for an untyped
// constant c, "c (untyped int constant 5)". An untyped type goes before the mode and other types
// after it.
std::string Checker::OpString(const Operand& x) {
  if (x.mode == Mode::Value && x.IsNil()) return "nil";
  std::string expr;
  if (x.expr != nullptr) {
    expr = ExprStr(x.expr);
  } else if (x.mode == Mode::TypeExpr) {
    expr = TS(x.type);
  } else if (x.mode == Mode::Constant) {
    expr = x.val.String();
  }
  std::string buf;
  if (!expr.empty()) buf = expr + " (";
  bool hasType = false;
  switch (x.mode) {
    case Mode::Invalid:
    case Mode::NoValue:
    case Mode::Builtin:
    case Mode::TypeExpr:
      break;
    default:
      if (x.type != nullptr) {
        if (IsUntyped(x.type)) {
          buf += static_cast<Basic*>(x.type)->name;
          buf += ' ';
          break;
        }
        hasType = true;
      }
  }
  // Indexed by the Mode ordinal, so the order must match the enum and a new mode needs an entry
  // here.
  static const char* kModes[] = {"invalid operand", "no value", "built-in", "type", "constant",
                                 "variable", "map index expression", "value", "comma, ok expression"};
  buf += kModes[size_t(x.mode)];
  if (x.mode == Mode::Constant) {
    std::string s = x.val.String();
    // A literal already shows its value, so 5 prints as "5 (untyped int constant)" without a
    // second 5.
    if (s != expr) {
      buf += ' ';
      buf += s;
    }
  }
  if (hasType) {
    auto* b = As<Basic>(x.type);
    if (b != nullptr && b->basic == BasicKind::Invalid) {
      // ErrorAt looks for "invalid type" in this text to suppress follow-on errors.
      buf += " with invalid type";
    } else {
      bool generic = false;
      if (auto* n = As<Named>(x.type)) generic = n->IsGeneric();
      if (auto* s = As<Signature>(x.type)) generic = !s->typeParams.empty();
      buf += generic ? " of generic type " : " of type ";
      buf += TS(x.type);
      if (auto* tp = As<TypeParam>(x.type)) {
        buf += " constrained by ";
        buf += TS(tp->constraint);
      }
    }
  }
  if (!expr.empty()) buf += ')';
  return buf;
}

// ---- recording ----

void Checker::RecordTypeAndValue(syntax::Expr* e, Mode mode, Type* type, const Constant& val) {
  // Invalid operands are not recorded, and an earlier entry for the expression stays as it was.
  if (e == nullptr || mode == Mode::Invalid) return;
  // A later call overwrites the entry, which lets CallExpr store the instantiated signature of a
  // generic callee.
  TypeAndValue& tv = info->types[e];
  tv.mode = mode;
  tv.type = type;
  // Reset for other modes, so no constant is left over from an earlier record.
  tv.value = mode == Mode::Constant ? val : Constant();
}

void Checker::RecordDef(syntax::Ident* id, Object* obj) {
  // Unlike RecordUse, this accepts a null object, which is how names without an object are stored.
  if (id != nullptr) info->defs[id] = obj;
}

void Checker::RecordUse(syntax::Ident* id, Object* obj) {
  if (id != nullptr && obj != nullptr) info->uses[id] = obj;
}

void Checker::RecordImplicit(syntax::Node* n, Object* obj) {
  if (n != nullptr && obj != nullptr) info->implicits[n] = obj;
}

void Checker::RecordSelection(syntax::SelectorExpr* e, Selection sel) {
  // Also records the selected name as a use, so ObjectOf works on it. It must run before sel is
  // moved from.
  RecordUse(e->sel, sel.obj);
  info->selections[e] = std::move(sel);
}

void Checker::RecordScope(syntax::Node* n, Scope* s) {
  if (n != nullptr && s != nullptr) info->scopes[n] = s;
}

void Checker::RecordInstance(syntax::Expr* e, std::vector<Type*> targs, Type* t) {
  syntax::Ident* id = nullptr;
  syntax::Expr* x = syntax::Unparen(e);
  // Instances are keyed by the function or type name alone, so pkg.F[int] is stripped to pkg.F and
  // then to the identifier F. An expression that does not end in a name records nothing.
  if (auto* ix = syntax::As<syntax::IndexExpr>(x)) x = ix->x;
  if (auto* il = syntax::As<syntax::IndexListExpr>(x)) x = il->x;
  x = syntax::Unparen(x);
  if (auto* s = syntax::As<syntax::SelectorExpr>(x)) id = s->sel;
  else id = syntax::As<syntax::Ident>(x);
  if (id != nullptr) info->instances[id] = Instance{std::move(targs), t};
}

void Checker::RememberUntyped(syntax::Expr* e, bool isLhs, Mode mode, Basic* type, const Constant& val) {
  // Provisional: a later call for the same expression replaces it, and CheckFiles turns what
  // remains into final records.
  untyped[e] = Untyped{isLhs, mode, type, val};
}

// ---- entry point ----

CheckResult Check(std::string_view path, std::span<const syntax::SyntaxTree* const> files, const Config& conf,
                  Info* info, std::shared_ptr<Package> extend) {
  CheckResult res;
  std::shared_ptr<Package> pkg = extend;
  bool continuing = extend != nullptr;
  // A new package takes its name from the first file that declares one, or else from path. When
  // extending, the existing package is used and path plays no part.
  if (!pkg) {
    std::string name;
    for (const syntax::SyntaxTree* t : files)
      if (t != nullptr && t->file() != nullptr && t->file()->name != nullptr && name.empty())
        name = std::string(t->file()->name->name);
    if (name.empty()) name = std::string(path);
    pkg = std::make_shared<Package>(std::string(path), name);
  }
  Checker c(conf, pkg, info);
  c.CheckFiles(files);
  // Taken before the rollback test, which depends on whether there were errors.
  res.errors = c.TakeErrors();
  // A failed REPL fragment leaves the package as it was, so later fragments do not see
  // declarations that were never compiled.
  if (continuing && conf.repl && !res.errors.empty()) c.Rollback();
  // The package is returned even with errors, so callers should look at ok().
  res.package = pkg;
  return res;
}

}  // namespace gointerp::types
