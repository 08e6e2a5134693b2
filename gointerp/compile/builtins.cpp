// This file implements the built-in functions: len, cap, append, make, new, delete, copy, panic,
// recover, close, print, println, complex, real, imag, min and max, and go or defer of them.
#include "gointerp/compile/func_compiler.h"
#include "gointerp/vm/print.h"

namespace gointerp::compile {

// Compiles one built-in call: the case for the built-in evaluates its arguments into registers,
// emits the operation and returns the register that holds the result, or 0xFFFF when there is no
// value, which call() turns into an empty result list. Only len and cap write to dst when it is
// given, so callers must use the returned register rather than assume dst. For go and defer,
// builtinThunk instead builds a small function with its own builder, whose first registers are the
// arguments, and passes it a window filled at the statement.
uint16_t FuncCompiler::builtinCall(sx::CallExpr* e, tc::BuiltinId id, std::vector<uint16_t>* multi, uint16_t dst) {
  auto arg = [&](size_t i) { return e->args[i]; };
  const tc::TypeAndValue* tv = unit.info.TypeOf(e);
  // Null for a call without a value, such as close, so only cases that yield a value may read t.
  const RType* t = tv && tv->type && !tv->IsVoid() ? typeOf(e) : nullptr;
  switch (id) {
    case tc::BuiltinId::Len:
    case tc::BuiltinId::Cap: {
      tc::Type* xt = ctypeOf(arg(0))->Underlying();
      uint16_t x = expr(arg(0));
      uint16_t r = dst != 0xFFFF ? dst : temp(RK::Plain);
      bool len = id == tc::BuiltinId::Len;
      tc::Array* arr = tc::As<tc::Array>(xt);
      // A pointer to an array counts as the array: len(p) with p a *[4]int loads 4 and never reads
      // through p, so a nil p works too.
      if (auto* p = tc::As<tc::Pointer>(xt)) arr = tc::UnderAs<tc::Array>(p->elem);
      if (arr) {
        // An array's length is fixed; the operand was still evaluated for its effects.
        b->emitBx(Op::LoadInt, r, uint32_t(int32_t(arr->len)));
        return r;
      }
      // Strings and maps have no cap variant because Go defines cap for arrays, slices and
      // channels only.
      if (tc::IsString(xt)) b->emit(Op::LenS, r, x);
      else if (tc::As<tc::Map>(xt)) b->emit(Op::LenMap, r, x);
      else if (tc::As<tc::Chan>(xt)) b->emit(len ? Op::LenCh : Op::CapCh, r, x);
      else b->emit(len ? Op::LenSl : Op::CapSl, r, x);
      return r;
    }
    case tc::BuiltinId::Append: {
      // Append grows the slice in r in place, so r is a register of its own and the variable the
      // slice came from keeps its old header until the result is assigned.
      uint16_t r = temp(t);
      if (e->args.size() == 1 && tc::As<tc::Tuple>(unit.info.TypeOfExpr(arg(0)))) {
        // append(f()) where f returns the slice and the elements.
        std::vector<uint16_t> rs = call(sx::As<sx::CallExpr>(unparen(arg(0))));
        const RType* et = t->underlying()->elem();
        take(t, r, rs[0]);
        for (size_t i = 1; i < rs.size(); ++i) b->emitX(Op::Append, r, rs[i], 0, b->type(et));
        return r;
      }
      exprTo(arg(0), r);
      const RType* et = t->underlying()->elem();
      if (e->ellipsis) {
        bool str = tc::IsString(ctypeOf(arg(1))->Underlying());
        // The trailing 1 marks a string source, as in append(b, "xy"...), whose bytes are not laid
        // out behind a slice.
        b->emitX(Op::AppendSl, r, expr(arg(1)), 0, b->type(et), str ? 1 : 0);
        return r;
      }
      if (e->args.size() == 2) {
        size_t mark = markTemps();
        uint16_t v = temp(et);
        valueTo(arg(1), v, et);
        b->emitX(Op::Append, r, v, 0, b->type(et));
        releaseTemps(mark);
        return r;
      }
      // Every element is evaluated before the first is stored: appending may
      // overwrite what a later element reads (append(s[:n-1], x, s[n-1])).
      size_t mark = markTemps();
      std::vector<uint16_t> vs;
      // With s = [1, 2], append(s[:1], 9, s[1]) holds 9 and 2 in registers first and gives [1, 9,
      // 2]; storing 9 at once would overwrite s[1] and give [1, 9, 9]. For append(s) alone both
      // loops run zero times and r is just s.
      for (size_t i = 1; i < e->args.size(); ++i) {
        vs.push_back(temp(et));
        valueTo(arg(i), vs.back(), et);
      }
      for (uint16_t v : vs) b->emitX(Op::Append, r, v, 0, b->type(et));
      releaseTemps(mark);
      return r;
    }
    case tc::BuiltinId::Make: {
      uint16_t r = temp(t);
      Kind k = t->underlying()->kind();
      if (k == Kind::Map) {
        b->emit(Op::MakeMap, r, b->type(t));
      } else if (k == Kind::Chan) {
        // Without a size argument the third operand is 0xFFFF, meaning no register.
        if (e->args.size() > 1) b->emit(Op::MakeChan, r, b->type(t), expr(arg(1)));
        else b->emit(Op::MakeChan, r, b->type(t), 0xFFFF);
      } else {
        // MakeSlice finds the length in n and the capacity in n + 1, so the two must be
        // neighbours. make([]int, 5) puts 5 in n and copies it to n + 1.
        uint16_t n = window(2);
        exprTo(arg(1), n);
        if (e->args.size() > 2) exprTo(arg(2), uint16_t(n + 1)); else b->emit(Op::Move, uint16_t(n + 1), n);
        b->emit(Op::MakeSlice, r, n, b->type(t));
        releaseWindow(n);
      }
      return r;
    }
    case tc::BuiltinId::New: {
      uint16_t r = temp(t);
      b->emit(Op::NewCell, r, b->type(t->elem()));
      return r;
    }
    case tc::BuiltinId::Delete: {
      if (e->args.size() == 1) {
        // delete(f()) where f returns the map and the key.
        auto* inner = sx::As<sx::CallExpr>(unparen(arg(0)));
        std::vector<uint16_t> rs = call(inner);
        b->emit(Op::MapDel, rs[0], rs[1]);
        return 0xFFFF;
      }
      auto* mt = tc::UnderAs<tc::Map>(ctypeOf(arg(0)));
      uint16_t m = expr(arg(0));
      uint16_t k = temp(rtype(mt->key));
      // The key is converted to the map's key type before the lookup: for a map[any]int, delete(m,
      // 1) needs 1 held in an interface.
      valueTo(arg(1), k, rtype(mt->key));
      b->emit(Op::MapDel, m, k);
      return 0xFFFF;
    }
    case tc::BuiltinId::Copy: {
      uint16_t r = temp(RK::Plain);
      if (e->args.size() == 1) {
        // copy(f()) where f returns the destination and the source.
        auto* inner = sx::As<sx::CallExpr>(unparen(arg(0)));
        // In a generic body the result types may name type parameters; the string test below needs
        // the concrete ones.
        auto* tuple = tc::As<tc::Tuple>(subst(unit.info.TypeOfExpr(inner)));
        std::vector<uint16_t> rs = call(inner);
        bool str = tuple && tc::IsString(tuple->At(1)->Underlying());
        b->emitX(Op::Copy, r, rs[0], rs[1], 0, str ? 1 : 0);
        return r;
      }
      bool str = tc::IsString(ctypeOf(arg(1))->Underlying());
      b->emitX(Op::Copy, r, expr(arg(0)), expr(arg(1)), 0, str ? 1 : 0);
      return r;
    }
    case tc::BuiltinId::Panic: {
      uint16_t v = temp(RK::Iface);
      valueTo(arg(0), v, govalue::types::Any());
      b->emit(Op::Panic, v);
      return 0xFFFF;
    }
    case tc::BuiltinId::Recover: {
      uint16_t r = temp(RK::Iface);
      b->emit(Op::Recover, r);
      return r;
    }
    case tc::BuiltinId::Close: b->emit(Op::Close, expr(arg(0))); return 0xFFFF;
    case tc::BuiltinId::Complex: {
      uint16_t r = temp(t);
      uint16_t re, im;
      if (e->args.size() == 1) {
        // complex(f()) where f returns both parts.
        std::vector<uint16_t> rs = call(sx::As<sx::CallExpr>(unparen(arg(0))));
        re = rs[0];
        im = rs[1];
      } else {
        re = expr(arg(0));
        im = expr(arg(1));
      }
      b->emit(Op::MakeC, r, re, im);
      // MakeC builds the wide form, so a complex64 result is narrowed in place afterwards.
      if (t->kind() == Kind::Complex64) b->emit(Op::C128To64, r, r);
      return r;
    }
    case tc::BuiltinId::Real:
    case tc::BuiltinId::Imag: {
      uint16_t r = temp(t);
      uint16_t c = expr(arg(0));
      // A complex64 is widened first, so that one pair of operations below serves both complex
      // types.
      if (typeOf(arg(0))->kind() == Kind::Complex64) {
        uint16_t w = temp(RK::Plain);
        b->emit(Op::C64To128, w, c);
        c = w;
      }
      // The real part is the first word, which a one-word Move copies: for 3+4i, Move yields 3 and
      // ImagC yields 4.
      b->emit(id == tc::BuiltinId::Real ? Op::Move : Op::ImagC, r, c);
      return r;
    }
    case tc::BuiltinId::Print:
    case tc::BuiltinId::Println: {
      if (e->args.size() == 1) {
        if (auto* tuple = tc::As<tc::Tuple>(unit.info.TypeOfExpr(arg(0)))) {
          // print(f()) with several results: each result is an argument.
          std::vector<uint16_t> rs = call(sx::As<sx::CallExpr>(unparen(arg(0))));
          std::vector<const RType*> types;
          uint16_t w = window(uint16_t(rs.size() + 1));
          for (size_t i = 0; i < rs.size(); ++i) {
            const RType* rt = rtype(tuple->At(i));
            types.push_back(rt);
            // Window registers may hold leftovers, so each is cleared before a result is taken
            // into it, as argumentsTo does.
            b->emit(Op::Clear, uint16_t(w + i));
            take(rt, uint16_t(w + i), rs[i]);
          }
          b->emitBx(Op::CallN, w, b->native(vm::makePrintNative(std::move(types), id == tc::BuiltinId::Println)));
          releaseWindow(w);
          return 0xFFFF;
        }
      }
      // The static type of each argument is built into the native, so the window carries values
      // only and types[i] must describe register w + i.
      std::vector<const RType*> types;
      uint16_t w = window(uint16_t(e->args.size() + 1));
      for (size_t i = 0; i < e->args.size(); ++i) {
        const RType* at = typeOf(arg(i));
        types.push_back(at);
        size_t mark = markTemps();
        exprToWindow(arg(i), uint16_t(w + i), at);
        releaseTemps(mark);
      }
      b->emitBx(Op::CallN, w, b->native(vm::makePrintNative(std::move(types), id == tc::BuiltinId::Println)));
      releaseWindow(w);
      return 0xFFFF;
    }
    case tc::BuiltinId::Min:
    case tc::BuiltinId::Max: {
      uint16_t r = temp(t);
      exprTo(arg(0), r);
      for (size_t i = 1; i < e->args.size(); ++i) {
        // r was allocated before this mark, so it survives while each round's operands are
        // released.
        size_t mark = markTemps();
        uint16_t v = expr(arg(i));
        uint16_t better = temp(RK::Plain);
        // True when v should replace r: v < r for min, r < v for max; a tie keeps the earlier
        // value. min(3, 1, 2) starts with 3, takes 1 as 1 < 3, then keeps it as 2 < 1 fails.
        compare(sx::Token::Lss, t, better, id == tc::BuiltinId::Min ? v : r, id == tc::BuiltinId::Min ? r : v);
        auto keep = b->newLabel();
        b->jump(Op::JmpIfNot, better, keep);
        move(t, r, v);
        b->bind(keep);
        releaseTemps(mark);
      }
      return r;
    }
    default: break;
  }
  (void)multi;
  throw CompileError("unsupported built-in call");
}

// go or defer of a built-in: the arguments are evaluated now and handed to a
// small generated function that performs the built-in later.
void FuncCompiler::builtinThunk(sx::CallExpr* e, tc::BuiltinId id, bool isGo) {
  std::vector<const RType*> types;
  for (sx::Expr* a : e->args) {
    const RType* t = typeOf(a);
    // Op::Panic reads an interface register, so the parameter is declared as any and the argument
    // is converted when the window is filled below.
    if (id == tc::BuiltinId::Panic) t = govalue::types::Any();
    types.push_back(t);
  }
  FunctionBuilder tb(name_ + ".builtin", govalue::funcOf(types, {}, false));
  std::vector<RK> kinds;
  // These are the real register kinds, unlike the plain ones funcValue passes when a callee
  // consumes the arguments: here the generated function still owns its parameters when it ends.
  for (const RType* t : types) kinds.push_back(regKindOf(reprOf(t)));
  tb.setParams(kinds);
  switch (id) {
    case tc::BuiltinId::Close: tb.emit(Op::Close, 0); break;
    case tc::BuiltinId::Panic: tb.emit(Op::Panic, 0); break;
    case tc::BuiltinId::Print:
    case tc::BuiltinId::Println: {
      // The print native consumes its window: hand it copies.
      uint16_t w = tb.newWindow(uint16_t(types.size() + 1));
      for (size_t i = 0; i < types.size(); ++i) {
        tb.emit(Op::Clear, uint16_t(w + i));
        Repr r = reprOf(types[i]);
        // The move must match the representation so that references are counted: for println("n",
        // 3), MoveRef copies the string and Move the number, while a record is copied whole.
        Op mv = r == Repr::W ? Op::Move : r == Repr::W2 ? Op::Move2 : r == Repr::R ? Op::MoveRef
                : r == Repr::I ? Op::MoveIface : Op::CopyBox;
        tb.emit(mv, uint16_t(w + i), uint16_t(i));
      }
      tb.emitBx(Op::CallN, w, tb.native(vm::makePrintNative(types, id == tc::BuiltinId::Println)));
      break;
    }
    case tc::BuiltinId::Delete: tb.emit(Op::MapDel, 0, 1); break;
    case tc::BuiltinId::Copy: {
      // Copy writes its count somewhere even though nothing reads it here.
      uint16_t n = tb.newReg();
      bool str = types.size() > 1 && types[1]->underlying()->kind() == Kind::String;
      tb.emitX(Op::Copy, n, 0, 1, 0, str ? 1 : 0);
      break;
    }
    case tc::BuiltinId::Recover: {
      uint16_t r = tb.newReg(RK::Iface);
      tb.emit(Op::Recover, r);
      break;
    }
    default: throw CompileError("go/defer of this built-in is not supported");
  }
  tb.emit(Op::Ret, 0, 0);
  std::shared_ptr<vm::Proto> thunk = tb.finish(0);
  uint16_t fn = temp(RK::Ref);
  // The closure captures nothing; everything it uses arrives as arguments.
  b->emitBx(Op::Closure, fn, b->child(thunk));
  uint16_t w = window(uint16_t(types.size() + 1));
  // Filling the window here fixes the values at the statement: after i = 1, defer println(i)
  // prints 1 even if i later becomes 2.
  for (size_t i = 0; i < e->args.size(); ++i) {
    size_t mark = markTemps();
    exprToWindow(e->args[i], uint16_t(w + i), types[i]);
    releaseTemps(mark);
  }
  b->emit(isGo ? Op::Go : Op::Defer, w, fn);
  releaseWindow(w);
  // Only a defer leaves work for the end of the enclosing function, so go skips this, as in
  // goOrDefer.
  if (!isGo) deferEmitted();
}

}  // namespace gointerp::compile
