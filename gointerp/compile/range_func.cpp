// This file implements range loops over iterator functions: for k, v := range seq { ... }.
//
// The body becomes the yield closure that seq calls once per element. Control flow that
// leaves the body (break, a labelled continue or break of an outer statement, goto, return)
// sets the loop's hidden state variable and makes yield return false; once seq returns, the
// loop acts on the state. Deferred calls in the body move to the enclosing function's frame.
#include "gointerp/compile/func_compiler.h"

#include "gointerp/syntax/inspect.h"
#include "gointerp/vm/errors.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::compile {

namespace {

// R[A] := the frame depth of the calling function (where its deferred calls are kept).
void frameDepthNative(vm::Goroutine& g, vm::Reg* w, const void*) { w[0].w0.i = int64_t(g.frames.size()); }

// Moves the deferred call just recorded to the frame at depth R[A], below the calls of the
// frames above it (the iterator's), so that each frame still runs its own calls in order.
void moveDeferNative(vm::Goroutine& g, vm::Reg* w, const void*) {
  const size_t depth = size_t(w[0].w0.i);
  if (g.defers.empty() || depth == 0 || depth > g.frames.size()) return;
  vm::DeferRecord d = std::move(g.defers.back());
  g.defers.pop_back();
  d.depth = depth;
  auto at = g.defers.end();
  while (at != g.defers.begin() && std::prev(at)->depth > depth) --at;
  g.defers.insert(at, std::move(d));
}

// The iterator called yield after the loop body asked it to stop, or after the loop.
void continuedNative(vm::Goroutine&, vm::Reg* w, const void*) {
  vm::panicValue(vm::runtimeError(
      "errorString", w[0].w0.i == kRangeDone
                         ? "runtime error: range function continued iteration after whole loop exit"
                         : "runtime error: range function continued iteration after function for loop body returned false"));
}

// Whether the statements under n (not inside function literals) satisfy pred.
template <class Pred>
bool anyStatement(sx::Node* n, Pred pred) {
  bool found = false;
  sx::Inspect(n, [&](sx::Node* m) {
    if (found || sx::As<sx::FuncLit>(m)) return false;
    if (pred(m)) found = true;
    return !found;
  });
  return found;
}

}  // namespace

bool isRangeOverFunc(const tc::Info& info, sx::RangeStmt* r) {
  tc::Type* t = info.TypeOfExpr(r->x);
  return t && tc::As<tc::Signature>(t->Underlying()) != nullptr;
}

tc::Var* UnitContext::hiddenVar(const sx::Node* n, int role, tc::Type* t) {
  std::unique_ptr<tc::Var>& v = hiddenVars[{n, role}];
  if (!v) v = std::make_unique<tc::Var>(tc::DeclPos{}, &pkg, "", t);
  return v.get();
}

FuncCompiler::Place FuncCompiler::varPlace(tc::Var* v) {
  VarLoc l = varLoc(v);
  return Place{l.cell ? Place::Deref : Place::Reg, l.reg, 0, l.type, nullptr};
}

void FuncCompiler::storeInt(tc::Var* v, int64_t value) {
  uint16_t r = temp(RK::Plain);
  b->emitBx(Op::LoadInt, r, uint32_t(int32_t(value)));
  store(varPlace(v), r);
}

void FuncCompiler::leaveRangeBody(int64_t state) {
  storeInt(rangeFunc_->state, state);
  b->emitBx(Op::LoadInt, resultVars[0].reg, 0);  // yield returns false
  b->jump(Op::Jmp, 0, returnLabel);
}

void FuncCompiler::deferEmitted() {
  hasDefer = true;
  if (!rangeFunc_) return;
  // The function that owns the call runs it when it returns (or panics).
  for (FuncCompiler* f = parent_; f; f = f->parent_) {
    f->hasDefer = true;
    if (!f->rangeFunc_) break;
  }
  uint16_t w = window(1);
  b->emit(Op::Clear, w);
  loadPlaceInto(varPlace(rangeFunc_->depth), w);
  b->emitBx(Op::CallN, w, b->native(vm::Native{moveDeferNative, nullptr, "range.moveDefer", nullptr}));
  releaseWindow(w);
}

void FuncCompiler::rangeFunc(sx::RangeStmt* r, tc::Signature* iter) {
  RangeFuncBody body;
  body.label = pendingLabel_;
  pendingLabel_ = {};
  uint16_t seq = b->newReg(RK::Ref);
  exprTo(r->x, seq);

  tc::Type* intT = tc::Typ(tc::BasicKind::Int);
  auto hidden = [&](int role, tc::Type* t) {
    tc::Var* v = unit.hiddenVar(r, role, t);
    unit.cellVars.insert(v);
    declareVar(v);
    return v;
  };
  body.state = hidden(0, intT);
  storeInt(body.state, kRangeRunning);
  if (rangeFunc_) {
    body.depth = rangeFunc_->depth;
  } else if (anyStatement(r->body, [](sx::Node* m) { return sx::As<sx::DeferStmt>(m) != nullptr; })) {
    body.depth = hidden(1, intT);
    uint16_t w = window(1);
    b->emit(Op::Clear, w);
    b->emitBx(Op::CallN, w, b->native(vm::Native{frameDepthNative, nullptr, "range.frameDepth", nullptr}));
    store(varPlace(body.depth), w);
    releaseWindow(w);
  }
  if (anyStatement(r->body, [](sx::Node* m) {
        auto* ret = sx::As<sx::ReturnStmt>(m);
        return ret && !ret->results.empty();
      })) {
    for (size_t i = 0; i < resultCTypes_.size(); ++i) body.results.push_back(hidden(int(2 + i), resultCTypes_[i]));
  }
  sx::Inspect(r->body, [&](sx::Node* m) {
    if (sx::As<sx::FuncLit>(m)) return false;
    if (auto* l = sx::As<sx::LabeledStmt>(m)) body.innerLabels.insert(l->label->name);
    return true;
  });

  // The body as a closure, then seq(body).
  tc::Type* yieldT = iter->params->At(0);
  auto* yield = tc::UnderAs<tc::Signature>(yieldT);
  FuncCompiler child(unit, name_ + ".range" + std::to_string(++closureCount_), rtype(yieldT), this);
  child.rangeFunc_ = &body;
  child.resultCTypes_ = resultCTypes_;
  std::shared_ptr<vm::Proto> p = child.compileRangeBody(r, yield);
  uint16_t w = window(2);
  b->emit(Op::Clear, w);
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
  b->emitBx(Op::Closure, w, b->child(p));
  b->emit(Op::CallV, w, seq);
  releaseWindow(w);

  // What the body left to do.
  const RType* rint = rtype(intT);
  uint16_t st = temp(rint);
  loadPlaceInto(varPlace(body.state), st);
  storeInt(body.state, kRangeDone);
  uint16_t code = temp(rint);
  auto when = [&](int64_t value, const std::function<void()>& then) {
    auto skip = b->newLabel();
    b->emitBx(Op::LoadInt, code, uint32_t(int32_t(value)));
    b->jumpShort(Op::JNeI, st, code, skip);
    then();
    b->bind(skip);
  };
  when(kRangeBareReturn, [&] { returnRegs({}); });
  if (!body.results.empty()) {
    when(kRangeReturn, [&] {
      std::vector<uint16_t> vals;
      for (tc::Var* v : body.results) {
        uint16_t t = temp(rtype(v->type()));
        loadPlaceInto(varPlace(v), t);
        vals.push_back(t);
      }
      returnRegs(vals);
    });
  }
  for (size_t i = 0; i < body.exits.size(); ++i) {
    const RangeFuncExit e = body.exits[i];
    when(kRangeExitBase + int64_t(i), [&] { branchTo(e.tok, e.label); });
  }
}

std::shared_ptr<vm::Proto> FuncCompiler::compileRangeBody(sx::RangeStmt* r, tc::Signature* yield) {
  const bool define = r->tok == sx::Token::Define;
  std::vector<tc::Var*> params;
  for (size_t i = 0; i < yield->params->Len(); ++i) {
    sx::Expr* lhs = i == 0 ? r->key : r->value;
    tc::Var* v = nullptr;
    if (define && lhs) {
      if (auto* id = sx::As<sx::Ident>(lhs)) v = tc::As<tc::Var>(unit.info.ObjectOf(id));
    }
    if (!v) v = unit.hiddenVar(r, int(100 + i), yield->params->At(i));
    params.push_back(v);
  }
  std::vector<tc::Var*> results{unit.hiddenVar(r, 99, yield->results->At(0))};
  resultTypes = {rtype(yield->results->At(0))};
  RangeFuncBody& body = *rangeFunc_;
  return compileTwice(
      [&] {
        body.exits.clear();
        returnLabel = b->newLabel();
        auto brk = b->newLabel(), cont = b->newLabel(), ok = b->newLabel();
        // A call once the loop has said stop, or after it, is the iterator's fault.
        uint16_t st = temp(RK::Plain), running = temp(RK::Plain);
        loadPlaceInto(varPlace(body.state), st);
        b->emitBx(Op::LoadInt, running, uint32_t(kRangeRunning));
        b->jumpShort(Op::JEqI, st, running, ok);
        uint16_t w = window(1);
        b->emit(Op::Clear, w);
        move(govalue::types::Int(), w, st);
        b->emitBx(Op::CallN, w, b->native(vm::Native{continuedNative, nullptr, "range.continued", nullptr}));
        releaseWindow(w);
        b->bind(ok);
        if (!define) {
          // for k, v = range seq: the yielded values go to the places named.
          for (size_t i = 0; i < params.size(); ++i) {
            sx::Expr* lhs = i == 0 ? r->key : r->value;
            auto* blank = lhs ? sx::As<sx::Ident>(lhs) : nullptr;
            if (!lhs || (blank && blank->name == "_")) continue;
            assignReg(stablePlace(place(lhs)), uint16_t(i), rtype(params[i]->type()));
          }
        }
        pendingLabel_ = body.label;
        pushLoop(r, brk, cont, true);
        block(r->body->list);
        loops.pop_back();
        b->bind(cont);
        b->emitBx(Op::LoadInt, resultVars[0].reg, 1);
        b->jump(Op::Jmp, 0, returnLabel);
        b->bind(brk);
        storeInt(body.state, kRangeBreak);
        b->emitBx(Op::LoadInt, resultVars[0].reg, 0);
        b->bind(returnLabel);
        emitReturnSequence();
      },
      1, [&] { bindParamsAndResults(params, results); });
}

}  // namespace gointerp::compile
