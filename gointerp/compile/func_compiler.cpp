// This file implements the per-function compiler state: types, registers, windows, variables and the two passes.
#include "gointerp/compile/func_compiler.h"

#include <algorithm>
#include <unordered_set>

#include "gointerp/syntax/inspect.h"

namespace gointerp::compile {

// Decides how a Go function body maps onto VM registers and drives its compilation until the
// register layout settles. Checker types are substituted and turned into runtime types, whose Repr
// picks the register kind of each variable and temporary. compileTwice runs the prologue and body
// callbacks over and over against a fresh FunctionBuilder: one pass measures the locals and
// captured variables, and the next puts call windows above them. The per-pass state is shared by
// these methods and reset there, so registers, labels and VarLocs must not outlive a pass. Generic
// functions met on the way are queued in the unit and reached through slots.
Repr reprOf(const RType* t) {
  // The first match wins: a boxed type is B however many words it has, and W is what remains, a
  // single plain word.
  if (t->kind() == govalue::Kind::Interface) return Repr::I;
  if (t->isBoxedValue()) return Repr::B;
  if (t->valueWords() == 2) return Repr::W2;
  if (t->wordIsRef()) return Repr::R;
  return Repr::W;
}

// W and W2 both map to Plain: a two-word value still takes one register, which is why parameters
// and results can be numbered by position.
RK regKindOf(Repr r) {
  switch (r) {
    case Repr::R: case Repr::B: return RK::Ref;
    case Repr::I: return RK::Iface;
    default: return RK::Plain;
  }
}

// Copies parameters 1 and up from their own registers to the same positions in the window at w.
// Parameter 0 is skipped, so the caller must fill register w itself. With three parameters and w =
// 20, registers 1 and 2 go to 21 and 22.
void emitForwardedParams(FunctionBuilder& b, std::span<const RType* const> params, uint16_t w) {
  for (size_t i = 1; i < params.size(); ++i) {
    uint16_t dst = uint16_t(w + i);
    b.emit(Op::Clear, dst);
    switch (reprOf(params[i])) {
      case Repr::W: b.emit(Op::Move, dst, uint16_t(i)); break;
      case Repr::W2: b.emit(Op::Move2, dst, uint16_t(i)); break;
      case Repr::R: b.emit(Op::MoveRef, dst, uint16_t(i)); break;
      case Repr::I: b.emit(Op::MoveIface, dst, uint16_t(i)); break;
      // An array or struct is a value in Go, so its box is copied instead of being shared with the
      // callee.
      case Repr::B: b.emit(Op::CopyBox, dst, uint16_t(i)); break;
    }
  }
}

// Builds the name under which a function's slot is found. In package path p, function F gives
// "p.F", method M on T gives "p.T.M", and on *T gives "p.(*T).M". A function without a package
// keeps the leading dot. Callers and definitions must agree on this text, since the slot is looked
// up by it alone.
std::string funcKey(const tc::Func* f) {
  std::string pkg = f->pkg() ? f->pkg()->path() : "";
  tc::Signature* sig = f->sig();
  if (sig && sig->recv) {
    tc::Type* rt = sig->recv->type();
    bool ptr = false;
    if (auto* p = tc::As<tc::Pointer>(rt)) {
      rt = p->elem;
      ptr = true;
    }
    std::string tn = rt->String();
    if (auto* n = tc::As<tc::Named>(rt)) tn = n->obj->name();
    return pkg + "." + (ptr ? "(*" + tn + ")" : tn) + "." + f->name();
  }
  return pkg + "." + f->name();
}

// Goes through underlying() so that a named struct type works too. The index is not checked here
// and must be that of an existing field.
uint32_t fieldOffset(const RType* structType, int index) {
  return structType->underlying()->fields()[size_t(index)].offset;
}

FuncCompiler::FuncCompiler(UnitContext& u, std::string name, const RType* signature, FuncCompiler* parent)
    : unit(u), name_(std::move(name)), signature_(signature), parent_(parent) {
  // A nested function compiles under its parent's type arguments, so type parameters named inside
  // a literal resolve as they do around it. They are copied here, so a later setTypeArgs on the
  // parent does not reach the child.
  if (parent) {
    tparams_ = parent->tparams_;
    targs_ = parent->targs_;
    source_ = parent->source_;
  }
}

void FuncCompiler::setTypeArgs(std::vector<tc::TypeParam*> tparams, std::vector<tc::Type*> targs) {
  tparams_ = std::move(tparams);
  targs_ = std::move(targs);
}

// Returns t itself when there is nothing to replace, null included; otherwise the new type is made
// on the package's heap.
tc::Type* FuncCompiler::subst(tc::Type* t) {
  if (!t || tparams_.empty() || !tc::ContainsTypeParam(t)) return t;
  return tc::Subst(unit.pkg.heap(), t, tparams_, targs_);
}

// Besides converting the type, this queues the methods of a generic instance and attaches promoted
// methods, each once per unit. Types the code uses should therefore come through here and not
// straight from runtimeType, or calls through interfaces could miss methods.
const RType* FuncCompiler::rtype(tc::Type* t) {
  t = subst(t);
  tc::Type* base = t;
  if (auto* p = tc::As<tc::Pointer>(base)) base = p->elem;
  if (auto* n = tc::As<tc::Named>(base); n && n->IsInstance() && unit.instancesSeen.insert(n).second) {
    // Every method of a generic type's instance is compiled, so interfaces find them.
    for (tc::Func* m : n->orig->methods) {
      // No identifier is needed, because a generic receiver's type arguments come from n. Methods
      // without a declaration have no body to compile.
      if (m->decl) slotFor(m, nullptr, n);
    }
  }
  const RType* r = runtimeType(t);
  const RType* rb = r->kind() == govalue::Kind::Pointer ? r->elem() : r;
  if (rb->underlying()->kind() == govalue::Kind::Struct && unit.promotedDone.insert(rb).second) {
    // One embedded field is enough: the call handles the whole struct, so the loop stops after it.
    for (const govalue::Field& f : rb->underlying()->fields()) {
      if (f.embedded) {
        attachPromotedMethods(unit.prog, const_cast<RType*>(rb));
        break;
      }
    }
  }
  return r;
}

namespace {

// The type of an expression the checker left unrecorded: untyped constants and comparisons.
tc::Type* fallbackType(const tc::Info& info, sx::Expr* e) {
  if (auto* p = sx::As<sx::ParenExpr>(e)) {
    tc::Type* t = info.TypeOfExpr(p->x);
    return t ? t : fallbackType(info, p->x);
  }
  if (auto* lit = sx::As<sx::BasicLit>(e)) {
    switch (lit->lit_kind) {
      case sx::Token::Int: return tc::Typ(tc::BasicKind::Int);
      case sx::Token::Float: return tc::Typ(tc::BasicKind::Float64);
      case sx::Token::Imag: return tc::Typ(tc::BasicKind::Complex128);
      // A Go rune is an int32, so that is the default type of a character literal.
      case sx::Token::Char: return tc::Typ(tc::BasicKind::Int32);
      default: return tc::Typ(tc::BasicKind::String);
    }
  }
  if (auto* b = sx::As<sx::BinaryExpr>(e)) {
    switch (b->op) {
      case sx::Token::Eql: case sx::Token::Neq: case sx::Token::Lss: case sx::Token::Leq:
      case sx::Token::Gtr: case sx::Token::Geq: case sx::Token::LAnd: case sx::Token::LOr:
        return tc::Typ(tc::BasicKind::Bool);
      default: {
        tc::Type* t = info.TypeOfExpr(b->x);
        return t ? tc::Default(t) : fallbackType(info, b->x);
      }
    }
  }
  if (auto* u = sx::As<sx::UnaryExpr>(e)) {
    if (u->op == sx::Token::Not) return tc::Typ(tc::BasicKind::Bool);
    tc::Type* t = info.TypeOfExpr(u->x);
    return t ? tc::Default(t) : fallbackType(info, u->x);
  }
  return nullptr;
}

}  // namespace

// Tries the checker's record first, with untyped constants given their default type, then the
// guess from syntax. Type parameters are substituted last, so inside a generic body the result is
// the type for this instance. An expression that neither source covers ends compilation with its
// kind and offset.
tc::Type* FuncCompiler::ctypeOf(sx::Expr* e) {
  tc::Type* t = unit.info.TypeOfExpr(e);
  if (t && tc::IsUntyped(t)) t = tc::Default(t);
  if (!t) t = fallbackType(unit.info, e);
  if (!t) {
    throw CompileError("no type recorded for " + std::string(sx::NodeKindName(e->kind)) + " at offset " +
                       std::to_string(sx::OffsetOf(sx::NodePos(e))));
  }
  return subst(t);
}

namespace {
// Gives text such as "[int,string]" to tell instances apart in slot keys. The arguments must
// already be substituted, as slotFor does, because each is converted to a runtime type.
std::string typeArgsText(const std::vector<tc::Type*>& targs) {
  std::string s = "[";
  for (size_t i = 0; i < targs.size(); ++i) {
    if (i) s += ",";
    s += runtimeType(targs[i])->string();
  }
  return s + "]";
}
}  // namespace

namespace {

// The instance of method m's generic receiver type that n is or embeds (a promoted
// method's receiver is an embedded field, not the type named at the call).
tc::Named* instanceHolding(tc::Named* n, tc::Func* m) {
  tc::Type* mr = m->sig()->recv ? m->sig()->recv->type() : nullptr;
  if (auto* p = mr ? tc::As<tc::Pointer>(mr) : nullptr) mr = p->elem;
  auto* generic = mr ? tc::As<tc::Named>(mr) : nullptr;
  if (!generic) return n;
  // Searches one embedding depth at a time, so the shallowest match wins, as in Go's promotion
  // rule. For a struct Outer embedding List[int] and a method of List[T], Outer does not match,
  // and the next level finds List[int], whose argument int is then used for T.
  std::vector<tc::Named*> level{n};
  std::unordered_set<tc::Named*> seen;
  while (!level.empty()) {
    std::vector<tc::Named*> next;
    for (tc::Named* cur : level) {
      if (cur->orig == generic->orig) return cur;
      // A struct can embed a pointer that leads back to itself; without this set the search would
      // not end.
      if (!seen.insert(cur).second) continue;
      auto* st = tc::As<tc::Struct>(cur->Underlying());
      if (!st) continue;
      for (tc::Var* f : st->fields) {
        if (!f->embedded) continue;
        tc::Type* ft = f->type();
        if (auto* p = tc::As<tc::Pointer>(ft)) ft = p->elem;
        if (auto* fn = tc::As<tc::Named>(ft)) next.push_back(fn);
      }
    }
    level = std::move(next);
  }
  return n;
}

}  // namespace

// Returns the slot to call f through, which may still have no body: a generic instance is only
// queued here. Functions outside generics need just their key. For a method of a generic type
// recvType gives the type arguments and id is not used; for a generic function the checker's
// instance recorded at id gives them.
vm::FuncSlot* FuncCompiler::slotFor(tc::Func* f, const sx::Ident* id, tc::Type* recvType) {
  tc::Func* origin = f->origin ? f->origin : f;
  tc::Signature* osig = origin->sig();
  if (osig->typeParams.empty() && osig->recvTypeParams.empty()) return unit.prog.funcSlot(funcKey(f));
  Instantiation in;
  in.func = origin;
  in.decl = origin->decl;
  if (!osig->recvTypeParams.empty()) {
    // A method of a generic type: the receiver's type arguments.
    tc::Type* rt = subst(recvType);
    if (auto* p = tc::As<tc::Pointer>(rt)) rt = p->elem;
    auto* n = tc::As<tc::Named>(rt);
    if (n) n = instanceHolding(n, origin);
    if (!n) throw CompileError("method of a generic type without an instance");
    in.tparams = osig->recvTypeParams;
    // The arguments can themselves name type parameters of the function being compiled, so they
    // are substituted before they enter the key.
    for (tc::Type* a : n->typeArgs) in.targs.push_back(subst(a));
    std::string pkg = origin->pkg() ? origin->pkg()->path() : "";
    const RType* recvR = runtimeType(n);
    in.key = pkg + "." + (origin->hasPtrRecv ? "(*" + recvR->name() + ")" : recvR->name()) + "." + origin->name();
  } else {
    auto it = unit.info.instances.find(id);
    if (it == unit.info.instances.end()) throw CompileError("generic function " + f->name() + " used without instance");
    in.tparams = osig->typeParams;
    for (tc::Type* a : it->second.typeArgs) in.targs.push_back(subst(a));
    // For example, Map in package path p used with int and string gets the key
    // "p.Map[int,string]".
    in.key = funcKey(origin) + typeArgsText(in.targs);
  }
  vm::FuncSlot* slot = unit.prog.funcSlot(in.key);
  // The insert succeeds once per key, so a recursive or often used instance is queued a single
  // time. The move comes last because the key is read before it.
  if (unit.requested.insert(in.key).second) unit.pending.push_back(std::move(in));
  return slot;
}

const RType* FuncCompiler::typeOf(sx::Expr* e) { return rtype(ctypeOf(e)); }

uint16_t FuncCompiler::temp(const RType* t) { return temp(regKindOf(reprOf(t))); }

// Reuses the most recently released register of the same kind before asking for a new one. The
// free lists are kept per kind because a register keeps the kind it was created with.
uint16_t FuncCompiler::temp(RK kind) {
  auto& free = freeTemps_[int(kind)];
  uint16_t r;
  if (!free.empty()) {
    r = free.back();
    free.pop_back();
  } else {
    r = b->newReg(kind);
  }
  tempsInUse_.push_back({r, kind});
  return r;
}

// The mark is an earlier size of tempsInUse_. If two temporaries were in use at the mark and three
// were taken since, releaseTemps(2) frees those three and leaves the first two.
void FuncCompiler::releaseTemps(size_t mark) {
  while (tempsInUse_.size() > mark) {
    auto [r, k] = tempsInUse_.back();
    tempsInUse_.pop_back();
    freeTemps_[int(k)].push_back(r);
  }
}

// Reserves n consecutive registers on a stack above the locals. With base 20, window(3) returns 20
// and a nested window(2) returns 23, leaving windowMax_ at 5, which later sizes the frame. The
// limit keeps window register numbers within uint16_t.
uint16_t FuncCompiler::window(uint16_t n) {
  uint32_t w = windowBase_ + windowTop_;
  windowTop_ += n;
  windowMax_ = std::max(windowMax_, windowTop_);
  if (windowBase_ + windowTop_ > 0xFFF0) throw CompileError("function needs too many registers");
  return uint16_t(w);
}

FuncCompiler::VarLoc FuncCompiler::declareVar(tc::Var* v) {
  const RType* t = rtype(v->type());
  Repr r = reprOf(t);
  VarLoc loc{};
  loc.type = t;
  // A boxed variable needs no separate cell, since its box already gives it a place that can be
  // shared.
  if (isCellVar(v) && r != Repr::B) {
    loc.reg = b->newReg(RK::Ref);
    loc.cell = true;
    // The cell is made by an instruction at the declaration, so a declaration run again in a loop
    // gets a new cell each time.
    b->emit(Op::NewCell, loc.reg, b->type(t));
  } else if (borrowedVars_.count(v)) {
    loc.reg = b->newReg(RK::Plain);
    b->newReg(RK::Ref);
    loc.cell = false;
  } else {
    loc.reg = b->newReg(regKindOf(r));
    loc.cell = false;
  }
  vars_[v] = loc;
  return loc;
}

// The pointer leads into vars_, so it must not be kept across a change to that map.
const FuncCompiler::VarLoc* FuncCompiler::findVar(tc::Var* v) {
  auto it = vars_.find(v);
  return it == vars_.end() ? nullptr : &it->second;
}

// The first mention of a label creates it, whether that is the goto or the labelled statement, so
// forward and backward jumps share one Label.
FunctionBuilder::Label FuncCompiler::gotoLabel(std::string_view label) {
  auto it = gotoLabels_.find(label);
  if (it != gotoLabels_.end()) return it->second;
  FunctionBuilder::Label l = b->newLabel();
  gotoLabels_[label] = l;
  return l;
}

// Looks in this function's own variables, then globals, then captured variables. For a global, or
// a capture not loaded at entry, the location is a temporary: it holds only until releaseTemps
// frees that register.
FuncCompiler::VarLoc FuncCompiler::varLoc(tc::Var* v) {
  if (const VarLoc* loc = findVar(v)) return *loc;
  const RType* t = rtype(v->type());
  if (v->isGlobal()) {
    std::string key = (v->pkg() ? v->pkg()->path() : std::string()) + "." + v->name();
    govalue::Box* cell = unit.prog.globalCell(key, t);
    Reg k{};
    k.w0.obj = cell;
    uint16_t r = temp(RK::Ref);
    // The address of the global's cell goes into the constants, so the compiled code reaches the
    // variable without a lookup by name.
    b->emitBx(Op::LoadKRef, r, b->constWords(k));
    return VarLoc{r, reprOf(t) != Repr::B, t};
  }
  // A record or array variable is its own box; a variable outside a cell was captured as a copy.
  const bool cell = reprOf(t) != Repr::B && isCellVar(v);
  if (auto it = upvalueRegs_.find(v); it != upvalueRegs_.end()) return VarLoc{it->second, cell, t};
  // Borrowed: the running closure keeps its captured cells and values alive.
  uint16_t idx = upvalue(v);
  uint16_t r = temp(RK::Plain);
  b->emit(Op::UpvalB, r, idx);
  return VarLoc{r, cell, t};
}

// Only a one-word plain value outside a cell is captured as a bare word. W2 counts as a reference
// here, although its register kind is Plain.
bool FuncCompiler::capturesReference(tc::Var* v) {
  return isCellVar(v) || reprOf(rtype(v->type())) != Repr::W;
}

// Gives v a stable index for the pass. captures, upvalueIndex and upvalueVars_ grow together, so
// an index means the same variable in all three.
uint16_t FuncCompiler::upvalue(tc::Var* v) {
  auto it = upvalueIndex.find(v);
  if (it != upvalueIndex.end()) return it->second;
  if (!parent_) throw CompileError("variable " + v->name() + " is not in scope in " + name_);
  // The enclosing function supplies the register when it makes the closure.
  uint16_t idx = uint16_t(captures.size());
  captures.push_back(vm::Proto::Capture{0xFFFF, capturesReference(v)});
  upvalueIndex[v] = idx;
  upvalueVars_.push_back(v);
  return idx;
}

// Turns a recorded layout back into this program's variables. Layouts store places, not pointers,
// because each program has its own tc::Var objects while the same source names them in the same
// order. outerVars_ is filled even when nothing is recorded, since compileTwice needs it to record
// a layout.
std::optional<FrameLayout> FuncCompiler::rememberedLayout() {
  if (literal_) {
    // The variables of enclosing functions that the literal names, in order: a literal's
    // layout lists its captured ones by their places here.
    const sx::Pos from = sx::NodePos(literal_), to = sx::NodeEnd(literal_);
    std::unordered_set<const tc::Var*> seen;
    sx::Inspect(literal_->body, [&](sx::Node* n) {
      if (auto* id = sx::As<sx::Ident>(n)) {
        auto* v = tc::As<tc::Var>(unit.info.ObjectOf(id));
        // Keeps variables declared outside the literal's source range, each at its first mention.
        // Names inside nested literals count too, as the walk enters every node.
        if (v && !v->isField && !v->isGlobal() && (v->pos().pos < from || v->pos().pos >= to) && seen.insert(v).second) {
          outerVars_.push_back(v);
        }
      }
      return true;
    });
  }
  std::optional<FrameLayout> known = knownFrameLayout(unit.memo.layoutKey, name_);
  if (!known) return std::nullopt;
  std::vector<tc::Var*> upvalues;
  for (uint32_t i : known->upvalues) {
    // A place beyond the list means the layout does not fit; prevUpvalueVars_ is still untouched,
    // so the caller starts with an ordinary first pass.
    if (i >= outerVars_.size()) return std::nullopt;
    upvalues.push_back(outerVars_[i]);
  }
  prevUpvalueVars_ = std::move(upvalues);
  return known;
}

std::shared_ptr<vm::Proto> FuncCompiler::compileTwice(const std::function<void()>& body, uint16_t numResults,
                                                      const std::function<void()>& prologue) {
  // The first pass counts the locals; call windows then go above them. A later
  // pass that needs more locals (it knows more, e.g. that there is no defer) runs again.
  uint32_t locals = 0;
  int firstPass = 0;
  // A body of files that stay the same for the process, compiled before by another program:
  // its first pass would find what that one's did.
  const bool remembered = unit.memo.layoutKey != nullptr && (parent_ == nullptr || literal_ != nullptr);
  if (remembered) {
    if (std::optional<FrameLayout> known = rememberedLayout()) {
      locals = known->locals;
      anyDefer_ = known->anyDefer;
      firstPass = 1;
    }
  }
  std::vector<tc::Var*> entryUpvalues;
  for (int pass = firstPass;; ++pass) {
    // Copied now because the body's own captures replace prevUpvalueVars_ below, while a recorded
    // layout must list what the accepted pass loaded at entry.
    entryUpvalues = prevUpvalueVars_;
    FunctionBuilder fb(name_, signature_);
    b = &fb;
    // Anything the callbacks change during a pass must be reset here, or the next pass starts with
    // registers and labels of a builder that is gone.
    vars_.clear();
    writtenRegs_.clear();
    trackedRegs_.clear();
    for (auto& f : freeTemps_) f.clear();
    tempsInUse_.clear();
    // The first pass does not know the locals yet, so its windows sit at a provisional base; its
    // code is always thrown away.
    windowBase_ = pass == 0 ? 0x4000 : locals;
    windowTop_ = windowMax_ = 0;
    captures.clear();
    upvalueIndex.clear();
    upvalueVars_.clear();
    loops.clear();
    resultVars.clear();
    hasDefer = false;
    closureCount_ = 0;
    pendingLabel_ = {};
    gotoLabels_.clear();
    if (pass == 0) anyDefer_ = true;
    upvalueRegs_.clear();
    // The prologue comes before any other register is taken, because parameters must hold
    // registers 0, 1, 2 and so on.
    prologue();
    // Captured variables the previous pass found: their cells, borrowed, in registers.
    for (tc::Var* v : prevUpvalueVars_) {
      uint16_t r = b->newReg(RK::Plain);
      b->emit(Op::UpvalB, r, upvalue(v));
      upvalueRegs_[v] = r;
    }
    body();
    prevUpvalueVars_ = upvalueVars_;
    if (pass == 0) anyDefer_ = hasDefer;
    if (hasDefer && !anyDefer_) {
      // A recorded layout that does not fit this body: find its own.
      locals = 0;
      // The loop's increment makes this pass 0, which assumes defers again and measures the locals
      // afresh.
      pass = -1;
      continue;
    }
    // Locals must end at or below the window base, or the two would overlap. If the first pass
    // counts 10 and the next, with captures loaded at entry, needs 12, then 12 > 10 and another
    // pass runs with base 12.
    if (pass == 0 || fb.numRegs() > windowBase_) {
      locals = std::max<uint32_t>(locals, fb.numRegs());
      if (pass > 4) throw CompileError("register allocation does not settle in " + name_);
      continue;
    }
    if (remembered) {
      FrameLayout layout{windowBase_, anyDefer_, {}};
      for (tc::Var* v : entryUpvalues) {
        auto at = std::find(outerVars_.begin(), outerVars_.end(), v);
        if (at == outerVars_.end()) break;
        layout.upvalues.push_back(uint32_t(at - outerVars_.begin()));
      }
      // The sizes differ if some captured variable was not found in outerVars_; an incomplete
      // layout is not recorded.
      if (layout.upvalues.size() == entryUpvalues.size()) recordFrameLayout(unit.memo.layoutKey, name_, std::move(layout));
    }
    fb.ensureRegs(windowBase_ + windowMax_);
    fb.setCaptures(captures);
    std::shared_ptr<vm::Proto> out = fb.finish(numResults);
    if (source_) out->file = source_->name();
    // The builder is a local of this loop, so b must not keep pointing at it.
    b = nullptr;
    return out;
  }
}

void FuncCompiler::bindParamsAndResults(const std::vector<tc::Var*>& params, const std::vector<tc::Var*>& results) {
  std::vector<RK> kinds;
  for (tc::Var* p : params) kinds.push_back(regKindOf(reprOf(rtype(p->type()))));
  b->setParams(kinds);
  if (borrowedReceiver_) b->borrowReceiver();
  // Parameters that must live in cells move there.
  for (size_t i = 0; i < params.size(); ++i) {
    tc::Var* p = params[i];
    const RType* t = rtype(p->type());
    // A blank parameter keeps its register, so later ones stay at their positions, but there is no
    // name to look it up by.
    if (p->name().empty() || p->name() == "_") continue;
    if (isCellVar(p) && reprOf(t) != Repr::B) {
      VarLoc loc = declareVar(p);
      b->emit(Op::StoreT, loc.reg, uint16_t(i));
      // Extra carries the type for the StoreT before it, so the two must stay adjacent.
      b->emit(Op::Extra, b->type(t));
    } else {
      vars_[p] = VarLoc{uint16_t(i), false, t};
    }
  }
  for (size_t i = 0; i < results.size(); ++i) {
    tc::Var* r = results[i];
    const RType* t = resultTypes[i];
    VarLoc loc;
    if (r->name().empty() || r->name() == "_") {
      loc.type = t;
      loc.cell = false;
      loc.reg = b->newReg(regKindOf(reprOf(t)));
    } else {
      loc = declareVar(r);
    }
    // Registers start zeroed; record results need their box, unless unnamed results are
    // never read (every return gives values and no deferred call can end the function).
    bool named = !r->name().empty();
    if (!loc.cell && reprOf(t) == Repr::B && (named || anyDefer_)) b->emit(Op::Zero, loc.reg, b->type(t));
    resultVars.push_back(loc);
  }
}

// Prepares result types and the choice of tracked arrays once, before the passes, since neither
// depends on registers. bindParamsAndResults relies on resultTypes matching results by position.
std::shared_ptr<vm::Proto> FuncCompiler::compileFunction(const std::vector<tc::Var*>& params,
                                                         const std::vector<tc::Var*>& results, sx::BlockStmt* body) {
  resultTypes.clear();
  resultCTypes_.clear();
  for (tc::Var* r : results) {
    resultTypes.push_back(rtype(r->type()));
    resultCTypes_.push_back(r->type());
  }
  chooseTrackedArrays(body);
  return compileTwice(
      [&] {
        // Labels belong to one builder, so each pass makes its own.
        returnLabel = b->newLabel();
        block(body->list);
        b->bind(returnLabel);
        emitReturnSequence();
      },
      uint16_t(results.size()), [&] { bindParamsAndResults(params, results); });
}

void FuncCompiler::chooseTrackedArrays(sx::Node* body) {
  trackedArrays_.clear();
  // Arrays this large cost more to clear than to track; their elements must be plain words.
  constexpr size_t kMinWords = 32;
  std::unordered_set<const tc::Var*> found;
  const std::unordered_set<const tc::Var*>* arrays = &found;
  if (SyntaxFacts* facts = unit.memo.facts) {
    auto it = facts->indexOnlyArrays.find(body);
    // Only the finding from syntax is cached. The type tests below run for each compilation,
    // because in a generic body the array's type can depend on the type arguments.
    if (it == facts->indexOnlyArrays.end()) it = facts->indexOnlyArrays.emplace(body, indexOnlyLocalArrays(unit.info, body)).first;
    arrays = &it->second;
  } else {
    found = indexOnlyLocalArrays(unit.info, body);
  }
  for (const tc::Var* v : *arrays) {
    if (isCellVar(const_cast<tc::Var*>(v))) continue;
    const RType* t = rtype(v->type());
    const RType* u = t->underlying();
    // An array of 64 one-word integers passes, one of 16 is too small, and one whose elements hold
    // references is dropped by the next test.
    if (u->kind() != Kind::Array || t->contentWords() < kMinWords) continue;
    const RType* e = u->elem();
    if (e->isBoxedValue() || e->hasRefs() || e->valueWords() != 1) continue;
    trackedArrays_.insert(v);
  }
}

// Must be emitted after the results are in the return window and just before Ret, as both exits of
// emitReturnSequence do.
void FuncCompiler::recycleTrackedArrays() {
  for (auto [array, written] : trackedRegs_) b->emit(Op::RecycleArray, array, written);
}

// Called once the body is compiled, when hasDefer is known for all of it. The results are copied
// to a fresh window, so Ret finds them in consecutive registers whatever mix of cells and
// registers they live in.
void FuncCompiler::emitReturnSequence() {
  // Deferred calls run after the results are set and may change named results.
  if (hasDefer) b->emit(Op::RunDefers);
  uint16_t n = uint16_t(resultVars.size());
  uint16_t w = window(n);
  for (uint16_t i = 0; i < n; ++i) {
    const VarLoc& loc = resultVars[i];
    b->emit(Op::Clear, uint16_t(w + i));
    if (loc.cell) {
      // Reading the cell only now picks up what deferred calls stored in a named result.
      b->emitX(Op::LoadT, uint16_t(w + i), loc.reg, 0, b->type(loc.type));
    } else {
      move(loc.type, uint16_t(w + i), loc.reg);
    }
  }
  recycleTrackedArrays();
  b->emit(Op::Ret, w, n);
  releaseWindow(w);
  // The normal path ends at the Ret above and does not fall into this second exit. It reads the
  // results again, because the remaining deferred calls can change them.
  if (hasDefer) {
    // After a recovered panic the frame resumes here: remaining defers, then the results.
    b->markRecoverPoint();
    b->emit(Op::RunDefers);
    uint16_t w2 = window(n);
    for (uint16_t i = 0; i < n; ++i) {
      const VarLoc& loc = resultVars[i];
      b->emit(Op::Clear, uint16_t(w2 + i));
      if (loc.cell) {
        b->emitX(Op::LoadT, uint16_t(w2 + i), loc.reg, 0, b->type(loc.type));
      } else {
        move(loc.type, uint16_t(w2 + i), loc.reg);
      }
    }
    recycleTrackedArrays();
    b->emit(Op::Ret, w2, n);
    releaseWindow(w2);
  }
}

// Compiles code produced by a callback instead of a syntax body, with no parameters and no
// results. emit runs once per pass, so it must produce the same code each time and keep no
// register or label between calls.
std::shared_ptr<vm::Proto> FuncCompiler::compileCode(const std::function<void(FuncCompiler&)>& emit) {
  return compileTwice(
      [&] {
        returnLabel = b->newLabel();
        emit(*this);
        b->bind(returnLabel);
        emitReturnSequence();
      },
      0, [] {});
}

}  // namespace gointerp::compile
