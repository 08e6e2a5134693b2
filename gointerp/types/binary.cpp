// Binary operators, shifts, comparisons, constant representability and untyped-operand conversion.
#include <cmath>

#include "gointerp/types/checker.h"

namespace gointerp::types {

namespace {

// Checks operators, folds constants and gives untyped operands the type their context asks for.
// Binary evaluates both sides, hands shifts to Shift, and otherwise has MatchTypes align the
// operands before a comparison or arithmetic. ImplicitTypeAndValue only decides on a conversion;
// ApplyImplicit carries it out on the operand and on the shared untyped map, which holds
// expressions whose type is still open. UpdateExprType takes an entry out of that map once its
// type is settled. A failed operand is marked Invalid, and the steps after it stop without a
// further message.
bool IsComparisonOp(Token op) {
  return op == Token::Eql || op == Token::Neq || op == Token::Lss || op == Token::Leq || op == Token::Gtr ||
         op == Token::Geq;
}

bool IsShiftOp(Token op) { return op == Token::Shl || op == Token::Shr; }

// The default also covers Int, Uint and Uintptr, so constants of these types are checked against
// 64 bits whatever the host.
int IntBits(BasicKind k) {
  switch (k) {
    case BasicKind::Int8:
    case BasicKind::Uint8: return 8;
    case BasicKind::Int16:
    case BasicKind::Uint16: return 16;
    case BasicKind::Int32:
    case BasicKind::Uint32: return 32;
    default: return 64;
  }
}

// The later kind in BasicKind wins, so untyped int with untyped float gives untyped float. This
// needs the enum to list untyped numeric kinds from narrow to wide. Other unequal pairs give null.
Type* MaxType(Type* x, Type* y) {
  if (x == y) return x;
  if (IsUntyped(x) && IsUntyped(y) && IsNumeric(x) && IsNumeric(y)) {
    return static_cast<Basic*>(x)->basic > static_cast<Basic*>(y)->basic ? x : y;
  }
  return nullptr;
}

// Composite types are named by kind alone, so a named slice type reads "slice", while basic types
// show their own name. A type parameter has an interface underneath and must be told apart inside
// that case.
std::string KindString(Checker* c, Type* t) {
  Type* u = t->Underlying();
  switch (u->kind()) {
    case TypeKind::Array: return "array";
    case TypeKind::Slice: return "slice";
    case TypeKind::Struct: return "struct";
    case TypeKind::Pointer: return "pointer";
    case TypeKind::Signature: return "func";
    case TypeKind::Interface:
      if (IsTypeParam(t)) return "type parameter " + c->TS(t);
      return "interface";
    case TypeKind::Map: return "map";
    case TypeKind::Chan: return "chan";
    default: return c->TS(t);
  }
}

// Why t is not comparable, as Go words it.
std::string IncomparableCause(Checker* c, Type* t) {
  // Type parameters come first, because their underlying interface would match none of the cases
  // below and leave the cause empty.
  if (auto* tp = As<TypeParam>(t)) {
    const TypeSet& ts = tp->Iface()->typeSet();
    return !ts.allTypes && ts.terms.empty() ? "empty type set" : "incomparable types in type set";
  }
  switch (t->Underlying()->kind()) {
    case TypeKind::Slice:
    case TypeKind::Signature:
    case TypeKind::Map: return KindString(c, t) + " can only be compared to nil";
    default: break;
  }
  Type* u = t->Underlying();
  if (auto* s = As<Struct>(u)) {
    for (Var* f : s->fields)
      if (!Comparable(f->type())) return "struct containing " + c->TS(f->type()) + " cannot be compared";
  }
  if (auto* a = As<Array>(u)) {
    if (!Comparable(a->elem)) return c->TS(t) + " cannot be compared";
  }
  // With an empty cause, Comparison writes its general text about the operator.
  return "";
}
}  // namespace

// Tells whether x fits typ and, if rounded is not null, stores the value as typ would hold it.
// rounded may be written even when the answer is false, so callers use it only after success.
bool Checker::RepresentableConst(const Constant& x, Basic* typ, Constant* rounded) {
  // An unknown value, such as Overflow leaves behind, fits any type so that one error does not
  // cause another. rounded stays untouched.
  if (!x.IsKnown()) return true;
  uint16_t info = typ->info;
  if (info & kIsInteger) {
    // The value counts, not its kind: 2.0 passes as an integer, while 2.5 does not.
    Constant v = x.ToInt();
    if (v.kind() != Constant::Kind::Int) return false;
    if (rounded) *rounded = v;
    const mpz_class& z = v.Real().get_num();
    switch (typ->basic) {
      case BasicKind::UntypedInt:
      case BasicKind::UntypedRune: return true;
      case BasicKind::Uint:
      case BasicKind::Uintptr:
      case BasicKind::Uint64:
      case BasicKind::Uint8:
      case BasicKind::Uint16:
      case BasicKind::Uint32: {
        int bits = IntBits(typ->basic);
        // 255 needs 8 bits and fits uint8; 256 needs 9 and does not. mpz_sizeinbase ignores the
        // sign, so negative values have to be ruled out first.
        return sgn(z) >= 0 && mpz_sizeinbase(z.get_mpz_t(), 2) <= size_t(bits);
      }
      default: {
        int bits = IntBits(typ->basic);
        // For 8 bits this gives -128 to 127.
        mpz_class lo = -(mpz_class(1) << (bits - 1)), hi = (mpz_class(1) << (bits - 1)) - 1;
        return z >= lo && z <= hi;
      }
    }
  }
  if (info & kIsFloat) {
    Constant v = x.ToFloat();
    if (v.kind() != Constant::Kind::Float) return false;
    if (v.IsBig()) {
      // Far outside any float type's range (or beyond its smallest subnormal: zero).
      if (typ->basic != BasicKind::Float32 && typ->basic != BasicKind::Float64) return true;
      double d = v.Float64Val();
      if (std::isinf(d)) return false;
      if (rounded) *rounded = Constant::Float64(d);
      return true;
    }
    switch (typ->basic) {
      case BasicKind::Float32: {
        // Rounding comes before the range test, so a value slightly above the largest float32
        // still passes if it rounds down to it.
        double r = RoundFloat32(v.Real());
        if (std::isinf(r)) return false;
        if (rounded) *rounded = Constant::Float64(r);
        return true;
      }
      case BasicKind::Float64: {
        double r = RoundFloat64(v.Real());
        if (std::isinf(r)) return false;
        if (rounded) *rounded = Constant::Float64(r);
        return true;
      }
      // An untyped float is kept at full precision, as no storage size applies yet.
      default:
        if (rounded) *rounded = v;
        return true;
    }
  }
  if (info & kIsComplex) {
    Constant v = x.ToComplex();
    if (v.kind() != Constant::Kind::Complex) return false;
    switch (typ->basic) {
      case BasicKind::Complex64:
      case BasicKind::Complex128: {
        bool f32 = typ->basic == BasicKind::Complex64;
        double re = f32 ? RoundFloat32(v.Real()) : RoundFloat64(v.Real());
        double im = f32 ? RoundFloat32(v.Imag()) : RoundFloat64(v.Imag());
        // Both parts have to be finite at the component size, which is float32 for complex64 and
        // float64 for complex128.
        if (std::isinf(re) || std::isinf(im)) return false;
        if (rounded) {
          mpq_class qr, qi;
          // mpq_set_d is exact, so the constant holds the rounded parts without further loss.
          mpq_set_d(qr.get_mpq_t(), re);
          mpq_set_d(qi.get_mpq_t(), im);
          *rounded = Constant::Complex(qr, qi);
        }
        return true;
      }
      default:
        if (rounded) *rounded = v;
        return true;
    }
  }
  if (info & kIsString) return x.kind() == Constant::Kind::String;
  if (info & kIsBoolean) return x.kind() == Constant::Kind::Bool;
  return false;
}

// code: 0 ok, 1 truncated, 2 overflow, 3 other.
std::string Checker::Representation(Operand& x, Basic* typ, int* code) {
  // RepresentableConst may write to its output even when it fails, so it gets a copy and x.val
  // changes only on success.
  Constant v = x.val;
  if (!RepresentableConst(x.val, typ, &v)) {
    // 2.5 to int gives 1, 300 to uint8 gives 2, and a string to int gives 3.
    if (IsNumeric(x.type) && (typ->info & kIsNumeric)) {
      *code = (!IsInteger(x.type) && (typ->info & kIsInteger)) ? 1 : 2;
    } else {
      *code = 3;
    }
    return "";
  }
  *code = 0;
  x.val = v;
  return "";
}

namespace {
void InvalidConversion(Checker* c, int code, Operand& x, Type* target) {
  std::string msg;
  switch (code) {
    case 1: msg = c->OpString(x) + " truncated to " + c->TS(target); break;
    case 2: msg = c->OpString(x) + " overflows " + c->TS(target); break;
    default: msg = "cannot convert " + c->OpString(x) + " to type " + c->TS(target); break;
  }
  c->Errorf(syntax::NodePos(x.expr), msg);
}
}  // namespace

// Demands that constant x fits t. On success x takes the rounded value, so later folding continues
// from what the type can hold; on failure the message shows the original value.
void Checker::Representable(Operand& x, Basic* t) {
  int code = 0;
  Operand y = x;
  Representation(y, t, &code);
  if (code != 0) {
    InvalidConversion(this, code, x, t);
    x.mode = Mode::Invalid;
    return;
  }
  x.val = y.val;
}

// Runs after constants are folded. A typed result has to fit its type, while an untyped integer
// has only a size limit.
void Checker::Overflow(Operand& x, Pos opPos) {
  if (!IsUntyped(x.type)) {
    if (auto* b = UnderBasic(x.type)) Representable(x, b);
    return;
  }
  // Untyped integers are exact and could grow without end through repeated products or shifts. A
  // result of 512 bits still passes, one of 513 does not.
  if (x.val.kind() == Constant::Kind::Int && x.val.BitLen() > 512) {
    // Go names the operation: "constant multiplication overflow".
    std::string op;
    // The operation is read from x.expr, so Shift and Binary set it to the whole expression before
    // they call.
    if (auto* u = syntax::As<syntax::UnaryExpr>(x.expr); u != nullptr && u->op == Token::Xor) op = "bitwise complement ";
    if (auto* b = syntax::As<syntax::BinaryExpr>(x.expr)) {
      switch (b->op) {
        case Token::Add: op = "addition "; break;
        case Token::Sub: op = "subtraction "; break;
        case Token::Xor: op = "bitwise XOR "; break;
        case Token::Mul: op = "multiplication "; break;
        case Token::Shl: op = "shift "; break;
        default: break;
      }
    }
    Errorf(opPos, "constant " + op + "overflow");
    // The value becomes unknown and the operand stays valid, so checking goes on and later range
    // tests accept it.
    x.val = Constant();
  }
}

// Works out which type an untyped x takes when target is wanted, without changing x. Null means it
// cannot convert, with the reason in err. val is set only for a constant going to a basic type, so
// callers treat an unknown val as no new value.
Type* Checker::ImplicitTypeAndValue(Operand& x, Type* target, Constant* val, std::string* err) {
  // err: "" ok; "truncated" / "overflows" / "other".
  err->clear();
  // Typed and failed operands keep their type, so callers need not test for untyped first.
  if (x.mode == Mode::Invalid || !IsUntyped(x.type) || !IsValidType(target)) return x.type;
  if (IsUntyped(target)) {
    if (Type* m = MaxType(x.type, target)) return m;
    *err = "other";
    return nullptr;
  }
  if (x.IsNil()) {
    // nil stays untyped; its type comes from the context.
    if (HasNil(target)) return Typ(BasicKind::UntypedNil);
    *err = "other";
    return nullptr;
  }
  Type* u = target->Underlying();
  if (auto* b = As<Basic>(u); b != nullptr && !IsTypeParam(target)) {
    // A constant is judged by its value, so 300 is refused for uint8 although both are integers.
    if (x.mode == Mode::Constant) {
      int code = 0;
      Operand y = x;
      Representation(y, b, &code);
      if (code != 0) {
        *err = code == 1 ? "truncated" : code == 2 ? "overflows" : "other";
        return nullptr;
      }
      *val = y.val;
      return target;
    }
    // There is no value to test, so only the class has to match. The untyped bool of a comparison,
    // for example, fits any boolean type.
    auto xk = static_cast<Basic*>(x.type)->basic;
    switch (xk) {
      case BasicKind::UntypedBool:
        if (!IsBoolean(target)) { *err = "other"; return nullptr; }
        break;
      case BasicKind::UntypedInt:
      case BasicKind::UntypedRune:
      case BasicKind::UntypedFloat:
      case BasicKind::UntypedComplex:
        if (!IsNumeric(target)) { *err = "other"; return nullptr; }
        break;
      case BasicKind::UntypedString:
        if (!IsString(target)) { *err = "other"; return nullptr; }
        break;
      default:
        *err = "other";
        return nullptr;
    }
    return target;
  }
  if (auto* iface = As<Interface>(u)) {
    if (auto* tp = As<TypeParam>(target)) {
      const TypeSet& ts = tp->Iface()->typeSet();
      if (ts.allTypes || ts.terms.empty()) { *err = "other"; return nullptr; }
      // Each term has to accept x: for int8 | float64 the constant 1.5 fails at int8, and so fails
      // altogether. val is not set, since rounding could differ from term to term.
      for (const Term& t : ts.terms) {
        Constant v;
        std::string e;
        Operand y = x;
        if (ImplicitTypeAndValue(y, t.type->Underlying(), &v, &e) == nullptr) {
          *err = "other";
          return nullptr;
        }
      }
      return target;
    }
    // Only an empty interface takes an untyped value here. The result is the default type and not
    // the interface, so 1 offered to any counts as int.
    if (!iface->Empty()) {
      *err = "other";
      return nullptr;
    }
    return Default(x.type);
  }
  *err = "other";
  return nullptr;
}

void Checker::ConvertUntyped(Operand& x, Type* target) {
  Constant val;
  std::string err;
  Type* nt = ImplicitTypeAndValue(x, target, &val, &err);
  if (nt == nullptr) {
    // The message names the underlying type, except for a type parameter, whose underlying
    // interface would tell the user little.
    Type* t = IsTypeParam(target) ? target : target->Underlying();
    InvalidConversion(this, err == "truncated" ? 1 : err == "overflows" ? 2 : 3, x, t);
    x.mode = Mode::Invalid;
    return;
  }
  ApplyImplicit(x, nt, val);
}

void Checker::ApplyImplicit(Operand& x, Type* nt, const Constant& val) {
  // The value has to go first. UpdateExprType may remove the map entry and records the value found
  // there, so a later UpdateExprVal would have no effect.
  if (val.IsKnown()) {
    x.val = val;
    UpdateExprVal(x.expr, val);
  }
  if (nt != x.type) {
    x.type = nt;
    UpdateExprType(x.expr, nt, false);
  }
}

void Checker::UpdateExprVal(syntax::Expr* e, const Constant& val) {
  auto it = untyped.find(e);
  if (it != untyped.end()) it->second.val = val;
}

// Passes typ down to the operands that share the type of x, then updates or settles x itself. An
// expression missing from the map already has its type and is left alone, which also ends the
// recursion.
void Checker::UpdateExprType(syntax::Expr* x, Type* typ, bool final) {
  auto it = untyped.find(x);
  if (it == untyped.end()) return;
  Untyped old = it->second;
  bool isConst = old.mode == Mode::Constant;
  switch (x->kind) {
    case syntax::NodeKind::ParenExpr:
      UpdateExprType(static_cast<syntax::ParenExpr*>(x)->x, typ, final);
      break;
    case syntax::NodeKind::UnaryExpr:
      if (!isConst) UpdateExprType(static_cast<syntax::UnaryExpr*>(x)->x, typ, final);
      break;
    case syntax::NodeKind::BinaryExpr: {
      auto* b = static_cast<syntax::BinaryExpr*>(x);
      // A constant expression already has its folded value, so its operands do not follow the new
      // type.
      if (isConst) break;
      // Nothing goes down from a comparison, because its boolean result says nothing about the
      // operands. A shift takes its type from the left operand alone, so the count is left out.
      if (IsComparisonOp(b->op)) {
      } else if (IsShiftOp(b->op)) {
        UpdateExprType(b->x, typ, final);
      } else {
        UpdateExprType(b->x, typ, final);
        UpdateExprType(b->y, typ, final);
      }
      break;
    }
    default:
      break;
  }
  // The recursive calls can change the map, so the entry is looked up again.
  it = untyped.find(x);
  if (it == untyped.end()) return;
  // Still untyped and not final, as when an untyped int widens to untyped float: the entry stays
  // open with the new kind.
  if (!final && IsUntyped(typ)) {
    it->second.type = static_cast<Basic*>(typ->Underlying());
    return;
  }
  // Removal has to precede ConvertUntyped below. That call returns to this function for the same
  // expression through ApplyImplicit, and would recurse without end if the entry were still there.
  untyped.erase(it);
  // Shift sets isLhs on the left operand of a shift with a variable count. In var f float64 = 1 <<
  // n the 1 would become float64, which cannot be shifted, and that shows only now.
  if (old.isLhs) {
    if (!IsInteger(typ)) {
      Errorf(syntax::NodePos(x), std::string(kInvalidOp) + "shifted operand " + ExprStr(x) + " (type " + TS(typ) +
                                     ") must be integer");
      return;
    }
  }
  // Converts the constant to its final type, which checks the range and rounds. On failure the
  // error is out and nothing is recorded.
  if (isConst) {
    Operand c;
    c.mode = old.mode;
    c.expr = x;
    c.type = old.type;
    c.val = old.val;
    ConvertUntyped(c, typ);
    if (c.Invalid()) return;
    RecordTypeAndValue(x, old.mode, typ, c.val);
    return;
  }
  RecordTypeAndValue(x, old.mode, typ, old.val);
}

// Brings an untyped operand to the type of the other side: with a float64 x, the 1 in x + 1
// becomes float64. Pairs that mayConvert turns down stay as they are, so the caller's mismatch
// message shows both original types.
void Checker::MatchTypes(Operand& x, Operand& y) {
  auto mayConvert = [](Operand& a, Operand& b) {
    if (!IsUntyped(a.type) && !IsUntyped(b.type)) return false;
    if (IsNumeric(a.type) != IsNumeric(b.type)) return false;
    if (IsInterface(a.type) || IsInterface(b.type)) return true;
    if (IsBoolean(a.type) != IsBoolean(b.type)) return false;
    if (IsString(a.type) != IsString(b.type)) return false;
    if (a.IsNil()) return HasNil(b.type);
    if (b.IsNil()) return HasNil(a.type);
    if (As<Pointer>(a.type->Underlying()) != nullptr || As<Pointer>(b.type->Underlying()) != nullptr) return false;
    return true;
  };
  if (mayConvert(x, y)) {
    ConvertUntyped(x, y.type);
    if (x.Invalid()) return;
    // y is matched against the new type of x, so two untyped operands meet at the wider kind: in 1
    // + 2.5 both end as untyped float.
    ConvertUntyped(y, x.type);
    if (y.Invalid()) x.mode = Mode::Invalid;
  }
}

// Leaves an untyped bool in x, constant only if both operands are. The checks just note a cause
// and the operand to blame, and the message is put together at the end. switchCase forces equality
// and the wording for a switch case.
void Checker::Comparison(Operand& x, Operand& y, Token op, bool switchCase) {
  if (!IsValidType(x.type) || !IsValidType(y.type)) {
    x.mode = Mode::Invalid;
    return;
  }
  if (switchCase) op = Token::Eql;
  Operand* errOp = &x;
  std::string cause;
  // One direction is enough, so a concrete value may be compared with an interface it implements
  // on either side.
  bool ok = AssignableTo(x, y.type, nullptr) || AssignableTo(y, x.type, nullptr);
  if (!ok) {
    errOp = &y;
    cause = "mismatched types " + TS(x.type) + " and " + TS(y.type);
  } else if (op == Token::Eql || op == Token::Neq) {
    // nil comes before the comparability tests, because slices, maps and functions are not
    // comparable yet may be compared with nil.
    if (x.IsNil() || y.IsNil()) {
      Type* typ = x.IsNil() ? y.type : x.type;
      if (!HasNil(typ)) {
        errOp = &y;
        ok = false;
      }
    } else if (!Comparable(x.type)) {
      errOp = &x;
      cause = IncomparableCause(this, x.type);
      ok = false;
    } else if (!Comparable(y.type)) {
      errOp = &y;
      cause = IncomparableCause(this, y.type);
      ok = false;
    }
  } else {
    if (!IsOrdered(x.type)) {
      errOp = &x;
      ok = false;
    } else if (!IsOrdered(y.type)) {
      errOp = &y;
      ok = false;
    }
  }
  if (ok) {
    if (x.mode == Mode::Constant && y.mode == Mode::Constant) {
      x.val = Constant::Bool(Constant::Compare(x.val, op, y.val));
    } else {
      x.mode = Mode::Value;
      // The boolean result passes no type down to the operands, so those still untyped are settled
      // here with their default types.
      UpdateExprType(x.expr, Default(x.type), true);
      UpdateExprType(y.expr, Default(y.type), true);
    }
    x.type = Typ(BasicKind::UntypedBool);
    return;
  }
  if (cause.empty()) {
    if (IsTypeParam(x.type) || IsTypeParam(y.type)) {
      // The blame goes to the type parameter: to x if it is one, otherwise to y.
      if (!IsTypeParam(x.type)) errOp = &y;
      cause = "type parameter " + TS(errOp->type) + " is not comparable with " + std::string(syntax::TokenString(op));
    } else {
      cause = "operator " + std::string(syntax::TokenString(op)) + " not defined on " + KindString(this, errOp->type);
    }
  }
  if (switchCase) {
    Errorf(syntax::NodePos(x.expr), "invalid case " + ExprStr(x.expr) + " in switch on " + ExprStr(y.expr) + " (" + cause + ")");
  } else {
    Errorf(syntax::NodePos(errOp->expr), std::string(kInvalidOp) + ExprStr(x.expr) + " " +
                                             std::string(syntax::TokenString(op)) + " " + ExprStr(y.expr) + " (" + cause + ")");
  }
  x.mode = Mode::Invalid;
}

// The result has the type of the left operand, and the count may be of any integer type. Two
// constants are folded, an untyped constant with a variable count waits for its context, and the
// rest become plain values.
void Checker::Shift(Operand& x, Operand& y, syntax::Expr* e, Token op) {
  Constant xval;
  if (x.mode == Mode::Constant) xval = x.val.ToInt();
  // An untyped constant only needs a whole value, so 1.0 << 3 is allowed, while a typed float is
  // refused whatever its value.
  if (IsInteger(x.type) || (IsUntyped(x.type) && xval.kind() == Constant::Kind::Int)) {
  } else {
    Errorf(syntax::NodePos(x.expr), std::string(kInvalidOp) + "shifted operand " + OpString(x) + " must be integer");
    x.mode = Mode::Invalid;
    return;
  }
  Constant yval;
  if (y.mode == Mode::Constant) {
    yval = y.val.ToInt();
    // Tested before the conversion to uint, which would report a negative count as an overflow.
    if (yval.kind() == Constant::Kind::Int && sgn(yval.Real()) < 0) {
      Errorf(syntax::NodePos(y.expr), std::string(kInvalidOp) + "negative shift count " + OpString(y));
      x.mode = Mode::Invalid;
      return;
    }
    if (IsUntyped(y.type)) {
      Representable(y, Typ(BasicKind::Uint));
      if (y.Invalid()) {
        x.mode = Mode::Invalid;
        return;
      }
    }
  } else {
    if (IsInteger(y.type)) {
    } else if (IsUntyped(y.type)) {
      ConvertUntyped(y, Typ(BasicKind::Uint));
      if (y.Invalid()) {
        x.mode = Mode::Invalid;
        return;
      }
    } else {
      Errorf(syntax::NodePos(y.expr), std::string(kInvalidOp) + "shift count " + OpString(y) + " must be integer");
      x.mode = Mode::Invalid;
      return;
    }
  }
  if (x.mode == Mode::Constant) {
    if (y.mode == Mode::Constant) {
      // An unknown operand makes the result unknown without another error, but the result still
      // has an integer type.
      if (!x.val.IsKnown() || !y.val.IsKnown()) {
        x.val = Constant();
        if (!IsInteger(x.type)) x.type = Typ(BasicKind::UntypedInt);
        return;
      }
      // The sum is 1074. Larger counts are refused before the shift could build a huge number. An
      // untyped 1 << 600 gets past this test and is then stopped by the 512-bit limit in Overflow.
      constexpr uint64_t kShiftBound = 1023 - 1 + 52;
      auto s = yval.Uint64Val();
      if (!s || *s > kShiftBound) {
        Errorf(syntax::NodePos(y.expr), std::string(kInvalidOp) + "invalid shift count " + OpString(y));
        x.mode = Mode::Invalid;
        return;
      }
      // The result of 1.0 << 3 is an untyped int, not an untyped float.
      if (!IsInteger(x.type)) x.type = Typ(BasicKind::UntypedInt);
      x.val = Constant::Shift(xval, op, unsigned(*s));
      x.expr = e;
      Pos opPos = syntax::NodePos(e);
      if (auto* b = syntax::As<syntax::BinaryExpr>(e)) opPos = b->op_pos;
      Overflow(x, opPos);
      return;
    }
    // In 1 << n the type of 1 comes from the surrounding expression. The mark lets UpdateExprType
    // demand an integer once that type is known; until then x stays untyped but is no longer
    // constant.
    if (IsUntyped(x.type)) {
      if (auto it = untyped.find(x.expr); it != untyped.end()) it->second.isLhs = true;
      x.mode = Mode::Value;
      return;
    }
  }
  if (!IsInteger(x.type)) {
    Errorf(syntax::NodePos(x.expr), std::string(kInvalidOp) + "shifted operand " + OpString(x) + " must be integer");
    x.mode = Mode::Invalid;
    return;
  }
  x.mode = Mode::Value;
}

// Both sides are evaluated before either is tested, so errors in both come out. The result, or the
// Invalid mode, ends up in x.
void Checker::Binary(Operand& x, syntax::Expr* e, syntax::Expr* lhs, syntax::Expr* rhs, Token op, Pos opPos) {
  Operand y;
  Expr(x, lhs);
  Expr(y, rhs);
  if (x.Invalid()) return;
  if (y.Invalid()) {
    x.mode = Mode::Invalid;
    // x takes over the expression of y, so that it refers to the side that failed.
    x.expr = y.expr;
    return;
  }
  // Shifts leave before MatchTypes, since their operands need not agree in type.
  if (IsShiftOp(op)) {
    Shift(x, y, e, op);
    return;
  }
  MatchTypes(x, y);
  if (x.Invalid()) return;
  if (IsComparisonOp(op)) {
    Comparison(x, y, op, false);
    return;
  }
  if (!Identical(x.type, y.type)) {
    if (IsValidType(x.type) && IsValidType(y.type)) {
      // Without e the operation comes from a form such as x += y, and the text is pieced together
      // from both sides.
      if (e != nullptr)
        Errorf(syntax::NodePos(e), std::string(kInvalidOp) + ExprStr(e) + " (mismatched types " + TS(x.type) + " and " +
                                       TS(y.type) + ")");
      else
        Errorf(syntax::NodePos(lhs), std::string(kInvalidOp) + ExprStr(lhs) + " " + std::string(syntax::TokenString(op)) +
                                         "= " + ExprStr(rhs) + " (mismatched types " + TS(x.type) + " and " + TS(y.type) + ")");
    }
    x.mode = Mode::Invalid;
    return;
  }
  bool ok = false;
  // The test uses the type and not the value, so 5.0 % 2 is refused although 5.0 is whole.
  // MatchTypes has made both sides untyped float by then.
  switch (op) {
    case Token::Add: ok = IsNumericOrString(x.type); break;
    case Token::Sub:
    case Token::Mul:
    case Token::Quo: ok = IsNumeric(x.type); break;
    case Token::Rem:
    case Token::And:
    case Token::Or:
    case Token::Xor:
    case Token::AndNot: ok = IsInteger(x.type); break;
    case Token::LAnd:
    case Token::LOr: ok = IsBoolean(x.type); break;
    default: ok = false;
  }
  if (!ok) {
    Errorf(syntax::NodePos(x.expr), std::string(kInvalidOp) + "operator " + std::string(syntax::TokenString(op)) +
                                        " not defined on " + OpString(x));
    x.mode = Mode::Invalid;
    return;
  }
  if (op == Token::Quo || op == Token::Rem) {
    // With integers a constant zero divisor is an error even if the dividend is a variable. With
    // floats both must be constant, so f / 0.0 passes for a variable f.
    if ((x.mode == Mode::Constant || IsInteger(x.type)) && y.mode == Mode::Constant && y.val.IsNumeric() &&
        sgn(y.val.Real()) == 0 && sgn(y.val.Imag()) == 0) {
      Errorf(syntax::NodePos(y.expr), std::string(kInvalidOp) + "division by zero");
      x.mode = Mode::Invalid;
      return;
    }
    // Complex division by a value whose squared parts underflow to zero.
    if (x.mode == Mode::Constant && y.mode == Mode::Constant && IsComplex(x.type) && y.val.IsNumeric()) {
      Constant re = Constant::Rat(y.val.Real()), im = Constant::Rat(y.val.Imag());
      if (y.val.IsBig()) re = y.val;
      Constant re2 = Constant::BinaryOp(re, Token::Mul, re, false);
      Constant im2 = Constant::BinaryOp(im, Token::Mul, im, false);
      if (re2.IsKnown() && im2.IsKnown() && sgn(re2.Real()) == 0 && sgn(im2.Real()) == 0) {
        Errorf(syntax::NodePos(y.expr), std::string(kInvalidOp) + "division by zero");
        x.mode = Mode::Invalid;
        return;
      }
    }
  }
  if (x.mode == Mode::Constant && y.mode == Mode::Constant) {
    if (!x.val.IsKnown() || !y.val.IsKnown()) {
      x.val = Constant();
      return;
    }
    // 7 / 2 is an integer division and gives 3. In 7 / 2.0 both sides have become untyped float,
    // so the result is 3.5.
    bool intDiv = op == Token::Quo && IsInteger(x.type);
    x.val = Constant::BinaryOp(x.val, op, y.val, intDiv);
    x.expr = e;
    Overflow(x, opPos);
    return;
  }
  x.mode = Mode::Value;
}

}  // namespace gointerp::types
