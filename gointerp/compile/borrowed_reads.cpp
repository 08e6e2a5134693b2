// This file implements borrowed element reads: `v := s[i]` of a string (or other reference)
// out of a slice variable, where the rest of v's block can neither drop the element nor let
// v escape, reads the element without counting it.
//
// The slice variable keeps its backing array, and the array keeps the element, as long as
// nothing writes either. The rest of the block may therefore only read: it evaluates
// expressions without calls (len, cap and numeric conversions aside), assigns to variables
// of plain values held in registers, and branches within the function without goto. Such
// code cannot store to a slice, reassign v or s, run other code of this goroutine or hand
// anything to another one. A panic unwinds the frame, which does not release v.
//
// Another thread may still start running script code meanwhile (a script function called from
// native code) and overwrite the element. The element is lent only when this thread owns its
// count (checked as it is read): the other thread then hands it back rather than freeing it,
// and this thread frees what it was handed only as it makes or frees objects. So the rest of
// the block must also neither make nor let go of any: no concatenation, and no reads of
// references into temporaries (elements, fields, variables outside registers).
#include "gointerp/compile/func_compiler.h"

namespace gointerp::compile {

namespace {

using sx::Token;

class ReadOnlyScope {
 public:
  // With `lent` (the variable a borrowed read declares), expressions may also neither make
  // nor let go of an object.
  ReadOnlyScope(FuncCompiler& fc, const tc::Info& info, const tc::Var* lent = nullptr)
      : fc_(fc), info_(info), lent_(lent) {}

  bool stmts(sx::NodeList<sx::Stmt> list) {
    for (sx::Stmt* s : list) {
      if (!stmt(s)) return false;
    }
    return true;
  }

  bool stmt(sx::Stmt* s) {
    if (!s) return true;
    switch (s->kind) {
      case sx::NodeKind::EmptyStmt: return true;
      case sx::NodeKind::BlockStmt: return stmts(static_cast<sx::BlockStmt*>(s)->list);
      case sx::NodeKind::IncDecStmt: return assignable(static_cast<sx::IncDecStmt*>(s)->x);
      case sx::NodeKind::AssignStmt: {
        auto* as = static_cast<sx::AssignStmt*>(s);
        if (as->lhs.size() != as->rhs.size()) return false;
        for (sx::Expr* r : as->rhs) {
          if (!expr(r)) return false;
        }
        for (sx::Expr* l : as->lhs) {
          if (!assignable(l)) return false;
        }
        return true;
      }
      case sx::NodeKind::IfStmt: {
        auto* is = static_cast<sx::IfStmt*>(s);
        return stmt(is->init) && expr(is->cond) && stmt(is->body) && stmt(is->else_);
      }
      case sx::NodeKind::ForStmt: {
        auto* f = static_cast<sx::ForStmt*>(s);
        return stmt(f->init) && (!f->cond || expr(f->cond)) && stmt(f->post) && stmt(f->body);
      }
      case sx::NodeKind::RangeStmt: {
        auto* r = static_cast<sx::RangeStmt*>(s);
        tc::Type* u = info_.TypeOfExpr(r->x) ? info_.TypeOfExpr(r->x)->Underlying() : nullptr;
        if (!u || !(tc::IsString(u) || tc::IsInteger(u) || tc::As<tc::Slice>(u))) return false;
        if (!expr(r->x)) return false;
        for (sx::Expr* kv : {r->key, r->value}) {
          if (kv && !assignable(kv)) return false;
        }
        return stmt(r->body);
      }
      case sx::NodeKind::BranchStmt: {
        Token t = static_cast<sx::BranchStmt*>(s)->tok;
        return t == Token::Break || t == Token::Continue;
      }
      default: return false;
    }
  }

  // Reads only: no calls but len, cap and numeric conversions, no receives, no addresses.
  bool expr(sx::Expr* e) {
    if (!e) return false;
    const tc::TypeAndValue* tv = info_.TypeOf(e);
    if (tv && tv->mode == tc::Mode::Constant) return true;
    switch (e->kind) {
      case sx::NodeKind::BasicLit: return true;
      case sx::NodeKind::ParenExpr: return expr(static_cast<sx::ParenExpr*>(e)->x);
      case sx::NodeKind::Ident: {
        tc::Object* o = info_.ObjectOf(static_cast<sx::Ident*>(e));
        if (auto* v = tc::As<tc::Var>(o); v && lent_ && v != lent_ && !plain(e)) {
          // Held in a register of this frame: read without counting.
          const FuncCompiler::VarLoc* loc = fc_.isCellVar(v) ? nullptr : fc_.findVar(v);
          return loc && !loc->cell;
        }
        return tc::As<tc::Var>(o) || tc::As<tc::Const>(o) || tc::As<tc::Nil>(o);
      }
      case sx::NodeKind::UnaryExpr: {
        auto* u = static_cast<sx::UnaryExpr*>(e);
        const bool read = u->op == Token::Add || u->op == Token::Sub || u->op == Token::Xor || u->op == Token::Not;
        return read && expr(u->x);
      }
      case sx::NodeKind::BinaryExpr: {
        auto* bin = static_cast<sx::BinaryExpr*>(e);
        if (lent_ && bin->op == Token::Add && !plain(e)) return false;  // a concatenation
        return basic(bin->x) && basic(bin->y) && expr(bin->x) && expr(bin->y);
      }
      case sx::NodeKind::IndexExpr: {
        auto* ix = static_cast<sx::IndexExpr*>(e);
        tc::Type* t = info_.TypeOfExpr(ix->x);
        tc::Type* u = t ? t->Underlying() : nullptr;
        if (lent_ && !plain(e)) return false;
        return u && (tc::IsString(u) || tc::As<tc::Slice>(u)) && expr(ix->x) && expr(ix->index);
      }
      case sx::NodeKind::SelectorExpr: {
        auto* sel = static_cast<sx::SelectorExpr*>(e);
        const tc::Selection* s = info_.SelectionOf(sel);
        if (lent_ && !plain(e)) return false;
        return s && s->kind == tc::SelectionKind::FieldVal && expr(sel->x);
      }
      case sx::NodeKind::CallExpr: {
        auto* call = static_cast<sx::CallExpr*>(e);
        if (call->args.size() != 1 || call->ellipsis) return false;
        const tc::TypeAndValue* fn = info_.TypeOf(call->fun);
        if (fn && fn->IsType()) {
          return tc::IsNumeric(fn->type) && tc::IsNumeric(info_.TypeOfExpr(call->args[0])) && expr(call->args[0]);
        }
        auto* id = sx::As<sx::Ident>(unparen(call->fun));
        auto* bi = id ? tc::As<tc::Builtin>(info_.ObjectOf(id)) : nullptr;
        if (!bi || (bi->id != tc::BuiltinId::Len && bi->id != tc::BuiltinId::Cap)) return false;
        tc::Type* u = info_.TypeOfExpr(call->args[0]) ? info_.TypeOfExpr(call->args[0])->Underlying() : nullptr;
        return u && (tc::IsString(u) || tc::As<tc::Slice>(u)) && expr(call->args[0]);
      }
      default: return false;
    }
  }

  // The blank identifier, or a variable of this frame holding a plain value in its own
  // register (writing it releases nothing); a variable it declares is noted as one.
  bool assignable(sx::Expr* e) {
    auto* id = sx::As<sx::Ident>(unparen(e));
    if (!id) return false;
    if (id->name == "_") return true;
    if (auto it = info_.defs.find(id); it != info_.defs.end()) {
      auto* v = tc::As<tc::Var>(it->second);
      if (!v || fc_.isCellVar(v) || reprOf(fc_.rtype(v->type())) != Repr::W) return false;
      declared_.insert(v);
      return true;
    }
    auto* v = tc::As<tc::Var>(info_.ObjectOf(id));
    if (!v || fc_.isCellVar(v) || reprOf(fc_.rtype(v->type())) != Repr::W) return false;
    if (declared_.count(v)) return true;
    const FuncCompiler::VarLoc* loc = fc_.findVar(v);
    return loc && !loc->cell;
  }

 private:
  bool basic(sx::Expr* e) {
    tc::Type* t = info_.TypeOfExpr(e);
    return t && tc::As<tc::Basic>(t->Underlying());
  }
  // A value of one word without references: reading or computing it counts nothing.
  bool plain(sx::Expr* e) {
    tc::Type* t = info_.TypeOfExpr(e);
    return t && reprOf(fc_.rtype(t)) == Repr::W;
  }

  FuncCompiler& fc_;
  const tc::Info& info_;
  const tc::Var* const lent_;
  std::unordered_set<const tc::Var*> declared_;
};

}  // namespace

tc::Var* FuncCompiler::borrowableRead(sx::Stmt* s, sx::NodeList<sx::Stmt> rest) {
  auto* as = sx::As<sx::AssignStmt>(s);
  if (!as || as->tok != Token::Define || as->lhs.size() != 1 || as->rhs.size() != 1) return nullptr;
  auto* id = sx::As<sx::Ident>(as->lhs[0]);
  auto* ix = sx::As<sx::IndexExpr>(unparen(as->rhs[0]));
  if (!id || !ix) return nullptr;
  auto it = unit.info.defs.find(id);
  auto* v = it != unit.info.defs.end() ? tc::As<tc::Var>(it->second) : nullptr;
  if (!v || isCellVar(v) || reprOf(rtype(v->type())) != Repr::R) return nullptr;
  // The slice: a variable in a register of this frame.
  auto* sid = sx::As<sx::Ident>(unparen(ix->x));
  auto* sv = sid ? tc::As<tc::Var>(unit.info.ObjectOf(sid)) : nullptr;
  const VarLoc* sloc = sv ? findVar(sv) : nullptr;
  if (!sloc || sloc->cell || isCellVar(sv) || !tc::As<tc::Slice>(ctypeOf(ix->x)->Underlying())) return nullptr;
  if (!readOnlyExpr(ix->index) || !ReadOnlyScope(*this, unit.info, v).stmts(rest)) return nullptr;
  return v;
}

tc::Var* FuncCompiler::borrowableRangeValue(sx::RangeStmt* r) {
  auto* id = sx::As<sx::Ident>(r->value);
  if (r->tok != Token::Define || !id || id->name == "_" || !tc::As<tc::Slice>(ctypeOf(r->x)->Underlying())) return nullptr;
  auto it = unit.info.defs.find(id);
  auto* v = it != unit.info.defs.end() ? tc::As<tc::Var>(it->second) : nullptr;
  if (!v || isCellVar(v) || reprOf(rtype(v->type())) != Repr::R) return nullptr;
  ReadOnlyScope scope(*this, unit.info, v);
  if (r->key && !scope.assignable(r->key)) return nullptr;
  return scope.stmt(r->body) ? v : nullptr;
}

bool FuncCompiler::borrowedRead(sx::AssignStmt* as) {
  auto* id = sx::As<sx::Ident>(as->lhs[0]);
  auto it = id ? unit.info.defs.find(id) : unit.info.defs.end();
  if (it == unit.info.defs.end() || !borrowedVars_.count(tc::As<tc::Var>(it->second))) return false;
  auto* ix = sx::As<sx::IndexExpr>(unparen(as->rhs[0]));
  VarLoc loc = declareVar(tc::As<tc::Var>(it->second));
  size_t mark = markTemps();
  uint16_t s = expr(ix->x), i = expr(ix->index);
  b->emit(Op::SlGetRB, loc.reg, s, i);
  releaseTemps(mark);
  return true;
}


bool FuncCompiler::readOnlyExpr(sx::Expr* e) { return ReadOnlyScope(*this, unit.info).expr(e); }

// The cell keeps the slice while nothing writes the variable: the element read comes before
// any code of this goroutine runs, and LoadB keeps the slice counted while others run.
uint16_t FuncCompiler::borrowedSliceOf(sx::Expr* x, sx::Expr* index) {
  auto* id = sx::As<sx::Ident>(unparen(x));
  auto* v = id ? tc::As<tc::Var>(unit.info.ObjectOf(id)) : nullptr;
  if (!v || !tc::As<tc::Slice>(ctypeOf(x)->Underlying()) || !readOnlyExpr(index)) return 0xFFFF;
  VarLoc loc = varLoc(v);
  if (!loc.cell) return 0xFFFF;
  uint16_t r = temp(RK::Plain);
  b->emit(Op::LoadB, r, loc.reg);
  return r;
}

}  // namespace gointerp::compile
