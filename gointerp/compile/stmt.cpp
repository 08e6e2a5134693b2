// This file implements the compilation of statements: assignments, control flow, loops, switches and select.
#include "gointerp/compile/func_compiler.h"

namespace gointerp::compile {

using govalue::Kind;
using sx::NodeKind;
using sx::Token;
using vm::Reg;

namespace {

sx::Expr* unparen(sx::Expr* e) {
  while (auto* p = sx::As<sx::ParenExpr>(e)) e = p->x;
  return e;
}

}  // namespace

void FuncCompiler::block(sx::NodeList<sx::Stmt> list) {
  for (sx::Stmt* s : list) stmt(s);
}

// Writes the value in register src (of type from) to variable or place p, converting to interfaces.
void FuncCompiler::assignReg(const Place& p, uint16_t src, const RType* from) {
  if (p.kind == Place::Blank) return;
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
  if (unit.info.ObjectOf(first) != unit.info.ObjectOf(lid)) return false;
  const RType* et = typeOf(c)->underlying()->elem();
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

FuncCompiler::Place FuncCompiler::defineOrPlace(sx::Expr* lhs, bool define) {
  if (define) {
    if (auto* id = sx::As<sx::Ident>(lhs)) {
      if (id->name == "_") return Place{};
      auto it = unit.info.defs.find(id);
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

void FuncCompiler::assign(sx::NodeList<sx::Expr> lhs, sx::NodeList<sx::Expr> rhs, bool define) {
  if (lhs.size() == rhs.size()) {
    if (lhs.size() == 1) {
      sx::Expr* l = lhs[0];
      // x = append(x, ...) on a register variable appends in place.
      Place p = defineOrPlace(l, define);
      if (p.kind == Place::Blank) {
        expr(rhs[0]);
        return;
      }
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
    // Parallel assignment: the operands of the left sides, then every right side, then the stores.
    std::vector<Place> places;
    if (!define) {
      for (sx::Expr* l : lhs) places.push_back(stablePlace(place(l)));
    }
    std::vector<uint16_t> vals;
    std::vector<const RType*> types;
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
  // One right side with several values.
  std::vector<const RType*> types;
  std::vector<uint16_t> vals = multiValue(rhs[0], &types);
  for (size_t i = 0; i < lhs.size() && i < vals.size(); ++i) assignReg(defineOrPlace(lhs[i], define), vals[i], types[i]);
}

std::vector<uint16_t> FuncCompiler::multiValue(sx::Expr* rhs, std::vector<const RType*>* types) {
  sx::Expr* r = unparen(rhs);
  std::vector<uint16_t> vals;
  types->clear();
  if (auto* call = sx::As<sx::CallExpr>(r)) {
    vals = FuncCompiler::call(call);
    auto* tuple = tc::As<tc::Tuple>(subst(unit.info.TypeOfExpr(call)));
    for (size_t i = 0; i < vals.size(); ++i) types->push_back(tuple ? rtype(tuple->At(i)) : nullptr);
    if (!tuple) {
      auto* sig = tc::UnderAs<tc::Signature>(ctypeOf(call->fun));
      for (size_t i = 0; i < vals.size(); ++i) (*types)[i] = rtype(sig->results->At(i));
    }
    return vals;
  }
  // Comma-ok forms.
  uint16_t w = window(2);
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
    b->emit(vt->kind() == Kind::Interface ? Op::AssertIOk : Op::AssertOk, w, x, b->type(vt));
  } else if (auto* u = sx::As<sx::UnaryExpr>(r); u && u->op == Token::Arrow) {
    vt = rtype(tc::UnderAs<tc::Chan>(ctypeOf(u->x))->elem);
    b->emit(Op::RecvOk, w, expr(u->x));
  } else {
    throw CompileError("unsupported multi-value expression");
  }
  uint16_t v = temp(vt), ok = temp(RK::Plain);
  take(vt, v, w);
  b->emit(Op::Move, ok, uint16_t(w + 1));
  releaseWindow(w);
  *types = {vt, govalue::types::Bool()};
  return {v, ok};
}

// A place whose operands do not change when variables are assigned before it is stored to.
FuncCompiler::Place FuncCompiler::stablePlace(Place p) {
  auto pin = [&](uint16_t& r, RK kind) {
    uint16_t t = temp(kind);
    if (kind == RK::Ref) b->emit(Op::MoveRef, t, r);
    else if (kind == RK::Iface) b->emit(Op::MoveIface, t, r);
    else b->emit(Op::Move, t, r);
    r = t;
  };
  switch (p.kind) {
    case Place::SliceElem: pin(p.base, RK::Ref); pin(p.index, RK::Plain); break;
    case Place::ArrayElem: pin(p.index, RK::Plain); break;
    case Place::Deref: pin(p.base, RK::Ref); break;
    case Place::MapElem: {
      pin(p.base, RK::Ref);
      break;
    }
    default: break;
  }
  return p;
}

void FuncCompiler::varDecl(sx::GenDecl* d) {
  for (sx::Spec* sp : d->specs) {
    auto* vs = sx::As<sx::ValueSpec>(sp);
    if (!vs) continue;
    if (vs->values.empty()) {
      for (sx::Ident* id : vs->names) {
        auto it = unit.info.defs.find(id);
        if (id->name == "_" || it == unit.info.defs.end() || !it->second) continue;
        VarLoc loc = declareVar(tc::As<tc::Var>(it->second));
        if (!loc.cell) b->emit(Op::Zero, loc.reg, b->type(loc.type));
      }
      continue;
    }
    std::vector<sx::Expr*> lhs(vs->names.begin(), vs->names.end());
    assign(sx::NodeList<sx::Expr>(lhs.data(), lhs.size()), vs->values, true);
  }
}

void FuncCompiler::returnStmt(sx::ReturnStmt* r) {
  if (!anyDefer_ && r->results.size() == 1 && resultTypes.size() == 1) {
    // return x of a register variable: the frame ends, so its register is the result.
    sx::Expr* x = unparen(r->results[0]);
    auto* id = sx::As<sx::Ident>(x);
    auto* v = id ? tc::As<tc::Var>(unit.info.ObjectOf(id)) : nullptr;
    const VarLoc* loc = v ? findVar(v) : nullptr;
    if (loc && !loc->cell && loc->type == resultTypes[0] && !isCellVar(v)) {
      b->emit(Op::Ret, loc->reg, 1);
      return;
    }
  }
  if (!r->results.empty()) {
    std::vector<uint16_t> vals;
    if (r->results.size() == 1 && resultTypes.size() > 1) {
      vals = call(sx::As<sx::CallExpr>(unparen(r->results[0])));
      auto* sig = tc::UnderAs<tc::Signature>(ctypeOf(sx::As<sx::CallExpr>(unparen(r->results[0]))->fun));
      for (size_t i = 0; i < vals.size(); ++i) {
        const RType* from = rtype(sig->results->At(i));
        if (resultTypes[i]->kind() == Kind::Interface && from->kind() != Kind::Interface) {
          uint16_t t = temp(resultTypes[i]);
          b->emit(Op::ToIface, t, vals[i], b->type(from));
          vals[i] = t;
        }
      }
    } else {
      for (size_t i = 0; i < r->results.size(); ++i) {
        uint16_t v = temp(resultTypes[i]);
        valueTo(r->results[i], v, resultTypes[i]);
        vals.push_back(v);
      }
    }
    if (!anyDefer_ && vals.size() == 1) {
      b->emit(Op::Ret, vals[0], 1);
      return;
    }
    if (!anyDefer_) {
      // No deferred call can see the results: return them straight from a window.
      uint16_t n = uint16_t(vals.size());
      uint16_t w = window(n);
      for (uint16_t i = 0; i < n; ++i) {
        b->emit(Op::Clear, uint16_t(w + i));
        take(resultTypes[i], uint16_t(w + i), vals[i]);
      }
      b->emit(Op::Ret, w, n);
      releaseWindow(w);
      return;
    }
    for (size_t i = 0; i < vals.size(); ++i) {
      const VarLoc& loc = resultVars[i];
      store(Place{loc.cell ? Place::Deref : Place::Reg, loc.reg, 0, loc.type, nullptr}, vals[i]);
    }
  }
  b->jump(Op::Jmp, 0, returnLabel);
}

void FuncCompiler::pushLoop(sx::Stmt* s, FunctionBuilder::Label brk, FunctionBuilder::Label cont, bool isLoop) {
  LoopLabels l;
  l.label = pendingLabel_;
  pendingLabel_ = {};
  l.breakTo = brk;
  l.continueTo = cont;
  l.isLoop = isLoop;
  (void)s;
  loops.push_back(l);
}

void FuncCompiler::forStmt(sx::ForStmt* f) {
  if (f->init) stmt(f->init);
  // Variables declared by the init statement: each iteration gets its own copy.
  std::vector<tc::Var*> loopVars;
  if (auto* as = sx::As<sx::AssignStmt>(f->init); as && as->tok == Token::Define) {
    for (sx::Expr* l : as->lhs) {
      if (auto* id = sx::As<sx::Ident>(l)) {
        auto it = unit.info.defs.find(id);
        if (it != unit.info.defs.end() && it->second) loopVars.push_back(tc::As<tc::Var>(it->second));
      }
    }
  }
  auto top = b->newLabel(), post = b->newLabel(), end = b->newLabel();
  b->bind(top);
  if (f->cond) condJump(f->cond, false, end);
  pushLoop(f, end, post, true);
  block(f->body->list);
  loops.pop_back();
  b->bind(post);
  for (tc::Var* v : loopVars) {
    const VarLoc* loc = findVar(v);
    if (!loc || !(loc->cell || (isCellVar(v) && reprOf(loc->type) == Repr::B))) continue;
    size_t mark = markTemps();
    if (loc->cell) {
      Place old{Place::Deref, loc->reg, 0, loc->type, nullptr};
      uint16_t val = loadPlace(old);
      b->emit(Op::NewCell, loc->reg, b->type(loc->type));
      store(old, val);
    } else {
      b->emit(Op::CopyBox, loc->reg, loc->reg);
    }
    releaseTemps(mark);
  }
  if (f->post) stmt(f->post);
  b->jump(Op::Loop, 0, top);
  b->bind(end);
}

void FuncCompiler::rangeStmt(sx::RangeStmt* r) {
  bool define = r->tok == Token::Define;
  tc::Type* xt = ctypeOf(r->x);
  tc::Type* u = xt->Underlying();
  auto top = b->newLabel(), next = b->newLabel(), end = b->newLabel();
  auto bindKV = [&](uint16_t k, const RType* kt, uint16_t v, const RType* vt) {
    if (r->key) {
      Place p = defineOrPlace(r->key, define);
      if (p.kind != Place::Blank) assignReg(p, k, kt);
    }
    if (r->value && v != 0xFFFF) {
      Place p = defineOrPlace(r->value, define);
      if (p.kind != Place::Blank) assignReg(p, v, vt);
    }
  };
  const RType* intT = govalue::types::Int();
  if (auto* bt = tc::As<tc::Basic>(u); bt && tc::IsInteger(u)) {
    // for i := range n
    const RType* nt = rtype(xt);
    uint16_t n = b->newReg(), i = b->newReg();
    exprTo(r->x, n);
    b->emitBx(Op::LoadInt, i, 0);
    b->bind(top);
    b->jumpShort(Op::JLeI, n, i, end);
    (void)bt;
    bindKV(i, nt, 0xFFFF, nullptr);
    pushLoop(r, end, next, true);
    block(r->body->list);
    loops.pop_back();
    b->bind(next);
    b->emit(Op::AddIK, i, i, 1);
    b->jump(Op::Loop, 0, top);
    b->bind(end);
    return;
  }
  if (tc::IsString(u)) {
    uint16_t s = b->newReg(RK::Ref), n = b->newReg(), i = b->newReg(), rw = b->newReg(), width = b->newReg();
    exprTo(r->x, s);
    b->emit(Op::LenS, n, s);
    b->emitBx(Op::LoadInt, i, 0);
    b->bind(top);
    b->jumpShort(Op::JLeI, n, i, end);
    b->emit(Op::RuneAt, rw, s, i);
    bindKV(i, intT, rw, govalue::types::Int32());
    pushLoop(r, end, next, true);
    block(r->body->list);
    loops.pop_back();
    b->bind(next);
    b->emit(Op::AddI, i, i, width);
    b->jump(Op::Loop, 0, top);
    b->bind(end);
    return;
  }
  if (auto* m = tc::As<tc::Map>(u)) {
    const RType* kt = rtype(m->key);
    const RType* vt = rtype(m->elem);
    uint16_t mr = b->newReg(RK::Ref), pos = b->newReg();
    uint16_t k = b->newReg(regKindOf(reprOf(kt))), v = b->newReg(regKindOf(reprOf(vt)));
    exprTo(r->x, mr);
    b->emitBx(Op::LoadInt, pos, 0);
    b->bind(top);
    uint16_t w = window(2);
    b->emit(Op::Clear, w);
    b->emit(Op::Clear, uint16_t(w + 1));
    b->emit(Op::MapNext, w, mr, pos);
    b->jump(Op::Jmp, 0, end);
    take(kt, k, w);
    take(vt, v, uint16_t(w + 1));
    releaseWindow(w);
    bindKV(k, kt, v, vt);
    pushLoop(r, end, next, true);
    block(r->body->list);
    loops.pop_back();
    b->bind(next);
    b->jump(Op::Loop, 0, top);
    b->bind(end);
    return;
  }
  if (auto* ch = tc::As<tc::Chan>(u)) {
    const RType* et = rtype(ch->elem);
    uint16_t c = b->newReg(RK::Ref), v = b->newReg(regKindOf(reprOf(et)));
    exprTo(r->x, c);
    b->bind(top);
    uint16_t w = window(2);
    b->emit(Op::Clear, w);
    b->emit(Op::RecvOk, w, c);
    b->jump(Op::JmpIfNot, uint16_t(w + 1), end);
    take(et, v, w);
    releaseWindow(w);
    if (r->key) {
      Place p = defineOrPlace(r->key, define);
      if (p.kind != Place::Blank) assignReg(p, v, et);
    }
    pushLoop(r, end, next, true);
    block(r->body->list);
    loops.pop_back();
    b->bind(next);
    b->jump(Op::Loop, 0, top);
    b->bind(end);
    return;
  }
  // Slices, arrays and pointers to arrays.
  tc::Type* elemT;
  Op lenOp = Op::LenSl;
  bool isArray = false;
  if (auto* sl = tc::As<tc::Slice>(u)) {
    elemT = sl->elem;
  } else if (auto* a = tc::As<tc::Array>(u)) {
    elemT = a->elem;
    isArray = true;
  } else if (auto* p = tc::As<tc::Pointer>(u)) {
    elemT = tc::UnderAs<tc::Array>(p->elem)->elem;
    isArray = true;
  } else {
    throw CompileError("range over " + xt->String());
  }
  const RType* et = rtype(elemT);
  uint16_t x = b->newReg(RK::Ref), n = b->newReg(), i = b->newReg();
  uint16_t v = b->newReg(regKindOf(reprOf(et)));
  exprTo(r->x, x);  // arrays are copied: the loop sees the values at its start
  if (isArray) {
    int64_t len = tc::As<tc::Array>(u) ? tc::As<tc::Array>(u)->len
                                       : tc::UnderAs<tc::Array>(tc::As<tc::Pointer>(u)->elem)->len;
    b->emitBx(Op::LoadInt, n, uint32_t(int32_t(len)));
  } else {
    b->emit(lenOp, n, x);
  }
  b->emitBx(Op::LoadInt, i, 0);
  b->bind(top);
  b->jumpShort(Op::JLeI, n, i, end);
  uint16_t vr = 0xFFFF;
  if (r->value) {
    Place el{isArray ? Place::ArrayElem : Place::SliceElem, x, i, et, nullptr};
    size_t mark = markTemps();
    uint16_t t = loadPlace(el);
    take(et, v, t);
    releaseTemps(mark);
    vr = v;
  }
  bindKV(i, intT, vr, et);
  pushLoop(r, end, next, true);
  block(r->body->list);
  loops.pop_back();
  b->bind(next);
  b->emit(Op::AddIK, i, i, 1);
  b->jump(Op::Loop, 0, top);
  b->bind(end);
}

void FuncCompiler::switchStmt(sx::SwitchStmt* s) {
  if (s->init) stmt(s->init);
  auto end = b->newLabel();
  const RType* tagT = s->tag ? typeOf(s->tag) : govalue::types::Bool();
  uint16_t tag = 0;
  if (s->tag) {
    tag = b->newReg(regKindOf(reprOf(tagT)));
    exprTo(s->tag, tag);
  }
  std::vector<FunctionBuilder::Label> bodies;
  int defaultIndex = -1;
  auto& clauses = s->body->list;
  for (size_t i = 0; i < clauses.size(); ++i) bodies.push_back(b->newLabel());
  for (size_t i = 0; i < clauses.size(); ++i) {
    auto* cc = sx::As<sx::CaseClause>(clauses[i]);
    if (cc->list.empty()) defaultIndex = int(i);
    for (sx::Expr* e : cc->list) {
      size_t mark = markTemps();
      if (!s->tag) {
        condJump(e, true, bodies[i]);
      } else {
        const RType* et = typeOf(e);
        uint16_t eq = temp(RK::Plain);
        if (tagT->kind() != Kind::Interface && et->kind() == Kind::Interface) {
          // A concrete tag against an interface case compares as interfaces.
          uint16_t ti = temp(RK::Iface);
          b->emit(Op::ToIface, ti, tag, b->type(tagT));
          compare(Token::Eql, et, eq, ti, expr(e));
        } else {
          uint16_t v = temp(tagT);
          valueTo(e, v, tagT);
          compare(Token::Eql, tagT, eq, tag, v);
        }
        b->jump(Op::JmpIf, eq, bodies[i]);
      }
      releaseTemps(mark);
    }
  }
  if (defaultIndex >= 0) b->jump(Op::Jmp, 0, bodies[size_t(defaultIndex)]);
  else b->jump(Op::Jmp, 0, end);
  pushLoop(s, end, end, false);
  for (size_t i = 0; i < clauses.size(); ++i) {
    auto* cc = sx::As<sx::CaseClause>(clauses[i]);
    b->bind(bodies[i]);
    FunctionBuilder::Label* saved = fallthroughTo;
    fallthroughTo = i + 1 < clauses.size() ? &bodies[i + 1] : nullptr;
    block(cc->body);
    fallthroughTo = saved;
    b->jump(Op::Jmp, 0, end);
  }
  loops.pop_back();
  b->bind(end);
}

void FuncCompiler::typeSwitchStmt(sx::TypeSwitchStmt* s) {
  if (s->init) stmt(s->init);
  sx::Expr* x = nullptr;
  if (auto* as = sx::As<sx::AssignStmt>(s->assign)) x = as->rhs[0];
  else if (auto* es = sx::As<sx::ExprStmt>(s->assign)) x = es->x;
  auto* ta = sx::As<sx::TypeAssertExpr>(unparen(x));
  uint16_t v = b->newReg(RK::Iface);
  exprTo(ta->x, v);
  uint16_t dyn = b->newReg();
  b->emit(Op::TypeOf, dyn, v);
  auto end = b->newLabel();
  auto& clauses = s->body->list;
  std::vector<FunctionBuilder::Label> bodies;
  for (size_t i = 0; i < clauses.size(); ++i) bodies.push_back(b->newLabel());
  int defaultIndex = -1;
  uint16_t k = b->newReg();
  for (size_t i = 0; i < clauses.size(); ++i) {
    auto* cc = sx::As<sx::CaseClause>(clauses[i]);
    if (cc->list.empty()) defaultIndex = int(i);
    for (sx::Expr* te : cc->list) {
      const tc::TypeAndValue* tv = unit.info.TypeOf(te);
      if (!tv || tv->IsNil() || (sx::As<sx::Ident>(te) && sx::As<sx::Ident>(te)->name == "nil" && !tv->IsType())) {
        b->emitBx(Op::LoadInt, k, 0);
        b->jumpShort(Op::JEqI, dyn, k, bodies[i]);
        continue;
      }
      const RType* t = rtype(tv->type);
      if (t->kind() == Kind::Interface) {
        b->emit(Op::Implements, k, v, b->type(t));
        b->jump(Op::JmpIf, k, bodies[i]);
      } else {
        Reg c{};
        c.w0.type = t;
        b->emitBx(Op::LoadK, k, b->constWords(c));
        b->jumpShort(Op::JEqI, dyn, k, bodies[i]);
      }
    }
  }
  if (defaultIndex >= 0) b->jump(Op::Jmp, 0, bodies[size_t(defaultIndex)]);
  else b->jump(Op::Jmp, 0, end);
  pushLoop(s, end, end, false);
  for (size_t i = 0; i < clauses.size(); ++i) {
    auto* cc = sx::As<sx::CaseClause>(clauses[i]);
    b->bind(bodies[i]);
    auto it = unit.info.implicits.find(cc);
    if (it != unit.info.implicits.end() && it->second) {
      auto* var = tc::As<tc::Var>(it->second);
      VarLoc loc = declareVar(var);
      Place p{loc.cell ? Place::Deref : Place::Reg, loc.reg, 0, loc.type, nullptr};
      size_t mark = markTemps();
      if (loc.type->kind() == Kind::Interface) {
        if (loc.cell) store(p, v); else b->emit(Op::MoveIface, loc.reg, v);
      } else if (!loc.cell) {
        b->emit(Op::Assert, loc.reg, v, b->type(loc.type));
      } else {
        uint16_t t = temp(loc.type);
        b->emit(Op::Assert, t, v, b->type(loc.type));
        store(p, t);
      }
      releaseTemps(mark);
    }
    block(cc->body);
    b->jump(Op::Jmp, 0, end);
  }
  loops.pop_back();
  b->bind(end);
}

void FuncCompiler::selectStmt(sx::SelectStmt* s) {
  vm::SelectTable table;
  auto end = b->newLabel();
  auto& clauses = s->body->list;
  struct RecvInfo {
    sx::AssignStmt* assign = nullptr;
    uint16_t val = 0xFFFF, ok = 0xFFFF;
    const RType* type = nullptr;
  };
  std::vector<RecvInfo> recvs(clauses.size());
  std::vector<int> caseOf(clauses.size(), -1);
  int defaultClause = -1;
  for (size_t i = 0; i < clauses.size(); ++i) {
    auto* cc = sx::As<sx::CommClause>(clauses[i]);
    if (!cc->comm) {
      table.hasDefault = true;
      defaultClause = int(i);
      continue;
    }
    vm::SelectCase c;
    if (auto* send = sx::As<sx::SendStmt>(cc->comm)) {
      auto* ct = tc::UnderAs<tc::Chan>(ctypeOf(send->chan));
      c.dir = vm::SelectCase::Dir::Send;
      c.elem = rtype(ct->elem);
      c.chan = b->newReg(RK::Ref);
      exprTo(send->chan, c.chan);
      c.value = b->newReg(regKindOf(reprOf(c.elem)));
      valueTo(send->value, c.value, c.elem);
    } else {
      sx::Expr* rx = nullptr;
      if (auto* es = sx::As<sx::ExprStmt>(cc->comm)) rx = es->x;
      auto* as = sx::As<sx::AssignStmt>(cc->comm);
      if (as) rx = as->rhs[0];
      auto* u = sx::As<sx::UnaryExpr>(unparen(rx));
      auto* ct = tc::UnderAs<tc::Chan>(ctypeOf(u->x));
      c.dir = vm::SelectCase::Dir::Recv;
      c.elem = rtype(ct->elem);
      c.chan = b->newReg(RK::Ref);
      exprTo(u->x, c.chan);
      if (as) {
        c.value = b->newReg(regKindOf(reprOf(c.elem)));
        if (as->lhs.size() > 1) c.ok = b->newReg();
        recvs[i] = RecvInfo{as, c.value, c.ok, c.elem};
      }
    }
    caseOf[i] = int(table.cases.size());
    table.cases.push_back(c);
  }
  uint16_t which = b->newReg();
  b->emit(Op::Select, which, b->select(std::move(table)));
  uint16_t k = b->newReg();
  std::vector<FunctionBuilder::Label> bodies;
  for (size_t i = 0; i < clauses.size(); ++i) bodies.push_back(b->newLabel());
  for (size_t i = 0; i < clauses.size(); ++i) {
    int ci = int(i) == defaultClause ? -1 : caseOf[i];
    b->emitBx(Op::LoadInt, k, uint32_t(ci));
    b->jumpShort(Op::JEqI, which, k, bodies[i]);
  }
  b->jump(Op::Jmp, 0, end);
  pushLoop(s, end, end, false);
  for (size_t i = 0; i < clauses.size(); ++i) {
    auto* cc = sx::As<sx::CommClause>(clauses[i]);
    b->bind(bodies[i]);
    if (RecvInfo& ri = recvs[i]; ri.assign) {
      bool define = ri.assign->tok == Token::Define;
      Place p = defineOrPlace(ri.assign->lhs[0], define);
      assignReg(p, ri.val, ri.type);
      if (ri.assign->lhs.size() > 1) assignReg(defineOrPlace(ri.assign->lhs[1], define), ri.ok, govalue::types::Bool());
    }
    block(cc->body);
    b->jump(Op::Jmp, 0, end);
  }
  loops.pop_back();
  b->bind(end);
}

void FuncCompiler::branch(sx::BranchStmt* br) {
  if (br->tok == Token::Fallthrough) {
    if (!fallthroughTo) throw CompileError("fallthrough outside a switch");
    b->jump(Op::Jmp, 0, *fallthroughTo);
    return;
  }
  if (br->tok == Token::Goto) {
    b->jump(Op::Jmp, 0, gotoLabel(br->label->name));
    return;
  }
  bool isBreak = br->tok == Token::Break;
  std::string_view label = br->label ? br->label->name : std::string_view();
  for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
    if (!label.empty() ? it->label == label : (isBreak || it->isLoop)) {
      b->jump(Op::Jmp, 0, isBreak ? it->breakTo : it->continueTo);
      return;
    }
  }
  throw CompileError("branch target not found");
}

void FuncCompiler::stmt(sx::Stmt* s) {
  size_t mark = markTemps();
  switch (s->kind) {
    case NodeKind::EmptyStmt: break;
    case NodeKind::ExprStmt: {
      sx::Expr* x = unparen(static_cast<sx::ExprStmt*>(s)->x);
      if (auto* c = sx::As<sx::CallExpr>(x)) call(c);
      else expr(x);
      break;
    }
    case NodeKind::DeclStmt: {
      auto* d = sx::As<sx::GenDecl>(static_cast<sx::DeclStmt*>(s)->decl);
      if (d && d->tok == Token::Var) varDecl(d);
      break;
    }
    case NodeKind::AssignStmt: {
      auto* a = static_cast<sx::AssignStmt*>(s);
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
