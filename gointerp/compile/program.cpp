// This file implements the program tables and the compilation of checked files: functions, methods, initialisers.
#include "gointerp/compile/program.h"

#include "gointerp/compile/func_compiler.h"
#include "gointerp/syntax/inspect.h"
#include "gointerp/vm/closure.h"

namespace gointerp::compile {

// The first request creates an empty slot, so a call can be compiled before its callee; set fills
// the slot later. This is what lets two functions call each other. The table owns the slots
// through unique pointers, so the returned address survives later insertions.
vm::FuncSlot* Program::funcSlot(const std::string& key) {
  std::lock_guard<std::mutex> lock(mu_);
  auto& s = slots_[key];
  if (!s) {
    s = std::make_unique<vm::FuncSlot>();
    s->name = key;
  }
  return s.get();
}

// Asking again with the same type gives the same cell, so code compiled at different times shares
// the variable. A different type replaces the table's entry with a fresh cell. The table owns the
// cell and the caller gets a bare pointer.
govalue::Box* Program::globalCell(const std::string& key, const govalue::Type* t) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = globals_.find(key);
  if (it != globals_.end() && it->second.type == t) return it->second.cell.get();
  // A record or array variable is its own box; other values sit in a one-item cell.
  govalue::Box* cell = t->isBoxedValue() ? govalue::Box::makeValue(t) : govalue::Box::makeItems(t, 1);
  globals_[key] = Global{t, govalue::Ref<govalue::Box>(cell)};
  return cell;
}

// Makes key refer to a cell supplied by the caller, which globalCell then returns for the same
// type. The second list keeps the cell on record even if the key is later given another one.
void Program::bindGlobal(const std::string& key, const govalue::Type* t, govalue::Ref<govalue::Box> cell) {
  std::lock_guard<std::mutex> lock(mu_);
  // This line copies the reference and the next moves it, so the two cannot be swapped.
  globals_[key] = Global{t, cell};
  sharedCells_.push_back(Global{t, std::move(cell)});
}

// Reports whether a bound variable of function type now holds a closure made by this program's
// runtime. It reads the current contents of the cells, so the answer can change as the program
// runs. Functions held inside records, slices or interfaces are not looked for.
bool Program::sharedCellsHoldOwnFunctions() const {
  std::lock_guard<std::mutex> lock(mu_);
  for (const Global& g : sharedCells_) {
    if (g.type->kind() != govalue::Kind::Func) continue;
    auto* f = static_cast<const govalue::FuncObj*>(g.cell->data()[0].obj);
    if (f && vm::Closure::is(f) && static_cast<const vm::Closure*>(f)->madeBy(*rt_)) return true;
  }
  return false;
}

// An unknown name gives an empty Value. The two kinds of storage made by globalCell are read
// differently: for a record or array the box itself is the value's word, while other values are
// read from the start of the cell's data.
govalue::Value Program::globalValue(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = globals_.find(key);
  if (it == globals_.end()) return {};
  const Global& g = it->second;
  if (g.type->isBoxedValue()) {
    govalue::Word w;
    w.obj = g.cell.get();
    return govalue::Value::fromWords(g.type, &w);
  }
  return govalue::Value::fromWords(g.type, g.cell->data());
}

void Program::setNative(std::string key, govalue::Value v) {
  std::lock_guard<std::mutex> lock(mu_);
  natives_[std::move(key)] = std::move(v);
}

// The result points at the table's own entry and not at a copy, so it stays usable after the lock
// is released but reflects a later setNative for the same key.
const govalue::Value* Program::native(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = natives_.find(key);
  return it == natives_.end() ? nullptr : &it->second;
}

// An empty f removes the entry. compileFiles passes the result for each function it compiles, so
// one that is recompiled and no longer forwards to a native loses its old shortcut.
void Program::setNativeForward(const vm::FuncSlot* slot, std::optional<NativeForward> f) {
  std::lock_guard<std::mutex> lock(mu_);
  if (f) forwards_[slot] = std::move(*f);
  else forwards_.erase(slot);
}

const NativeForward* Program::nativeForward(const vm::FuncSlot* slot) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = forwards_.find(slot);
  return it == forwards_.end() ? nullptr : &it->second;
}

const govalue::Type* Program::namedType(const tc::Named* n) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = namedTypes_.find(n);
  return it == namedTypes_.end() ? nullptr : it->second;
}

// The key is the generic type and its arguments, not the Named object, so separate objects for the
// same instance, say List[int] met in two places, find one runtime type.
const govalue::Type* Program::instanceType(const tc::Named* orig, const std::vector<const govalue::Type*>& args) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = instanceTypes_.find({orig, args});
  return it == instanceTypes_.end() ? nullptr : it->second;
}

// The entry for n itself is overwritten, but emplace keeps the first runtime type recorded for an
// instance. Empty args mean a type that is not an instance.
void Program::setNamedType(const tc::Named* n, const govalue::Type* t, std::vector<const govalue::Type*> args) {
  std::lock_guard<std::mutex> lock(mu_);
  namedTypes_[n] = t;
  if (!args.empty()) instanceTypes_.emplace(std::make_pair(n->orig, std::move(args)), t);
}

namespace {

// Whether a variable of type t is one plain or reference word, whatever the type arguments:
// a closure may then hold a copy of its value instead of sharing a cell.
bool oneWordValue(tc::Type* t) {
  // This must come first: the same generic body may be compiled for an int and for a struct, so a
  // type parameter promises nothing about size.
  if (tc::As<tc::TypeParam>(t)) return false;
  tc::Type* under = t->Underlying();
  if (auto* basic = tc::As<tc::Basic>(under)) {
    // A complex128 needs more than one word, and untyped constants have no storage form yet.
    // Structs, arrays and interfaces reach the last return and give false.
    return basic->basic != tc::BasicKind::Complex128 && basic->basic != tc::BasicKind::Invalid &&
           !(basic->info & tc::kIsUntyped);
  }
  return tc::As<tc::Pointer>(under) || tc::As<tc::Slice>(under) || tc::As<tc::Map>(under) ||
         tc::As<tc::Chan>(under) || tc::As<tc::Signature>(under);
}

// Local variables that get a new value after their declaration: assigned (a := that
// redeclares counts), incremented, set by each turn of a range loop, or named results
// (which return statements set).
std::unordered_set<const tc::Var*> reassignedVars(const UnitContext& u, sx::Node* root) {
  std::unordered_set<const tc::Var*> out;
  auto mark = [&](sx::Expr* e, bool evenWhereDeclared) {
    auto* id = e ? sx::As<sx::Ident>(unparen(e)) : nullptr;
    auto* v = id ? tc::As<tc::Var>(u.info.ObjectOf(id)) : nullptr;
    // A variable whose own position is this identifier is being declared here, which is not a
    // reassignment. After a, err := f(), the statement b, err := g() marks err but not b.
    if (v && (evenWhereDeclared || v->pos().pos != sx::NodePos(id))) out.insert(v);
  };
  sx::Inspect(root, [&](sx::Node* n) {
    if (auto* a = sx::As<sx::AssignStmt>(n)) {
      for (sx::Expr* l : a->lhs) mark(l, false);
    } else if (auto* inc = sx::As<sx::IncDecStmt>(n)) {
      mark(inc->x, true);
    } else if (auto* r = sx::As<sx::RangeStmt>(n)) {
      // Marked even where declared, since each turn of the loop gives them another value.
      mark(r->key, true);
      mark(r->value, true);
    } else if (auto* ft = sx::As<sx::FuncType>(n); ft && ft->results) {
      for (sx::Field* f : ft->results->list) {
        for (sx::Ident* id : f->names) mark(id, true);
      }
    }
    return true;
  });
  return out;
}

// Local variables that must live in cells: captured by a function literal, or
// with their address taken (directly or by a pointer-method call). A captured variable
// of one word that keeps the value it was declared with needs no cell: each closure holds
// a copy of the value.
void findCellVars(UnitContext& u, sx::Node* root) {
  // Gathered over the whole root before any closure is looked at, because an assignment that comes
  // after the function literal also rules out a copy.
  const std::unordered_set<const tc::Var*> reassigned = reassignedVars(u, root);
  // Variables of the enclosing function that code compiled as a closure refers to.
  auto capturedIn = [&](sx::Node* code, sx::Pos from, sx::Pos to, bool copiesAllowed) {
    if (!code) return;
    sx::Inspect(code, [&](sx::Node* m) {
      if (auto* id = sx::As<sx::Ident>(m)) {
        auto* v = tc::As<tc::Var>(u.info.ObjectOf(id));
        // Positions decide what is captured: a local declared within [from, to) belongs to the
        // closure itself, its parameters included, and one declared outside belongs to the
        // enclosing function.
        if (v && !v->isField && !v->isGlobal() && (v->pos().pos < from || v->pos().pos >= to)) {
          if (!copiesAllowed || reassigned.count(v) || !oneWordValue(v->type())) u.cellVars.insert(v);
        }
      }
      return true;
    });
  };
  sx::Inspect(root, [&](sx::Node* n) {
    // With n := 3 and a literal that returns n, no cell is needed. If n++ appears anywhere in the
    // root, n gets one, so that both sides see the same variable.
    if (auto* lit = sx::As<sx::FuncLit>(n)) capturedIn(lit->body, sx::NodePos(lit), sx::NodeEnd(lit), true);
    // The body of a range loop over a function runs as the yield closure.
    if (auto* r = sx::As<sx::RangeStmt>(n); r && isRangeOverFunc(u.info, r)) {
      // Copies are ruled out here, so each enclosing local that the loop names gets a cell. Key
      // and value are scanned too, because with = they may be variables of the enclosing function.
      sx::Pos from = sx::NodePos(r), to = sx::NodeEnd(r);
      capturedIn(r->key, from, to, false);
      capturedIn(r->value, from, to, false);
      capturedIn(r->body, from, to, false);
    }
    if (auto* un = sx::As<sx::UnaryExpr>(n); un && un->op == sx::Token::And) {
      sx::Expr* x = un->x;
      while (auto* p = sx::As<sx::ParenExpr>(x)) x = p->x;
      // Only a variable named directly is handled. For &x.f the record x already has a box that
      // addressOfPlace can point into, so x needs no cell for that.
      if (auto* id = sx::As<sx::Ident>(x)) {
        if (auto* v = tc::As<tc::Var>(u.info.ObjectOf(id)); v && !v->isGlobal()) u.cellVars.insert(v);
      }
    }
    if (auto* sel = sx::As<sx::SelectorExpr>(n)) {
      const tc::Selection* s = u.info.SelectionOf(sel);
      if (s && s->kind == tc::SelectionKind::MethodVal) {
        auto* m = tc::As<tc::Func>(s->obj);
        // Calling a pointer method on a variable that is not a pointer takes its address
        // implicitly: v.Inc() means (&v).Inc(). A pointer variable is passed by value instead and
        // needs no cell.
        if (m && m->hasPtrRecv) {
          if (auto* id = sx::As<sx::Ident>(sel->x)) {
            auto* v = tc::As<tc::Var>(u.info.ObjectOf(id));
            if (v && !v->isGlobal() && !tc::As<tc::Pointer>(v->type()->Underlying())) u.cellVars.insert(v);
          }
        }
      }
    }
    return true;
  });
}

// The variable at the root of x.f, x[i], (x), *x chains.
tc::Object* rootObject(const tc::Info& info, sx::Expr* e) {
  // For (*p).a[i].b this gives p. Pointers and slices are followed as well, so the result is the
  // variable the chain starts from, even if the storage reached lies elsewhere. A chain that
  // starts from a call gives null.
  for (;;) {
    if (auto* p = sx::As<sx::ParenExpr>(e)) e = p->x;
    else if (auto* s = sx::As<sx::SelectorExpr>(e)) e = s->x;
    else if (auto* i = sx::As<sx::IndexExpr>(e)) e = i->x;
    else if (auto* st = sx::As<sx::StarExpr>(e)) e = st->x;
    else if (auto* sl = sx::As<sx::SliceExpr>(e)) e = sl->x;
    else break;
  }
  auto* id = sx::As<sx::Ident>(e);
  return id ? info.ObjectOf(id) : nullptr;
}

}  // namespace

// Decides whether a method may work on the caller's receiver without holding its own. A record
// passed by value can be shared only if the body leaves it unchanged; a pointer only if the body
// keeps it in the receiver variable throughout. params must have the receiver first.
static bool lendsReceiver(UnitContext& u, FuncCompiler& fc, tc::Func* f, const std::vector<tc::Var*>& params) {
  if (params.empty()) return false;
  Repr r = reprOf(fc.rtype(params[0]->type()));
  if (r == Repr::B) return receiverReadOnly(u, f);
  return r == Repr::R && f->hasPtrRecv && receiverKept(u, f);
}

namespace {

// Where the facts about f's receiver are kept: with the package, for its own methods.
std::unordered_map<const tc::Func*, bool>& receiverFacts(UnitContext& u, tc::Func* f, bool kept) {
  // Facts about this package's own methods go into the memo that the caller of compileFiles
  // supplied, if there is one. Those about other packages' methods stay with this unit.
  if (u.memo.facts && f->pkg() == &u.pkg) return kept ? u.memo.facts->keptReceivers : u.memo.facts->readOnlyReceivers;
  return kept ? u.keptRecv : u.readOnlyRecv;
}

}  // namespace

// Tells whether a pointer receiver's variable holds the same pointer for the whole body. Assigning
// it, taking its address or naming it in a function literal makes the answer false. Changing what
// it points to is allowed: r.n = 1 passes and r = other does not. A method without a body gives
// false.
bool receiverKept(UnitContext& u, tc::Func* f) {
  std::unordered_map<const tc::Func*, bool>& known = receiverFacts(u, f, true);
  auto it = known.find(f);
  if (it != known.end()) return it->second;
  // An instance of a generic method shares the body of its origin, whose receiver object is the
  // one the identifiers there refer to.
  tc::Func* origin = f->origin ? f->origin : f;
  bool kept = origin->decl && origin->decl->body && origin->sig()->recv && origin->hasPtrRecv;
  if (kept) {
    tc::Var* recv = origin->sig()->recv;
    const tc::Info& info = u.info;
    auto named = [&](sx::Expr* e) {
      while (auto* p = sx::As<sx::ParenExpr>(e)) e = p->x;
      auto* id = sx::As<sx::Ident>(e);
      return id && info.ObjectOf(id) == recv;
    };
    sx::Inspect(origin->decl->body, [&](sx::Node* n) {
      // Because of this exit kept is true whenever a branch below runs, so those branches can
      // assign it outright without losing an earlier false.
      if (!kept) return false;
      if (auto* a = sx::As<sx::AssignStmt>(n)) {
        for (sx::Expr* l : a->lhs) kept = kept && !named(l);
      } else if (auto* r = sx::As<sx::RangeStmt>(n)) {
        kept = !(r->key && named(r->key)) && !(r->value && named(r->value));
      } else if (auto* un = sx::As<sx::UnaryExpr>(n); un && un->op == sx::Token::And) {
        kept = !named(un->x);
      } else if (auto* lit = sx::As<sx::FuncLit>(n)) {
        // A closure may run at another time than the body, so a mere mention inside one is enough
        // to give up.
        sx::Inspect(lit->body, [&](sx::Node* m) {
          if (auto* id = sx::As<sx::Ident>(m); id && info.ObjectOf(id) == recv) kept = false;
          return kept;
        });
      }
      return kept;
    });
  }
  known[f] = kept;
  return kept;
}

// Tells whether a value receiver is left unchanged by the body. Unlike receiverKept it looks at
// the root of each target, so r.a.b = 1 counts as a write to r. A write through a pointer field of
// r counts too, although the record stays the same; a false answer only costs the sharing.
bool receiverReadOnly(UnitContext& u, tc::Func* f) {
  std::unordered_map<const tc::Func*, bool>& known = receiverFacts(u, f, false);
  auto it = known.find(f);
  if (it != known.end()) return it->second;
  tc::Func* origin = f->origin ? f->origin : f;
  bool ro = origin->decl && origin->decl->body && origin->sig()->recv && !origin->hasPtrRecv;
  if (ro) {
    tc::Var* recv = origin->sig()->recv;
    const tc::Info& info = u.info;
    sx::Inspect(origin->decl->body, [&](sx::Node* n) {
      if (!ro) return false;
      auto hits = [&](sx::Expr* e) { return e && rootObject(info, e) == recv; };
      if (auto* a = sx::As<sx::AssignStmt>(n)) {
        // := assigns the receiver too when it names it again beside a new variable.
        for (sx::Expr* l : a->lhs) ro = ro && !hits(l);
      } else if (auto* i = sx::As<sx::IncDecStmt>(n)) {
        ro = !hits(i->x);
      } else if (auto* un = sx::As<sx::UnaryExpr>(n); un && un->op == sx::Token::And) {
        // The address of any part of the receiver would allow writes that this walk cannot follow.
        ro = !hits(un->x);
      } else if (auto* r = sx::As<sx::RangeStmt>(n); r && r->tok == sx::Token::Assign) {
        ro = !hits(r->key) && !hits(r->value);
      } else if (auto* sel = sx::As<sx::SelectorExpr>(n)) {
        const tc::Selection* s = info.SelectionOf(sel);
        auto* m = s ? tc::As<tc::Func>(s->obj) : nullptr;
        // A pointer method called on the receiver or on a part of it takes that part's address:
        // r.mu.Lock() with a mutex field mu counts as a write to r.
        if (m && m->hasPtrRecv && hits(sel->x)) ro = false;
      } else if (auto* lit = sx::As<sx::FuncLit>(n)) {
        sx::Inspect(lit->body, [&](sx::Node* m) {
          if (auto* id = sx::As<sx::Ident>(m); id && info.ObjectOf(id) == recv) ro = false;
          return ro;
        });
      }
      return ro;
    });
  }
  known[f] = ro;
  return ro;
}

namespace {

// Compiled bodies take the receiver as their first parameter: func (t T) M(a int) has the runtime
// type func(T, int).
const govalue::Type* signatureWithReceiver(tc::Func* f) {
  tc::Signature* sig = f->sig();
  std::vector<const govalue::Type*> params, results;
  if (sig->recv) params.push_back(runtimeType(sig->recv->type()));
  for (tc::Var* p : sig->params->vars) params.push_back(runtimeType(p->type()));
  for (tc::Var* r : sig->results->vars) results.push_back(runtimeType(r->type()));
  return govalue::funcOf(std::move(params), std::move(results), sig->variadic);
}

// The form stored in a type's method table, where M above is just func(int).
const govalue::Type* signatureWithoutReceiver(tc::Func* f) {
  tc::Signature* sig = f->sig();
  std::vector<const govalue::Type*> params, results;
  for (tc::Var* p : sig->params->vars) params.push_back(runtimeType(p->type()));
  for (tc::Var* r : sig->results->vars) results.push_back(runtimeType(r->type()));
  return govalue::funcOf(std::move(params), std::move(results), sig->variadic);
}

// The parameters (receiver first) or results of a declaration as the body refers to them:
// the objects of the declared names, or the signature's variables for unnamed ones.
}  // namespace

std::vector<tc::Var*> declaredVars(const tc::Info& info, sx::FieldList* recvList, sx::FuncType* ftype,
                                   tc::Signature* sig, bool results) {
  std::vector<tc::Var*> fromSig;
  if (!results && sig->recv) fromSig.push_back(sig->recv);
  for (tc::Var* v : (results ? sig->results : sig->params)->vars) fromSig.push_back(v);
  std::vector<sx::FieldList*> lists;
  if (!results && recvList) lists.push_back(recvList);
  lists.push_back(results ? ftype->results : ftype->params);
  std::vector<tc::Var*> out;
  for (sx::FieldList* fl : lists) {
    if (!fl) continue;
    for (sx::Field* f : fl->list) {
      if (f->names.empty()) {
        // Each step appends one variable, so out.size() is also the position of the matching
        // variable in the signature.
        out.push_back(out.size() < fromSig.size() ? fromSig[out.size()] : nullptr);
        continue;
      }
      for (sx::Ident* id : f->names) {
        auto* v = tc::As<tc::Var>(info.ObjectOf(id));
        if (!v && out.size() < fromSig.size()) v = fromSig[out.size()];
        out.push_back(v);
      }
    }
  }
  // If the declaration and the signature disagree on the count, positions cannot be matched and
  // the signature's variables are used throughout.
  if (out.size() != fromSig.size()) return fromSig;
  for (size_t i = 0; i < out.size(); ++i) {
    if (!out[i]) out[i] = fromSig[i];
  }
  return out;
}

namespace {

// Compiles the generic instances requested so far (compiling one may request more).
void compilePending(UnitContext& u) {
  while (!u.pending.empty()) {
    // Moved out and popped before compiling, since the compilation may append to pending and so
    // invalidate references into it. The loop goes on until no new requests appear.
    Instantiation in = std::move(u.pending.back());
    u.pending.pop_back();
    if (!in.decl || !in.decl->body) throw CompileError("generic function without a body: " + in.key);
    // The body may come from an imported package, whose files this unit did not scan.
    findCellVars(u, in.decl);
    tc::Signature* sig = in.func->sig();
    FuncCompiler fc(u, in.key, nullptr, nullptr);
    // Type arguments have to be set before the rtype calls below, which turn the type parameters
    // of the signature into concrete types.
    fc.setTypeArgs(in.tparams, in.targs);
    fc.setSource(in.func->pos().file);
    std::vector<const govalue::Type*> ps, rs;
    std::vector<tc::Var*> params = declaredVars(u.info, in.decl->recv, in.decl->type, sig, false);
    for (tc::Var* p : params) ps.push_back(fc.rtype(p->type()));
    for (tc::Var* r : sig->results->vars) rs.push_back(fc.rtype(r->type()));
    fc.setSignature(govalue::funcOf(ps, rs, sig->variadic));
    std::vector<tc::Var*> results = declaredVars(u.info, in.decl->recv, in.decl->type, sig, true);
    if (sig->recv) fc.setBorrowedReceiver(lendsReceiver(u, fc, in.func, params));
    std::shared_ptr<vm::Proto> proto = fc.compileFunction(params, results, in.decl->body);
    if (sig->recv) proto->readOnlyReceiver = receiverReadOnly(u, in.func);
    // Calls to this instance refer to its slot by key, so setting it here completes code that was
    // compiled earlier.
    u.prog.funcSlot(in.key)->set(proto);
    if (sig->recv) {
      tc::Type* rt = fc.subst(sig->recv->type());
      if (auto* p = tc::As<tc::Pointer>(rt)) rt = p->elem;
      auto* named = const_cast<govalue::Type*>(runtimeType(rt));
      std::string pkgPath = in.func->Exported() ? "" : u.pkg.path();
      if (!named->findDeclaredMethod(in.func->name(), pkgPath)) {
        govalue::Method m;
        m.name = in.func->name();
        m.pkgPath = pkgPath;
        // ps starts with the receiver, which a method's type leaves out.
        std::vector<const govalue::Type*> mps(ps.begin() + 1, ps.end());
        m.sig = govalue::funcOf(mps, rs, sig->variadic);
        m.pointerReceiver = in.func->hasPtrRecv;
        m.impl = govalue::Ref<govalue::FuncObj>(new vm::Closure(u.prog.runtimePtr(), proto));
        named->addMethod(std::move(m));
      }
    }
  }
}

}  // namespace

// Compiles a package in a fixed order: cell variables are found, methods and then functions are
// compiled, promoted methods are attached, the init code is built, and the generic instances
// requested along the way come last. Methods and slots are entered in prog and the runtime types,
// while the returned unit carries the init code and the main function, if there is one.
Unit compileFiles(Program& prog, tc::Package& pkg, const tc::Info& info, std::span<const syntax::SyntaxTree* const> files,
                  std::span<syntax::Stmt* const> topLevel, const PackageMemo& memo) {
  ProgramTypes types(prog);
  UnitContext u{prog, pkg, info, {}};
  u.memo = memo;
  // Remembered cell variables can be reused only without top-level statements, because such
  // statements bring variables of their own and may capture others.
  if (memo.facts && memo.facts->cellVars && topLevel.empty()) {
    u.cellVars = *memo.facts->cellVars;
  } else {
    for (const syntax::SyntaxTree* t : files) {
      if (t && t->file()) findCellVars(u, t->file());
    }
    for (sx::Stmt* s : topLevel) findCellVars(u, s);
    if (memo.facts && topLevel.empty()) memo.facts->cellVars = u.cellVars;
  }

  Unit unit;
  std::vector<vm::FuncSlot*> inits;
  int initCount = 0;
  // Methods first, so that every declared method is attached to its type before function
  // bodies look methods up (method expressions through embedding).
  std::vector<sx::FuncDecl*> decls;
  for (int methods = 1; methods >= 0; --methods) {
    for (const syntax::SyntaxTree* t : files) {
      if (!t || !t->file()) continue;
      for (sx::Decl* d : t->file()->decls) {
        auto* fd = sx::As<sx::FuncDecl>(d);
        // Declarations without a body are passed over, having nothing to compile.
        if (fd && fd->body && (fd->recv != nullptr) == (methods == 1)) decls.push_back(fd);
      }
    }
  }
  {
    for (sx::FuncDecl* fd : decls) {
      auto* f = tc::As<tc::Func>(info.ObjectOf(fd->name));
      if (!f) continue;
      // Generic bodies are compiled per instantiation, when used.
      if (!f->sig()->typeParams.empty() || !f->sig()->recvTypeParams.empty()) continue;
      std::string key = funcKey(f);
      bool isInit = !f->sig()->recv && f->name() == "init";
      // Go allows several init functions in one package, so each needs its own key: the first gets
      // the suffix #1, the next #2, across all files.
      if (isInit) key += "#" + std::to_string(++initCount);
      FuncCompiler fc(u, key, signatureWithReceiver(f), nullptr);
      fc.setSource(f->pos().file);
      std::vector<tc::Var*> params;
      if (f->sig()->recv) params.push_back(f->sig()->recv);
      for (tc::Var* p : f->sig()->params->vars) params.push_back(p);
      std::vector<tc::Var*> results(f->sig()->results->vars.begin(), f->sig()->results->vars.end());
      if (f->sig()->recv) fc.setBorrowedReceiver(lendsReceiver(u, fc, f, params));
      std::shared_ptr<vm::Proto> proto = fc.compileFunction(params, results, fd->body);
      if (f->sig()->recv) proto->readOnlyReceiver = receiverReadOnly(u, f);
      vm::FuncSlot* slot = prog.funcSlot(key);
      // The slot is filled even if callers were compiled first, since they hold the slot and not
      // the code.
      slot->set(proto);
      prog.setNativeForward(slot, nativeForwardOf(u, f, params, fd->body));
      if (isInit) inits.push_back(slot);
      if (!f->sig()->recv && f->name() == "main" && pkg.name() == "main") unit.mainFunc = slot;
      if (tc::Var* recv = f->sig()->recv) {
        tc::Type* rt = recv->type();
        if (auto* p = tc::As<tc::Pointer>(rt)) rt = p->elem;
        auto* named = const_cast<govalue::Type*>(runtimeType(rt));
        // An unexported name is qualified by its package, so that methods of the same lower-case
        // name from two packages stay distinct. Exported names need no path.
        std::string pkgPath = f->Exported() ? "" : pkg.path();
        // A forwarder for an embedded field's method of that name may be attached already
        // (promotion runs when a body first mentions the type): the declared method hides it.
        if (!named->findDeclaredMethod(f->name(), pkgPath) || dropPromotedMethod(named, f->name())) {
          govalue::Method m;
          m.name = f->name();
          m.pkgPath = pkgPath;
          m.sig = signatureWithoutReceiver(f);
          m.pointerReceiver = f->hasPtrRecv;
          m.impl = govalue::Ref<govalue::FuncObj>(new vm::Closure(prog.runtimePtr(), proto));
          named->addMethod(std::move(m));
        }
      }
    }
  }

  // Methods promoted through embedded fields, for the package's record types.
  for (tc::Object* o : pkg.scope()->objects()) {
    auto* tn = tc::As<tc::TypeName>(o);
    auto* named = tn ? tc::As<tc::Named>(tn->type()) : nullptr;
    // A generic type has no runtime form before it is instantiated, and an alias only names a type
    // that is handled under its own name.
    if (!named || named->IsGeneric() || tn->isAlias) continue;
    try {
      // A CompileError for one type ends the work on that type alone, and the loop goes on to the
      // next.
      attachPromotedMethods(prog, const_cast<govalue::Type*>(runtimeType(named)));
    } catch (const CompileError&) {
    }
  }

  FuncCompiler init(u, pkg.path() + ".init", govalue::funcOf({}, {}, false), nullptr);
  if (files.size() == 1 && files[0]) init.setSource(&files[0]->source());
  std::shared_ptr<vm::Proto> initProto;
  initProto = init.compileCode([&](FuncCompiler& fc) {
    // initOrder comes from the checker, which puts a variable after those its initialiser depends
    // on, so the order must be kept. In var a = b + 1 and var b = 2, b comes first.
    for (const tc::Initializer& in : info.initOrder) {
      size_t mark = fc.markTemps();
      auto target = [&](tc::Var* v) {
        FuncCompiler::VarLoc loc = fc.varLoc(v);
        return FuncCompiler::Place{loc.cell ? FuncCompiler::Place::Deref : FuncCompiler::Place::Reg, loc.reg, 0,
                                   loc.type, nullptr};
      };
      if (in.lhs.size() == 1) {
        tc::Var* v = in.lhs[0];
        if (!v || v->name() == "_") {
          fc.expr(in.rhs);  // evaluated for its effects
        } else {
          FuncCompiler::Place p = target(v);
          // The value is converted to the variable's type in a temporary and stored once it is
          // complete, so an initialiser that fails midway leaves the variable untouched.
          uint16_t val = fc.temp(p.type);
          fc.valueTo(in.rhs, val, p.type);
          fc.store(p, val);
        }
      } else {
        std::vector<const govalue::Type*> types;
        // One call supplies all the variables, as in var a, b = f(). The types of the values are
        // collected too, since assignReg gets each value along with its own type. Blank names are
        // skipped after the call has been made.
        std::vector<uint16_t> vals = fc.multiValue(in.rhs, &types);
        for (size_t i = 0; i < in.lhs.size() && i < vals.size(); ++i) {
          if (!in.lhs[i] || in.lhs[i]->name() == "_") continue;
          fc.assignReg(target(in.lhs[i]), vals[i], types[i]);
        }
      }
      fc.releaseTemps(mark);
    }
    // The init functions run once all package variables are set, in the order they were compiled,
    // and before any top-level statement.
    for (vm::FuncSlot* s : inits) {
      uint16_t w = fc.window(1);
      fc.b->emitBx(Op::Call, w, fc.b->func(s));
      fc.releaseWindow(w);
    }
    for (sx::Stmt* s : topLevel) fc.stmt(s);
  });
  unit.init = initProto;
  // This has to follow the init code as well as the functions, because either may request
  // instances. The init code can already call them through their slots.
  compilePending(u);
  // Generic instances got their methods just now: promote them too.
  for (const govalue::Type* t : u.promotedDone) attachPromotedMethods(prog, const_cast<govalue::Type*>(t));
  return unit;
}

}  // namespace gointerp::compile
