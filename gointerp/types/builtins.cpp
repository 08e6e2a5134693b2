// Calls of the predeclared functions: append, len, make, min, max, panic and the rest.
#include "gointerp/types/checker.h"

namespace gointerp::types {

namespace {

// Type-checks a call to one of Go's predeclared functions and leaves the outcome in a single
// operand: its mode, its type and, for constant calls, its value. An arity table is consulted
// first, then the arguments are evaluated and counted, and a switch applies the typing rules of
// the particular function. The first argument is copied into the result operand before the switch,
// so most cases read their input from the same object they later overwrite, and the order of those
// writes matters. Cases that accept type parameters test the specific types in the type set
// through a shared helper. Successful calls that are not folded to constants also record a
// signature on the callee expression.
struct BuiltinInfo {
  const char* name;
  // An exact count when variadic is false and a minimum when it is true. The type operand of make
  // and new counts as an argument, so make(T) already satisfies its entry of 1.
  size_t nargs;
  bool variadic;
};

BuiltinInfo InfoOf(BuiltinId id) {
  switch (id) {
    case BuiltinId::Append: return {"append", 1, true};
    case BuiltinId::Cap: return {"cap", 1, false};
    case BuiltinId::Clear: return {"clear", 1, false};
    case BuiltinId::Close: return {"close", 1, false};
    case BuiltinId::Complex: return {"complex", 2, false};
    case BuiltinId::Copy: return {"copy", 2, false};
    case BuiltinId::Delete: return {"delete", 2, false};
    case BuiltinId::Imag: return {"imag", 1, false};
    case BuiltinId::Len: return {"len", 1, false};
    case BuiltinId::Make: return {"make", 1, true};
    case BuiltinId::Max: return {"max", 1, true};
    case BuiltinId::Min: return {"min", 1, true};
    case BuiltinId::New: return {"new", 1, false};
    case BuiltinId::Panic: return {"panic", 1, false};
    case BuiltinId::Print: return {"print", 0, true};
    case BuiltinId::Println: return {"println", 0, true};
    case BuiltinId::Real: return {"real", 1, false};
    case BuiltinId::Recover: return {"recover", 0, false};
  }
  return {"?", 0, false};
}

// Looks through one pointer level, and only when the pointer leads to an array: *[4]int gives
// [4]int, while *[]int comes back unchanged. It does not take the underlying type of t itself, so
// callers pass a type that is already underlying.
Type* ArrayPtrDeref(Type* t) {
  if (auto* p = As<Pointer>(t))
    if (auto* a = UnderAs<Array>(p->elem)) return a;
  return t;
}

// Calls f with each specific type of a type parameter (or t's underlying type); all must succeed.
template <class F>
bool UnderIs(Type* t, F f) {
  if (auto* tp = As<TypeParam>(t)) {
    const TypeSet& ts = tp->Iface()->typeSet();
    // With no specific types to visit, f runs once with null and its answer is the result.
    // Callbacks therefore have to expect a null type.
    if (ts.allTypes || ts.terms.empty()) return f(nullptr);
    // Stops at the first term that fails, so a callback that reports an error does so at most once
    // per call.
    for (const Term& term : ts.terms)
      if (!f(term.type->Underlying())) return false;
    return true;
  }
  return f(t->Underlying());
}
}  // namespace

// On entry x is just a place for the result. Failure is signalled by x.mode being Invalid, and
// those paths return directly; successful cases break out of the switch so that the last statement
// of the method still runs.
void Checker::Builtin(Operand& x, syntax::CallExpr* call, BuiltinId id) {
  BuiltinInfo bin = InfoOf(id);
  auto argList = call->args;
  size_t nargs = argList.size();
  if (syntax::IsValid(call->ellipsis) && id != BuiltinId::Append) {
    Errorf(call->ellipsis, std::string(kInvalidOp) + "invalid use of ... with built-in " + bin.name);
    UseExprs(argList);
    x.mode = Mode::Invalid;
    return;
  }
  // The length of an array is constant only if the operand contains no call or channel receive.
  // Clearing the flag before the operand is evaluated makes its later value describe this operand
  // alone. The guard puts the caller's value back on each exit, including the early returns.
  bool savedCallOrRecv = env.hasCallOrRecv;
  if (id == BuiltinId::Len || id == BuiltinId::Cap) env.hasCallOrRecv = false;
  struct Restore {
    Checker* c;
    bool v;
    bool active;
    ~Restore() {
      if (active) c->env.hasCallOrRecv = v;
    }
  } restore{this, savedCallOrRecv, id == BuiltinId::Len || id == BuiltinId::Cap};

  std::vector<Operand> args;
  // The first argument of make and new is a type, not a value, so these two evaluate their
  // arguments in their own cases. For them args stays empty and nargs remains the number of
  // arguments written in the call.
  if (id != BuiltinId::Make && id != BuiltinId::New) {
    if (nargs == 1) {
      // A lone argument may be a call with several results, which then supply several operands:
      // copy(f()) works if f returns two values. This is why nargs is recounted from args
      // afterwards.
      MultiExpr(args, argList[0], false);
    } else {
      for (syntax::Expr* a : argList) {
        Operand o;
        Expr(o, a);
        // Each argument stands for exactly one value here, so the forms that could also yield a
        // second ok result are reduced to plain values.
        if (o.mode == Mode::MapIndex || o.mode == Mode::CommaOk) o.mode = Mode::Value;
        args.push_back(o);
      }
    }
    nargs = args.size();
    for (Operand& a : args)
      if (a.Invalid()) {
        x.mode = Mode::Invalid;
        return;
      }
    // This is a copy. Later changes to x do not reach args[0], and cases that need the original
    // operands go back to args.
    if (nargs > 0) x = args[0];
  }
  {
    std::string msg;
    // For example, copy(a) has 1 < 2 and is "not enough", while len(a, b) has 2 > 1 and is "too
    // many". Variadic functions have no upper limit here; make checks its own.
    if (nargs < bin.nargs) msg = "not enough";
    else if (!bin.variadic && nargs > bin.nargs) msg = "too many";
    if (!msg.empty()) {
      Errorf(call->rparen, std::string(kInvalidOp) + msg + " arguments for " + ExprStr(call) + " (expected " +
                               std::to_string(bin.nargs) + ", found " + std::to_string(nargs) + ")");
      x.mode = Mode::Invalid;
      return;
    }
  }
  // Builds a signature from the given types and records it for the callee; a null result means an
  // empty result list. Callers pass operand types, so it has to run before x.type is replaced by
  // the result type, unless the old type was saved.
  auto recordSig = [&](Type* result, std::vector<Type*> params, bool variadic) {
    std::vector<Var*> ps, rs;
    for (Type* t : params) ps.push_back(heap.New<Var>(DeclPos{}, pkg, "", t));
    if (result != nullptr) rs.push_back(heap.New<Var>(DeclPos{}, pkg, "", result));
    auto* sig = heap.New<Signature>(nullptr, heap.New<Tuple>(ps), heap.New<Tuple>(rs), variadic);
    syntax::Expr* f = call->fun;
    // The callee may be parenthesised. For (len)(s) the signature is recorded on the parenthesised
    // expression and then on the name inside it.
    while (true) {
      RecordTypeAndValue(f, Mode::Builtin, sig, {});
      auto* p = syntax::As<syntax::ParenExpr>(f);
      if (p == nullptr) break;
      f = p->x;
    }
  };
  // clear and close take one argument, yield no value, and fail when its type does not fit.
  auto finishOnArgType = [&](bool fits) {
    if (!fits) {
      x.mode = Mode::Invalid;
      return;
    }
    x.mode = Mode::NoValue;
    recordSig(nullptr, {x.type}, false);
  };
  switch (id) {
    case BuiltinId::Append: {
      Type* S = x.type;
      // The core type supplies the element type, but the result keeps S itself, so appending to a
      // named slice type or a type parameter gives back that same type.
      auto* s = As<Slice>(CoreType(S));
      if (s == nullptr) {
        std::string cause;
        if (x.IsNil()) cause = "have untyped nil";
        else if (IsTypeParam(S)) {
          if (Type* u = CoreType(S)) cause = OpString(x) + " has core type " + TS(u);
          else cause = OpString(x) + " has no core type";
        } else cause = "have " + OpString(x);
        Errorf(syntax::NodePos(x.expr), "first argument to append must be a slice; " + cause);
        x.mode = Mode::Invalid;
        return;
      }
      Type* T = s->elem;
      // Special case append(b, str...): a string may be spread into a byte slice although it is
      // not itself a []byte. It must be caught before the general path, whose last parameter is a
      // slice of T. The assignability test works on a copy of x, so the operand is left as it was.
      if (nargs == 2 && syntax::IsValid(call->ellipsis)) {
        Operand probe = x;
        if (AssignableTo(probe, heap.New<Slice>(ByteType()), nullptr)) {
          Operand& y = args[1];
          if (Type* t = CoreString(y.type); t != nullptr && IsString(t)) {
            recordSig(S, {S, y.type}, true);
            x.mode = Mode::Value;
            x.type = S;
            break;
          }
        }
      }
      // Otherwise append is checked like an ordinary call to func(S, ...T) S. The variadic
      // parameter is stored as a slice of T, and Arguments matches the already evaluated operands
      // against it.
      auto* pS = heap.New<Var>(DeclPos{}, pkg, "", S);
      auto* pT = heap.New<Var>(DeclPos{}, pkg, "", heap.New<Slice>(T));
      auto* res = heap.New<Var>(DeclPos{}, pkg, "", S);
      auto* sig = heap.New<Signature>(nullptr, heap.New<Tuple>(std::vector<Var*>{pS, pT}),
                                      heap.New<Tuple>(std::vector<Var*>{res}), true);
      std::vector<Type*> noTargs;
      Signature* rs = sig;
      Arguments(call, sig, noTargs, args, &rs);
      x.mode = Mode::Value;
      x.type = S;
      recordSig(S, {S, heap.New<Slice>(T)}, true);
      break;
    }
    case BuiltinId::Cap:
    case BuiltinId::Len: {
      // Invalid stands for "no rule matched". A string or a map given to cap falls through with
      // this value and is reported below.
      Mode mode = Mode::Invalid;
      Constant val;
      Type* t = ArrayPtrDeref(x.type->Underlying());
      if (auto* b = As<Basic>(t)) {
        if ((b->info & kIsString) && id == BuiltinId::Len) {
          if (x.mode == Mode::Constant) {
            mode = Mode::Constant;
            val = Constant::Int64(int64_t(x.val.StringVal().size()));
          } else {
            mode = Mode::Value;
          }
        }
      } else if (auto* a = As<Array>(t)) {
        mode = Mode::Value;
        // For a variable of type [4]int, len is the constant 4; for a call returning [4]int it is
        // an ordinary int value, because the call has to run. A negative stored length gives an
        // empty Constant instead of a number.
        if (!env.hasCallOrRecv) {
          mode = Mode::Constant;
          val = a->len < 0 ? Constant() : Constant::Int64(a->len);
        }
      } else if (As<Slice>(t) || As<Chan>(t)) {
        mode = Mode::Value;
      } else if (As<Map>(t)) {
        if (id == BuiltinId::Len) mode = Mode::Value;
      } else if (As<Interface>(t) && IsTypeParam(x.type)) {
        // Every type in the type set must support the function. With string and []byte in the set,
        // len is accepted but cap is refused because of string. The result is never constant here,
        // even if all the types are arrays.
        bool ok = UnderIs(x.type, [&](Type* u) {
          if (u == nullptr) return false;
          Type* d = ArrayPtrDeref(u);
          if (auto* b = As<Basic>(d)) return (b->info & kIsString) != 0 && id == BuiltinId::Len;
          if (As<Array>(d) || As<Slice>(d) || As<Chan>(d)) return true;
          if (As<Map>(d)) return id == BuiltinId::Len;
          return false;
        });
        if (ok) mode = Mode::Value;
      }
      if (mode != Mode::Constant) recordSig(Typ(BasicKind::Int), {x.type}, false);
      if (mode == Mode::Invalid) {
        // Stays silent when the operand's type is already invalid, so the unsupported-argument
        // message is not added for it.
        if (IsValidType(x.type->Underlying()))
          Errorf(syntax::NodePos(x.expr), std::string(kInvalidArg) + OpString(x) + " for built-in " + bin.name);
        x.mode = Mode::Invalid;
        return;
      }
      x.mode = mode;
      x.type = Typ(BasicKind::Int);
      x.val = val;
      break;
    }
    case BuiltinId::Clear: {
      // The callback reports its own error, including for a type parameter without specific types,
      // where u is null. What follows only has to set the mode and the signature.
      bool ok = UnderIs(x.type, [&](Type* u) {
        if (u != nullptr && (As<Map>(u) || As<Slice>(u))) return true;
        Errorf(syntax::NodePos(x.expr), std::string(kInvalidArg) + "cannot clear " + OpString(x) +
                                            ": argument must be (or constrained by) map or slice");
        return false;
      });
      finishOnArgType(ok);
      break;
    }
    case BuiltinId::Close: {
      bool ok = UnderIs(x.type, [&](Type* u) {
        auto* ch = As<Chan>(u);
        if (ch == nullptr) {
          Errorf(syntax::NodePos(x.expr), std::string(kInvalidOp) + "cannot close non-channel " + OpString(x));
          return false;
        }
        // Bidirectional and send-only channels pass. For a type parameter, a single receive-only
        // channel in the type set is enough to reject the call.
        if (ch->dir == ChanDir::RecvOnly) {
          Errorf(syntax::NodePos(x.expr), std::string(kInvalidOp) + "cannot close receive-only channel " + OpString(x));
          return false;
        }
        return true;
      });
      finishOnArgType(ok);
      break;
    }
    case BuiltinId::Complex: {
      Operand& y = args[1];
      // Bit 0 is set when x is untyped and bit 1 when y is. In complex(1, f) with f a float32, d
      // is 1, so the constant 1 is converted to float32 and the result is complex64.
      int d = (IsUntyped(x.type) ? 1 : 0) | (IsUntyped(y.type) ? 2 : 0);
      if (d == 1) ConvertUntyped(x, y.type);
      else if (d == 2) ConvertUntyped(y, x.type);
      else if (d == 3) {
        if (x.mode == Mode::Constant && y.mode == Mode::Constant) {
          // Two untyped constants may differ in kind, as in complex(1, 2.5). Numeric ones with a
          // zero imaginary part are both relabelled untyped float, so the identity test below
          // succeeds; others keep their type and fail a later check.
          auto toFloat = [](Operand& o) {
            if (IsNumeric(o.type) && sgn(o.val.Imag()) == 0) o.type = Typ(BasicKind::UntypedFloat);
          };
          toFloat(x);
          toFloat(y);
        } else {
          ConvertUntyped(x, Typ(BasicKind::Float64));
          ConvertUntyped(y, Typ(BasicKind::Float64));
        }
      }
      // The conversions above can invalidate either operand. A failure in y has to be carried over
      // to x, since x is all the caller sees.
      if (x.Invalid() || y.Invalid()) {
        x.mode = Mode::Invalid;
        return;
      }
      if (!Identical(x.type, y.type)) {
        Errorf(syntax::NodePos(x.expr), std::string(kInvalidOp) + ExprStr(call) + " (mismatched types " + TS(x.type) +
                                            " and " + TS(y.type) + ")");
        x.mode = Mode::Invalid;
        return;
      }
      Type* res = nullptr;
      // The result is a predeclared complex type even when the arguments have a named float type.
      // Type parameters are excluded, leave res null and are reported.
      if (auto* b = UnderBasic(x.type); b != nullptr && !IsTypeParam(x.type)) {
        if (b->basic == BasicKind::Float32) res = Typ(BasicKind::Complex64);
        else if (b->basic == BasicKind::Float64) res = Typ(BasicKind::Complex128);
        else if (b->basic == BasicKind::UntypedFloat) res = Typ(BasicKind::UntypedComplex);
      }
      if (res == nullptr) {
        Errorf(syntax::NodePos(x.expr), std::string(kInvalidArg) + "arguments have type " + TS(x.type) +
                                            ", expected floating-point");
        x.mode = Mode::Invalid;
        return;
      }
      // Only two constants fold: complex(1, 2.5) becomes 1+2.5i. If either part is not constant,
      // the result is a plain value.
      if (x.mode == Mode::Constant && y.mode == Mode::Constant) {
        x.val = Constant::Complex(x.val.ToFloat().Real(), y.val.ToFloat().Real());
      } else {
        x.mode = Mode::Value;
      }
      if (x.mode != Mode::Constant) recordSig(res, {x.type, x.type}, false);
      x.type = res;
      break;
    }
    case BuiltinId::Copy: {
      auto* dst = As<Slice>(CoreType(x.type));
      Operand& y = args[1];
      Type* src0 = CoreString(y.type);
      // A string source is treated as []byte, which lets copy(b, "abc") pass the element type
      // comparison below.
      if (src0 != nullptr && IsString(src0)) src0 = heap.New<Slice>(ByteType());
      auto* src = As<Slice>(src0);
      if (dst == nullptr || src == nullptr) {
        Errorf(syntax::NodePos(x.expr), std::string(kInvalidArg) + "copy expects slice arguments; found " + OpString(x) +
                                            " and " + OpString(y));
        x.mode = Mode::Invalid;
        return;
      }
      // Only the element types must match, so two differently named slice types can still be
      // copied between.
      if (!Identical(dst->elem, src->elem)) {
        Errorf(syntax::NodePos(x.expr), std::string(kInvalidArg) + "arguments to copy " + OpString(x) + " and " +
                                            OpString(y) + " have different element types " + TS(dst->elem) + " and " +
                                            TS(src->elem));
        x.mode = Mode::Invalid;
        return;
      }
      recordSig(Typ(BasicKind::Int), {x.type, y.type}, false);
      x.mode = Mode::Value;
      x.type = Typ(BasicKind::Int);
      break;
    }
    case BuiltinId::Delete: {
      Type* key = nullptr;
      Type* mapT = x.type;
      bool ok = UnderIs(mapT, [&](Type* u) {
        auto* m = As<Map>(u);
        if (m == nullptr) {
          Errorf(syntax::NodePos(x.expr), std::string(kInvalidArg) + OpString(x) + " is not a map");
          return false;
        }
        // A type parameter may range over several map types, but the one key argument has to suit
        // them all. The first key type seen is remembered and the later ones are compared with it.
        if (key != nullptr && !Identical(m->key, key)) {
          Errorf(syntax::NodePos(x.expr), std::string(kInvalidArg) + "maps of " + OpString(x) + " must have identical key types");
          return false;
        }
        key = m->key;
        return true;
      });
      if (!ok) {
        x.mode = Mode::Invalid;
        return;
      }
      // From here x is the key operand, not the map. The map type was saved in mapT because the
      // recorded signature still needs it.
      x = args[1];
      Assignment(x, key, "argument to delete");
      if (x.Invalid()) return;
      recordSig(nullptr, {mapT, key}, false);
      x.mode = Mode::NoValue;
      break;
    }
    case BuiltinId::Imag:
    case BuiltinId::Real: {
      // An untyped numeric constant is viewed as untyped complex, so real(3) is valid and yields
      // the untyped float constant 3. A non-numeric constant keeps its type and is rejected below.
      // Untyped operands that are not constant become complex128.
      if (IsUntyped(x.type)) {
        if (x.mode == Mode::Constant) {
          if (IsNumeric(x.type)) x.type = Typ(BasicKind::UntypedComplex);
        } else {
          ConvertUntyped(x, Typ(BasicKind::Complex128));
          if (x.Invalid()) return;
        }
      }
      Type* res = nullptr;
      if (auto* b = UnderBasic(x.type); b != nullptr && !IsTypeParam(x.type)) {
        if (b->basic == BasicKind::Complex64) res = Typ(BasicKind::Float32);
        else if (b->basic == BasicKind::Complex128) res = Typ(BasicKind::Float64);
        else if (b->basic == BasicKind::UntypedComplex) res = Typ(BasicKind::UntypedFloat);
      }
      if (res == nullptr) {
        Errorf(syntax::NodePos(x.expr), std::string(kInvalidArg) + "argument has type " + TS(x.type) +
                                            ", expected complex type");
        x.mode = Mode::Invalid;
        return;
      }
      if (x.mode == Mode::Constant) {
        // Folds on the constant path: for 2+3i, real gives 2 and imag gives 3.
        Constant c = x.val.ToComplex();
        x.val = Constant::Rat(id == BuiltinId::Real ? c.Real() : c.Imag());
      } else {
        recordSig(res, {x.type}, false);
        x.mode = Mode::Value;
      }
      x.type = res;
      break;
    }
    case BuiltinId::Make: {
      syntax::Expr* arg0 = argList[0];
      Type* T = VarType(arg0);
      if (!IsValidType(T)) {
        x.mode = Mode::Invalid;
        return;
      }
      // Counts the type operand. A slice needs a length, so 2 or 3 arguments are accepted; a map
      // or channel takes 1 or 2, the size being optional.
      size_t min = 0;
      Type* core = CoreType(T);
      if (As<Slice>(core)) min = 2;
      else if (As<Map>(core) || As<Chan>(core)) min = 1;
      else if (core == nullptr) {
        Errorf(syntax::NodePos(arg0), std::string(kInvalidArg) + "cannot make " + ExprStr(arg0) + ": no core type");
        x.mode = Mode::Invalid;
        return;
      } else {
        Errorf(syntax::NodePos(arg0), std::string(kInvalidArg) + "cannot make " + ExprStr(arg0) +
                                          "; type must be slice, map, or channel");
        x.mode = Mode::Invalid;
        return;
      }
      if (nargs < min || min + 1 < nargs) {
        Errorf(syntax::NodePos(call), std::string(kInvalidOp) + ExprStr(call) + " expects " + std::to_string(min) +
                                          " or " + std::to_string(min + 1) + " arguments; found " + std::to_string(nargs));
        UseExprs(argList.subspan(1));
        x.mode = Mode::Invalid;
        return;
      }
      std::vector<int64_t> sizes;
      std::vector<Type*> types{T};
      // Evaluates the size arguments, which were skipped earlier. Only non-negative results from
      // Index are collected, so the comparison below happens only if both sizes gave one:
      // make([]int, 10, 5) collects 10 and 5 and is reported. That report does not invalidate the
      // call, which still yields a T.
      for (size_t i = 1; i < argList.size(); i++) {
        int64_t size = Index(argList[i], -1, false);
        if (size >= 0) sizes.push_back(size);
        // The signature lists the type recorded for each size expression and falls back to int if
        // none was recorded.
        auto it = info->types.find(argList[i]);
        types.push_back(it != info->types.end() ? it->second.type : Typ(BasicKind::Int));
      }
      if (sizes.size() == 2 && sizes[0] > sizes[1]) {
        Errorf(syntax::NodePos(argList[1]), std::string(kInvalidArg) + "length and capacity swapped");
      }
      recordSig(T, types, false);
      x.mode = Mode::Value;
      x.type = T;
      break;
    }
    case BuiltinId::Max:
    case BuiltinId::Min: {
      // The comparison asks whether the new argument beats the best so far: greater for max, less
      // for min. Equal values keep the earlier one.
      Token op = id == BuiltinId::Max ? Token::Gtr : Token::Lss;
      for (size_t i = 0; i < args.size(); i++) {
        Operand& a = args[i];
        if (!IsOrdered(a.type)) {
          Errorf(syntax::NodePos(a.expr), std::string(kInvalidArg) + OpString(a) + " cannot be ordered");
          x.mode = Mode::Invalid;
          return;
        }
        if (i == 0) {
          x = a;
          continue;
        }
        // Matching against the running operand lets an untyped argument adapt to a typed one on
        // either side, so min(1, f) and min(f, 1) are both handled.
        MatchTypes(x, a);
        if (x.Invalid()) return;
        if (!Identical(x.type, a.type)) {
          Errorf(syntax::NodePos(a.expr), std::string(kInvalidArg) + "mismatched types " + TS(x.type) +
                                              " (previous argument) and " + TS(a.type) + " (type of " + ExprStr(a.expr) + ")");
          x.mode = Mode::Invalid;
          return;
        }
        if (x.mode == Mode::Constant && a.mode == Mode::Constant) {
          if (Constant::Compare(a.val, op, x.val)) {
            // Takes over the winning value and type while x keeps its own expression. For min(3,
            // 1, 2), x starts at 3, becomes 1, and stays 1 because 2 < 1 is false.
            syntax::Expr* keep = x.expr;
            x = a;
            x.expr = keep;
          }
        } else {
          // One non-constant argument makes the whole result non-constant. Later constants cannot
          // undo this, because folding requires x to be constant too.
          x.mode = Mode::Value;
        }
      }
      if (x.mode != Mode::Constant) {
        x.mode = Mode::Value;
        // In Go, an untyped value assigned to an interface takes its default type. Going through
        // Assignment therefore settles the type of a non-constant result before that type is
        // passed on to the arguments below.
        Assignment(x, UniverseLookup("any")->type(), std::string("argument to built-in ") + bin.name);
        if (x.Invalid()) return;
      }
      // The final type is known only after all arguments have been matched, so it is pushed back
      // to each of them here. In min(1, f) with f a float64, the literal 1 is updated to float64.
      for (Operand& a : args) UpdateExprType(a.expr, x.type, true);
      if (x.mode != Mode::Constant) {
        std::vector<Type*> ps(args.size(), x.type);
        recordSig(x.type, ps, false);
      }
      break;
    }
    case BuiltinId::New: {
      Type* T = VarType(argList[0]);
      if (!IsValidType(T)) {
        x.mode = Mode::Invalid;
        return;
      }
      x.mode = Mode::Value;
      x.type = heap.New<Pointer>(T);
      recordSig(x.type, {T}, false);
      break;
    }
    case BuiltinId::Panic: {
      Assignment(x, UniverseLookup("any")->type(), "argument to panic");
      if (x.Invalid()) return;
      // The recorded parameter type is any, whatever the argument's own type was.
      recordSig(nullptr, {UniverseLookup("any")->type()}, false);
      x.mode = Mode::NoValue;
      break;
    }
    case BuiltinId::Print:
    case BuiltinId::Println: {
      std::vector<Type*> params;
      for (Operand& a : args) {
        // No target type is given, unlike for panic, and the signature lists each argument's own
        // type as it stands after Assignment. With no arguments the list is simply empty.
        Assignment(a, nullptr, std::string("argument to built-in ") + bin.name);
        if (a.Invalid()) {
          x.mode = Mode::Invalid;
          return;
        }
        params.push_back(a.type);
      }
      recordSig(nullptr, params, false);
      x.mode = Mode::NoValue;
      break;
    }
    case BuiltinId::Recover:
      x.mode = Mode::Value;
      x.type = UniverseLookup("any")->type();
      recordSig(x.type, {}, false);
      break;
  }
  // A call without a result must not keep the type of its first argument, which x may still hold
  // from the copy made before the switch. The cases have recorded their signatures by now, so
  // clearing it is harmless to them.
  if (x.mode == Mode::NoValue) x.type = nullptr;
}

}  // namespace gointerp::types
