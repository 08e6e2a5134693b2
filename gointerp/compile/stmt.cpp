// This file implements the compilation of statements: blocks, assignments, declarations, returns and branches.
#include "govalue/stack_guard.h"
#include "gointerp/compile/func_compiler.h"

namespace gointerp::compile {

using sx::NodeKind;
using sx::Token;

// Each statement is looked at together with the ones after it, since whether a variable can be
// borrowed depends on what follows. The variable has to be in borrowedVars_ before stmt compiles
// that statement, because stmt asks borrowedRead before it treats a := as an ordinary assignment.
void FuncCompiler::block(sx::NodeList<sx::Stmt> list) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (tc::Var* v = borrowableRead(list[i], list.subspan(i + 1))) borrowedVars_.insert(v);
    stmt(list[i]);
  }
}

// Writes the value in register src (of type from) to variable or place p, converting to interfaces.
void FuncCompiler::assignReg(const Place& p, uint16_t src, const RType* from) {
  if (p.kind == Place::Blank) return;
  // Wrapping is needed when a concrete value meets an interface place, as when an int goes into an
  // any variable. An interface value is stored as it is, without a second wrapper.
  if (p.type->kind() == Kind::Interface && from->kind() != Kind::Interface) {
    uint16_t t = temp(p.type);
    b->emit(Op::ToIface, t, src, b->type(from));
    store(p, t);
    return;
  }
  store(p, src);
}

// x = append(x, ...) on a register variable: the slice grows in place when its header is not shared.
bool FuncCompiler::appendInPlace(sx::Expr* lhs, sx::Expr* rhs, uint16_t reg) {
  auto* c = sx::As<sx::CallExpr>(unparen(rhs));
  auto* lid = sx::As<sx::Ident>(unparen(lhs));
  if (!c || !lid || c->args.empty()) return false;
  auto* fid = sx::As<sx::Ident>(unparen(c->fun));
  auto* bi = fid ? tc::As<tc::Builtin>(unit.info.ObjectOf(fid)) : nullptr;
  auto* first = sx::As<sx::Ident>(unparen(c->args[0]));
  if (!bi || bi->id != tc::BuiltinId::Append || !first) return false;
  // Objects are compared, not names: in an inner scope x := append(x, 1) names two variables, so
  // it is refused here and assign compiles it in the ordinary way. The same goes for x = append(y,
  // 1).
  if (unit.info.ObjectOf(first) != unit.info.ObjectOf(lid)) return false;
  const RType* et = typeOf(c)->underlying()->elem();
  // append(x, s...) has one operand holding all the new elements. The last operand of the
  // instruction is 1 when s is a string, as in append(bytes, "ab"...), and 0 when it is a slice.
  if (c->ellipsis) {
    bool str = tc::IsString(ctypeOf(c->args[1])->Underlying());
    b->emitX(Op::AppendSl, reg, expr(c->args[1]), 0, b->type(et), str ? 1 : 0);
    return true;
  }
  for (size_t i = 1; i < c->args.size(); ++i) {
    size_t mark = markTemps();
    uint16_t v = temp(et);
    valueTo(c->args[i], v, et);
    b->emitX(Op::Append, reg, v, 0, b->type(et));
    releaseTemps(mark);
  }
  return true;
}

// The two swaps are the same: the right side's copies, stored left to right, leave each element
// holding the other's value, and a record element keeps its box (the slot's storage) either way.
bool FuncCompiler::swapInPlace(sx::NodeList<sx::Expr> lhs, sx::NodeList<sx::Expr> rhs) {
  if (lhs.size() != 2 || rhs.size() != 2) return false;
  sx::IndexExpr* ix[4] = {sx::As<sx::IndexExpr>(unparen(lhs[0])), sx::As<sx::IndexExpr>(unparen(lhs[1])),
                          sx::As<sx::IndexExpr>(unparen(rhs[0])), sx::As<sx::IndexExpr>(unparen(rhs[1]))};
  // A variable, or nothing: evaluating it runs no code.
  auto var = [&](sx::Expr* e) -> tc::Var* {
    auto* id = sx::As<sx::Ident>(unparen(e));
    return id ? tc::As<tc::Var>(unit.info.ObjectOf(id)) : nullptr;
  };
  // Gives the value of a constant index, or nothing when the checker recorded no known constant
  // for the expression.
  auto constant = [&](sx::Expr* e) -> std::optional<int64_t> {
    const tc::TypeAndValue* tv = unit.info.TypeOf(e);
    if (!tv || tv->mode != tc::Mode::Constant || !tv->value.IsKnown()) return std::nullopt;
    return tv->value.ToInt().Int64Val();
  };
  // Variables match by object and constants by value, so a[0] and a[0x0] agree. Any other index,
  // such as a call f(), matches nothing: the general path then evaluates it as often as the source
  // writes it.
  auto sameIndex = [&](sx::Expr* a, sx::Expr* b) {
    if (tc::Var* v = var(a)) return v == var(b);
    std::optional<int64_t> ka = constant(a);
    return ka && ka == constant(b);
  };
  // All four operands must index one and the same variable, which lets the slice be evaluated
  // once. The null test comes first, so ix[0] is known to be set before the later rounds compare
  // with it.
  for (sx::IndexExpr* x : ix) {
    if (!x || !var(x->x) || var(x->x) != var(ix[0]->x)) return false;
  }
  if (!tc::As<tc::Slice>(ctypeOf(ix[0]->x)->Underlying())) return false;
  // In a[i], a[j] = a[j], a[i] the array holds a[i], a[j], a[j], a[i], so entry 0 has to agree
  // with entry 3 and entry 1 with entry 2. a[i], a[j] = a[i], a[j] fails this test unless i and j
  // are the same index.
  if (!sameIndex(ix[0]->index, ix[3]->index) || !sameIndex(ix[1]->index, ix[2]->index)) return false;
  size_t mark = markTemps();
  uint16_t s = expr(ix[0]->x), i = expr(ix[0]->index), j = expr(ix[1]->index);
  b->emitX(Op::SlSwap, s, i, j, b->type(typeOf(ix[0])));
  releaseTemps(mark);
  return true;
}

// Gives the place for one left side, declaring the variable first when := or var introduces it.
// For a declaration this has an effect: declareVar runs, so it must be called once per name.
FuncCompiler::Place FuncCompiler::defineOrPlace(sx::Expr* lhs, bool define) {
  if (define) {
    if (auto* id = sx::As<sx::Ident>(lhs)) {
      if (id->name == "_") return Place{};
      auto it = unit.info.defs.find(id);
      // A := may mix new and existing variables. In a, err := f() with err already declared in the
      // same scope, defs has an entry for a alone; err falls through to place and is assigned like
      // any other variable.
      if (it != unit.info.defs.end() && it->second) {
        auto* v = tc::As<tc::Var>(it->second);
        VarLoc loc = declareVar(v);
        Place p;
        p.kind = loc.cell ? Place::Deref : Place::Reg;
        p.base = loc.reg;
        p.type = loc.type;
        if (!loc.cell && reprOf(loc.type) == Repr::B) b->emit(Op::NewBox, loc.reg, b->type(loc.type));
        return p;
      }
    }
  }
  return place(lhs);
}

// Takes one of three routes: a single assignment, which writes straight into a register where it
// can; a parallel one with as many values as places; and one right side that yields several
// values. varDecl comes here too, with define set, for declarations that have values.
void FuncCompiler::assign(sx::NodeList<sx::Expr> lhs, sx::NodeList<sx::Expr> rhs, bool define) {
  if (lhs.size() == rhs.size()) {
    if (lhs.size() == 1) {
      sx::Expr* l = lhs[0];
      // x = append(x, ...) on a register variable appends in place.
      Place p = defineOrPlace(l, define);
      // The right side of _ = f() is still compiled for its effects, and its result is dropped.
      if (p.kind == Place::Blank) {
        expr(rhs[0]);
        return;
      }
      // The variable's own register receives the value, which saves a temporary and a store. Other
      // places, and the aliased ones excluded here, get the value only after it has been worked
      // out completely in a temporary.
      if (p.kind == Place::Reg && (reprOf(p.type) != Repr::B || !p.aliased)) {
        if (appendInPlace(l, rhs[0], p.base)) return;
        valueTo(rhs[0], p.base, p.type);
        return;
      }
      uint16_t v = temp(p.type);
      valueTo(rhs[0], v, p.type);
      store(p, v);
      return;
    }
    if (!define && swapInPlace(lhs, rhs)) return;
    // Parallel assignment: the operands of the left sides, then every right side, then the stores.
    std::vector<Place> places;
    // The operands are fixed before any store: i, a[i] = 1, 2 with i at 0 must write a[0], not
    // a[1]. The places collected so far are passed along, so that stablePlace knows which
    // variables will be assigned earlier.
    if (!define) {
      for (sx::Expr* l : lhs) places.push_back(stablePlace(place(l), l, places));
    }
    std::vector<uint16_t> vals;
    std::vector<const RType*> types;
    // Every right side gets a temporary of its own before the first store. With a = 1 and b = 2,
    // a, b = b, a first holds 2 and 1 in temporaries and then stores them, so neither store
    // disturbs the other's value.
    for (sx::Expr* r : rhs) {
      uint16_t v = temp(typeOf(r));
      exprTo(r, v);
      vals.push_back(v);
      types.push_back(typeOf(r));
    }
    for (size_t i = 0; i < lhs.size(); ++i) {
      assignReg(define ? defineOrPlace(lhs[i], define) : places[i], vals[i], types[i]);
    }
    return;
  }
  // One right side with several values: the left operands first, then the values, then the stores.
  std::vector<Place> places;
  // The one-argument stablePlace gets no list of earlier places, so it copies operands without
  // checking whether a copy could be spared.
  if (!define) {
    for (sx::Expr* l : lhs) places.push_back(stablePlace(place(l)));
  }
  std::vector<const RType*> types;
  std::vector<uint16_t> vals = multiValue(rhs[0], &types);
  for (size_t i = 0; i < lhs.size() && i < vals.size(); ++i) {
    assignReg(define ? defineOrPlace(lhs[i], true) : places[i], vals[i], types[i]);
  }
}

// Compiles a right side that yields several values and returns their registers, with the matching
// types in *types. It handles calls with any number of results and the two-valued forms m[k],
// x.(T) and <-ch; other expressions are an error.
std::vector<uint16_t> FuncCompiler::multiValue(sx::Expr* rhs, std::vector<const RType*>* types) {
  sx::Expr* r = unparen(rhs);
  std::vector<uint16_t> vals;
  types->clear();
  if (auto* call = sx::As<sx::CallExpr>(r)) {
    vals = FuncCompiler::call(call);
    auto* tuple = tc::As<tc::Tuple>(subst(unit.info.TypeOfExpr(call)));
    for (size_t i = 0; i < vals.size(); ++i) types->push_back(tuple ? rtype(tuple->At(i)) : nullptr);
    // Without a tuple type for the call, the null entries pushed above are replaced by the result
    // types of the callee's signature.
    if (!tuple) {
      auto* sig = tc::UnderAs<tc::Signature>(ctypeOf(call->fun));
      for (size_t i = 0; i < vals.size(); ++i) (*types)[i] = rtype(sig->results->At(i));
    }
    return vals;
  }
  // Comma-ok forms.
  uint16_t w = window(2);
  // The two registers of the window are adjacent: the instructions below are given w alone, the
  // value arrives in w and the ok flag in w + 1.
  b->emit(Op::Clear, w);
  b->emit(Op::Clear, uint16_t(w + 1));
  const RType* vt = nullptr;
  if (auto* ix = sx::As<sx::IndexExpr>(r)) {
    auto* mt = tc::UnderAs<tc::Map>(ctypeOf(ix->x));
    vt = rtype(mt->elem);
    uint16_t m = expr(ix->x);
    uint16_t k = temp(rtype(mt->key));
    valueTo(ix->index, k, rtype(mt->key));
    b->emitX(Op::MapGet2, w, m, k, b->type(rtype(ctypeOf(ix->x))));
  } else if (auto* ta = sx::As<sx::TypeAssertExpr>(r)) {
    vt = typeOf(ta->type);
    uint16_t x = expr(ta->x);
    // The instruction depends on the target: asserting to an interface is a question of methods,
    // while asserting to a concrete type is a question of type identity.
    b->emit(vt->kind() == Kind::Interface ? Op::AssertIOk : Op::AssertOk, w, x, b->type(vt));
  } else if (auto* u = sx::As<sx::UnaryExpr>(r); u && u->op == Token::Arrow) {
    vt = rtype(tc::UnderAs<tc::Chan>(ctypeOf(u->x))->elem);
    b->emit(Op::RecvOk, w, expr(u->x));
  } else {
    throw CompileError("unsupported multi-value expression");
  }
  // Both results leave the window before it is released, because the caller goes on using the
  // returned registers after that.
  uint16_t v = temp(vt), ok = temp(RK::Plain);
  take(vt, v, w);
  b->emit(Op::Move, ok, uint16_t(w + 1));
  releaseWindow(w);
  *types = {vt, govalue::types::Bool()};
  return {v, ok};
}

// A place whose operands do not change when variables are assigned before it is stored to.
FuncCompiler::Place FuncCompiler::stablePlace(Place p) {
  // Copies one operand into a temporary and makes the place refer to the copy, so a later change
  // of the original register no longer affects the store.
  auto pin = [&](uint16_t& r, RK kind) {
    uint16_t t = temp(kind);
    if (kind == RK::Ref) b->emit(Op::MoveRef, t, r);
    else if (kind == RK::Iface) b->emit(Op::MoveIface, t, r);
    else b->emit(Op::Move, t, r);
    r = t;
  };
  switch (p.kind) {
    case Place::SliceElem: pin(p.base, RK::Ref); pin(p.index, RK::Plain); break;
    case Place::ArrayElem: pin(p.base, RK::Ref); pin(p.index, RK::Plain); break;
    case Place::Field: pin(p.base, RK::Ref); break;
    case Place::Deref: pin(p.base, RK::Ref); break;
    case Place::MapElem: {
      pin(p.base, RK::Ref);
      break;
    }
    // A register place has to keep its register: with a copy as its base, the store would go to
    // the temporary and miss the variable.
    default: break;
  }
  return p;
}

// True when x names a variable of this frame that lives in register reg.
bool FuncCompiler::isOwnRegisterOf(sx::Expr* x, uint16_t reg) {
  auto* id = sx::As<sx::Ident>(unparen(x));
  auto* v = id ? tc::As<tc::Var>(unit.info.ObjectOf(id)) : nullptr;
  // A variable kept in a cell or a global does not have its value in a register of this frame, so
  // its operand register cannot be relied on as the variable's own.
  if (!v || isCellVar(v) || v->isGlobal()) return false;
  const VarLoc* loc = findVar(v);
  return loc && !loc->cell && loc->reg == reg;
}

// Copies only the operands that an earlier store of the same statement could change. In i, a[i] =
// 1, 2 the place of i comes before, so the index is copied while a keeps its register. In a[i], i
// = 2, 1 nothing comes before a[i], and neither operand is copied.
FuncCompiler::Place FuncCompiler::stablePlace(Place p, sx::Expr* l, const std::vector<Place>& before) {
  // Copying an operand costs a retain and a release per store; a variable's
  // register only changes when an earlier store of this statement assigns the variable.
  auto keeps = [&](sx::Expr* x, uint16_t reg) {
    if (!x || !isOwnRegisterOf(x, reg)) return false;
    for (const Place& q : before) {
      if (q.kind == Place::Reg && q.base == reg) return false;
    }
    return true;
  };
  sx::Expr* e = unparen(l);
  sx::Expr* baseX = nullptr;
  sx::Expr* indexX = nullptr;
  if (p.kind == Place::Field) {
    auto* sel = sx::As<sx::SelectorExpr>(e);
    const tc::Selection* s = sel ? unit.info.SelectionOf(sel) : nullptr;
    // With a longer path the field is reached through embedded fields, so the base is not simply
    // the variable x. baseX then stays null and the base is copied.
    if (s && s->index.size() == 1) baseX = sel->x;
  } else if (p.kind == Place::SliceElem || p.kind == Place::ArrayElem) {
    if (auto* ix = sx::As<sx::IndexExpr>(e)) {
      baseX = ix->x;
      indexX = ix->index;
    }
  } else if (p.kind == Place::Deref) {
    if (auto* st = sx::As<sx::StarExpr>(e)) baseX = st->x;
  }
  // keeps answers false for a null expression, so a left side whose shape was not recognized above
  // falls back to copying.
  const bool baseKept = keeps(baseX, p.base);
  const bool indexKept = keeps(indexX, p.index);
  auto pin = [&](uint16_t& r, RK kind) {
    uint16_t t = temp(kind);
    b->emit(kind == RK::Ref ? Op::MoveRef : Op::Move, t, r);
    r = t;
  };
  switch (p.kind) {
    case Place::SliceElem:
    case Place::ArrayElem:
      if (!baseKept) pin(p.base, RK::Ref);
      if (!indexKept) pin(p.index, RK::Plain);
      return p;
    case Place::Field:
    case Place::Deref:
      if (!baseKept) pin(p.base, RK::Ref);
      return p;
    default: return stablePlace(p);
  }
}

void FuncCompiler::varDecl(sx::GenDecl* d) {
  for (sx::Spec* sp : d->specs) {
    auto* vs = sx::As<sx::ValueSpec>(sp);
    if (!vs) continue;
    if (vs->values.empty()) {
      for (sx::Ident* id : vs->names) {
        auto it = unit.info.defs.find(id);
        // A blank name needs no variable, and without an initial value there is nothing to
        // evaluate either, so var _ T emits no code.
        if (id->name == "_" || it == unit.info.defs.end() || !it->second) continue;
        auto* v = tc::As<tc::Var>(it->second);
        VarLoc loc = declareVar(v);
        if (!loc.cell && trackedArrays_.count(v)) {
          // This register comes from newReg and not from temp because it must outlive the
          // declaration: stmt releases the temporaries when the statement ends. It is recorded
          // twice, by variable in writtenRegs_ and paired with the array's register in
          // trackedRegs_.
          uint16_t written = b->newReg(RK::Plain);
          b->emit(Op::ZeroArray, loc.reg, b->type(loc.type), written);
          writtenRegs_[v] = written;
          trackedRegs_.emplace_back(loc.reg, written);
        } else if (!loc.cell) {
          // The zeroing runs each time control passes the declaration, so a variable declared in a
          // loop body starts from zero on every pass, not from what the last pass left in the
          // register.
          b->emit(Op::Zero, loc.reg, b->type(loc.type));
        }
      }
      continue;
    }
    // The names are handed to assign as left sides of a definition, so var a, b = f() and var a, b
    // = 1, 2 share the code of :=. Conversion follows the declared type, so var e any = 1 wraps
    // the value.
    std::vector<sx::Expr*> lhs(vs->names.begin(), vs->names.end());
    assign(sx::NodeList<sx::Expr>(lhs.data(), lhs.size()), vs->values, true);
  }
}

void FuncCompiler::returnStmt(sx::ReturnStmt* r) {
  if (rangeFunc_) {
    // Out of a range loop's body: the loop returns with the values once the iterator is done.
    std::vector<const RType*> types;
    for (tc::Type* t : resultCTypes_) types.push_back(rtype(t));
    returnRegs(returnValues(r, types));
    return;
  }
  // The shortcut is closed when the function defers, since deferred calls run after the return
  // statement and may still change the results. It also demands the exact result type, because
  // nothing is converted on the way: a *T returned as an error goes through returnValues.
  if (!anyDefer_ && r->results.size() == 1 && resultTypes.size() == 1) {
    // return x of a register variable: the frame ends, so its register is the result.
    sx::Expr* x = unparen(r->results[0]);
    auto* id = sx::As<sx::Ident>(x);
    auto* v = id ? tc::As<tc::Var>(unit.info.ObjectOf(id)) : nullptr;
    const VarLoc* loc = v ? findVar(v) : nullptr;
    // A borrowed receiver is not this frame's to hand over.
    if (loc && !loc->cell && loc->type == resultTypes[0] && !isCellVar(v) && !(borrowedReceiver_ && loc->reg == 0)) {
      recycleTrackedArrays();
      b->emit(Op::Ret, loc->reg, 1);
      return;
    }
  }
  returnRegs(returnValues(r, resultTypes));
}

// Evaluates the operands of a return into registers, converted to the given result types. A bare
// return yields an empty list, which returnRegs takes to mean that the result variables already
// hold the values.
std::vector<uint16_t> FuncCompiler::returnValues(sx::ReturnStmt* r, const std::vector<const RType*>& types) {
  std::vector<uint16_t> vals;
  if (r->results.empty()) return vals;
  // return f() passes on several results at once. If f gives (int, error) and the function returns
  // (any, error), the int is wrapped for the first result and the error is passed on unchanged.
  if (r->results.size() == 1 && types.size() > 1) {
    vals = call(sx::As<sx::CallExpr>(unparen(r->results[0])));
    auto* sig = tc::UnderAs<tc::Signature>(ctypeOf(sx::As<sx::CallExpr>(unparen(r->results[0]))->fun));
    for (size_t i = 0; i < vals.size(); ++i) {
      const RType* from = rtype(sig->results->At(i));
      if (types[i]->kind() == Kind::Interface && from->kind() != Kind::Interface) {
        uint16_t t = temp(types[i]);
        b->emit(Op::ToIface, t, vals[i], b->type(from));
        vals[i] = t;
      }
    }
    return vals;
  }
  for (size_t i = 0; i < r->results.size(); ++i) {
    // Each value gets a temporary and no result variable is written yet, so return b, a with named
    // results a and b reads both old values before returnRegs stores them.
    uint16_t v = temp(types[i]);
    valueTo(r->results[i], v, types[i]);
    vals.push_back(v);
  }
  return vals;
}

void FuncCompiler::returnRegs(const std::vector<uint16_t>& vals) {
  if (rangeFunc_) {
    // The values go into the result variables of the enclosing function, and the code passed to
    // leaveRangeBody tells whether the return carried values or was bare.
    for (size_t i = 0; i < vals.size(); ++i) store(varPlace(rangeFunc_->results[i]), vals[i]);
    leaveRangeBody(vals.empty() ? kRangeBareReturn : kRangeReturn);
    return;
  }
  if (!vals.empty()) {
    if (!anyDefer_ && vals.size() == 1) {
      // By now the result has been evaluated, so expressions that read a tracked array are
      // finished with it. Recycling has to come before Ret, as nothing after Ret runs in this
      // frame.
      recycleTrackedArrays();
      b->emit(Op::Ret, vals[0], 1);
      return;
    }
    if (!anyDefer_) {
      // No deferred call can see the results: return them straight from a window.
      uint16_t n = uint16_t(vals.size());
      // Ret takes a first register and a count, so several results must lie side by side. The
      // values in vals may be in scattered registers and are therefore gathered in a window.
      uint16_t w = window(n);
      for (uint16_t i = 0; i < n; ++i) {
        b->emit(Op::Clear, uint16_t(w + i));
        take(resultTypes[i], uint16_t(w + i), vals[i]);
      }
      recycleTrackedArrays();
      b->emit(Op::Ret, w, n);
      releaseWindow(w);
      return;
    }
    // With deferred calls pending, the values are stored in the result variables, where a deferred
    // function can still read or change them before the code at returnLabel finishes the return.
    for (size_t i = 0; i < vals.size(); ++i) {
      const VarLoc& loc = resultVars[i];
      store(Place{loc.cell ? Place::Deref : Place::Reg, loc.reg, 0, loc.type, nullptr}, vals[i]);
    }
  }
  // Reached by returns in functions that defer and by every bare return outside a range body. A
  // bare return stores nothing beforehand.
  b->jump(Op::Jmp, 0, returnLabel);
}

void FuncCompiler::pushLoop(sx::Stmt* s, FunctionBuilder::Label brk, FunctionBuilder::Label cont, bool isLoop) {
  LoopLabels l;
  l.label = pendingLabel_;
  // The label belongs to this entry alone. Were it left pending, a loop nested inside would take
  // it as well, and since branchTo searches from the innermost entry, a labelled break would leave
  // the wrong loop.
  pendingLabel_ = {};
  l.breakTo = brk;
  l.continueTo = cont;
  l.isLoop = isLoop;
  (void)s;
  loops.push_back(l);
}

void FuncCompiler::branch(sx::BranchStmt* br) { branchTo(br->tok, br->label ? br->label->name : std::string_view()); }

void FuncCompiler::branchTo(Token tok, std::string_view label) {
  if (tok == Token::Fallthrough) {
    if (!fallthroughTo) throw CompileError("fallthrough outside a switch");
    b->jump(Op::Jmp, 0, *fallthroughTo);
    return;
  }
  if (tok == Token::Goto) {
    // A label outside the range body cannot be jumped to from here, because the body is compiled
    // as a function of its own. The branch is recorded and the body left with a code that
    // identifies it.
    if (rangeFunc_ && !rangeFunc_->innerLabels.count(label)) {
      rangeFunc_->exits.push_back({tok, label});
      // The code is the base plus the entry's position in exits, computed after the push: the
      // first exit gives kRangeExitBase + 0, the second kRangeExitBase + 1. The order of exits
      // must therefore not change afterwards.
      leaveRangeBody(kRangeExitBase + int64_t(rangeFunc_->exits.size()) - 1);
      return;
    }
    b->jump(Op::Jmp, 0, gotoLabel(label));
    return;
  }
  bool isBreak = tok == Token::Break;
  for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
    // A label must match exactly. Without one, break takes the innermost entry of whatever kind,
    // while continue passes over entries that are not loops: in for { switch { default: continue }
    // } it skips the switch and reaches the for.
    if (!label.empty() ? it->label == label : (isBreak || it->isLoop)) {
      b->jump(Op::Jmp, 0, isBreak ? it->breakTo : it->continueTo);
      return;
    }
  }
  if (rangeFunc_) {
    // A loop or switch around the range loop: the enclosing function takes the branch.
    rangeFunc_->exits.push_back({tok, label});
    leaveRangeBody(kRangeExitBase + int64_t(rangeFunc_->exits.size()) - 1);
    return;
  }
  throw CompileError("branch target not found");
}

// Compiles one statement, calling itself for nested ones. Temporaries made on the way are given
// back at the end, so a register that must last longer cannot be one of them.
void FuncCompiler::stmt(sx::Stmt* s) {
  govalue::checkStack();  // nesting as deep as the source's
  if (source_) b->setLine(uint32_t(source_->Line(sx::NodePos(s))));
  size_t mark = markTemps();
  switch (s->kind) {
    case NodeKind::EmptyStmt: break;
    case NodeKind::ExprStmt: {
      sx::Expr* x = unparen(static_cast<sx::ExprStmt*>(s)->x);
      if (auto* c = sx::As<sx::CallExpr>(x)) {
        // The flag is meant for the very next call compiled, so it is set directly before it. It
        // says that nobody will read the results of this call statement.
        discardNextCallResults = true;
        call(c);
      }
      else expr(x);
      break;
    }
    case NodeKind::DeclStmt: {
      auto* d = sx::As<sx::GenDecl>(static_cast<sx::DeclStmt*>(s)->decl);
      // Constant and type declarations need no instructions here and are passed over.
      if (d && d->tok == Token::Var) varDecl(d);
      break;
    }
    case NodeKind::AssignStmt: {
      auto* a = static_cast<sx::AssignStmt*>(s);
      // When borrowedRead accepts the definition, the ordinary assignment is left out altogether.
      if (a->tok == Token::Define && borrowedRead(a)) break;
      if (a->tok == Token::Assign || a->tok == Token::Define) {
        assign(a->lhs, a->rhs, a->tok == Token::Define);
      } else {
        opAssign(a->lhs[0], a->tok, a->rhs[0]);
      }
      break;
    }
    case NodeKind::IncDecStmt: {
      auto* i = static_cast<sx::IncDecStmt*>(s);
      opAssign(i->x, i->tok == Token::Inc ? Token::Add : Token::Sub, nullptr);
      break;
    }
    case NodeKind::BlockStmt: block(static_cast<sx::BlockStmt*>(s)->list); break;
    case NodeKind::IfStmt: {
      auto* i = static_cast<sx::IfStmt*>(s);
      if (i->init) stmt(i->init);
      auto elseL = b->newLabel(), end = b->newLabel();
      // Jumps to elseL when the condition is false. Without an else branch no jump to end is
      // emitted, and both labels are bound at the same spot after the body.
      condJump(i->cond, false, elseL);
      block(i->body->list);
      if (i->else_) b->jump(Op::Jmp, 0, end);
      b->bind(elseL);
      if (i->else_) stmt(i->else_);
      b->bind(end);
      break;
    }
    case NodeKind::ForStmt: forStmt(static_cast<sx::ForStmt*>(s)); break;
    case NodeKind::RangeStmt: rangeStmt(static_cast<sx::RangeStmt*>(s)); break;
    case NodeKind::SwitchStmt: switchStmt(static_cast<sx::SwitchStmt*>(s)); break;
    case NodeKind::TypeSwitchStmt: typeSwitchStmt(static_cast<sx::TypeSwitchStmt*>(s)); break;
    case NodeKind::SelectStmt: selectStmt(static_cast<sx::SelectStmt*>(s)); break;
    case NodeKind::ReturnStmt: returnStmt(static_cast<sx::ReturnStmt*>(s)); break;
    case NodeKind::BranchStmt: branch(static_cast<sx::BranchStmt*>(s)); break;
    case NodeKind::LabeledStmt: {
      auto* l = static_cast<sx::LabeledStmt*>(s);
      // The name is left for pushLoop to pick up, so that break and continue can find it, and the
      // goto label is bound ahead of the statement's code. Clearing it afterwards keeps a label on
      // a plain statement from sticking to a later loop.
      pendingLabel_ = l->label->name;
      b->bind(gotoLabel(pendingLabel_));
      stmt(l->stmt);
      pendingLabel_ = {};
      break;
    }
    case NodeKind::GoStmt: goOrDefer(static_cast<sx::GoStmt*>(s)->call, true); break;
    case NodeKind::DeferStmt: goOrDefer(static_cast<sx::DeferStmt*>(s)->call, false); break;
    case NodeKind::SendStmt: {
      auto* ss = static_cast<sx::SendStmt*>(s);
      const RType* et = rtype(tc::UnderAs<tc::Chan>(ctypeOf(ss->chan))->elem);
      // The channel is evaluated before the value, and the value is converted to the channel's
      // element type, so sending an int on a chan any sends an interface.
      uint16_t ch = expr(ss->chan);
      uint16_t v = temp(et);
      valueTo(ss->value, v, et);
      b->emit(Op::Send, ch, v);
      break;
    }
    default: throw CompileError(std::string("unsupported statement ") + std::string(sx::NodeKindName(s->kind)));
  }
  releaseTemps(mark);
}

}  // namespace gointerp::compile
