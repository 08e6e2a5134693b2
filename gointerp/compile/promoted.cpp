// This file implements methods promoted through embedded fields: small forwarding functions
// attached to the embedding type, so that interfaces find them.
#include <map>
#include <mutex>
#include <set>

#include "gointerp/compile/func_compiler.h"
#include "gointerp/vm/closure.h"

namespace gointerp::compile {

namespace {

struct Candidate {
  std::string name, pkgPath;
  const RType* sig = nullptr;   // without receiver
  bool needsPointer = false;    // only in the method set of *T
  size_t field = 0;             // embedded field index
  int count = 0;                // embedded fields offering the name at this depth (more than one: ambiguous)
  int depth = 1;                // embedding depth of the method's declaration
};

// How deep a forwarding method attached to a type sits (absent: declared on the type).
std::mutex gDepthMu;
std::map<std::pair<const RType*, std::string>, int> gDepth;

int depthOf(const RType* t, const std::string& name) {
  std::lock_guard<std::mutex> lock(gDepthMu);
  auto it = gDepth.find({t, name});
  return it == gDepth.end() ? 0 : it->second;
}

// A function taking the embedding value (or pointer) and the method's arguments, calling the
// method on the embedded field through an interface call (which finds deeper promotions too).
std::shared_ptr<vm::Proto> forwarder(const RType* outer, const govalue::Field& f, const Candidate& c) {
  const RType* recvT = c.needsPointer ? govalue::pointerTo(outer) : outer;
  std::vector<const RType*> params{recvT};
  for (const RType* p : c.sig->params()) params.push_back(p);
  std::vector<const RType*> results(c.sig->results().begin(), c.sig->results().end());
  FunctionBuilder b(outer->string() + "." + c.name, govalue::funcOf(params, results, c.sig->isVariadic()));
  std::vector<RK> kinds;
  for (const RType* p : params) kinds.push_back(regKindOf(reprOf(p)));
  b.setParams(kinds);
  const RType* ft = f.type;
  // The embedded value as the dynamic value of an interface.
  const RType* dyn = ft;
  uint16_t fieldReg = b.newReg(ft->kind() == Kind::Interface ? RK::Iface : RK::Ref);
  if (ft->kind() == Kind::Interface) {
    b.emit(Op::GetFI, fieldReg, 0, uint16_t(f.offset));
  } else if (ft->kind() == Kind::Pointer) {
    b.emit(Op::GetFR, fieldReg, 0, uint16_t(f.offset));
  } else if (c.needsPointer) {
    // The field's address: a record field's box, or a pointer into the outer box.
    b.emit(ft->isBoxedValue() ? Op::GetFR : Op::AddrF, fieldReg, 0, uint16_t(f.offset));
    dyn = govalue::pointerTo(ft);
  } else {
    fieldReg = b.newReg(regKindOf(reprOf(ft)));
    Repr r = reprOf(ft);
    if (r == Repr::W) b.emit(Op::GetFW, fieldReg, 0, uint16_t(f.offset));
    else if (r == Repr::R) b.emit(Op::GetFR, fieldReg, 0, uint16_t(f.offset));
    else b.emitX(Op::GetFT, fieldReg, 0, uint16_t(f.offset), b.type(ft));
  }
  uint16_t w = b.newWindow(uint16_t(std::max(params.size(), results.size()) + 1));
  b.emit(Op::Clear, w);
  if (ft->kind() == Kind::Interface) {
    b.emit(Op::MoveIface, w, fieldReg);
  } else {
    b.emit(Op::ToIface, w, fieldReg, b.type(dyn));
  }
  emitForwardedParams(b, params, w);
  b.emit(Op::CallI, w, b.methodSite(c.name, c.pkgPath));
  b.emit(Op::Ret, w, uint16_t(results.size()));
  return b.finish(uint16_t(results.size()));
}

// Types whose promoted methods this thread is attaching: embedding may cycle back to
// one of them (type T1 struct{ T2 }; type T2 struct{ *T1 }), whose own promotions
// are then already on their way.
thread_local std::set<const RType*> tAttaching;

}  // namespace

bool dropPromotedMethod(const RType* t, const std::string& name) {
  std::lock_guard<std::mutex> lock(gDepthMu);
  return gDepth.erase({t, name}) > 0;
}

void attachPromotedMethods(Program& prog, govalue::Type* outer) {
  const RType* u = outer->underlying();
  if (u->kind() != Kind::Struct) return;
  if (!tAttaching.insert(outer).second) return;
  struct Done {
    const RType* t;
    ~Done() { tAttaching.erase(t); }
  } done{outer};
  std::map<std::string, Candidate> found;
  // The shallowest declaration wins; two at the same depth hide each other.
  auto offer = [&](Candidate c) {
    auto [it, fresh] = found.try_emplace(c.name, c);
    if (fresh) return;
    if (c.depth < it->second.depth) it->second = c;
    else if (c.depth == it->second.depth) it->second.count++;
  };
  auto fields = u->fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const govalue::Field& f = fields[i];
    if (!f.embedded) continue;
    const RType* ft = f.type;
    if (ft->kind() == Kind::Interface) {
      for (const govalue::InterfaceMethod& m : ft->interfaceMethods()) offer({m.name, m.pkgPath, m.sig, false, i, 1, 1});
      continue;
    }
    bool viaPointer = ft->kind() == Kind::Pointer;
    const RType* base = viaPointer ? ft->elem() : ft;
    if (base->underlying()->kind() == Kind::Struct) attachPromotedMethods(prog, const_cast<govalue::Type*>(base));
    for (const auto& method : base->methods()) {
      const govalue::Method& m = *method;
      offer({m.name, m.pkgPath, m.sig, m.pointerReceiver && !viaPointer, i, 1, 1 + depthOf(base, m.name)});
    }
  }
  for (auto& [name, c] : found) {
    if (c.count > 1) continue;                                // ambiguous at this depth
    if (outer->findDeclaredMethod(name, c.pkgPath)) continue;  // declared or already attached
    std::shared_ptr<vm::Proto> p = forwarder(outer, fields[c.field], c);
    govalue::Method m;
    m.name = name;
    m.pkgPath = c.pkgPath;
    m.sig = c.sig;
    m.pointerReceiver = c.needsPointer;
    m.impl = govalue::Ref<govalue::FuncObj>(new vm::Closure(prog.runtimePtr(), p));
    outer->addMethod(std::move(m));
    std::lock_guard<std::mutex> lock(gDepthMu);
    gDepth[{outer, name}] = c.depth;
  }
}

}  // namespace gointerp::compile
