// This file implements calls: static, closure, method, interface and native calls, receivers, go and defer.
#include "gointerp/compile/func_compiler.h"
#include "gointerp/bind/window_native.h"
#include "gointerp/vm/print.h"

namespace gointerp::compile {

// The pointee of a pointer type; other types as they are.
static tc::Type* derefT(tc::Type* t) {
  if (auto* p = tc::As<tc::Pointer>(t->Underlying())) return p->elem;
  return t;
}

// How a call reaches its callee, once the receiver (if any) is in the window.
struct Callee {
  // Native: a native called on its registers (CallN), without a function value.
  enum Kind { Static, Value, Interface, Native } kind = Value;
  vm::FuncSlot* slot = nullptr;
  uint32_t native = 0;
  uint16_t fnReg = 0;
  uint16_t site = 0;
  bool hasReceiver = false;
  tc::Signature* sig = nullptr;
};

namespace {

// The identifier naming a function: f, pkg.f, or f[T] (instantiated explicitly).
const sx::Ident* funcIdent(sx::Expr* fun) {
  fun = unparen(fun);
  if (auto* ix = sx::As<sx::IndexExpr>(fun)) fun = unparen(ix->x);
  if (auto* ixl = sx::As<sx::IndexListExpr>(fun)) fun = unparen(ixl->x);
  if (auto* id = sx::As<sx::Ident>(fun)) return id;
  if (auto* sel = sx::As<sx::SelectorExpr>(fun)) return sel->sel;
  return nullptr;
}

tc::Func* staticFunc(const tc::Info& info, sx::Expr* fun) {
  fun = unparen(fun);
  if (auto* ix = sx::As<sx::IndexExpr>(fun)) {
    if (auto* f = staticFunc(info, ix->x)) return f;
  }
  if (auto* ixl = sx::As<sx::IndexListExpr>(fun)) return staticFunc(info, ixl->x);
  fun = unparen(fun);
  if (auto* id = sx::As<sx::Ident>(fun)) return tc::As<tc::Func>(info.ObjectOf(id));
  if (auto* sel = sx::As<sx::SelectorExpr>(fun)) {
    if (!info.SelectionOf(sel)) return tc::As<tc::Func>(info.ObjectOf(sel->sel));
  }
  return nullptr;
}

}  // namespace

uint16_t FuncCompiler::funcValue(sx::Expr* e) {
  e = unparen(e);
  uint16_t r = temp(RK::Ref);
  if (tc::Func* f = staticFunc(unit.info, e)) {
    if (!f->nativeKey.empty()) {
      const govalue::Value* v = unit.prog.native(f->nativeKey);
      if (!v) throw CompileError("no native implementation of " + f->nativeKey);
      Reg k{};
      k.w0.obj = v->object();
      b->emitBx(Op::LoadKRef, r, b->constWords(k));
      return r;
    }
    b->emitBx(Op::FuncRef, r, b->func(slotFor(f, funcIdent(e), nullptr)));
    return r;
  }
  if (auto* lit = sx::As<sx::FuncLit>(e)) {
    auto* sig = tc::UnderAs<tc::Signature>(ctypeOf(lit));
    FuncCompiler child(unit, name_ + ".func" + std::to_string(++closureCount_), rtype(sig), this);
    child.literal_ = lit;
    // The body refers to the declared parameters, not to a substituted signature's copies.
    auto* declSig = tc::UnderAs<tc::Signature>(unit.info.TypeOfExpr(lit));
    std::vector<tc::Var*> params = declaredVars(unit.info, nullptr, lit->type, declSig ? declSig : sig, false);
    std::vector<tc::Var*> results = declaredVars(unit.info, nullptr, lit->type, declSig ? declSig : sig, true);
    std::shared_ptr<vm::Proto> p = child.compileFunction(params, results, lit->body);
    for (size_t i = 0; i < child.upvalueVars_.size(); ++i) {
      tc::Var* v = child.upvalueVars_[i];
      uint16_t reg;
      if (const VarLoc* loc = findVar(v)) {
        reg = loc->reg;
      } else {
        reg = temp(capturesReference(v) ? RK::Ref : RK::Plain);
        b->emit(Op::Upval, reg, upvalue(v));
      }
      p->captures[i].reg = reg;
    }
    b->emitBx(Op::Closure, r, b->child(p));
    return r;
  }
  if (auto* sel = sx::As<sx::SelectorExpr>(e)) {
    const tc::Selection* s = unit.info.SelectionOf(sel);
    if (s && s->kind == tc::SelectionKind::MethodExpr) {
      auto* m = tc::As<tc::Func>(s->obj);
      tc::Type* recvT = ctypeOf(sel->x);
      if (tc::IsInterface(recvT)) {
        // I.m: a function taking the interface first, calling the method dynamically.
        std::vector<const RType*> ps, rs;
        FunctionBuilder tb = methodExprBuilder(sel, ps, rs);
        // The callee consumes the arguments: they need no clean-up here.
        std::vector<RK> kinds(ps.size(), RK::Plain);
        tb.setParams(kinds);
        std::string pkgPath = m->Exported() || !m->pkg() ? "" : m->pkg()->path();
        tb.emit(Op::CallI, 0, tb.methodSite(m->name(), pkgPath));
        tb.emit(Op::Ret, 0, uint16_t(rs.size()));
        b->emitBx(Op::Closure, r, b->child(tb.finish(uint16_t(rs.size()))));
        return r;
      }
      if (m->ifaceRecv && !tc::IsInterface(recvT)) {
        // T.m for a type parameter's constraint method: the concrete type's method.
        bool recvIsPtr = tc::As<tc::Pointer>(recvT->Underlying()) != nullptr;
        const RType* rt = rtype(recvT);
        const RType* holder = recvIsPtr ? rt->elem() : rt;
        std::string pkgPath = m->Exported() || !m->pkg() ? "" : m->pkg()->path();
        const govalue::Method* gm = rt->findMethod(m->name(), pkgPath);
        if (!gm || !gm->impl) throw CompileError("method " + m->name() + " not found on " + rt->string());
        if (recvIsPtr && !gm->pointerReceiver) {
          derefThunk(sel, holder, nullptr, gm->impl.get(), r);
          return r;
        }
        Reg k{};
        k.w0.obj = gm->impl.get();
        b->emitBx(Op::LoadKRef, r, b->constWords(k));
        return r;
      }
      if (s->index.size() > 1) {
        // A method promoted through embedding: the forwarding method attached to the type.
        bool recvIsPtr = tc::As<tc::Pointer>(recvT->Underlying()) != nullptr;
        const RType* rt = rtype(recvT);
        const RType* holder = recvIsPtr ? rt->elem() : rt;
        attachPromotedMethods(unit.prog, const_cast<RType*>(holder));
        std::string pkgPath = m->Exported() || !m->pkg() ? "" : m->pkg()->path();
        const govalue::Method* gm = holder->findDeclaredMethod(m->name(), pkgPath);
        if (gm && gm->impl && recvIsPtr && !gm->pointerReceiver) {
          derefThunk(sel, holder, nullptr, gm->impl.get(), r);
          return r;
        }
        if (!gm || !gm->impl || gm->pointerReceiver != recvIsPtr) {
          // Not attached yet (the methods of generic instances are compiled after this
          // body): a function that finds the method by name on the receiver when called.
          std::vector<const RType*> ps, rs;
          FunctionBuilder tb = methodExprBuilder(sel, ps, rs);
          std::vector<RK> kinds;
          for (const RType* p : ps) kinds.push_back(regKindOf(reprOf(p)));
          tb.setParams(kinds);
          uint16_t w = tb.newWindow(uint16_t(std::max(ps.size(), rs.size()) + 1));
          tb.emit(Op::Clear, w);
          tb.emit(Op::ToIface, w, 0, tb.type(rt));
          emitForwardedParams(tb, ps, w);
          tb.emit(Op::CallI, w, tb.methodSite(m->name(), pkgPath));
          tb.emit(Op::Ret, w, uint16_t(rs.size()));
          b->emitBx(Op::Closure, r, b->child(tb.finish(uint16_t(rs.size()))));
          return r;
        }
        Reg k{};
        k.w0.obj = gm->impl.get();
        b->emitBx(Op::LoadKRef, r, b->constWords(k));
        return r;
      }
      if (tc::As<tc::Pointer>(recvT->Underlying()) && !m->hasPtrRecv) {
        // (*T).m for a value method: a function taking the pointer, calling m on the pointee.
        derefThunk(sel, rtype(tc::As<tc::Pointer>(recvT->Underlying())->elem),
                   slotFor(m, sel->sel, tc::As<tc::Pointer>(recvT->Underlying())->elem), nullptr, r);
        return r;
      }
      b->emitBx(Op::FuncRef, r, b->func(slotFor(m, sel->sel, recvT)));
      return r;
    }
    if (s && s->kind == tc::SelectionKind::MethodVal) {
      auto* m = tc::As<tc::Func>(s->obj);
      if (tc::IsInterface(ctypeOf(sel->x)) && s->index.size() == 1) {
        std::string pkgPath = m->Exported() || !m->pkg() ? "" : m->pkg()->path();
        b->emit(Op::BindI, r, expr(sel->x), b->methodSite(m->name(), pkgPath));
        return r;
      }
      if (m->ifaceRecv && s->index.size() == 1) {
        // A constraint's method on a type parameter, now a concrete value: bound through an
        // interface holding it, as calls of such methods are made.
        std::string pkgPath = m->Exported() || !m->pkg() ? "" : m->pkg()->path();
        uint16_t boxed = temp(govalue::types::Any());
        b->emit(Op::Clear, boxed);
        b->emit(Op::ToIface, boxed, expr(sel->x), b->type(typeOf(sel->x)));
        b->emit(Op::BindI, r, boxed, b->methodSite(m->name(), pkgPath));
        return r;
      }
      const RType* recvT = nullptr;
      if (s->index.size() > 1) {
        // Promoted: the receiver's type comes from the embedded field (the method's
        // own receiver may name type parameters of a generic embedded type).
        tc::Type* ct = derefT(ctypeOf(sel->x));
        for (size_t i = 0; i + 1 < s->index.size(); ++i) {
          auto* st = tc::As<tc::Struct>(ct->Underlying());
          ct = subst(st->fields[size_t(s->index[i])]->type());
          if (i + 2 < s->index.size()) ct = derefT(ct);
        }
        if (tc::IsInterface(ct)) recvT = rtype(ct);
        else recvT = m->hasPtrRecv ? govalue::pointerTo(rtype(derefT(ct))) : rtype(derefT(ct));
      } else {
        recvT = rtype(m->sig()->recv->type());
      }
      uint16_t recv = temp(recvT);
      receiverTo(sel, s, m, recv);
      if (recvT->kind() == govalue::Kind::Interface) {
        // A method of an embedded interface field: bound to the field's dynamic value.
        std::string pkgPath = m->Exported() || !m->pkg() ? "" : m->pkg()->path();
        b->emit(Op::BindI, r, recv, b->methodSite(m->name(), pkgPath));
        return r;
      }
      uint16_t fn = temp(RK::Ref);
      b->emitBx(Op::FuncRef, fn, b->func(slotFor(m, sel->sel, ctypeOf(sel->x))));
      b->emitX(Op::Bind, r, recv, fn, b->type(recvT));
      return r;
    }
  }
  if (auto* id = sx::As<sx::Ident>(e); id && tc::As<tc::Func>(unit.info.ObjectOf(id))) {
    throw CompileError("function " + std::string(id->name) + " has no value here");
  }
  // A function in a variable: the variable's register (it outlives the call).
  return expr(e);
}

// A builder for the function a method expression yields; ps and rs receive its parameter and result types.
FunctionBuilder FuncCompiler::methodExprBuilder(sx::SelectorExpr* sel, std::vector<const RType*>& ps,
                                                std::vector<const RType*>& rs) {
  auto* fsig = tc::UnderAs<tc::Signature>(ctypeOf(sel));
  for (tc::Var* p : fsig->params->vars) ps.push_back(rtype(p->type()));
  for (tc::Var* res : fsig->results->vars) rs.push_back(rtype(res->type()));
  return FunctionBuilder(name_ + ".methodexpr", govalue::funcOf(ps, rs, fsig->variadic));
}

// For (*T).m with a value method: a function taking the pointer that calls the method
// (a slot, or a function object) on a copy of the pointee. The function value goes to r.
void FuncCompiler::derefThunk(sx::SelectorExpr* sel, const RType* valT, vm::FuncSlot* slot, govalue::FuncObj* fn,
                              uint16_t r) {
  std::vector<const RType*> ps, rs;
  FunctionBuilder tb = methodExprBuilder(sel, ps, rs);
  std::vector<RK> kinds;
  for (const RType* p : ps) kinds.push_back(regKindOf(reprOf(p)));
  tb.setParams(kinds);
  uint16_t fnReg = tb.newReg(RK::Ref);
  uint16_t w = tb.newWindow(uint16_t(std::max(ps.size(), rs.size()) + 1));
  tb.emit(Op::Clear, w);
  Repr vr = reprOf(valT);
  if (vr == Repr::W) tb.emit(Op::LoadW, w, 0);
  else if (vr == Repr::R) tb.emit(Op::LoadR, w, 0);
  else if (vr == Repr::I) tb.emit(Op::LoadI, w, 0);
  else tb.emitX(Op::LoadT, w, 0, 0, tb.type(valT));
  emitForwardedParams(tb, ps, w);
  if (slot) {
    tb.emitBx(Op::Call, w, tb.func(slot));
  } else {
    Reg k{};
    k.w0.obj = fn;
    tb.emitBx(Op::LoadKRef, fnReg, tb.constWords(k));
    tb.emit(Op::CallV, w, fnReg);
  }
  tb.emit(Op::Ret, w, uint16_t(rs.size()));
  b->emitBx(Op::Closure, r, b->child(tb.finish(uint16_t(rs.size()))));
}

// Puts the receiver of method m selected by sel into window register w.
// Walks the embedded fields of a promoted selection up to the last one:
// the register holding the box that contains it, its word offset and its type.
struct EmbeddedField {
  uint16_t parent = 0;
  uint16_t offset = 0;
  tc::Type* type = nullptr;
};

bool FuncCompiler::receiverTo(sx::SelectorExpr* sel, const tc::Selection* s, tc::Func* m, uint16_t w, bool share,
                              bool lend) {
  tc::Type* xt = ctypeOf(sel->x);
  if (s->index.size() <= 1) {
    // The receiver is x itself.
    bool isPtr = tc::As<tc::Pointer>(xt->Underlying()) != nullptr;
    const RType* vt = rtype(derefT(xt));
    if (m->hasPtrRecv) {
      // A method that keeps its receiver variable as it is may be lent the pointer.
      const bool lendPtr = lend && (isPtr || reprOf(vt) == Repr::B) && receiverKept(unit, m);
      if (isPtr && lendPtr) b->emit(Op::Move, w, expr(sel->x));
      else if (isPtr) exprTo(sel->x, w);
      else if (reprOf(vt) == Repr::B) b->emit(lendPtr ? Op::Move : Op::MoveRef, w, boxOf(sel->x));
      else addressOf(sel->x, w);
      return lendPtr;
    } else if (isPtr) {
      uint16_t p = expr(sel->x);
      if (share && reprOf(vt) == Repr::B && receiverReadOnly(unit, m)) {
        // The method only reads its receiver: it may share the record (lent to a direct call).
        b->emit(Op::NilCheck, p);
        b->emit(lend ? Op::Move : Op::MoveRef, w, p);
        return lend;
      } else if (reprOf(vt) == Repr::B) {
        b->emitX(Op::LoadT, w, p, 0, b->type(vt));
      } else {
        Place pl{Place::Deref, p, 0, vt, nullptr};
        take(vt, w, loadPlace(pl));
      }
    } else if (share && reprOf(vt) == Repr::B && receiverReadOnly(unit, m)) {
      b->emit(lend ? Op::Move : Op::MoveRef, w, expr(sel->x));
      return lend;
    } else {
      exprTo(sel->x, w);
    }
    return false;
  }
  EmbeddedField f = embeddedField(sel, s);
  tc::Type* ft = f.type;
  const RType* frt = rtype(ft);
  bool isPtr = tc::As<tc::Pointer>(ft->Underlying()) != nullptr;
  const RType* vt = rtype(derefT(ft));
  if (frt->kind() == govalue::Kind::Interface) {
    b->emit(Op::GetFI, w, f.parent, f.offset);
    return false;
  }
  if (m->hasPtrRecv) {
    if (isPtr || reprOf(vt) == Repr::B) {
      // The field holds the pointer, or is a record whose box is its address.
      b->emit(Op::GetFR, w, f.parent, f.offset);
    } else {
      b->emit(Op::AddrF, w, f.parent, f.offset);
    }
    return false;
  }
  if (isPtr) {
    uint16_t p = temp(RK::Plain);
    b->emit(Op::GetFW, p, f.parent, f.offset);
    if (reprOf(vt) == Repr::B) {
      b->emitX(Op::LoadT, w, p, 0, b->type(vt));
    } else {
      Place pl{Place::Deref, p, 0, vt, nullptr};
      take(vt, w, loadPlace(pl));
    }
    return false;
  }
  Place pl{Place::Field, f.parent, f.offset, frt, nullptr};
  take(frt, w, loadPlace(pl));
  return false;
}

bool FuncCompiler::lendableReceiver(sx::SelectorExpr* sel, const tc::Selection* s, tc::Func* m) {
  if (s->index.size() > 1) return false;
  tc::Type* xt = ctypeOf(sel->x);
  const bool isPtr = tc::As<tc::Pointer>(xt->Underlying()) != nullptr;
  const bool record = reprOf(rtype(derefT(xt))) == Repr::B;
  if (m->hasPtrRecv) return (isPtr || record) && receiverKept(unit, m);
  return record && receiverReadOnly(unit, m);
}

EmbeddedField FuncCompiler::embeddedField(sx::SelectorExpr* sel, const tc::Selection* s) {
  EmbeddedField f;
  uint16_t cur = boxOf(sel->x);
  tc::Type* ct = derefT(ctypeOf(sel->x));
  for (size_t i = 0; i + 1 < s->index.size(); ++i) {
    auto* st = tc::As<tc::Struct>(ct->Underlying());
    tc::Type* ft = subst(st->fields[size_t(s->index[i])]->type());
    uint16_t off = uint16_t(fieldOffset(rtype(ct), s->index[i]));
    if (i + 2 == s->index.size()) {
      f.parent = cur;
      f.offset = off;
      f.type = ft;
      break;
    }
    uint16_t next = temp(RK::Plain);
    b->emit(tc::As<tc::Pointer>(ft->Underlying()) ? Op::GetFW : Op::GetFB, next, cur, off);
    cur = next;
    ct = derefT(ft);
  }
  return f;
}

std::vector<uint16_t> FuncCompiler::call(sx::CallExpr* e, uint16_t dstReg) {
  const bool discard = std::exchange(discardNextCallResults, false);
  const tc::TypeAndValue* ftv = unit.info.TypeOf(e->fun);
  if (ftv && ftv->IsType()) {
    // A conversion.
    const RType* to = typeOf(e);
    if (isNilExpr(e->args[0])) {
      uint16_t dst = dstReg != 0xFFFF ? dstReg : temp(to);
      b->emit(Op::Zero, dst, b->type(to));
      return {dst};
    }
    const RType* from = typeOf(e->args[0]);
    uint16_t src = expr(e->args[0]);
    uint16_t dst = temp(to);
    convertTo(src, from, to, dst);
    return {dst};
  }
  sx::Expr* fun = unparen(e->fun);
  if (auto* id = sx::As<sx::Ident>(fun)) {
    if (auto* bi = tc::As<tc::Builtin>(unit.info.ObjectOf(id))) {
      std::vector<uint16_t> multi;
      uint16_t r = builtinCall(e, bi->id, &multi, dstReg);
      if (!multi.empty()) return multi;
      if (r == 0xFFFF) return {};
      return {r};
    }
  }
  Callee c;
  c.sig = tc::UnderAs<tc::Signature>(ctypeOf(fun));
  if (!c.sig) throw CompileError("call of a non-function");
  sx::SelectorExpr* methodSel = nullptr;
  const tc::Selection* sel = nullptr;
  tc::Func* method = nullptr;
  bool typeParamRecv = false;
  tc::Func* sf = staticFunc(unit.info, fun);
  const vm::Native* fast = nullptr;
  if (sf && !sf->nativeKey.empty()) {
    const govalue::Value* v = unit.prog.native(sf->nativeKey);
    fast = v ? bind::registerEntry(v->object()) : nullptr;
  }
  if (sf && sf->nativeKey.empty()) {
    c.kind = Callee::Static;
    c.slot = slotFor(sf, funcIdent(fun), nullptr);
  } else if (fast) {
    c.kind = Callee::Native;
    c.native = b->native(*fast);
  } else if (auto* se = sx::As<sx::SelectorExpr>(fun);
             se && (sel = unit.info.SelectionOf(se)) && sel->kind == tc::SelectionKind::MethodVal) {
    methodSel = se;
    method = tc::As<tc::Func>(sel->obj);
    c.hasReceiver = true;
    tc::Type* recvT = ctypeOf(se->x);
    bool viaInterface = tc::IsInterface(recvT) && sel->index.size() == 1;
    if (method->ifaceRecv && !tc::IsInterface(recvT) && sel->index.size() == 1) {
      // A constraint's method on a type parameter: after substitution the receiver is
      // concrete; the call goes through an interface holding it.
      c.kind = Callee::Interface;
      std::string pkgPath = method->Exported() || !method->pkg() ? "" : method->pkg()->path();
      c.site = b->methodSite(method->name(), pkgPath);
      typeParamRecv = true;
    }
    if (!typeParamRecv && sel->index.size() > 1) {
      // A method promoted from an embedded interface is called through it.
      tc::Type* ct = derefT(recvT);
      for (size_t i = 0; i + 1 < sel->index.size(); ++i) {
        auto* st = tc::As<tc::Struct>(ct->Underlying());
        ct = subst(st->fields[size_t(sel->index[i])]->type());
        if (i + 2 < sel->index.size()) ct = derefT(ct);
      }
      viaInterface = tc::IsInterface(ct);
    }
    if (viaInterface) {
      c.kind = Callee::Interface;
      std::string pkgPath = method->Exported() || !method->pkg() ? "" : method->pkg()->path();
      c.site = b->methodSite(method->name(), pkgPath);
    } else if (!typeParamRecv) {
      c.kind = Callee::Static;
      c.slot = slotFor(method, se->sel, ctypeOf(se->x));
    }
  } else {
    c.kind = Callee::Value;
    c.fnReg = funcValue(fun);
  }
  // A body of another package that only hands its parameters to a native: the native is called here.
  const NativeForward* forward = nullptr;
  const vm::Native* forwardEntry = nullptr;
  if (c.kind == Callee::Static) {
    uint16_t r;
    if (inlineCall(e, method ? method : sf, methodSel, sel, c.slot, dstReg, &r)) return {r};
    if ((method ? method : sf)->pkg() != &unit.pkg && (forward = unit.prog.nativeForward(c.slot))) {
      const govalue::Value* v = unit.prog.native(forward->nativeKey);
      forwardEntry = v ? bind::registerEntry(v->object()) : nullptr;
      if (!forwardEntry) forward = nullptr;
    }
  }

  // The window: receiver, parameters; results come back in its first registers.
  const size_t nparams = c.sig->params->Len();
  const size_t nresults = c.sig->results->Len();
  const uint16_t first = c.hasReceiver ? 1 : 0;
  bool lent = false;
  uint16_t w = window(uint16_t(std::max(nparams + first, nresults) + 1));
  if (c.hasReceiver) {
    if (c.kind == Callee::Interface) {
      b->emit(Op::Clear, w);
      if (typeParamRecv) {
        const RType* rt = typeOf(methodSel->x);
        b->emit(Op::ToIface, w, expr(methodSel->x), b->type(rt));
      } else if (sel->index.size() > 1) {
        receiverTo(methodSel, sel, method, w);
      } else {
        exprTo(methodSel->x, w);
      }
    } else {
      // A direct call may be lent a shared receiver: the register it comes from outlives the call.
      // A lent receiver is a plain word written over the window register, which needs no clearing.
      // A native takes its arguments over: it is never lent one.
      const bool mayLend = c.kind == Callee::Static && !forward && lendableReceiver(methodSel, sel, method);
      if (!mayLend) b->emit(Op::Clear, w);
      lent = receiverTo(methodSel, sel, method, w, true, c.kind == Callee::Static && !forward);
      if (mayLend && !lent) throw CompileError("receiver of " + method->name() + " was to be lent");
    }
  }
  argumentsTo(e, c.sig, uint16_t(w + first));
  if (forward) return forwardedNativeCall(*forward, *forwardEntry, c.sig, w, dstReg, discard);
  // A call through a value or an interface puts its one plain result where it goes itself.
  uint16_t resultTo = 0xFFFF;
  if ((c.kind == Callee::Value || c.kind == Callee::Interface) && nresults == 1 &&
      reprOf(rtype(c.sig->results->At(0))) == Repr::W) {
    resultTo = dstReg != 0xFFFF ? dstReg : temp(rtype(c.sig->results->At(0)));
  }
  const uint16_t cOperand = resultTo == 0xFFFF ? 0 : uint16_t(resultTo + 1);
  switch (c.kind) {
    case Callee::Static:
      b->emitBx(!lent ? Op::Call : method->hasPtrRecv ? Op::CallBP : Op::CallB, w, b->func(c.slot));
      break;
    case Callee::Value: b->emit(Op::CallV, w, c.fnReg, cOperand); break;
    case Callee::Interface: b->emit(Op::CallI, w, c.site, cOperand); break;
    case Callee::Native: b->emitBx(Op::CallN, w, c.native); break;
  }
  std::vector<uint16_t> out;
  if (resultTo != 0xFFFF) {
    releaseWindow(w);
    return {resultTo};
  }
  for (size_t i = 0; i < nresults; ++i) {
    const RType* rt = rtype(c.sig->results->At(i));
    uint16_t r = i == 0 && nresults == 1 && dstReg != 0xFFFF ? dstReg : temp(rt);
    take(rt, r, uint16_t(w + i));
    out.push_back(r);
  }
  releaseWindow(w);
  return out;
}

void FuncCompiler::argumentsTo(sx::CallExpr* e, tc::Signature* sig, uint16_t w) {
  const size_t nparams = sig->params->Len();
  // f(g()) with a multi-valued g: its results are the arguments.
  if (e->args.size() == 1 && (nparams > 1 || sig->variadic)) {
    auto* inner = sx::As<sx::CallExpr>(unparen(e->args[0]));
    if (inner && tc::As<tc::Tuple>(unit.info.TypeOfExpr(inner))) {
      std::vector<uint16_t> rs = call(inner);
      auto* innerSig = tc::UnderAs<tc::Signature>(ctypeOf(inner->fun));
      size_t fixed = sig->variadic ? nparams - 1 : nparams;
      auto resultType = [&](size_t i) { return innerSig ? rtype(innerSig->results->At(i)) : nullptr; };
      auto put = [&](size_t i, const RType* pt, uint16_t dst) {
        const RType* at = resultType(i);
        if (!at) at = pt;
        if (pt->kind() == Kind::Interface && at->kind() != Kind::Interface) {
          b->emit(Op::ToIface, dst, rs[i], b->type(at));
        } else {
          take(pt, dst, rs[i]);
        }
      };
      for (size_t i = 0; i < rs.size() && i < fixed; ++i) {
        b->emit(Op::Clear, uint16_t(w + i));
        put(i, rtype(sig->params->At(i)), uint16_t(w + i));
      }
      if (sig->variadic) {
        // The remaining results travel in the variadic slice.
        size_t extra = rs.size() > fixed ? rs.size() - fixed : 0;
        VariadicSlice vs = variadicSlice(sig, w, extra);
        for (size_t i = 0; i < extra; ++i) {
          uint16_t v = temp(vs.elem);
          put(fixed + i, vs.elem, v);
          b->emitBx(Op::LoadInt, vs.index, uint32_t(i));
          store(Place{Place::SliceElem, vs.slot, vs.index, vs.elem, nullptr}, v);
        }
      }
      return;
    }
  }
  size_t fixed = sig->variadic && !e->ellipsis ? nparams - 1 : nparams;
  for (size_t i = 0; i < fixed && i < e->args.size(); ++i) {
    size_t mark = markTemps();
    exprToWindow(e->args[i], uint16_t(w + i), rtype(sig->params->At(i)));
    releaseTemps(mark);
  }
  if (sig->variadic && !e->ellipsis) {
    // Extra arguments travel in a new slice (nil when there are none).
    size_t extra = e->args.size() > fixed ? e->args.size() - fixed : 0;
    VariadicSlice vs = variadicSlice(sig, w, extra);
    for (size_t i = 0; i < extra; ++i) {
      size_t mark = markTemps();
      uint16_t v = temp(vs.elem);
      valueTo(e->args[fixed + i], v, vs.elem);
      b->emitBx(Op::LoadInt, vs.index, uint32_t(i));
      store(Place{Place::SliceElem, vs.slot, vs.index, vs.elem, nullptr}, v);
      releaseTemps(mark);
    }
  }
}

// Clears the variadic parameter's slot in the call window at w and, when extra > 0, puts a new
// slice of extra elements there, with a register for the element index.
FuncCompiler::VariadicSlice FuncCompiler::variadicSlice(tc::Signature* sig, uint16_t w, size_t extra) {
  const size_t nparams = sig->params->Len();
  const RType* st = rtype(sig->params->At(nparams - 1));
  VariadicSlice vs{uint16_t(w + nparams - 1), 0, st->underlying()->elem()};
  b->emit(Op::Clear, vs.slot);
  if (extra > 0) {
    uint16_t n = window(2);
    b->emitBx(Op::LoadInt, n, uint32_t(extra));
    b->emitBx(Op::LoadInt, uint16_t(n + 1), uint32_t(extra));
    b->emit(Op::MakeSlice, vs.slot, n, b->type(st));
    releaseWindow(n);
    vs.index = temp(RK::Plain);
  }
  return vs;
}

void FuncCompiler::goOrDefer(sx::CallExpr* e, bool isGo) {
  sx::Expr* fun = unparen(e->fun);
  auto* sig = tc::UnderAs<tc::Signature>(ctypeOf(fun));
  if (auto* id = sx::As<sx::Ident>(fun)) {
    if (auto* bi = tc::As<tc::Builtin>(unit.info.ObjectOf(id))) {
      builtinThunk(e, bi->id, isGo);
      return;
    }
  }
  uint16_t fn;
  uint16_t first = 0;
  uint16_t w;
  if (auto* se = sx::As<sx::SelectorExpr>(fun)) {
    const tc::Selection* s = unit.info.SelectionOf(se);
    if (s && s->kind == tc::SelectionKind::MethodVal) {
      auto* m = tc::As<tc::Func>(s->obj);
      if (tc::IsInterface(ctypeOf(se->x)) && s->index.size() == 1) {
        // The method is looked up now, with the receiver; the call happens later.
        fn = funcValue(fun);
        w = window(uint16_t(sig->params->Len() + 1));
        argumentsTo(e, sig, w);
        b->emit(isGo ? Op::Go : Op::Defer, w, fn);
        releaseWindow(w);
        if (!isGo) deferEmitted();
        return;
      }
      fn = temp(RK::Ref);
      b->emitBx(Op::FuncRef, fn, b->func(slotFor(m, se->sel, ctypeOf(se->x))));
      w = window(uint16_t(sig->params->Len() + 2));
      b->emit(Op::Clear, w);
      receiverTo(se, s, m, w, false);  // go and defer copy the receiver now
      first = 1;
      argumentsTo(e, sig, uint16_t(w + first));
      b->emit(isGo ? Op::Go : Op::Defer, w, fn);
      releaseWindow(w);
      if (!isGo) deferEmitted();
      return;
    }
  }
  fn = funcValue(fun);
  w = window(uint16_t(sig->params->Len() + 1));
  argumentsTo(e, sig, w);
  b->emit(isGo ? Op::Go : Op::Defer, w, fn);
  releaseWindow(w);
  if (!isGo) deferEmitted();
}

}  // namespace gointerp::compile
