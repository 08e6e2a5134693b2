// This file implements the compilation of expressions into typed instructions.
#include <cstring>
#include <optional>

#include "govalue/stack_guard.h"
#include "gointerp/compile/func_compiler.h"

namespace gointerp::compile {

using sx::Token;

namespace {

// The comparison that holds exactly when o does not (o is one of == != < <= > >=).
Token negatedComparison(Token o) {
  // Valid for integers only, where exactly one of a < b and a >= b holds; with a floating-point
  // NaN both are false. condJump calls it on integer comparisons alone. Neq is the one operator
  // left for the default, so a token outside the six would silently become Eql.
  switch (o) {
    case Token::Lss: return Token::Geq;
    case Token::Leq: return Token::Gtr;
    case Token::Gtr: return Token::Leq;
    case Token::Geq: return Token::Lss;
    case Token::Eql: return Token::Neq;
    default: return Token::Eql;
  }
}

bool isSigned(Kind k) { return govalue::isSignedInt(k); }

// The instruction that brings a result of kind k back to its width.
Op normaliser(Kind k) {
  // Integers live in 64-bit words, and a narrow one must sit there sign- or zero-extended from its
  // own width. Operations work on the whole word and can break that, so their results pass through
  // this instruction. For example, uint8 200 + 100 gives 300 (0x12C), which Zext8 turns into 44.
  // Nop means that the kind fills the word, or is not an integer at all.
  switch (k) {
    case Kind::Int8: return Op::Sext8;
    case Kind::Int16: return Op::Sext16;
    case Kind::Int32: return Op::Sext32;
    case Kind::Uint8: return Op::Zext8;
    case Kind::Uint16: return Op::Zext16;
    case Kind::Uint32: return Op::Zext32;
    default: return Op::Nop;
  }
}

Token baseOp(Token t) {
  // Maps a compound assignment to the operator that arith understands: += becomes +. A token that
  // is not a compound assignment passes through unchanged.
  switch (t) {
    case Token::AddAssign: return Token::Add;
    case Token::SubAssign: return Token::Sub;
    case Token::MulAssign: return Token::Mul;
    case Token::QuoAssign: return Token::Quo;
    case Token::RemAssign: return Token::Rem;
    case Token::AndAssign: return Token::And;
    case Token::OrAssign: return Token::Or;
    case Token::XorAssign: return Token::Xor;
    case Token::ShlAssign: return Token::Shl;
    case Token::ShrAssign: return Token::Shr;
    case Token::AndNotAssign: return Token::AndNot;
    default: return t;
  }
}

}  // namespace

// Copies a value between registers and leaves src usable, in contrast to take. The representation
// picks the instruction: one plain word, two plain words, a reference, an interface or a boxed
// value.
void FuncCompiler::move(const RType* t, uint16_t dst, uint16_t src) {
  if (dst == src) return;
  switch (reprOf(t)) {
    case Repr::W: b->emit(Op::Move, dst, src); break;
    case Repr::W2: b->emit(Op::Move2, dst, src); break;
    case Repr::R: b->emit(Op::MoveRef, dst, src); break;
    case Repr::I: b->emit(Op::MoveIface, dst, src); break;
    case Repr::B: b->emit(Op::CopyBox, dst, src); break;
  }
}

// Hands a value over from a register that will not be read again, such as a call's result in its
// window. References and boxes both go through TakeR here, so a box changes hands where move would
// emit CopyBox.
void FuncCompiler::take(const RType* t, uint16_t dst, uint16_t src) {
  if (dst == src) return;
  switch (reprOf(t)) {
    // A plain value left behind in a window register does no harm.
    case Repr::W: b->emit(Op::Move, dst, src); break;
    case Repr::W2: b->emit(Op::Move2, dst, src); break;
    case Repr::R: case Repr::B: b->emit(Op::TakeR, dst, src); break;
    case Repr::I: b->emit(Op::TakeI, dst, src); break;
  }
}

void FuncCompiler::loadConst(const tc::Constant& c, const RType* t, uint16_t dst) {
  // The switch below works on the kind, so a constant headed for an interface is handled first: it
  // is loaded under a concrete type and then wrapped.
  Kind k = t->kind();
  if (k == Kind::Interface) {
    // A constant stored in an interface: its default type.
    const RType* dt = nullptr;
    switch (c.kind()) {
      case tc::Constant::Kind::Bool: dt = govalue::types::Bool(); break;
      case tc::Constant::Kind::String: dt = govalue::types::String(); break;
      case tc::Constant::Kind::Int: dt = govalue::types::Int(); break;
      case tc::Constant::Kind::Float: dt = govalue::types::Float64(); break;
      default: dt = govalue::types::Complex128(); break;
    }
    uint16_t tmp = temp(dt);
    // Recurses once at most, because each default type chosen above is concrete.
    loadConst(c, dt, tmp);
    b->emit(Op::ToIface, dst, tmp, b->type(dt));
    return;
  }
  Reg r{};
  switch (k) {
    case Kind::Bool: r.w0.u = c.BoolVal(); break;
    // Strings are references and not raw words, so they leave early through their own load and
    // never reach the word encoding at the end.
    case Kind::String: b->emitBx(Op::LoadKRef, dst, b->constString(c.StringVal())); return;
    case Kind::Float32: r.w0.f = tc::RoundFloat32(c.Real()); break;
    case Kind::Float64: r.w0.f = tc::RoundFloat64(c.Real()); break;
    case Kind::Complex128:
      r.w0.f = c.Float64Val();
      r.w1.f = c.ImagFloat64Val();
      break;
    case Kind::Complex64: {
      float re = float(c.Float64Val()), im = float(c.ImagFloat64Val());
      uint32_t lo, hi;
      std::memcpy(&lo, &re, 4);
      std::memcpy(&hi, &im, 4);
      // A complex64 fits one word: the real part's bits in the low half, the imaginary part's in
      // the high half. 1+2i becomes 0x400000003F800000, from 0x3F800000 for 1 and 0x40000000 for
      // 2.
      r.w0.u = uint64_t(lo) | (uint64_t(hi) << 32);
      break;
    }
    default:
      if (govalue::isUnsignedInt(k)) {
        // A value that has no uint64 form falls back to the bits of its int64 form, and to 0 if it
        // has neither.
        r.w0.u = c.Uint64Val().value_or(uint64_t(c.Int64Val().value_or(0)));
      } else if (govalue::isInteger(k)) {
        r.w0.i = c.Int64Val().value_or(0);
      } else {
        throw CompileError("constant of type " + t->string());
      }
  }
  // The test looks at the raw bits, whatever the type. An integer that fits 32 signed bits is
  // carried in the instruction itself, and so is the float 0.0, whose bits are all zero; 1.0 has
  // large bits and goes to the constant table. Two-word values always use the table, since LoadInt
  // carries just one word.
  if (reprOf(t) == Repr::W && r.w0.i >= INT32_MIN && r.w0.i <= INT32_MAX) {
    b->emitBx(Op::LoadInt, dst, uint32_t(int32_t(r.w0.i)));
  } else {
    b->emitBx(Op::LoadK, dst, b->constWords(r));
  }
}

// Returns a register that holds the value of e. For a variable that lives in a register this is
// the variable's own register, with no copy, so callers may read the result but must not use it as
// scratch space. Anything else is computed into a new temporary, which lasts until the caller
// releases its temporaries.
uint16_t FuncCompiler::expr(sx::Expr* e) {
  const tc::TypeAndValue* tv = unit.info.TypeOf(e);
  if (auto* p = sx::As<sx::ParenExpr>(e)) return expr(p->x);
  if (!(tv && tv->mode == tc::Mode::Constant)) {
    if (auto* id = sx::As<sx::Ident>(e)) {
      if (auto* v = tc::As<tc::Var>(unit.info.ObjectOf(id))) {
        VarLoc loc = varLoc(v);
        // A variable with a cell has only the cell in its register, so its value must be loaded by
        // exprTo.
        if (!loc.cell) return loc.reg;
      }
    }
  }
  uint16_t r = temp(typeOf(e));
  exprTo(e, r);
  return r;
}

void FuncCompiler::exprToWindow(sx::Expr* e, uint16_t w, const RType* asType) {
  // Window registers may hold leftovers: clear them before a counted write.
  const RType* t = asType ? asType : typeOf(e);
  if (reprOf(t) != Repr::W && reprOf(t) != Repr::W2) b->emit(Op::Clear, w);
  valueTo(e, w, asType);
}

// Evaluates e into dst as a value of type target, adding what an assignment implies: an untyped
// nil becomes target's zero value, and a concrete value is wrapped when target is an interface. A
// null target means the expression's own type. In every other case the value is stored as exprTo
// produces it, so both types must share a representation.
void FuncCompiler::valueTo(sx::Expr* e, uint16_t dst, const RType* target) {
  const RType* t = typeOf(e);
  const tc::TypeAndValue* tv = unit.info.TypeOf(e);
  if (target && isNilExpr(e)) {
    b->emit(Op::Zero, dst, b->type(target));
    return;
  }
  if (target && target->kind() == Kind::Interface && t->kind() != Kind::Interface) {
    if (tv && tv->IsNil()) {
      b->emit(Op::Zero, dst, b->type(target));
      return;
    }
    size_t mark = markTemps();
    uint16_t v = expr(e);
    // The interface records t, the operand's own type, and not the target's type.
    b->emit(Op::ToIface, dst, v, b->type(t));
    releaseTemps(mark);
    return;
  }
  if (target && tv && tv->IsNil()) {
    b->emit(Op::Zero, dst, b->type(target));
    return;
  }
  exprTo(e, dst);
}

// Converts a value already held in src. The cases are tried in order and the first match wins;
// what is left at the end must be a pair of types with equal representation, because move only
// looks at the target type.
void FuncCompiler::convertTo(uint16_t src, const RType* from, const RType* to, uint16_t dst) {
  Kind fk = from->underlying()->kind(), tk = to->underlying()->kind();
  if (to->kind() == Kind::Interface) {
    if (from->kind() == Kind::Interface) {
      b->emit(Op::MoveIface, dst, src);
    } else {
      b->emit(Op::ToIface, dst, src, b->type(from));
    }
    return;
  }
  if (govalue::isInteger(fk) && govalue::isInteger(tk)) {
    // Extending from the target's width both truncates and fixes the sign. int 300 to uint8 gives
    // 44; int8 -1 is a word of all ones, and Zext16 makes it 65535 for uint16. Full-width targets
    // need only the copy.
    Op n = normaliser(tk);
    if (n == Op::Nop) {
      b->emit(Op::Move, dst, src);
    } else {
      b->emit(n, dst, src);
    }
    return;
  }
  if (govalue::isInteger(fk) && govalue::isFloat(tk)) {
    // A uint64 with its top bit set would read as negative in I2F, hence the separate unsigned
    // instruction. A float32 target is then rounded, as the conversion works in float64.
    b->emit(govalue::isUnsignedInt(fk) ? Op::U2F : Op::I2F, dst, src);
    if (tk == Kind::Float32) b->emit(Op::Round32, dst, dst);
    return;
  }
  if (govalue::isFloat(fk) && govalue::isInteger(tk)) {
    b->emit(govalue::isUnsignedInt(tk) ? Op::F2U : Op::F2I, dst, src);
    // The conversion yields a full 64-bit integer, so narrow targets are cut to width afterwards.
    Op n = normaliser(tk);
    if (n != Op::Nop) b->emit(n, dst, dst);
    return;
  }
  if (govalue::isComplex(fk) && govalue::isComplex(tk)) {
    if (fk == tk) {
      move(to, dst, src);
    } else if (tk == Kind::Complex128) {
      b->emit(Op::C64To128, dst, src);
    } else {
      b->emit(Op::C128To64, dst, src);
    }
    return;
  }
  if (govalue::isComplex(tk) && (govalue::isInteger(fk) || govalue::isFloat(fk))) {
    // T(x) in generic code with a complex T and a real x (a constant): x + 0i.
    size_t mark = markTemps();
    uint16_t re = src;
    if (govalue::isInteger(fk)) {
      // MakeC takes two floating-point words, so an integer operand is first converted into a
      // temporary.
      re = temp(RK::Plain);
      b->emit(govalue::isUnsignedInt(fk) ? Op::U2F : Op::I2F, re, src);
    }
    uint16_t im = temp(RK::Plain);
    // The integer 0 serves as the imaginary part because 0.0 has the same all-zero bits.
    b->emitBx(Op::LoadInt, im, 0);
    b->emit(Op::MakeC, dst, re, im);
    if (tk == Kind::Complex64) b->emit(Op::C128To64, dst, dst);
    releaseTemps(mark);
    return;
  }
  if (govalue::isFloat(fk) && govalue::isFloat(tk)) {
    b->emit(tk == Kind::Float32 ? Op::Round32 : Op::Move, dst, src);
    return;
  }
  if (tk == Kind::String) {
    if (govalue::isInteger(fk)) {
      b->emitX(Op::Conv, dst, src, uint16_t(vm::ConvKind::RuneToString), b->type(to));
      return;
    }
    if (fk == Kind::Slice) {
      // The element's underlying kind decides: byte slices are taken as UTF-8 text, and any other
      // element type here is treated as runes.
      Kind ek = from->underlying()->elem()->underlying()->kind();
      auto ck = ek == Kind::Uint8 ? vm::ConvKind::BytesToString : vm::ConvKind::RunesToString;
      b->emitX(Op::Conv, dst, src, uint16_t(ck), b->type(to));
      return;
    }
  }
  if (fk == Kind::Slice && (tk == Kind::Array || tk == Kind::Pointer)) {
    auto ck = tk == Kind::Array ? vm::ConvKind::SliceToArray : vm::ConvKind::SliceToArrayPtr;
    b->emitX(Op::Conv, dst, src, uint16_t(ck), b->type(to));
    return;
  }
  if (fk == Kind::String && tk == Kind::Slice) {
    Kind ek = to->underlying()->elem()->underlying()->kind();
    auto ck = ek == Kind::Uint8 ? vm::ConvKind::StringToBytes : vm::ConvKind::StringToRunes;
    b->emitX(Op::Conv, dst, src, uint16_t(ck), b->type(to));
    return;
  }
  // Same representation: a copy under the new type.
  move(to, dst, src);
}

// *(*[N]T)(s), N > 0: a copy of the slice's first N elements, as [N]T(s) gives. No
// pointer is made, so this also works when s starts inside its backing array.
bool FuncCompiler::sliceArrayPointerRead(sx::StarExpr* st, uint16_t dst) {
  sx::Expr* x = st->x;
  while (auto* p = sx::As<sx::ParenExpr>(x)) x = p->x;
  auto* conv = sx::As<sx::CallExpr>(x);
  if (!conv || conv->args.size() != 1) return false;
  const tc::TypeAndValue* ftv = unit.info.TypeOf(conv->fun);
  // A conversion and a call with one argument look alike in the syntax tree; only a type in the
  // function position makes it a conversion.
  if (!ftv || !ftv->IsType()) return false;
  auto* ptr = tc::As<tc::Pointer>(ctypeOf(conv)->Underlying());
  auto* arr = ptr ? tc::As<tc::Array>(ptr->elem->Underlying()) : nullptr;
  // Length zero is left out because Go turns a nil slice into a nil pointer, whose dereference
  // panics, whereas converting the same slice to [0]T succeeds.
  if (!arr || arr->len <= 0 || !tc::As<tc::Slice>(ctypeOf(conv->args[0])->Underlying())) return false;
  size_t mark = markTemps();
  uint16_t s = expr(conv->args[0]);
  b->emitX(Op::Conv, dst, s, uint16_t(vm::ConvKind::SliceToArray), b->type(typeOf(st)));
  releaseTemps(mark);
  return true;
}

// Emits code that jumps to the label when cond equals jumpIf and falls through otherwise.
// Parentheses, ! and the logical operators are resolved into control flow, so no boolean is built
// for them. Nil tests and many integer comparisons get a direct jump; the rest is evaluated into a
// register and tested.
void FuncCompiler::condJump(sx::Expr* cond, bool jumpIf, FunctionBuilder::Label to) {
  if (auto* p = sx::As<sx::ParenExpr>(cond)) return condJump(p->x, jumpIf, to);
  if (auto* u = sx::As<sx::UnaryExpr>(cond); u && u->op == Token::Not) return condJump(u->x, !jumpIf, to);
  if (auto* bin = sx::As<sx::BinaryExpr>(cond)) {
    if (bin->op == Token::LAnd || bin->op == Token::LOr) {
      bool isAnd = bin->op == Token::LAnd;
      // True for an && that jumps on false and an || that jumps on true: either operand alone can
      // then decide the jump.
      if (isAnd != jumpIf) {
        // (a && b) false -> to: a false -> to, b false -> to.   (a || b) true -> to: likewise.
        condJump(bin->x, jumpIf, to);
        condJump(bin->y, jumpIf, to);
      } else {
        // Here both operands must agree before jumping. For a && b with jumpIf true, a false x
        // leaves for skip, which is bound right after the code for y, and only then does y decide
        // on the jump.
        auto skip = b->newLabel();
        condJump(bin->x, !jumpIf, skip);
        condJump(bin->y, jumpIf, to);
        b->bind(skip);
      }
      return;
    }
  }
  size_t mark = markTemps();
  if (auto* bin = sx::As<sx::BinaryExpr>(cond)) {
    if (sx::Expr* x = nilTestOperand(bin)) {
      // Jump on the operand's first word: x != nil holds when it is not zero.
      bool jumpWhenSet = (bin->op == Token::Neq) == jumpIf;
      b->jump(jumpWhenSet ? Op::JmpIf : Op::JmpIfNot, expr(x), to);
      releaseTemps(mark);
      return;
    }
    // Integer comparisons jump directly.
    const RType* xt = typeOf(bin->x);
    const RType* yt = typeOf(bin->y);
    Kind k = xt->underlying()->kind();
    // Equality does not depend on signedness: unsigned values sit zero-extended in their words.
    const bool equality = bin->op == Token::Eql || bin->op == Token::Neq;
    // The ordering jumps used below compare signed words, so unsigned orderings go through the
    // general path, where compare picks the unsigned instructions. Both sides must also have the
    // identical type.
    bool ints = xt == yt && reprOf(xt) == Repr::W && (govalue::isSignedInt(k) || (equality && govalue::isInteger(k)));
    if (ints && (bin->op == Token::Lss || bin->op == Token::Leq || bin->op == Token::Gtr || bin->op == Token::Geq ||
                 equality)) {
      Token o = bin->op;
      // A constant operand is compared where it sits in the constant table.
      auto constOf = [&](sx::Expr* e) -> std::optional<int64_t> {
        const tc::TypeAndValue* tv = unit.info.TypeOf(e);
        if (!tv || tv->mode != tc::Mode::Constant || !tv->value.IsKnown()) return std::nullopt;
        // Gives no value when the constant does not fit int64, for example a uint64 above 2^63 -
        // 1; the comparison then uses registers.
        return tv->value.ToInt().Int64Val();
      };
      sx::Expr* vx = bin->x;
      std::optional<int64_t> kv = constOf(bin->y);
      // The right operand is tried first. Only if it is not constant does the left one count, and
      // then the comparison is mirrored so that the register stands on the left: 5 < x becomes x >
      // 5.
      if (!kv && (kv = constOf(bin->x))) {
        vx = bin->y;
        switch (o) {  // k < x is x > k
          case Token::Lss: o = Token::Gtr; break;
          case Token::Leq: o = Token::Geq; break;
          case Token::Gtr: o = Token::Lss; break;
          case Token::Geq: o = Token::Leq; break;
          default: break;
        }
      }
      if (kv) {
        // Negation comes after mirroring and applies to the mirrored operator: to jump when 5 < x
        // is false, x > 5 turns into x <= 5.
        if (!jumpIf) o = negatedComparison(o);
        uint32_t k = b->constInt(*kv);
        // The jump has 16 bits for the table index. With a larger index the constant cannot be
        // named in the instruction, and the register form below is used.
        if (k <= 0xFFFF) {
          uint16_t x = expr(vx);
          Op jop = o == Token::Lss ? Op::JLtIK : o == Token::Leq ? Op::JLeIK : o == Token::Gtr ? Op::JGtIK
                 : o == Token::Geq ? Op::JGeIK : o == Token::Eql ? Op::JEqIK : Op::JNeIK;
          b->jumpShort(jop, x, uint16_t(k), to);
          releaseTemps(mark);
          return;
        }
        // Undoes both the mirroring and the negation, since the register form takes the operands
        // in source order and negates for itself.
        o = bin->op;
      }
      // Operands are evaluated left to right as in the source; the swaps for > and >= further down
      // only exchange the registers.
      uint16_t x = expr(bin->x), y = expr(bin->y);
      // Jump when the comparison fails: the negated comparison.
      if (!jumpIf) o = negatedComparison(o);
      switch (o) {
        case Token::Lss: b->jumpShort(Op::JLtI, x, y, to); break;
        case Token::Leq: b->jumpShort(Op::JLeI, x, y, to); break;
        case Token::Gtr: b->jumpShort(Op::JLtI, y, x, to); break;
        case Token::Geq: b->jumpShort(Op::JLeI, y, x, to); break;
        case Token::Eql: b->jumpShort(Op::JEqI, x, y, to); break;
        default: b->jumpShort(Op::JNeI, x, y, to); break;
      }
      releaseTemps(mark);
      return;
    }
  }
  uint16_t r = expr(cond);
  b->jump(jumpIf ? Op::JmpIf : Op::JmpIfNot, r, to);
  releaseTemps(mark);
}

// Evaluates e into dst, giving the value e's own type; conversion to another type is up to
// valueTo. Temporaries made on the way are released at the end, which is why helpers such as
// binary and arith can leave theirs behind.
void FuncCompiler::exprTo(sx::Expr* e, uint16_t dst) {
  govalue::checkStack();  // nesting as deep as the source's
  const tc::TypeAndValue* tv = unit.info.TypeOf(e);
  const RType* t = typeOf(e);
  // A constant expression becomes one load however large its tree is, and no code is emitted for
  // its operands.
  if (tv && tv->mode == tc::Mode::Constant) {
    loadConst(tv->value, t, dst);
    return;
  }
  if (isNilExpr(e)) {
    b->emit(Op::Zero, dst, b->type(t));
    return;
  }
  size_t mark = markTemps();
  switch (e->kind) {
    case sx::NodeKind::ParenExpr: exprTo(static_cast<sx::ParenExpr*>(e)->x, dst); break;
    case sx::NodeKind::BasicLit: {
      auto* lit = static_cast<sx::BasicLit*>(e);
      loadConst(tc::Constant::FromLiteral(lit->lit_kind, lit->value), t, dst);
      break;
    }
    case sx::NodeKind::Ident: {
      tc::Object* o = unit.info.ObjectOf(static_cast<sx::Ident*>(e));
      if (auto* v = tc::As<tc::Var>(o)) {
        VarLoc loc = varLoc(v);
        if (loc.cell) {
          // The register holds the variable's cell, so the value is read through it. One-word
          // plain values, references and interfaces have their own loads; two-word and boxed
          // values need the type for LoadT.
          switch (reprOf(t)) {
            case Repr::W: b->emit(Op::LoadW, dst, loc.reg); break;
            case Repr::R: b->emit(Op::LoadR, dst, loc.reg); break;
            case Repr::I: b->emit(Op::LoadI, dst, loc.reg); break;
            default: b->emitX(Op::LoadT, dst, loc.reg, 0, b->type(t)); break;
          }
        } else {
          move(t, dst, loc.reg);
        }
      } else if (tc::As<tc::Func>(o)) {
        b->emit(Op::MoveRef, dst, funcValue(e));
      } else if (tc::As<tc::Nil>(o)) {
        b->emit(Op::Zero, dst, b->type(t));
      } else if (auto* c = tc::As<tc::Const>(o)) {
        loadConst(c->val, t, dst);
      } else {
        throw CompileError("unsupported identifier " + std::string(static_cast<sx::Ident*>(e)->name));
      }
      break;
    }
    case sx::NodeKind::FuncLit:
    case sx::NodeKind::SelectorExpr:
    case sx::NodeKind::IndexExpr:
    case sx::NodeKind::StarExpr: {
      if (e->kind == sx::NodeKind::FuncLit) {
        b->emit(Op::MoveRef, dst, funcValue(e));
        break;
      }
      if (auto* sel = sx::As<sx::SelectorExpr>(e)) {
        const tc::Selection* s = unit.info.SelectionOf(sel);
        if (!s && tc::As<tc::Var>(unit.info.ObjectOf(sel->sel))) {
          // A package variable: pkg.V.
          loadPlaceInto(place(e), dst);
          break;
        }
        // With package variables dealt with above, a selector that is not a field read denotes a
        // function or a method, and its value comes from funcValue.
        if (!s || s->kind != tc::SelectionKind::FieldVal) {
          b->emit(Op::MoveRef, dst, funcValue(e));
          break;
        }
      }
      if (auto* ix = sx::As<sx::IndexExpr>(e)) {
        // f[T]: an instantiated generic function as a value.
        sx::Expr* fx = ix->x;
        while (auto* p = sx::As<sx::ParenExpr>(fx)) fx = p->x;
        sx::Ident* fid = sx::As<sx::Ident>(fx);
        if (auto* fsel = sx::As<sx::SelectorExpr>(fx)) fid = fsel->sel;
        if (fid && tc::As<tc::Func>(unit.info.ObjectOf(fid))) {
          b->emit(Op::MoveRef, dst, funcValue(e));
          break;
        }
        tc::Type* xt = ctypeOf(ix->x)->Underlying();
        if (auto* m = tc::As<tc::Map>(xt)) {
          uint16_t mr = expr(ix->x);
          uint16_t k = temp(rtype(m->key));
          // The index is evaluated as the map's key type, so a concrete index into a map with
          // interface keys is wrapped before the lookup.
          valueTo(ix->index, k, rtype(m->key));
          b->emitX(Op::MapGet, dst, mr, k, b->type(rtype(ctypeOf(ix->x))));
          break;
        }
        if (tc::IsString(xt)) {
          uint16_t s = expr(ix->x);
          const tc::TypeAndValue* iv = unit.info.TypeOf(ix->index);
          std::optional<int64_t> k;
          if (iv && iv->mode == tc::Mode::Constant && iv->value.IsKnown()) k = iv->value.ToInt().Int64Val();
          // A constant index from 0 to 65535 fits the instruction's 16-bit operand. Others,
          // negative ones included, are loaded into a register.
          if (k && *k >= 0 && *k <= 0xFFFF) {
            b->emit(Op::IndexSK, dst, s, uint16_t(*k));
          } else {
            b->emit(Op::IndexS, dst, s, expr(ix->index));
          }
          break;
        }
      }
      if (auto* st = sx::As<sx::StarExpr>(e); st && sliceArrayPointerRead(st, dst)) break;
      loadPlaceInto(place(e, true), dst);
      break;
    }
    case sx::NodeKind::SliceExpr: {
      auto* se = static_cast<sx::SliceExpr*>(e);
      tc::Type* xt = ctypeOf(se->x)->Underlying();
      // Tells Reslice what x holds: 0 for a slice, 1 for an array reached by pointer or in place,
      // 2 for a string.
      uint16_t form = 0;
      uint16_t x;
      if (tc::IsString(xt)) {
        form = 2;
        x = expr(se->x);
      } else if (auto* p = tc::As<tc::Pointer>(xt)) {
        (void)p;
        form = 1;
        x = expr(se->x);
      } else if (tc::As<tc::Array>(xt)) {
        // Slicing an array aliases it: the slice takes the array's address, never a copy.
        form = 1;
        Place pl = place(se->x);
        if (pl.kind == Place::Reg) {
          x = pl.base;
        } else {
          const RType* at = typeOf(se->x);
          x = temp(govalue::pointerTo(at));
          addressOfPlace(pl, reprOf(at) == Repr::B, x);
        }
      } else {
        x = expr(se->x);
      }
      // The three bounds sit in consecutive registers, and the bits of given say which were
      // written: s[1:3] gives 3, s[:n] gives 2 and s[:2:4] gives 6. Registers of omitted bounds
      // are never filled, so the mask is what separates a missing bound from a zero one.
      uint16_t bounds = window(3);
      uint16_t given = 0;
      sx::Expr* parts[3] = {se->low, se->high, se->max};
      for (int i = 0; i < 3; ++i) {
        if (!parts[i]) continue;
        given |= uint16_t(1 << i);
        exprTo(parts[i], uint16_t(bounds + i));
      }
      b->emitX(Op::Reslice, dst, x, bounds, b->type(t), form, given);
      // The window can be given back only now, after the instruction that reads the bounds.
      releaseWindow(bounds);
      break;
    }
    case sx::NodeKind::TypeAssertExpr: {
      auto* ta = static_cast<sx::TypeAssertExpr*>(e);
      uint16_t x = expr(ta->x);
      b->emit(t->kind() == Kind::Interface ? Op::AssertI : Op::Assert, dst, x, b->type(t));
      break;
    }
    case sx::NodeKind::CallExpr: {
      // dst is passed as the wanted place for the result, but the call may leave it in another
      // register, from which it is then taken over.
      std::vector<uint16_t> rs = call(static_cast<sx::CallExpr*>(e), dst);
      if (rs.empty()) throw CompileError("call without a value used as a value");
      if (rs[0] != dst) take(t, dst, rs[0]);
      break;
    }
    case sx::NodeKind::CompositeLit: compositeLit(static_cast<sx::CompositeLit*>(e), dst); break;
    case sx::NodeKind::IndexListExpr: b->emit(Op::MoveRef, dst, funcValue(e)); break;
    case sx::NodeKind::UnaryExpr: {
      auto* u = static_cast<sx::UnaryExpr*>(e);
      switch (u->op) {
        case Token::Add: exprTo(u->x, dst); break;
        case Token::Sub: {
          uint16_t x = expr(u->x);
          Kind k = t->underlying()->kind();
          if (govalue::isFloat(k)) {
            b->emit(Op::NegF, dst, x);
          } else if (govalue::isComplex(k)) {
            uint16_t z = temp(t);
            b->emit(Op::Clear, z);
            arith(Token::Sub, t, dst, z, x, nullptr);
          } else {
            b->emit(Op::NegI, dst, x);
            // Negation can leave the range of a narrow type: -(-128) as int8 is 128 in the word,
            // and Sext8 brings it back to -128.
            if (normaliser(k) != Op::Nop) b->emit(normaliser(k), dst, dst);
          }
          break;
        }
        case Token::Xor: {
          uint16_t x = expr(u->x);
          b->emit(Op::Not, dst, x);
          // Not flips all 64 bits, so the high ones must be cleaned again for narrow types: ^5 as
          // uint8 ends as 250.
          if (normaliser(t->underlying()->kind()) != Op::Nop) b->emit(normaliser(t->underlying()->kind()), dst, dst);
          break;
        }
        case Token::Not: b->emit(Op::LNot, dst, expr(u->x)); break;
        case Token::Arrow: {
          uint16_t ch = expr(u->x);
          b->emit(Op::Recv, dst, ch);
          break;
        }
        case Token::And: addressOf(u->x, dst); break;
        default: throw CompileError("unsupported unary operator");
      }
      break;
    }
    case sx::NodeKind::BinaryExpr: binary(static_cast<sx::BinaryExpr*>(e), dst); break;
    default: throw CompileError(std::string("unsupported expression ") + std::string(sx::NodeKindName(e->kind)));
  }
  releaseTemps(mark);
}

// Emits dst = x op y for operands of type t. countType is the type of a shift's count when that
// count is known only at run time; it is null for other operators and for constant counts.
void FuncCompiler::arith(Token op, const RType* t, uint16_t dst, uint16_t x, uint16_t y, const RType* countType) {
  Kind k = t->underlying()->kind();
  if (k == Kind::String) {
    if (op != Token::Add) throw CompileError("string operator");
    b->emit(Op::Concat, dst, x, y);
    return;
  }
  if (govalue::isFloat(k)) {
    Op o = op == Token::Add ? Op::AddF : op == Token::Sub ? Op::SubF : op == Token::Mul ? Op::MulF : Op::DivF;
    b->emit(o, dst, x, y);
    // float32 values are computed with the float64 instructions and rounded after each operation,
    // so no extra precision carries into the next one.
    if (k == Kind::Float32) b->emit(Op::Round32, dst, dst);
    return;
  }
  if (k == Kind::Complex128 || k == Kind::Complex64) {
    Op o = op == Token::Add ? Op::AddC : op == Token::Sub ? Op::SubC : op == Token::Mul ? Op::MulC : Op::DivC;
    if (k == Kind::Complex128) {
      b->emit(o, dst, x, y);
      return;
    }
    // complex64 values are packed in one word: compute in complex128 and round back.
    uint16_t wx = temp(RK::Plain), wy = temp(RK::Plain);
    b->emit(Op::C64To128, wx, x);
    b->emit(Op::C64To128, wy, y);
    // The widened copies keep x and y intact, which matters because they may be variables' own
    // registers. wx is reused for the result.
    b->emit(o, wx, wx, wy);
    b->emit(Op::C128To64, dst, wx);
    return;
  }
  if (!govalue::isInteger(k)) throw CompileError("arithmetic on " + t->string());
  bool s = isSigned(k);
  Op o;
  switch (op) {
    case Token::Add: o = Op::AddI; break;
    case Token::Sub: o = Op::SubI; break;
    case Token::Mul: o = Op::MulI; break;
    case Token::Quo: o = s ? Op::DivI : Op::DivU; break;
    case Token::Rem: o = s ? Op::RemI : Op::RemU; break;
    case Token::And: o = Op::And; break;
    case Token::Or: o = Op::Or; break;
    case Token::Xor: o = Op::Xor; break;
    case Token::AndNot: o = Op::AndNot; break;
    case Token::Shl:
    case Token::Shr:
      // Go panics on a negative shift count. Only a signed count can be negative, so the check is
      // emitted for those alone, and it must come before the shift.
      if (countType && isSigned(countType->underlying()->kind())) b->emit(Op::CheckShift, y);
      // A left shift gives the same bits for signed and unsigned values; a right shift fills with
      // the sign or with zeros, and so needs two instructions.
      o = op == Token::Shl ? Op::Shl : (s ? Op::ShrI : Op::ShrU);
      break;
    default: throw CompileError("unsupported operator");
  }
  // Narrow signed operands are kept sign-extended, so 64-bit division gives the right quotient
  // except for MinInt8 / -1, which the normaliser wraps as Go does.
  b->emit(o, dst, x, y);
  Op n = normaliser(k);
  if (n != Op::Nop) b->emit(n, dst, dst);
}

void FuncCompiler::compare(Token op, const RType* t, uint16_t dst, uint16_t x, uint16_t y) {
  Kind k = t->underlying()->kind();
  // Only "less" and "less or equal" instructions are used, so x > y becomes y < x. Swapping stays
  // right for floats, where negating x <= y would make a comparison with NaN true.
  if (op == Token::Gtr || op == Token::Geq) {
    std::swap(x, y);
    op = op == Token::Gtr ? Token::Lss : Token::Leq;
  }
  bool eq = op == Token::Eql || op == Token::Neq;
  Op o;
  if (k == Kind::String) {
    o = op == Token::Eql ? Op::EqS : op == Token::Neq ? Op::NeS : op == Token::Lss ? Op::LtS : Op::LeS;
  } else if (govalue::isFloat(k)) {
    o = op == Token::Eql ? Op::EqF : op == Token::Neq ? Op::NeF : op == Token::Lss ? Op::LtF : Op::LeF;
  } else if (govalue::isInteger(k) || k == Kind::Bool) {
    bool s = isSigned(k);
    o = op == Token::Eql ? Op::EqI : op == Token::Neq ? Op::NeI : op == Token::Lss ? (s ? Op::LtI : Op::LtU) : (s ? Op::LeI : Op::LeU);
  } else if (eq && (k == Kind::Chan || k == Kind::Map || k == Kind::Func || k == Kind::Slice)) {
    // These kinds are one word, so equality is a comparison of words. In Go a slice, map or
    // function can be compared only with nil, a channel also with another channel.
    o = op == Token::Eql ? Op::EqI : Op::NeI;
  } else if (eq && k == Kind::Interface) {
    b->emit(Op::EqIface, dst, x, y);
    if (op == Token::Neq) b->emit(Op::LNot, dst, dst);
    return;
  } else if (eq) {
    // Everything left that allows equality, such as pointers, complex numbers, arrays and structs,
    // is compared under the guidance of its type.
    b->emitX(Op::EqT, dst, x, y, b->type(t));
    if (op == Token::Neq) b->emit(Op::LNot, dst, dst);
    return;
  } else {
    throw CompileError("comparison of " + t->string());
  }
  b->emit(o, dst, x, y);
}

bool FuncCompiler::isNilExpr(sx::Expr* e) {
  e = unparen(e);
  const tc::TypeAndValue* tv = unit.info.TypeOf(e);
  if (tv && tv->IsNil()) return true;
  // An identifier that the type information does not mark as nil may still resolve to the
  // predeclared nil object.
  if (auto* id = sx::As<sx::Ident>(e)) return tc::As<tc::Nil>(unit.info.ObjectOf(id)) != nullptr;
  return false;
}

// Loads a constant string for use as a comparison operand, into a Plain register with LoadKB
// instead of the reference load that loadConst uses. The result is meant to be read only, not kept
// as a value. 0xFFFF means that e is not a string constant and nothing was emitted.
uint16_t FuncCompiler::borrowedStringConstant(sx::Expr* e, const RType* t) {
  const tc::TypeAndValue* tv = unit.info.TypeOf(e);
  if (!tv || tv->mode != tc::Mode::Constant || t->underlying()->kind() != Kind::String) return 0xFFFF;
  uint16_t r = temp(RK::Plain);
  b->emitBx(Op::LoadKB, r, b->constString(tv->value.StringVal()));
  return r;
}

sx::Expr* FuncCompiler::nilTestOperand(sx::BinaryExpr* e) {
  if (e->op != Token::Eql && e->op != Token::Neq) return nullptr;
  bool xnil = isNilExpr(e->x), ynil = isNilExpr(e->y);
  // Exactly one side must be nil. The operator is not part of the result, so callers look at it
  // themselves to tell == from !=.
  if (xnil == ynil) return nullptr;
  sx::Expr* other = xnil ? e->y : e->x;
  // Pointers, maps, channels, functions and slices are one word, null when nil; an
  // interface is nil when its type word is null.
  switch (typeOf(other)->underlying()->kind()) {
    case Kind::Pointer: case Kind::UnsafePointer: case Kind::Map: case Kind::Chan: case Kind::Func:
    case Kind::Slice: case Kind::Interface:
      return other;
    default:
      return nullptr;
  }
}

void FuncCompiler::binary(sx::BinaryExpr* e, uint16_t dst) {
  if (e->op == Token::LAnd || e->op == Token::LOr) {
    auto done = b->newLabel();
    // The left value is computed straight into dst. If it already decides the result, the jump
    // leaves it there as the answer; otherwise the right operand overwrites it.
    exprTo(e->x, dst);
    b->jump(e->op == Token::LAnd ? Op::JmpIfNot : Op::JmpIf, dst, done);
    exprTo(e->y, dst);
    b->bind(done);
    return;
  }
  bool isCompare = e->op == Token::Eql || e->op == Token::Neq || e->op == Token::Lss || e->op == Token::Leq ||
                   e->op == Token::Gtr || e->op == Token::Geq;
  if (sx::Expr* x = nilTestOperand(e)) {
    size_t mark = markTemps();
    b->emit(Op::LNot, dst, expr(x));  // x == nil
    // The second LNot is needed to make a boolean: a non-null pointer's word becomes 0 and then 1,
    // while the word itself would not be a valid bool.
    if (e->op == Token::Neq) b->emit(Op::LNot, dst, dst);
    releaseTemps(mark);
    return;
  }
  if (isCompare) {
    const RType* xt = typeOf(e->x);
    const RType* yt = typeOf(e->y);
    const tc::TypeAndValue* xv = unit.info.TypeOf(e->x);
    const tc::TypeAndValue* yv = unit.info.TypeOf(e->y);
    // Mixed interface and concrete operands compare as interfaces; nil takes the other side's type.
    bool xnil = isNilExpr(e->x), ynil = isNilExpr(e->y);
    // ct is the type under which both sides are compared. For i == 3 with i of type any it is any,
    // so 3 is wrapped with its own type and the two are compared as interfaces.
    const RType* ct = xt;
    if (xnil) ct = yt;
    if (!xnil && !ynil && (xt->kind() == Kind::Interface || yt->kind() == Kind::Interface)) {
      ct = xt->kind() == Kind::Interface ? xt : yt;
    }
    (void)xv;
    (void)yv;
    size_t mark = markTemps();
    // An operand already in a variable's register is compared where it is: no counted copy.
    auto operand = [&](sx::Expr* o, const RType* ot) -> uint16_t {
      if (isNilExpr(o)) {
        uint16_t r = temp(ct);
        b->emit(Op::Zero, r, b->type(ct));
        return r;
      }
      if (ct->kind() == Kind::Interface && ot->kind() != Kind::Interface) {
        uint16_t r = temp(ct);
        b->emit(Op::ToIface, r, expr(o), b->type(ot));
        return r;
      }
      if (uint16_t k = borrowedStringConstant(o, ct); k != 0xFFFF) return k;
      return expr(o);
    };
    uint16_t x = operand(e->x, xt);
    uint16_t y = operand(e->y, yt);
    compare(e->op, ct, dst, x, y);
    releaseTemps(mark);
    return;
  }
  const RType* t = typeOf(e);
  // Restricted to full-width integers, because these short forms emit no normalising instruction.
  if ((e->op == Token::Add || e->op == Token::Sub) && govalue::isInteger(t->underlying()->kind()) &&
      normaliser(t->underlying()->kind()) == Op::Nop) {
    // x + k and x - k with a small constant k: one instruction.
    const tc::TypeAndValue* yv = unit.info.TypeOf(e->y);
    tc::Constant k;
    if (yv && yv->mode == tc::Mode::Constant) {
      k = yv->value;
    } else if (auto* lit = sx::As<sx::BasicLit>(e->y); lit && lit->lit_kind == Token::Int) {
      k = tc::Constant::FromLiteral(lit->lit_kind, lit->value);
    }
    std::optional<int64_t> v = k.IsKnown() ? k.Int64Val() : std::nullopt;
    // -32768 is excluded because a subtraction negates the constant, and 32768 would not fit the
    // signed 16-bit operand. x - 5 is emitted as an addition of -5.
    if (v && *v >= -32767 && *v <= 32767) {
      int64_t d = e->op == Token::Add ? *v : -*v;
      b->emit(Op::AddIK, dst, expr(e->x), uint16_t(int16_t(d)));
      return;
    }
  }
  if ((e->op == Token::Mul || e->op == Token::And || e->op == Token::Shl || e->op == Token::Shr) &&
      govalue::isInteger(t->underlying()->kind()) && normaliser(t->underlying()->kind()) == Op::Nop) {
    // x * k, x & k and shifts by a constant count: one instruction.
    const tc::TypeAndValue* yv = unit.info.TypeOf(e->y);
    std::optional<int64_t> v;
    if (yv && yv->mode == tc::Mode::Constant && yv->value.IsKnown()) v = yv->value.ToInt().Int64Val();
    bool shift = e->op == Token::Shl || e->op == Token::Shr;
    // Shift counts must lie in 0 to 63. Larger ones take the general path, while factors and masks
    // may use the whole signed 16-bit range, as they are not negated.
    if (v && (shift ? *v >= 0 && *v < 64 : *v >= -32768 && *v <= 32767)) {
      Op o = e->op == Token::Mul ? Op::MulIK : e->op == Token::And ? Op::AndIK : e->op == Token::Shl ? Op::ShlIK
             : isSigned(t->underlying()->kind()) ? Op::ShrIK : Op::ShrUK;
      b->emit(o, dst, expr(e->x), uint16_t(int16_t(*v)));
      return;
    }
  }
  uint16_t x = expr(e->x);
  if (e->op == Token::Shl || e->op == Token::Shr) {
    const tc::TypeAndValue* yv = unit.info.TypeOf(e->y);
    if (yv && yv->mode == tc::Mode::Constant) {
      // A constant count (even written as 1.0 or 1+0i) is an unsigned integer.
      uint16_t y = temp(RK::Plain);
      tc::Constant c = yv->value.ToInt();
      Reg k{};
      // A count too large for uint64 becomes the largest uint64.
      k.w0.u = c.IsKnown() ? c.Uint64Val().value_or(~uint64_t(0)) : 0;
      b->emitBx(Op::LoadK, y, b->constWords(k));
      arith(e->op, t, dst, x, y, nullptr);
      return;
    }
  }
  uint16_t y = expr(e->y);
  arith(e->op, t, dst, x, y, (e->op == Token::Shl || e->op == Token::Shr) ? typeOf(e->y) : nullptr);
}

// Compiles x op= y, and x++ or x-- when rhs is null. The place is worked out once and then used
// for both the read and the write, so a[f()] += 1 calls f a single time.
void FuncCompiler::opAssign(sx::Expr* lhs, Token op, sx::Expr* rhs) {
  Token base = baseOp(op);
  Place p = place(lhs);
  const RType* t = p.type;
  // Limited to one-word plain values. Strings, complex128 and other representations are computed
  // into a separate register and then stored.
  if (p.kind == Place::Reg && reprOf(t) == Repr::W) {
    // A register variable: operate in place.
    Kind k = t->underlying()->kind();
    if (!rhs && govalue::isInteger(k)) {
      b->emit(Op::AddIK, p.base, p.base, uint16_t(int16_t(base == Token::Add ? 1 : -1)));
      // Stepping a narrow variable can leave its range: a uint8 of 255 becomes 256, which Zext8
      // wraps to 0.
      if (normaliser(k) != Op::Nop) b->emit(normaliser(k), p.base, p.base);
      return;
    }
    if (rhs) {
      uint16_t y = expr(rhs);
      arith(base, t, p.base, p.base, y, (base == Token::Shl || base == Token::Shr) ? typeOf(rhs) : nullptr);
      return;
    }
  }
  // The old value is loaded before the right-hand side is evaluated.
  uint16_t cur = loadPlace(p);
  uint16_t res = temp(t);
  if (rhs) {
    uint16_t y = expr(rhs);
    arith(base, t, res, cur, y, (base == Token::Shl || base == Token::Shr) ? typeOf(rhs) : nullptr);
  } else {
    // ++ and --
    Kind k = t->underlying()->kind();
    if (govalue::isInteger(k)) {
      b->emit(Op::AddIK, res, cur, uint16_t(int16_t(base == Token::Add ? 1 : -1)));
      if (normaliser(k) != Op::Nop) b->emit(normaliser(k), res, res);
    } else {
      uint16_t one = temp(t);
      tc::Constant c = tc::Constant::Int64(1);
      // For floats and complex numbers the step is a constant 1 of the variable's type, added or
      // subtracted by arith, since AddIK works on integers only.
      loadConst(c.ToFloat(), t, one);
      arith(base, t, res, cur, one, nullptr);
    }
  }
  store(p, res);
}

}  // namespace gointerp::compile
