// This file implements calls of native forwards: small Go bodies that only hand their parameters
// to a native and return values needing no call, compiled at the call site as the native call.
#include "gointerp/bind/window_native.h"
#include "gointerp/compile/func_compiler.h"

namespace gointerp::compile {

namespace {

// The native that call e makes with exactly params, in order and of the same types; else null.
tc::Func* nativeCalled(const UnitContext& u, sx::Expr* e, const std::vector<tc::Var*>& params) {
  auto* call = sx::As<sx::CallExpr>(unparen(e));
  if (!call || call->ellipsis != sx::kNoPos || call->args.size() != params.size()) return nullptr;
  auto* id = sx::As<sx::Ident>(unparen(call->fun));
  auto* fn = id ? tc::As<tc::Func>(u.info.ObjectOf(id)) : nullptr;
  if (!fn || fn->nativeKey.empty() || fn->sig()->variadic || fn->sig()->results->Len() > 1) return nullptr;
  // The runtime's natives count the frames above them (Callers, Stack): the body's frame is one.
  if (fn->pkg() && fn->pkg()->path() == "runtime") return nullptr;
  for (size_t i = 0; i < params.size(); ++i) {
    auto* arg = sx::As<sx::Ident>(unparen(call->args[i]));
    if (!arg || u.info.ObjectOf(arg) != params[i]) return nullptr;
    // Records and arrays are left to the body, which copies them as it passes them on.
    const RType* t = runtimeType(params[i]->type());
    if (t != runtimeType(fn->sig()->params->At(i)) || reprOf(t) == Repr::B) return nullptr;
  }
  const govalue::Value* v = u.prog.native(fn->nativeKey);
  return v && bind::registerEntry(v->object()) ? fn : nullptr;
}

// A returned value that needs no call: nil, or len of a string or slice parameter.
std::optional<NativeForward::Out> plainResult(const UnitContext& u, sx::Expr* e, const std::vector<tc::Var*>& params) {
  e = unparen(e);
  if (const tc::TypeAndValue* tv = u.info.TypeOf(e); tv && tv->IsNil()) return NativeForward::Out{};
  auto* call = sx::As<sx::CallExpr>(e);
  auto* fun = call ? sx::As<sx::Ident>(unparen(call->fun)) : nullptr;
  auto* bi = fun ? tc::As<tc::Builtin>(u.info.ObjectOf(fun)) : nullptr;
  if (!bi || bi->id != tc::BuiltinId::Len || call->args.size() != 1) return std::nullopt;
  auto* arg = sx::As<sx::Ident>(unparen(call->args[0]));
  for (size_t i = 0; arg && i < params.size(); ++i) {
    if (u.info.ObjectOf(arg) != params[i]) continue;
    const Kind k = runtimeType(params[i]->type())->underlying()->kind();
    if (k == Kind::String) return NativeForward::Out{NativeForward::Result::LenString, uint16_t(i)};
    if (k == Kind::Slice) return NativeForward::Out{NativeForward::Result::LenSlice, uint16_t(i)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<NativeForward> nativeForwardOf(const UnitContext& u, tc::Func* f, const std::vector<tc::Var*>& params,
                                             sx::BlockStmt* body) {
  tc::Signature* sig = f->sig();
  if (!body || sig->variadic || !sig->typeParams.empty() || !sig->recvTypeParams.empty()) return std::nullopt;
  const auto& list = body->list;
  if (list.empty() || list.size() > 2) return std::nullopt;
  // Either `native(params...)` then a return of plain values, or a return whose first value
  // is the native's result.
  auto* first = sx::As<sx::ExprStmt>(list[0]);
  auto* ret = sx::As<sx::ReturnStmt>(list.back());
  if (list.size() == 2 ? !first || !ret : !first && !ret) return std::nullopt;
  const size_t nresults = sig->results->Len();
  if (ret ? ret->results.size() != nresults : nresults != 0) return std::nullopt;
  NativeForward out;
  size_t plainFrom = 0;
  tc::Func* native = nullptr;
  if (first) {
    native = nativeCalled(u, first->x, params);
  } else if (nresults > 0 && (native = nativeCalled(u, ret->results[0], params))) {
    if (native->sig()->results->Len() != 1 ||
        runtimeType(native->sig()->results->At(0)) != runtimeType(sig->results->At(0))) {
      return std::nullopt;
    }
    out.results.push_back({NativeForward::Result::Native, 0});
    plainFrom = 1;
  }
  if (!native) return std::nullopt;
  for (size_t i = plainFrom; i < nresults; ++i) {
    std::optional<NativeForward::Out> r = plainResult(u, ret->results[i], params);
    if (!r) return std::nullopt;
    out.results.push_back(*r);
  }
  out.nativeKey = native->nativeKey;
  return out;
}

std::vector<uint16_t> FuncCompiler::forwardedNativeCall(const NativeForward& f, const vm::Native& entry,
                                                        tc::Signature* sig, uint16_t w, uint16_t dstReg,
                                                        bool discard) {
  std::vector<uint16_t> out(f.results.size(), 0xFFFF);
  // Lengths first: the native takes its arguments over. A length is a fact of the value passed.
  for (size_t i = 0; i < f.results.size() && !discard; ++i) {
    const NativeForward::Out& r = f.results[i];
    if (r.kind != NativeForward::Result::LenString && r.kind != NativeForward::Result::LenSlice) continue;
    out[i] = temp(RK::Plain);
    b->emit(r.kind == NativeForward::Result::LenString ? Op::LenS : Op::LenSl, out[i], uint16_t(w + r.param));
  }
  b->emitBx(Op::CallN, w, b->native(entry));
  for (size_t i = 0; i < f.results.size(); ++i) {
    const RType* rt = rtype(sig->results->At(i));
    const bool toDst = i == 0 && f.results.size() == 1 && dstReg != 0xFFFF;
    switch (f.results[i].kind) {
      case NativeForward::Result::Native:
        out[i] = toDst ? dstReg : temp(rt);
        take(rt, out[i], w);
        break;
      case NativeForward::Result::Zero:
        if (discard) break;
        out[i] = toDst ? dstReg : temp(rt);
        b->emit(Op::Zero, out[i], b->type(rt));
        break;
      default: break;
    }
  }
  releaseWindow(w);
  if (discard) return {};
  return out;
}

}  // namespace gointerp::compile
