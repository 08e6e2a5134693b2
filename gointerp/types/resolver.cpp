// Package-level resolution: file scopes, imports, object collection, declaration order and init order.
#include <algorithm>
#include <unordered_set>

#include "gointerp/types/checker.h"
#include "govalue/strconv.h"

namespace gointerp::types {

namespace {

// Go's rule for internal packages: "a/b/internal/c" may be imported only by "a/b" and the
// packages below it; a top-level "internal/..." only by standard packages, never by scripts.
bool InternalImportAllowed(std::string_view importer, std::string_view path) {
  // Offset at which the parent part of the path ends; npos means there is no internal element. For
  // "a/b/internal/c" the match is at 3, so the parent is "a/b".
  size_t at = std::string_view::npos;
  if (path == "internal" || path.substr(0, 9) == "internal/") {
    at = 0;
  } else if (size_t i = path.find("/internal"); i != std::string_view::npos) {
    for (; i != std::string_view::npos; i = path.find("/internal", i + 1)) {
      size_t end = i + 9;
      // The element must be exactly "internal": in "a/internals" the character after the match is
      // 's', so the search goes on.
      if (end == path.size() || path[end] == '/') {
        at = i;
        break;
      }
    }
  }
  if (at == std::string_view::npos) return true;
  std::string_view parent = path.substr(0, at);
  if (parent.empty()) return importer != "main";
  // The '/' test keeps the prefix on an element boundary: with parent "a/b", importer "a/b/x" is
  // allowed and "a/bc" is not.
  return importer == parent || (importer.size() > parent.size() && importer.substr(0, parent.size()) == parent &&
                                importer[parent.size()] == '/');
}

}  // namespace

namespace {

// Base type name of a receiver expression: T, *T, T[P], *T[P] (parenthesized too).
syntax::Ident* ReceiverBaseName(syntax::Expr* e, bool* ptr) {
  *ptr = false;
  e = syntax::Unparen(e);
  if (auto* s = syntax::As<syntax::StarExpr>(e)) {
    *ptr = true;
    e = syntax::Unparen(s->x);
  }
  // Strips the type parameter list, which parses as an index expression: IndexExpr for T[P],
  // IndexListExpr for T[P, Q]. The result is null if what remains is not a plain identifier.
  if (auto* ix = syntax::As<syntax::IndexExpr>(e)) e = ix->x;
  if (auto* il = syntax::As<syntax::IndexListExpr>(e)) e = il->x;
  return syntax::As<syntax::Ident>(syntax::Unparen(e));
}

bool ValidImportPath(std::string_view path) {
  if (path.empty()) return false;
  for (char c : path) {
    unsigned char u = static_cast<unsigned char>(c);
    // Rejects control characters, space and the listed punctuation. The unsigned conversion
    // matters: bytes of 0x80 and above would be negative in a signed char and fail the range test.
    if (u < 0x21 || std::string_view("!\"#$%&'()*,:;<=>?[\\]^`{|}").find(c) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

// Saves what name is bound to, or null if it is free, so that Rollback can restore it. It has to
// run before the scope is changed. Only the two scopes that outlive a REPL fragment are tracked.
void Checker::NoteScopeChange(Scope* scope, const std::string& name) {
  if (!conf.repl) return;
  if (scope != pkg->scope() && scope != pkg->replFileScope) return;
  scopeUndo.push_back({scope, name, scope->Lookup(name)});
}

void Checker::Rollback() {
  // Undone newest first, because one name can change several times. If x went from A to B to C,
  // the entries hold A and then B; walking backwards restores B and finally A.
  for (auto it = scopeUndo.rbegin(); it != scopeUndo.rend(); ++it) {
    it->scope->Remove(it->name);
    if (it->prev != nullptr) it->scope->Insert(it->prev);
  }
  // Each entry holds the full method list from before the change, so the reverse order again
  // leaves the oldest state in place.
  for (auto it = methodUndo.rbegin(); it != methodUndo.rend(); ++it) it->first->methods = it->second;
  scopeUndo.clear();
  methodUndo.clear();
}

void Checker::Declare(Scope* scope, syntax::Ident* id, Object* obj) {
  if (obj->name() != "_") NoteScopeChange(scope, obj->name());
  if (obj->name() != "_") {
    if (Object* alt = scope->Insert(obj)) {
      // An object missing from objMap was not declared by this check, so it comes from an earlier
      // REPL fragment and may be replaced. Two declarations of one name within the same fragment
      // remain an error.
      bool replace = conf.repl && scope == pkg->scope() && objMap.find(alt) == objMap.end();
      if (replace) {
        scope->Replace(obj);
      } else {
        Errorf(id ? id->name_pos : obj->pos().pos, obj->name() + " redeclared in this block");
        RecordDef(id, obj);
        return;
      }
    }
  }
  RecordDef(id, obj);
}

// First pass over the files: creates the objects with null types and stores in a DeclInfo what is
// needed to check each one later. No expression is evaluated here, so declarations can refer to
// each other regardless of order or file.
void Checker::CollectObjects() {
  for (FileEntry& fe : files) {
    syntax::File* file = fe.tree->file();
    env.file = &fe.tree->source();
    Scope* fileScope;
    if (conf.repl) {
      // In the REPL, fragments share one file scope so that earlier imports stay visible.
      // Otherwise each file gets its own, since imports are local to a file.
      if (pkg->replFileScope == nullptr) pkg->replFileScope = heap.New<Scope>(pkg->scope(), "file");
      fileScope = pkg->replFileScope;
    } else {
      fileScope = heap.New<Scope>(pkg->scope(), "file " + fe.tree->source().name());
    }
    fe.scope = fileScope;
    RecordScope(file, fileScope);
    if (file->name != nullptr && file->name->name == "_") Errorf(file->name->name_pos, "invalid package name _");
    if (file->name != nullptr && file->name->name != "_" && !conf.repl && file->name->name != pkg->name())
      Errorf(file->name->name_pos,
             "package " + std::string(file->name->name) + "; expected package " + pkg->name());

    auto newDecl = [&]() {
      auto d = std::make_unique<DeclInfo>();
      d->fileScope = fileScope;
      d->file = env.file;
      return d;
    };
    auto declarePkgObj = [&](syntax::Ident* id, Object* obj, std::unique_ptr<DeclInfo> d) {
      // Returning before the object is registered leaves it out of scope, objList and objMap, so
      // no later pass sees it. Functions named init take a separate path below and don't come
      // through here.
      if (id->name == "init") {
        Errorf(id->name_pos, "cannot declare init - must be func");
        return;
      }
      if (id->name == "main" && pkg->name() == "main" && obj->kind() != ObjKind::Func) {
        Errorf(id->name_pos, "cannot declare main - must be func");
        return;
      }
      obj->SetOrder(nextOrder++);
      Declare(pkg->scope(), id, obj);
      objList.push_back(obj);
      // Registered even when Declare reported a redeclaration, so the duplicate's own type and
      // initializer still get checked.
      objMap[obj] = std::move(d);
    };

    for (syntax::Decl* decl : file->decls) {
      if (auto* gd = syntax::As<syntax::GenDecl>(decl)) {
        if (gd->tok == Token::Import) {
          for (syntax::Spec* sp : gd->specs) {
            auto* s = syntax::As<syntax::ImportSpec>(sp);
            if (s == nullptr || s->path == nullptr) continue;
            auto unq = govalue::strconv::Unquote(s->path->value);
            if (!unq || !ValidImportPath(*unq)) {
              Errorf(s->path->value_pos, "invalid import path: " + std::string(s->path->value));
              continue;
            }
            std::string path = *unq;
            std::shared_ptr<Package> imp;
            if (path == "C") {
              Errorf(s->path->value_pos, "cgo is not supported");
              continue;
            }
            if (path == "unsafe") {
              Errorf(s->path->value_pos, "package unsafe is not supported");
              continue;
            }
            if (!InternalImportAllowed(pkg->path(), path)) {
              Errorf(s->path->value_pos, "use of internal package " + path + " not allowed");
              continue;
            }
            if (conf.importer != nullptr) imp = conf.importer->Import(path);
            if (!imp) {
              std::string why = conf.importer != nullptr ? conf.importer->ImportError(path) : "package not found";
              Errorf(s->path->value_pos, "could not import " + path + " (" + why + ")");
              continue;
            }
            // Done before the name is examined, so a blank import also keeps its package alive and
            // listed among the imports.
            pkg->AddImport(imp);
            std::string name = imp->name();
            if (s->name != nullptr) {
              name = std::string(s->name->name);
              if (name == "init") {
                Errorf(s->name->name_pos, "cannot import package as init - init must be a func");
                continue;
              }
            }
            DeclPos dp{env.file, s->name != nullptr ? s->name->name_pos : s->path->value_pos};
            // A blank import makes no PkgName and doesn't enter imports, so UnusedImports can't
            // report it.
            if (name == "_") continue;
            if (name == ".") {
              for (Object* o : imp->scope()->objects()) {
                if (!o->Exported()) continue;
                NoteScopeChange(fileScope, o->name());
                if (Object* alt = fileScope->Insert(o)) {
                  // Finding the same object again means the package was dot-imported twice, which
                  // is no conflict. Only a different object under that name is an error.
                  if (alt != o) Errorf(dp.pos, o->name() + " redeclared in this block");
                }
              }
              // This PkgName is not inserted into the scope. It stands for the dot import in
              // imports, so that its use can be tracked like that of other imports.
              auto* pn = heap.New<PkgName>(dp, pkg, ".", imp.get());
              imports.push_back(pn);
              RecordImplicit(s, pn);
              continue;
            }
            auto* pn = heap.New<PkgName>(dp, pkg, name, imp.get());
            if (s->name != nullptr) RecordDef(s->name, pn);
            else RecordImplicit(s, pn);
            NoteScopeChange(fileScope, pn->name());
            if (fileScope->Insert(pn) != nullptr) {
              if (conf.repl) {
                fileScope->Replace(pn);
              } else {
                Errorf(dp.pos, name + " redeclared in this block");
                // Skips the push into imports, so a conflicting import isn't reported a second
                // time as unused.
                continue;
              }
            }
            imports.push_back(pn);
          }
        } else if (gd->tok == Token::Const) {
          ForEachConstSpec(gd, [&](syntax::ValueSpec* s, syntax::ValueSpec* src, bool inherited, int64_t iota) {
            for (size_t i = 0; i < s->names.size(); i++) {
              syntax::Ident* id = s->names[i];
              auto* obj = heap.New<Const>(DeclPos{env.file, id->name_pos}, pkg, std::string(id->name), nullptr, Constant());
              auto d = newDecl();
              // Type and values come from src, the spec whose expressions apply, while names and
              // iota belong to s. In "A = iota" followed by a bare "B", B reuses A's expression
              // with iota 1.
              d->vtype = src->type;
              d->init = i < src->values.size() ? src->values[i] : nullptr;
              d->inherited = inherited;
              d->iota = iota;
              declarePkgObj(id, obj, std::move(d));
            }
            // Arity.
            size_t l = s->names.size(), r = src->values.size();
            if (l < r) {
              // Inherited values were written in an earlier spec, so the error is placed on this
              // spec's first name rather than on the expression.
              if (inherited) Errorf(s->names[0]->name_pos, "extra init expr");
              else Errorf(syntax::NodePos(src->values[l]), "extra init expr");
            } else if (l > r) {
              // For "a, b = 1", l is 2 and r is 1, so the error names b, the first constant
              // without a value. The other branch covers a bare spec that has nothing to inherit.
              if (!inherited || r > 0) Errorf(s->names[r]->name_pos, "missing init expr for " + std::string(s->names[r]->name));
              else if (r == 0 && src->type == nullptr && src->values.empty())
                Errorf(s->names[0]->name_pos, "missing init expr for " + std::string(s->names[0]->name));
            }
          });
        } else if (gd->tok == Token::Var) {
          for (syntax::Spec* sp : gd->specs) {
            auto* s = syntax::As<syntax::ValueSpec>(sp);
            if (s == nullptr) continue;
            // The Vars are all created before any is declared, because in "a, b = f()" each
            // DeclInfo needs the complete list.
            std::vector<Var*> lhs;
            for (syntax::Ident* id : s->names)
              lhs.push_back(heap.New<Var>(DeclPos{env.file, id->name_pos}, pkg, std::string(id->name), nullptr));
            for (size_t i = 0; i < lhs.size(); i++) {
              auto d = newDecl();
              d->vtype = s->type;
              if (s->values.size() == 1 && lhs.size() > 1) {
                // Variables of an n:1 declaration are declared together by their shared initializer.
                d->lhs = lhs;
                d->init = s->values[0];
              } else if (i < s->values.size()) {
                d->init = s->values[i];
              }
              declarePkgObj(s->names[i], lhs[i], std::move(d));
            }
            size_t l = s->names.size(), r = s->values.size();
            // Several names with a single value are not an error at this point: the value may be a
            // call with several results, and their number is known only once it has been checked.
            if (l < r) Errorf(syntax::NodePos(s->values[l]), "extra init expr");
            else if (l > r && r != 1 && r != 0) Errorf(s->names[r]->name_pos, "missing init expr for " + std::string(s->names[r]->name));
            else if (s->type == nullptr && r == 0) Errorf(s->names[0]->name_pos, "missing type or init expr");
          }
        } else if (gd->tok == Token::Type) {
          for (syntax::Spec* sp : gd->specs) {
            auto* s = syntax::As<syntax::TypeSpec>(sp);
            if (s == nullptr) continue;
            auto* obj = heap.New<TypeName>(DeclPos{env.file, s->name->name_pos}, pkg, std::string(s->name->name), nullptr);
            auto d = newDecl();
            d->tdecl = s;
            declarePkgObj(s->name, obj, std::move(d));
          }
        }
      } else if (auto* fd = syntax::As<syntax::FuncDecl>(decl)) {
        std::string name(fd->name->name);
        auto* obj = heap.New<Func>(DeclPos{env.file, fd->name->name_pos}, pkg, name, nullptr);
        obj->decl = fd;
        auto d = newDecl();
        d->fdecl = fd;
        if (fd->recv == nullptr) {
          if (name == "init" || (name == "main" && pkg->name() == "main")) {
            if (fd->type->type_params != nullptr && !fd->type->type_params->list.empty())
              Errorf(fd->type->type_params->opening, "func " + name + " must have no type parameters");
            bool hasParams = fd->type->params != nullptr && !fd->type->params->list.empty();
            bool hasResults = fd->type->results != nullptr && !fd->type->results->list.empty();
            if (hasParams || hasResults) Errorf(fd->name->name_pos, "func " + name + " must have no arguments and no return values");
          }
          if (name == "init") {
            if (fd->body == nullptr) Errorf(fd->name->name_pos, "missing function body");
            // A package may have several init functions and none can be referred to by name, so
            // init gets a parent and an order but is not inserted into the package scope.
            obj->SetOrder(nextOrder++);
            obj->SetParent(pkg->scope());
            RecordDef(fd->name, obj);
            objList.push_back(obj);
            objMap[obj] = std::move(d);
          } else {
            declarePkgObj(fd->name, obj, std::move(d));
          }
        } else {
          // Methods live with their receiver type, not in the package scope, so a method and a
          // function may share a name. The pending list lets AssociateMethods find that type after
          // all files are collected.
          obj->SetOrder(nextOrder++);
          RecordDef(fd->name, obj);
          objList.push_back(obj);
          objMap[obj] = std::move(d);
          // AssociateMethods reads the first receiver entry without checking, so methods with an
          // empty receiver list must stay out.
          if (!fd->recv->list.empty()) pendingMethods.push_back(obj);
        }
      }
    }
  }
}

void Checker::AssociateMethods() {
  // A method belongs to its receiver's base type name, found through local aliases.
  for (Func* m : pendingMethods) {
    bool ptr = false;
    syntax::Ident* base = ReceiverBaseName(m->decl->recv->list[0]->type, &ptr);
    // Each round follows one alias. With "type A = B", a method on A finds the alias first and is
    // filed under B in the second round. The limit of 16 ends the walk for aliases that form a
    // cycle.
    for (int hops = 0; base != nullptr && hops < 16; hops++) {
      auto* tn = As<TypeName>(pkg->scope()->Lookup(base->name));
      if (tn == nullptr || tn->pkg() != pkg) break;
      auto it = objMap.find(tn);
      syntax::TypeSpec* spec = it != objMap.end() ? it->second->tdecl : nullptr;
      if (spec != nullptr && syntax::IsValid(spec->assign)) {
        bool p2 = false;
        base = ReceiverBaseName(spec->type, &p2);
        continue;
      }
      methodsOf[tn].push_back(m);
      break;
    }
  }
  pendingMethods.clear();
}

void Checker::CheckFileScopeConflicts() {
  if (conf.repl) return;
  for (FileEntry& fe : files) {
    if (fe.scope == nullptr) continue;
    for (Object* obj : fe.scope->objects()) {
      // Imports live in file scopes and declarations in the package scope, so Insert can't notice
      // a clash between them. This check therefore has to run after all files are collected.
      Object* alt = pkg->scope()->Lookup(obj->name());
      if (alt == nullptr) continue;
      auto saved = env.file;
      // Errors are placed using env.file, and the clashing declaration may be in a different file
      // from the import, so the file is switched for the message and restored afterwards.
      env.file = alt->pos().file;
      if (auto* pn = As<PkgName>(obj))
        Errorf(alt->pos().pos, alt->name() + " already declared through import of package " + pn->imported->name() +
                                   " (\"" + pn->imported->path() + "\")");
      else
        Errorf(alt->pos().pos, alt->name() + " already declared through dot-import of package " + obj->pkg()->name() +
                                   " (\"" + obj->pkg()->path() + "\")");
      env.file = saved;
    }
  }
}

// Second pass: drives ObjDecl over everything collected. The order is only a preference, because
// ObjDecl can be re-entered for an object that another declaration needs first.
void Checker::PackageObjects() {
  // Non-alias type declarations first, then aliases, then everything else.
  std::vector<Object*> list = objList;
  std::vector<Object*> aliases, others;
  for (Object* o : list) {
    auto* tn = As<TypeName>(o);
    if (tn != nullptr && objMap[o]->tdecl != nullptr) {
      if (syntax::IsValid(objMap[o]->tdecl->assign)) aliases.push_back(o);
      else ObjDecl(o);
    } else {
      others.push_back(o);
    }
  }
  ResolvePendingUnder(true);
  for (Object* o : aliases) ObjDecl(o);
  // Methods declared on types of an earlier fragment (REPL) join those types before use.
  std::vector<TypeName*> rest;
  for (auto& [tn, list] : methodsOf) rest.push_back(tn);
  for (TypeName* tn : rest) CollectMethods(tn);
  for (Object* o : others) ObjDecl(o);
}

void Checker::ObjDecl(Object* obj) {
  auto it = objMap.find(obj);
  if (it == objMap.end()) return;  // not a package-level object of this check
  // Colours: 0 is untouched, 1 is in progress and 2 is done. Meeting colour 1 means the
  // declaration depends on itself, directly or through others.
  int c = color.count(obj) ? color[obj] : 0;
  if (c == 2) return;
  if (c == 1) {
    // A cycle through this object.
    switch (obj->kind()) {
      case ObjKind::TypeName: {
        auto* tn = static_cast<TypeName*>(obj);
        if (tn->isAlias && tn->type() == nullptr) {
          Errorf(obj->pos().pos, "invalid recursive type alias " + obj->name());
          tn->SetType(Typ(BasicKind::Invalid));
        }
        return;
      }
      case ObjKind::Const:
      case ObjKind::Var:
        // Cycles through constants and variables are reported with the initialization order.
        if (obj->type() == nullptr) obj->SetType(Typ(BasicKind::Invalid));
        return;
      default:
        return;
    }
  }
  color[obj] = 1;
  objPath.push_back(obj);
  Env saved = env;
  // DeclInfo is held by unique_ptr, so this pointer stays valid even if objMap changes during
  // nested declarations.
  DeclInfo* d = it->second.get();
  // Starts from an empty environment, since this call may come from the middle of another
  // declaration whose scope, iota and dependency record must not leak in. The saved one is put
  // back at the end.
  env = Env{};
  env.decl = d;
  env.scope = d->fileScope;
  env.file = d->file;
  switch (obj->kind()) {
    case ObjKind::Const: {
      env.iota = Constant::Int64(d->iota);
      ConstDecl(static_cast<Const*>(obj), d->vtype, d->init, d->inherited);
      break;
    }
    case ObjKind::Var: {
      std::vector<Var*> lhs = d->lhs;
      VarDecl(static_cast<Var*>(obj), lhs, d->vtype, d->init);
      break;
    }
    case ObjKind::TypeName:
      TypeDecl(static_cast<TypeName*>(obj), d->tdecl);
      break;
    case ObjKind::Func:
      FuncDecl(static_cast<Func*>(obj), d);
      break;
    default:
      break;
  }
  env = saved;
  objPath.pop_back();
  color[obj] = 2;
}

void Checker::AddDeclDep(Object* to) {
  if (env.decl == nullptr || to == nullptr) return;
  // Only objects of this check are recorded. Local variables, imported objects and those of
  // earlier fragments play no part in this initialization order.
  if (objMap.find(to) == objMap.end()) return;
  env.decl->deps.insert(to);
}

void Checker::ProcessDelayed() {
  // Indexed, with the size read again each round, because a callback may append further work. Each
  // one is moved out before it runs, as growth of the vector would relocate the element being
  // executed.
  for (size_t i = 0; i < delayed_.size(); i++) {
    auto f = std::move(delayed_[i]);
    f();
  }
  delayed_.clear();
}

void Checker::InitOrder() {
  // Constants and variables, each with the constants and variables it depends on (through functions).
  std::vector<Object*> nodes;
  std::unordered_map<Object*, size_t> index;
  for (Object* o : objList)
    if (o->kind() == ObjKind::Var || o->kind() == ObjKind::Const) {
      index[o] = nodes.size();
      nodes.push_back(o);
    }
  size_t n = nodes.size();
  std::vector<std::vector<size_t>> deps(n), rdeps(n);
  for (size_t i = 0; i < n; i++) {
    DeclInfo* di = objMap[nodes[i]].get();
    std::unordered_set<Object*> seen;
    // Walks dependencies with an explicit stack. Variables and constants end a path, while
    // functions are looked through: for "var a = f()" where f reads b, the result is that a
    // depends on b.
    std::vector<Object*> stack(di->deps.begin(), di->deps.end());
    std::unordered_set<size_t> out;
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      if (!seen.insert(o).second) continue;
      if (auto it = index.find(o); it != index.end()) {
        // Variables declared together by one initializer do not wait for each other.
        if (std::find(di->lhs.begin(), di->lhs.end(), o) == di->lhs.end() || o == nodes[i]) out.insert(it->second);
        continue;
      }
      auto it = objMap.find(o);
      if (it == objMap.end()) continue;
      for (Object* d : it->second->deps) stack.push_back(d);
    }
    deps[i].assign(out.begin(), out.end());
    for (size_t d : deps[i]) rdeps[d].push_back(i);
  }
  // Repeatedly take the earliest declaration whose dependencies are initialized.
  std::vector<size_t> remaining(n);
  // Ordered by count and then by declaration index, so begin() is the earliest declaration among
  // those with the fewest open dependencies. With a (index 0) waiting for b (index 1), the entries
  // are (1,0) and (0,1), and b comes first.
  std::set<std::pair<size_t, size_t>> queue;  // (remaining dependencies, declaration index)
  for (size_t i = 0; i < n; i++) {
    remaining[i] = deps[i].size();
    queue.insert({remaining[i], i});
  }
  std::vector<bool> done(n, false);
  std::unordered_set<DeclInfo*> emitted;
  while (!queue.empty()) {
    auto [count, i] = *queue.begin();
    queue.erase(queue.begin());
    Object* obj = nodes[i];
    // The smallest count is above zero, so nothing left is ready. For a = b and b = a, a is taken
    // and reported; b then drops to zero and follows without a second error.
    if (count > 0) {
      // Still waiting: obj is on a cycle or depends on one. Report a cycle once, at its node.
      std::vector<bool> seen(n, false);
      std::vector<size_t> stack(deps[i].begin(), deps[i].end());
      bool onCycle = false;
      while (!stack.empty() && !onCycle) {
        size_t k = stack.back();
        stack.pop_back();
        if (k == i) onCycle = true;
        if (done[k] || seen[k]) continue;
        seen[k] = true;
        for (size_t d : deps[k]) stack.push_back(d);
      }
      if (onCycle) {
        auto saved = env.file;
        env.file = objMap[obj]->file;
        if (objMap[obj]->deps.count(obj))
          Errorf(obj->pos().pos, "initialization cycle: " + obj->name() + " refers to itself");
        else
          Errorf(obj->pos().pos, "initialization cycle for " + obj->name());
        env.file = saved;
      }
    }
    done[i] = true;
    for (size_t r : rdeps[i]) {
      if (done[r]) continue;
      // The set is keyed by the count, so the entry has to be erased under its old value before
      // the count changes. Otherwise the lookup would miss it and a stale entry would remain.
      queue.erase({remaining[r], r});
      remaining[r]--;
      queue.insert({remaining[r], r});
    }
    // Constants take part so that cycles through them are found and dependencies counted, but they
    // need no initialization at run time.
    if (obj->kind() != ObjKind::Var) continue;
    DeclInfo* d = objMap[obj].get();
    // Variables sharing one initializer are keyed by the DeclInfo of the first, so "a, b = f()" is
    // emitted once, when the first of them comes up.
    if (d->init == nullptr || !emitted.insert(d->lhs.empty() ? d : objMap[d->lhs[0]].get()).second) continue;
    if (!d->lhs.empty()) info->initOrder.push_back(Initializer{d->lhs, d->init});
    else info->initOrder.push_back(Initializer{{static_cast<Var*>(obj)}, d->init});
  }
}

void Checker::UnusedImports() {
  for (PkgName* pn : imports) {
    if (pn->used) continue;
    const std::string& path = pn->imported->path();
    auto saved = env.file;
    env.file = pn->pos().file;
    std::string q = "\"" + path + "\"";
    // The name is mentioned only if it differs from the package's own, which need not match the
    // last path element. A dot import gets the plain message.
    if (pn->name() != "." && pn->name() != pn->imported->name())
      SoftErrorf(pn->pos().pos, q + " imported as " + pn->name() + " and not used");
    else
      SoftErrorf(pn->pos().pos, q + " imported and not used");
    env.file = saved;
  }
}

}  // namespace gointerp::types
