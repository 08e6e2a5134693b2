// This file implements loops (three-clause and range forms), expression and type switches, and select.
#include "gointerp/compile/func_compiler.h"

#include <optional>

namespace gointerp::compile {

using sx::Token;

// for ... ; i < n; i++ over a register int counter, with n a constant, a register int variable or
// the length of a register slice or string.
FuncCompiler::CountedLoop FuncCompiler::countedLoop(sx::ForStmt* f) {
  // Returned unchanged whenever the loop does not fit. forStmt recognizes this by a counter of
  // 0xFFFF and then compiles the condition and post statement in the general way.
  CountedLoop none;
  auto* inc = sx::As<sx::IncDecStmt>(f->post);
  auto* cond = sx::As<sx::BinaryExpr>(f->cond ? unparen(f->cond) : nullptr);
  if (!inc || inc->tok != Token::Inc || !cond || cond->op != Token::Lss) return none;
  auto* id = sx::As<sx::Ident>(unparen(inc->x));
  auto* cx = sx::As<sx::Ident>(unparen(cond->x));
  if (!id || !cx) return none;
  auto* v = tc::As<tc::Var>(unit.info.ObjectOf(id));
  // The variable incremented must be the one compared. In for ; i < n; j++ the two objects differ,
  // and one combined instruction could not express the loop.
  if (!v || tc::As<tc::Var>(unit.info.ObjectOf(cx)) != v) return none;
  // A plain register variable of a 64-bit signed type, which needs no wrapping after ++.
  auto plainInt = [&](tc::Var* var) -> const VarLoc* {
    const VarLoc* loc = var ? findVar(var) : nullptr;
    // A variable that lives in a cell, or may be captured into one, is turned down because the
    // loop instruction works directly on a register.
    if (!loc || loc->cell || isCellVar(var) || reprOf(loc->type) != Repr::W) return nullptr;
    Kind k = loc->type->underlying()->kind();
    if (k != Kind::Int && k != Kind::Int64) return nullptr;
    return loc;
  };
  const VarLoc* counter = plainInt(v);
  if (!counter) return none;
  const tc::TypeAndValue* yv = unit.info.TypeOf(cond->y);
  if (yv && yv->mode == tc::Mode::Constant && yv->value.IsKnown()) {
    std::optional<int64_t> k = yv->value.ToInt().Int64Val();
    if (!k) return none;
    // The limit is passed as an index into the constant table, not as the number itself. That
    // operand has 16 bits, so an index above 0xFFFF falls back to the general loop.
    uint32_t idx = b->constInt(*k);
    if (idx > 0xFFFF) return none;
    return CountedLoop{counter->reg, uint16_t(idx), Op::ForLoopIK};
  }
  // i < len(s) with s a slice or string in a register: the instruction reads its length each time round.
  if (auto* call = sx::As<sx::CallExpr>(unparen(cond->y)); call && call->args.size() == 1) {
    auto* fid = sx::As<sx::Ident>(unparen(call->fun));
    auto* bi = fid ? tc::As<tc::Builtin>(unit.info.ObjectOf(fid)) : nullptr;
    auto* sid = sx::As<sx::Ident>(unparen(call->args[0]));
    auto* sv = sid ? tc::As<tc::Var>(unit.info.ObjectOf(sid)) : nullptr;
    const VarLoc* seq = sv ? findVar(sv) : nullptr;
    // The instruction takes the register of the sequence as its operand, so a sequence kept in a
    // cell does not qualify. The builtin's identity is checked through its object, because a
    // program may declare its own function named len.
    if (!bi || bi->id != tc::BuiltinId::Len || !seq || seq->cell || isCellVar(sv)) return none;
    tc::Type* u = ctypeOf(call->args[0])->Underlying();
    if (tc::As<tc::Slice>(u)) return CountedLoop{counter->reg, seq->reg, Op::ForLoopLen};
    if (tc::IsString(u)) return CountedLoop{counter->reg, seq->reg, Op::ForLoopLenS};
    return none;
  }
  auto* ny = sx::As<sx::Ident>(unparen(cond->y));
  const VarLoc* limit = ny ? plainInt(tc::As<tc::Var>(unit.info.ObjectOf(ny))) : nullptr;
  // The limit is given as a register and not as a value copied beforehand, so an assignment to n
  // in the body affects the next test.
  if (!limit || limit->type != counter->type) return none;
  return CountedLoop{counter->reg, limit->reg, Op::ForLoopI};
}

// Compiles a three-clause loop in one of two shapes. A counted loop tests its condition once on
// entry and closes with the single instruction chosen by countedLoop. Other loops enter through a
// jump to the test at the bottom, or fall straight into the body when there is no condition. In
// both, continue lands on post, so the copying of loop variables and the increment still happen.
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
  // The condition sits at the bottom, so an iteration ends with one jump back.
  auto top = b->newLabel(), post = b->newLabel(), end = b->newLabel(), check = b->newLabel();
  CountedLoop counted = countedLoop(f);
  if (counted.counter != 0xFFFF) {
    // The closing instruction increments before it compares, so the first test has to be made
    // here. With i = 0 and n = 0 this jump skips the body altogether.
    condJump(f->cond, false, end);
  } else if (f->cond) {
    b->jump(Op::Jmp, 0, check);
  }
  b->bind(top);
  pushLoop(f, end, post, true);
  block(f->body->list);
  loops.pop_back();
  b->bind(post);
  // The copy is made before the post statement, so a closure created in the finished iteration
  // keeps the old value. If it captured i = 0, it still sees 0 after the new copy becomes 1.
  // Variables that nothing can hold on to stay in their register and need no copy.
  for (tc::Var* v : loopVars) {
    const VarLoc* loc = findVar(v);
    if (!loc || !(loc->cell || (isCellVar(v) && reprOf(loc->type) == Repr::B))) continue;
    size_t mark = markTemps();
    if (loc->cell) {
      // The place names the register that holds the cell, not the cell itself. The value must
      // therefore be read before NewCell replaces the register's content; the same place then
      // leads to the new cell for the store.
      Place old{Place::Deref, loc->reg, 0, loc->type, nullptr};
      uint16_t val = loadPlace(old);
      b->emit(Op::NewCell, loc->reg, b->type(loc->type));
      store(old, val);
    } else {
      b->emit(Op::CopyBox, loc->reg, loc->reg);
    }
    releaseTemps(mark);
  }
  // In the counted form f->post is not compiled at all, because the closing instruction already
  // does the increment. Compiling it as well would step the counter twice.
  if (counted.counter != 0xFFFF) {
    // i++ and i < n in one instruction.
    b->jumpShort(counted.op, counted.counter, counted.limit, top);
    b->bind(end);
    return;
  }
  if (f->post) stmt(f->post);
  if (f->cond) {
    b->bind(check);
    condJump(f->cond, true, top);
  } else {
    b->jump(Op::Loop, 0, top);
  }
  b->bind(end);
}

// Picks a loop shape by the underlying type of the operand, which is evaluated once before the
// loop. The iteration state lives in hidden registers, and bindKV copies it to the program's
// variables at the start of an iteration, so assigning to the key in the body does not disturb the
// iteration.
void FuncCompiler::rangeStmt(sx::RangeStmt* r) {
  bool define = r->tok == Token::Define;
  tc::Type* xt = ctypeOf(r->x);
  tc::Type* u = xt->Underlying();
  if (auto* iter = tc::As<tc::Signature>(u)) {
    rangeFunc(r, iter);
    return;
  }
  auto top = b->newLabel(), next = b->newLabel(), end = b->newLabel();
  // Emits the code that hands the current key and value to the program's variables. A value
  // register of 0xFFFF means there is no value to assign. Since this code sits after top,
  // variables declared with := are set up again on each pass.
  auto bindKV = [&](uint16_t k, const RType* kt, uint16_t v, const RType* vt) {
    // As in an assignment: both places are evaluated before either is assigned.
    Place kp, vp;
    if (r->key) kp = define ? defineOrPlace(r->key, true) : stablePlace(place(r->key));
    if (r->value && v != 0xFFFF) vp = define ? defineOrPlace(r->value, true) : stablePlace(place(r->value));
    if (kp.kind != Place::Blank) assignReg(kp, k, kt);
    if (vp.kind != Place::Blank) assignReg(vp, v, vt);
  };
  const RType* intT = govalue::types::Int();
  if (auto* bt = tc::As<tc::Basic>(u); bt && tc::IsInteger(u)) {
    // for i := range n
    const RType* nt = rtype(xt);
    // For range 3 the body sees 0, 1 and 2, and the test n <= i leaves at 3. For range 0 it leaves
    // at once.
    uint16_t n = b->newReg(), i = b->newReg();
    exprTo(r->x, n);
    b->emitBx(Op::LoadInt, i, 0);
    b->bind(top);
    b->jumpShort(Op::JLeI, n, i, end);
    (void)bt;
    bindKV(i, nt, 0xFFFF, nullptr);
    rangeLoopBody(r, top, next, end, Op::AddIK, i, 1);
    return;
  }
  if (tc::IsString(u)) {
    // The order of these allocations matters: RuneAt is given only rw, yet the loop steps by
    // width, so the instruction must leave the byte width in the register right after rw. For "aé"
    // the index goes 0, 1, 3: the first rune is one byte wide and the second two, which reaches n
    // = 3.
    uint16_t s = b->newReg(RK::Ref), n = b->newReg(), i = b->newReg(), rw = b->newReg(), width = b->newReg();
    exprTo(r->x, s);
    b->emit(Op::LenS, n, s);
    b->emitBx(Op::LoadInt, i, 0);
    b->bind(top);
    b->jumpShort(Op::JLeI, n, i, end);
    b->emit(Op::RuneAt, rw, s, i);
    bindKV(i, intT, rw, govalue::types::Int32());
    rangeLoopBody(r, top, next, end, Op::AddI, i, width);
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
    // MapNext skips this jump when it has delivered an entry; when the map is exhausted, execution
    // falls into it and leaves the loop.
    b->jump(Op::Jmp, 0, end);
    take(kt, k, w);
    take(vt, v, uint16_t(w + 1));
    // Key and value have been moved to k and v by now, since the body may reuse the window's
    // registers for its own calls.
    releaseWindow(w);
    bindKV(k, kt, v, vt);
    // No step is passed, because MapNext itself advances pos.
    rangeLoopBody(r, top, next, end);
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
    // The second window register tells whether a value was received. It is false once the channel
    // is closed and drained, which ends the loop before anything is assigned.
    b->jump(Op::JmpIfNot, uint16_t(w + 1), end);
    take(et, v, w);
    releaseWindow(w);
    if (r->key) {
      Place p = defineOrPlace(r->key, define);
      if (p.kind != Place::Blank) assignReg(p, v, et);
    }
    rangeLoopBody(r, top, next, end);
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
  if (tc::Var* lent = isArray ? nullptr : borrowableRangeValue(r)) {
    // Each element read into the value variable without a count; the loop closes as a
    // counted one, on the length of the copy of the slice it ranges over.
    borrowedVars_.insert(lent);
    const uint16_t v = declareVar(lent).reg;
    exprTo(r->x, x);
    b->emit(lenOp, n, x);
    b->emitBx(Op::LoadInt, i, 0);
    // ForLoopLen tests only after incrementing, so an empty slice has to be caught here, before
    // the first element is read.
    b->jumpShort(Op::JLeI, n, i, end);
    b->bind(top);
    b->emit(Op::SlGetRB, v, x, i);
    // The value is passed as 0xFFFF because SlGetRB has already written the element into the
    // variable's own register.
    bindKV(i, intT, 0xFFFF, et);
    pushLoop(r, end, next, true);
    block(r->body->list);
    loops.pop_back();
    b->bind(next);
    b->jumpShort(Op::ForLoopLen, i, x, top);
    b->bind(end);
    return;
  }
  uint16_t v = b->newReg(regKindOf(reprOf(et)));
  exprTo(r->x, x);  // arrays are copied: the loop sees the values at its start
  if (isArray) {
    // An array's length is part of its type, also when it is reached through a pointer, so it is
    // loaded as a constant instead of being read at run time.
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
  auto* blank = sx::As<sx::Ident>(r->value);
  // A missing or blank value leaves vr at 0xFFFF, so the element is not loaded at all.
  if (r->value && !(blank && blank->name == "_")) {
    Place el{isArray ? Place::ArrayElem : Place::SliceElem, x, i, et, nullptr};
    size_t mark = markTemps();
    uint16_t t = loadPlace(el);
    take(et, v, t);
    releaseTemps(mark);
    vr = v;
  }
  bindKV(i, intT, vr, et);
  rangeLoopBody(r, top, next, end, Op::AddIK, i, 1);
}

// A range loop's body; at next, the step (when stepOp is not Nop) and the jump back to top; end after it.
void FuncCompiler::rangeLoopBody(sx::RangeStmt* r, FunctionBuilder::Label top, FunctionBuilder::Label next,
                                 FunctionBuilder::Label end, Op stepOp, uint16_t counter, uint16_t by) {
  pushLoop(r, end, next, true);
  block(r->body->list);
  loops.pop_back();
  b->bind(next);
  // The meaning of by depends on stepOp: with AddIK it is the number to add, as in the steps by 1,
  // and with AddI it is a register, as for the width of a rune. The step stands at next so that
  // continue does not skip it.
  if (stepOp != Op::Nop) b->emit(stepOp, counter, counter, by);
  b->jump(Op::Loop, 0, top);
  b->bind(end);
}

// Emits all the tests first, in source order, and then the bodies. The tag is evaluated once into
// a register; without a tag, the case expressions are compiled as conditions that jump directly to
// their body.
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
        if (tagT->kind() != Kind::Interface && et->kind() == Kind::Interface && !isNilExpr(e)) {
          // A concrete tag against an interface case compares as interfaces.
          uint16_t ti = temp(RK::Iface);
          b->emit(Op::ToIface, ti, tag, b->type(tagT));
          compare(Token::Eql, et, eq, ti, expr(e));
        } else {
          // A result of 0xFFFF means the constant could not be borrowed, and the case value is
          // then built in a temporary of the tag's type.
          uint16_t v = borrowedStringConstant(e, tagT);
          if (v == 0xFFFF) {
            v = temp(tagT);
            valueTo(e, v, tagT);
          }
          compare(Token::Eql, tagT, eq, tag, v);
        }
        b->jump(Op::JmpIf, eq, bodies[i]);
      }
      releaseTemps(mark);
    }
  }
  // The default clause is taken only after all tests have failed, wherever it stands in the
  // source, which is why the loop above merely records its index.
  if (defaultIndex >= 0) b->jump(Op::Jmp, 0, bodies[size_t(defaultIndex)]);
  else b->jump(Op::Jmp, 0, end);
  pushLoop(s, end, end, false);
  for (size_t i = 0; i < clauses.size(); ++i) {
    auto* cc = sx::As<sx::CaseClause>(clauses[i]);
    b->bind(bodies[i]);
    FunctionBuilder::Label* saved = fallthroughTo;
    // The pointer refers into bodies, which was filled completely beforehand and does not grow any
    // more, so it stays valid. The last clause has no successor and gets null. The previous value
    // is restored because switches can nest.
    fallthroughTo = i + 1 < clauses.size() ? &bodies[i + 1] : nullptr;
    block(cc->body);
    fallthroughTo = saved;
    b->jump(Op::Jmp, 0, end);
  }
  loops.pop_back();
  b->bind(end);
}

// Reads the dynamic type of the operand into a register once and tests the clauses against it in
// source order. The bodies follow, and a clause that declares a variable fills it from the saved
// interface value on entry.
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
        // A nil interface has no dynamic type, which shows as 0 in dyn.
        b->emitBx(Op::LoadInt, k, 0);
        b->jumpShort(Op::JEqI, dyn, k, bodies[i]);
        continue;
      }
      const RType* t = rtype(tv->type);
      if (t->kind() == Kind::Interface) {
        b->emit(Op::Implements, k, v, b->type(t));
        b->jump(Op::JmpIf, k, bodies[i]);
      } else {
        // A concrete type is matched by comparing the type pointer as an integer. This relies on
        // rtype giving the same pointer for the same type; two descriptors of one type would make
        // the case fail.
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
    // The variable belongs to its clause and has that clause's type. In case int it is an int and
    // is unpacked by Assert, which must succeed since the test has matched. In case int, string it
    // keeps the interface type, and the value is copied as it is.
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

// Evaluates the channels and the values to send for all clauses in source order, then emits one
// Select that works on the table of their registers and reports the chosen case. The jumps after
// it lead to the matching body, where a received value is assigned.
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
    // The default clause gets no entry in the table, so its caseOf remains -1.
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
    // Clause and case numbers drift apart after a default clause. With the default second of three
    // clauses, caseOf is 0, -1, 1.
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
    // Select reports the index in the table, with -1 standing for the default clause, so the
    // comparison uses the case number and not the clause number.
    b->emitBx(Op::LoadInt, k, uint32_t(ci));
    b->jumpShort(Op::JEqI, which, k, bodies[i]);
  }
  b->jump(Op::Jmp, 0, end);
  pushLoop(s, end, end, false);
  for (size_t i = 0; i < clauses.size(); ++i) {
    auto* cc = sx::As<sx::CommClause>(clauses[i]);
    b->bind(bodies[i]);
    // The targets on the left are evaluated here, in the chosen body, so the side effects of a
    // clause that was not chosen do not occur. The received value waits in its own register until
    // then.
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

}  // namespace gointerp::compile
