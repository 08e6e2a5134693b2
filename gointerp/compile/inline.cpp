// This file implements inlining of small functions: a body that only returns an expression
// which can neither fail nor change anything is compiled in place of the call.
#include <optional>

#include "gointerp/compile/func_compiler.h"

namespace gointerp::compile {

namespace {

bool isBasic(tc::Type* t) { return t && tc::As<tc::Basic>(t->Underlying()) != nullptr; }

bool isConstant(const tc::Info& info, sx::Expr* e) {
  const tc::TypeAndValue* tv = info.TypeOf(e);
  return tv && tv->mode == tc::Mode::Constant;
}

// A divisor that cannot make x / y or x % y panic: a float or complex, or a constant other than 0.
bool safeDivisor(const tc::Info& info, sx::BinaryExpr* bin) {
  tc::Type* t = info.TypeOfExpr(bin);
  if (!t || !tc::IsNumeric(t)) return false;
  if (!tc::IsInteger(t)) return bin->op == sx::Token::Quo;
  const tc::TypeAndValue* tv = info.TypeOf(bin->y);
  if (!tv || tv->mode != tc::Mode::Constant) return false;
  std::optional<int64_t> v = tv->value.Int64Val();
  return !v || *v != 0;
}

// T(x) between numeric types, which never fails.
bool numericConversion(const tc::Info& info, sx::CallExpr* call) {
  const tc::TypeAndValue* fn = info.TypeOf(call->fun);
  if (!fn || !fn->IsType() || call->args.size() != 1) return false;
  return tc::IsNumeric(fn->type) && tc::IsNumeric(info.TypeOfExpr(call->args[0]));
}

// Whether e only combines the given parameters and constants with operators that cannot
// panic, call or write: arithmetic (division only by a float or a constant other than 0),
// numeric conversions, comparisons of basic values, fields of records held by value, and
// record literals.
// params null: any variable may be read.
bool pureExpr(const tc::Info& info, sx::Expr* e, const std::unordered_set<const tc::Var*>* params) {
  if (!e) return false;
  if (isConstant(info, e)) return true;
  switch (e->kind) {
    case sx::NodeKind::ParenExpr: return pureExpr(info, static_cast<sx::ParenExpr*>(e)->x, params);
    case sx::NodeKind::Ident: {
      auto* v = tc::As<tc::Var>(info.ObjectOf(static_cast<sx::Ident*>(e)));
      return v && (!params || params->count(v) != 0);
    }
    case sx::NodeKind::UnaryExpr: {
      auto* u = static_cast<sx::UnaryExpr*>(e);
      const bool safeOp = u->op == sx::Token::Add || u->op == sx::Token::Sub || u->op == sx::Token::Xor ||
                          u->op == sx::Token::Not;
      return safeOp && pureExpr(info, u->x, params);
    }
    case sx::NodeKind::BinaryExpr: {
      auto* bin = static_cast<sx::BinaryExpr*>(e);
      switch (bin->op) {
        case sx::Token::Add: case sx::Token::Sub: case sx::Token::Mul: case sx::Token::And:
        case sx::Token::Or: case sx::Token::Xor: case sx::Token::AndNot: case sx::Token::LAnd:
        case sx::Token::LOr:
          break;
        case sx::Token::Quo: case sx::Token::Rem:
          if (!safeDivisor(info, bin)) return false;
          break;
        case sx::Token::Shl: case sx::Token::Shr:
          // A variable count may be negative, which panics.
          if (!isConstant(info, bin->y)) return false;
          break;
        case sx::Token::Eql: case sx::Token::Neq: case sx::Token::Lss: case sx::Token::Leq:
        case sx::Token::Gtr: case sx::Token::Geq:
          // Comparing interfaces or records holding them may panic.
          if (!isBasic(info.TypeOfExpr(bin->x)) || !isBasic(info.TypeOfExpr(bin->y))) return false;
          break;
        default: return false;
      }
      return pureExpr(info, bin->x, params) && pureExpr(info, bin->y, params);
    }
    case sx::NodeKind::SelectorExpr: {
      auto* sel = static_cast<sx::SelectorExpr*>(e);
      const tc::Selection* s = info.SelectionOf(sel);
      if (!s || s->kind != tc::SelectionKind::FieldVal || s->indirect) return false;
      return pureExpr(info, sel->x, params);
    }
    case sx::NodeKind::CallExpr: {
      auto* call = static_cast<sx::CallExpr*>(e);
      return numericConversion(info, call) && pureExpr(info, call->args[0], params);
    }
    case sx::NodeKind::CompositeLit: {
      auto* lit = static_cast<sx::CompositeLit*>(e);
      tc::Type* t = info.TypeOfExpr(lit);
      if (!t || !tc::As<tc::Struct>(t->Underlying())) return false;
      for (sx::Expr* el : lit->elts) {
        if (auto* kv = sx::As<sx::KeyValueExpr>(el)) el = kv->value;
        if (!pureExpr(info, el, params)) return false;
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace

sx::Expr* FuncCompiler::inlinableResult(tc::Func* f) {
  if (!f || !f->decl || !f->decl->body || f->pkg() != &unit.pkg) return nullptr;
  // The declaration must be one this unit checked: its nodes' types are in unit.info.
  if (unit.info.ObjectOf(f->decl->name) != f) return nullptr;
  tc::Signature* sig = f->sig();
  if (!sig->typeParams.empty() || !sig->recvTypeParams.empty() || sig->variadic) return nullptr;
  if (f->hasPtrRecv || sig->results->Len() != 1) return nullptr;
  if (f->decl->body->list.size() != 1) return nullptr;
  auto* ret = sx::As<sx::ReturnStmt>(f->decl->body->list[0]);
  if (!ret || ret->results.size() != 1) return nullptr;
  std::unordered_set<const tc::Var*> params;
  if (sig->recv) params.insert(sig->recv);
  for (tc::Var* p : sig->params->vars) params.insert(p);
  return pureExpr(unit.info, ret->results[0], &params) ? ret->results[0] : nullptr;
}

bool FuncCompiler::inlineCall(sx::CallExpr* e, tc::Func* f, sx::SelectorExpr* methodSel, const tc::Selection* sel,
                              vm::FuncSlot* slot, uint16_t dstReg, uint16_t* out) {
  sx::Expr* result = inlinableResult(f);
  if (!result) return false;
  tc::Signature* sig = f->sig();
  if (methodSel && (!sel || sel->index.size() != 1 || tc::As<tc::Pointer>(ctypeOf(methodSel->x)->Underlying())))
    return false;
  // The operands, receiver first, one per parameter (f(g()) with a multi-valued g is not inlined).
  std::vector<sx::Expr*> operands;
  std::vector<tc::Var*> params;
  if (methodSel) {
    operands.push_back(methodSel->x);
    params.push_back(sig->recv);
  }
  if (e->args.size() != sig->params->Len() || e->ellipsis != sx::kNoPos) return false;
  for (size_t i = 0; i < e->args.size(); ++i) {
    operands.push_back(e->args[i]);
    params.push_back(sig->params->vars[i]);
  }
  bool simpleOperands = true;
  for (sx::Expr* x : operands) simpleOperands = simpleOperands && pureExpr(unit.info, x, nullptr);
  const uint32_t fi = b->func(slot);
  if (fi >= 0xFFFF) return false;

  // The local variable an operand names as it is, if any (it then serves as the parameter).
  auto passedVar = [&](sx::Expr* x) -> const VarLoc* {
    auto* id = sx::As<sx::Ident>(unparen(x));
    auto* v = id && simpleOperands ? tc::As<tc::Var>(unit.info.ObjectOf(id)) : nullptr;
    const VarLoc* loc = v ? findVar(v) : nullptr;
    return loc && !loc->cell ? loc : nullptr;
  };
  const RType* rt = rtype(sig->results->At(0));
  // r = r.Moved(d): the result is built beside r, then takes its place, unless it is a
  // record literal that reads all its values first.
  const bool valuesFirst = sx::As<sx::CompositeLit>(unparen(result)) && builtValuesFirst(rt);
  bool resultReadsDst = false;
  for (sx::Expr* x : valuesFirst ? std::vector<sx::Expr*>{} : operands) {
    const VarLoc* loc = passedVar(x);
    resultReadsDst = resultReadsDst || (loc && loc->reg == dstReg);
  }
  const uint16_t res = dstReg != 0xFFFF && !resultReadsDst ? dstReg : temp(rt);
  // Operands are evaluated once, in order, as for a call; a local variable passed as it
  // is serves as the parameter itself, since the body cannot change it.
  std::vector<VarLoc> locs;
  for (size_t i = 0; i < operands.size(); ++i) {
    const RType* pt = rtype(params[i]->type());
    if (const VarLoc* loc = passedVar(operands[i]); loc && loc->type == pt) {
      locs.push_back(*loc);
      continue;
    }
    uint16_t r = temp(pt);
    valueTo(operands[i], r, pt);
    locs.push_back(VarLoc{r, false, pt});
  }
  FunctionBuilder::Label slow = b->newLabel(), done = b->newLabel();
  // A later declaration of f replaces its body for every caller: then the call is made.
  b->jumpShort(Op::JRedeclared, uint16_t(fi), 0, slow);
  const size_t mark = markTemps();
  for (size_t i = 0; i < params.size(); ++i) vars_[params[i]] = locs[i];
  valueTo(result, res, rt);
  for (tc::Var* p : params) vars_.erase(p);
  releaseTemps(mark);
  b->jump(Op::Jmp, 0, done);
  b->bind(slow);
  const uint16_t w = window(uint16_t(std::max<size_t>(locs.size(), 1) + 1));
  for (size_t i = 0; i < locs.size(); ++i) {
    b->emit(Op::Clear, uint16_t(w + i));
    move(locs[i].type, uint16_t(w + i), locs[i].reg);
  }
  b->emitBx(Op::Call, w, fi);
  take(rt, res, w);
  releaseWindow(w);
  b->bind(done);
  if (res != dstReg && dstReg != 0xFFFF) {
    take(rt, dstReg, res);
    *out = dstReg;
  } else {
    *out = res;
  }
  return true;
}

}  // namespace gointerp::compile
