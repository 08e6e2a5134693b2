// "gointerp api [PATH...]": prints the exported API of the standard packages in the form of Go's api files.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gointerp/compile/program.h"
#include "gointerp/stdlib/importer.h"
#include "gointerp/stdlib/package.h"
#include "gointerp/tools/command.h"
#include "gointerp/types/check.h"
#include "gointerp/types/object.h"
#include "gointerp/types/type.h"

namespace gointerp::tools {
namespace {

namespace tc = gointerp::types;

// Writes one package's entries, "pkg PATH, KIND ...", as Go's api tool spells them.
class ApiWriter {
 public:
  // Keeps only a reference, so the package must outlive the writer.
  explicit ApiWriter(tc::Package& pkg) : pkg_(pkg) {}

  // Sorts the exported objects of the package scope by kind and collects their lines in out_. The
  // set is moved out at the end, so a writer is good for one call.
  std::set<std::string> entries() {
    for (tc::Object* o : pkg_.scope()->objects()) {
      if (!o->Exported()) continue;
      if (auto* c = tc::As<tc::Const>(o)) writeConst(*c);
      if (auto* v = tc::As<tc::Var>(o)) emit("var " + v->name() + " " + type(v->type()));
      // typeParams has taken its parameters off the list again when signature runs, so indexOf
      // falls back on each parameter's own index. A function Has[K comparable](k K) gives "func
      // Has[$0 comparable]($0)".
      if (auto* f = tc::As<tc::Func>(o)) emit("func " + f->name() + typeParams(f->sig()->typeParams) + signature(f->sig()));
      if (auto* tn = tc::As<tc::TypeName>(o)) writeType(*tn);
    }
    return std::move(out_);
  }

 private:
  // Whether the named type is declared for this package's path (in it or in a part of it).
  bool samePath(tc::Named* n) const { return !n->obj->pkg() || n->obj->pkg()->path() == pkg_.path(); }

  void emit(const std::string& text) { out_.insert("pkg " + pkg_.path() + ", " + text); }

  // A constant yields two entries, one for its type and one for its value: an untyped N = 10 gives
  // "const N ideal-int" and "const N = 10".
  void writeConst(tc::Const& c) {
    auto* basic = tc::As<tc::Basic>(c.type());
    emit("const " + c.name() + " " + (basic && (basic->info & tc::kIsUntyped) ? idealName(basic) : type(c.type())));
    const tc::Constant& v = c.val;
    bool exact = v.kind() == tc::Constant::Kind::Int || v.kind() == tc::Constant::Kind::String ||
                 v.kind() == tc::Constant::Kind::Bool;
    emit("const " + c.name() + " = " + (exact ? v.ExactString() : v.String()));
  }

  static std::string idealName(tc::Basic* b) {
    switch (b->basic) {
      case tc::BasicKind::UntypedBool: return "ideal-bool";
      case tc::BasicKind::UntypedInt: return "ideal-int";
      case tc::BasicKind::UntypedRune: return "ideal-char";
      case tc::BasicKind::UntypedFloat: return "ideal-float";
      case tc::BasicKind::UntypedComplex: return "ideal-complex";
      case tc::BasicKind::UntypedString: return "ideal-string";
      default: return b->name;
    }
  }

  // Writes the head line, then fields or interface methods, then the method sets. typeParams_ is
  // filled for the whole of this, so that $0, $1 and so on mean the same in each line, and is
  // cleared for the next object.
  void writeType(tc::TypeName& tn) {
    std::string head = "type " + tn.name();
    auto* named = tc::As<tc::Named>(tn.type());
    // An alias of a type declared for this path in a part of the package is that type.
    if (tn.isAlias && !(named && named->obj->name() == tn.name() && samePath(named))) {
      // An alias gets this single line; the fields and methods of its target are not repeated
      // under the new name.
      emit(head + " = " + type(tn.type()));
      return;
    }
    if (!named) return;
    // typeParams appends the same list once more while it works. The numbers still come out right
    // because indexOf takes the first match.
    typeParams_ = named->typeParams;
    head += typeParams(named->typeParams);
    tc::Type* under = named->underlying;
    if (auto* st = tc::As<tc::Struct>(under)) {
      emit(head + " struct");
      for (tc::Var* f : st->fields) {
        if (!f->Exported()) continue;
        // Each exported field is an entry of its own after the bare struct line, such as "type T
        // struct, X int". Unexported fields leave no trace.
        emit(head + " struct, " + (f->embedded ? "embedded " + type(f->type()) : f->name() + " " + type(f->type())));
      }
    } else if (auto* it = tc::As<tc::Interface>(under)) {
      writeInterface(head, *it);
    } else {
      emit(head + " " + type(under));
    }
    writeMethods(*named);
    typeParams_.clear();
  }

  // Works from the type set, unlike interfaceLiteral, which lists methods and embedded types as
  // declared. Exported Read and Close give one line each and then the summary "interface { Close,
  // Read }".
  void writeInterface(const std::string& head, tc::Interface& it) {
    std::vector<std::string> names;
    bool unexported = false;
    for (tc::Func* m : it.typeSet().methods) {
      if (!m->Exported()) {
        unexported = true;
        continue;
      }
      names.push_back(m->name());
      emit(head + " interface, " + m->name() + signature(m->sig()));
    }
    std::sort(names.begin(), names.end());
    // Added after the sort so that the marker stays last in the summary.
    if (unexported) {
      names.push_back("unexported methods");
      emit(head + " interface, unexported methods");
    }
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    emit(head + " interface {" + (list.empty() ? "" : " " + list + " ") + "}");
  }

  // A method of a named type's method sets, declared or promoted through embedded fields.
  struct Found {
    tc::Func* fn;
    bool valueSet;  // in the method set of the type itself, not only of its pointer
    // Number of embedding steps from the named type; 0 for its own methods.
    int depth;
    bool ambiguous = false;  // two methods of that name at the shallowest depth: in neither set
  };

  // Applies Go's rule that the shallowest method of a name wins. The walk goes depth first, so a
  // deeper one may come earlier: it is then replaced and its ambiguous mark goes with it. A clash
  // at equal depth keeps its entry, which stops deeper methods from taking the name.
  static void offer(std::map<std::string, Found>& found, tc::Func* m, bool value, int depth) {
    auto it = found.find(m->name());
    if (it == found.end() || it->second.depth > depth) {
      found[m->name()] = {m, value, depth};
    } else if (it->second.depth == depth && it->second.fn != m) {
      it->second.ambiguous = true;
    }
  }

  void collect(tc::Type* t, bool viaPointer, int depth, std::map<std::string, Found>& found,
               std::set<tc::Type*>& seen) {
    // Visiting each type once ends the recursion for types such as struct T that embeds *T; the
    // depth limit bounds long chains of embedding.
    if (depth > 8 || !seen.insert(t).second) return;
    if (auto* named = tc::As<tc::Named>(t)) {
      for (size_t i = 0; i < named->NumMethods(); ++i) {
        tc::Func* m = named->Method(i);
        if (!m->Exported()) continue;
        // A pointer-receiver method belongs to the value's set only if an embedded pointer lies on
        // the way: a struct T embedding *B has B's pointer methods itself, one embedding B has
        // them only as *T.
        offer(found, m, !m->hasPtrRecv || viaPointer, depth);
      }
    }
    tc::Type* under = t->Underlying();
    // At depth 0 the interface is the type being written, and writeInterface has already listed
    // its methods. Only interfaces embedded in a struct promote theirs.
    if (auto* it = tc::As<tc::Interface>(under); it && depth > 0) {
      for (tc::Func* m : it->typeSet().methods) {
        if (m->Exported()) offer(found, m, true, depth);
      }
    }
    if (auto* st = tc::As<tc::Struct>(under)) {
      for (tc::Var* f : st->fields) {
        if (!f->embedded) continue;
        tc::Type* ft = f->type();
        bool ptr = false;
        if (auto* p = tc::As<tc::Pointer>(ft)) {
          ft = p->elem;
          ptr = true;
        }
        // Once a pointer has been crossed, viaPointer stays true for everything embedded further
        // down.
        collect(ft, viaPointer || ptr, depth + 1, found, seen);
      }
    }
  }

  void writeMethods(tc::Named& named) {
    std::map<std::string, Found> found;
    std::set<tc::Type*> seen;
    collect(&named, false, 0, found, seen);
    std::string recv = named.obj->name();
    if (!named.typeParams.empty()) {
      // The receiver shows its type parameters by number only, as in "Pair[$0, $1]".
      recv += "[";
      for (size_t i = 0; i < named.typeParams.size(); ++i) recv += (i ? ", $" : "$") + std::to_string(i);
      recv += "]";
    }
    for (const auto& [name, f] : found) {
      if (f.ambiguous) continue;
      emit("method (" + (f.valueSet ? recv : "*" + recv) + ") " + name + signature(f.fn->sig()));
    }
  }

  std::string typeParams(const std::vector<tc::TypeParam*>& tps) {
    if (tps.empty()) return "";
    auto saved = typeParams_;
    // The whole list goes in before the first constraint is written, since a constraint may name a
    // later parameter: in [S ~[]E, E comparable] the one of S needs the number of E.
    typeParams_.insert(typeParams_.end(), tps.begin(), tps.end());
    std::string s = "[";
    for (size_t i = 0; i < tps.size(); ++i) {
      if (i) s += ", ";
      s += "$" + std::to_string(indexOf(tps[i])) + " " + type(tps[i]->constraint);
    }
    typeParams_ = saved;
    return s + "]";
  }

  // The position in typeParams_ is the number written after the $. A parameter that is not in the
  // list uses its own index.
  size_t indexOf(tc::TypeParam* tp) const {
    for (size_t i = 0; i < typeParams_.size(); ++i) {
      if (typeParams_[i] == tp || typeParams_[i]->obj == tp->obj) return i;
    }
    return static_cast<size_t>(tp->index);
  }

  // Writes types without parameter names. A variadic last parameter is held as a slice and is
  // written by its element, so string and []int become "string, ...int". A null tuple gives an
  // empty string.
  std::string tuple(tc::Tuple* t, bool variadic) {
    std::string s;
    if (!t) return s;
    for (size_t i = 0; i < t->Len(); ++i) {
      if (i) s += ", ";
      tc::Type* vt = t->At(i);
      if (variadic && i + 1 == t->Len()) {
        auto* sl = tc::As<tc::Slice>(vt);
        s += "..." + type(sl ? sl->elem : vt);
      } else {
        s += type(vt);
      }
    }
    return s;
  }

  std::string signature(tc::Signature* sig) {
    std::string s = "(" + tuple(sig->params, sig->variadic) + ")";
    // One result is written bare and several in parentheses, as in "(string) (int, error)"; with
    // none, nothing follows the parameters.
    size_t n = sig->results ? sig->results->Len() : 0;
    if (n == 1) s += " " + type(sig->results->At(0));
    if (n > 1) s += " (" + tuple(sig->results, false) + ")";
    return s;
  }

  std::string type(tc::Type* t) {
    if (!t) return "?";
    switch (t->kind()) {
      case tc::TypeKind::Basic: {
        auto* b = static_cast<tc::Basic*>(t);
        // Fixed names for these two kinds, so that byte and rune come out as uint8 and int32
        // whichever spelling the source used.
        if (b->basic == tc::BasicKind::Uint8) return "uint8";
        if (b->basic == tc::BasicKind::Int32) return "int32";
        if (b->basic == tc::BasicKind::UnsafePointer) return "unsafe.Pointer";
        return b->name;
      }
      case tc::TypeKind::Pointer: return "*" + type(static_cast<tc::Pointer*>(t)->elem);
      case tc::TypeKind::Slice: return "[]" + type(static_cast<tc::Slice*>(t)->elem);
      case tc::TypeKind::Array: {
        auto* a = static_cast<tc::Array*>(t);
        return "[" + std::to_string(a->len) + "]" + type(a->elem);
      }
      case tc::TypeKind::Map: {
        auto* m = static_cast<tc::Map*>(t);
        return "map[" + type(m->key) + "]" + type(m->elem);
      }
      case tc::TypeKind::Chan: {
        auto* c = static_cast<tc::Chan*>(t);
        const char* prefix = c->dir == tc::ChanDir::SendOnly ? "chan<- " : c->dir == tc::ChanDir::RecvOnly ? "<-chan " : "chan ";
        return prefix + type(c->elem);
      }
      case tc::TypeKind::Signature: return "func" + signature(static_cast<tc::Signature*>(t));
      // Go's api files write every struct literal as the bare word.
      case tc::TypeKind::Struct: return "struct";
      case tc::TypeKind::Interface: return interfaceLiteral(*static_cast<tc::Interface*>(t));
      case tc::TypeKind::Named: {
        auto* n = static_cast<tc::Named*>(t);
        // Types of this path and predeclared ones such as error stay bare; others get the package
        // name, not its path, as in "io.Reader".
        std::string s = samePath(n) ? "" : n->obj->pkg()->name() + ".";
        s += n->obj->name();
        if (!n->typeArgs.empty()) {
          s += "[";
          for (size_t i = 0; i < n->typeArgs.size(); ++i) s += (i ? ", " : "") + type(n->typeArgs[i]);
          s += "]";
        }
        return s;
      }
      case tc::TypeKind::TypeParam: return "$" + std::to_string(indexOf(static_cast<tc::TypeParam*>(t)));
      case tc::TypeKind::Union: {
        std::string s;
        for (const tc::Term& term : static_cast<tc::Union*>(t)->terms) {
          s += (s.empty() ? "" : " | ") + std::string(term.tilde ? "~" : "") + type(term.type);
        }
        return s;
      }
      default: return tc::TypeString(t, &pkg_);
    }
  }

  std::string interfaceLiteral(tc::Interface& it) {
    // Tested first, because without methods or embedded types it would otherwise come out as
    // "interface{}".
    if (it.isComparable) return "comparable";
    std::vector<std::string> parts;
    for (tc::Func* m : it.methods) parts.push_back(m->name() + signature(m->sig()));
    for (tc::Type* e : it.embeddeds) parts.push_back(type(e));
    if (parts.empty()) return "interface{}";
    std::string s = "interface{ ";
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? "; " : "") + parts[i];
    return s + " }";
  }

  tc::Package& pkg_;
  // Type parameters in scope, in order of their $ numbers; empty except while a type or a
  // parameter list is being written.
  std::vector<tc::TypeParam*> typeParams_;
  std::set<std::string> out_;
};

int Api(std::span<const char* const> args) {
  auto rt = std::make_shared<vm::Runtime>();
  compile::Program prog(rt);
  stdlib::Importer importer(prog);
  std::vector<std::string> paths;
  for (const char* a : args) paths.emplace_back(a);
  if (paths.empty()) {
    // Internal packages serve the standard ones only: scripts cannot import them.
    for (const stdlib::PackageSource& p : stdlib::allPackages()) {
      if (p.path.find("internal") == std::string_view::npos) paths.emplace_back(p.path);
    }
  }
  int status = 0;
  std::set<std::string> all;
  for (const std::string& path : paths) {
    std::shared_ptr<tc::Package> pkg = importer.Import(path);
    // A package that fails to import is reported and makes the exit status 1, but the remaining
    // ones are still printed.
    if (!pkg) {
      std::string why = importer.failure(path);
      PrintError("gointerp api: " + path + ": " + (why.empty() ? "no such package" : why) + "\n");
      status = 1;
      continue;
    }
    std::set<std::string> entries = ApiWriter(*pkg).entries();
    // One set for all packages makes the output sorted whatever the order of the arguments, and a
    // path given twice is printed once.
    all.insert(entries.begin(), entries.end());
  }
  for (const std::string& line : all) std::printf("%s\n", line.c_str());
  return status;
}

// The command is registered as a side effect of initializing this constant.
const bool kRegistered =
    RegisterCommand({"api", "print the standard packages' exported API in the form of Go's api files", Api});

}  // namespace
}  // namespace gointerp::tools
