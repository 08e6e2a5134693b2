// This file implements the function assembler.
#include "gointerp/vm/builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace gointerp::vm {

// Assembles one function body into a Proto: registers are numbered in the order they are
// requested, instructions and table entries are appended, and a final step resolves the jumps and
// links the result. Emission goes through emit, which can fold a new instruction into the previous
// one, so the code may hold fewer instructions than there were calls. Jumps go out with empty
// offsets plus a patch record, which lets them target labels that are bound later. The text
// listing prints a finished body and then, recursively, its nested functions.
std::string listing(const Proto& p) {
  std::string out = p.name + " (" + std::to_string(p.numRegs) + " registers)\n";
  for (size_t i = 0; i < p.code.size(); ++i) {
    const Instr& in = p.code[i];
    out += std::to_string(i) + "\t" + opName(in.op) + "\t" + std::to_string(in.a) + " " + std::to_string(in.b) + " " +
           std::to_string(in.c) + "\n";
  }
  for (const auto& child : p.protos) out += listing(*child);
  return out;
}

// code_ is a reference into the Proto, so proto_ must be initialized first; the declaration order
// in the class ensures that.
FunctionBuilder::FunctionBuilder(std::string name, const Type* signature)
    : proto_(std::make_shared<Proto>()), code_(proto_->code) {
  proto_->name = std::move(name);
  proto_->signature = signature;
}

void FunctionBuilder::setParams(std::span<const RegKind> kinds) {
  for (RegKind k : kinds) newReg(k);
  proto_->numParams = uint16_t(kinds.size());
}

uint16_t FunctionBuilder::newReg(RegKind kind) {
  // The highest register handed out is 0xFFFD, so the count itself still fits in 16 bits.
  if (numRegs_ == 0xFFFE) throw std::length_error("function needs too many registers");
  uint16_t r = numRegs_++;
  kinds_.push_back(kind);
  // The cleanup lists name the registers whose values the frame releases; Plain registers appear
  // in neither.
  if (kind == RegKind::Ref) proto_->cleanup.refs.push_back(r);
  if (kind == RegKind::Iface) proto_->cleanup.ifaces.push_back(r);
  return r;
}

uint16_t FunctionBuilder::newWindow(uint16_t n) {
  uint16_t first = numRegs_;
  for (uint16_t i = 0; i < n; ++i) newReg(RegKind::Plain);
  return first;
}

void FunctionBuilder::ensureRegs(uint32_t n) {
  if (n > 0xFFFE) throw std::length_error("function needs too many registers");
  while (numRegs_ < n) newReg(RegKind::Plain);
}

namespace {

// The form of a counted write that takes its target register as holding no value; Nop when none.
Op initForm(Op op) {
  switch (op) {
    case Op::MoveRef: return Op::InitRef;
    case Op::MoveIface: return Op::InitIface;
    case Op::LoadKRef: return Op::InitKRef;
    case Op::TakeR: case Op::TakeI: return Op::Take;
    default: return Op::Nop;
  }
}

}  // namespace

size_t FunctionBuilder::emit(Op op, uint16_t a, uint16_t b, uint16_t c) {
  // Two shapes of `v += x; return v` for a captured v, when nothing jumps in between:
  // reading back the word just stored through a pointer is a move of the stored register,
  // and returning a register just copied from another returns that one.
  const bool joined = lastBound_ == int64_t(code_.size()) || proto_->recoverPC == int32_t(code_.size());
  // At a join, control can arrive without having run the previous instruction, so folding the two
  // would change what the jumping path does.
  if (!code_.empty() && !joined) {
    const Instr& prev = code_.back();
    // StoreW 3 5 followed by LoadW 7 3 becomes StoreW 3 5, Move 7 5; the store itself stays.
    if (op == Op::LoadW && prev.op == Op::StoreW && prev.a == b) {
      op = Op::Move;
      b = prev.b;
    } else if (op == Op::LoadW && prev.op == Op::UpvalB && prev.a == b) {
      // A closure body that starts by reading a captured variable.
      Instr& fused = code_.back();
      // UpvalB 2 0 followed by LoadW 4 2 becomes UpvalLoadW 2 0 4, in the slot UpvalB had.
      fused.op = Op::UpvalLoadW;
      fused.c = a;
      return code_.size() - 1;
    } else if (Op init = initForm(op); init != Op::Nop && prev.op == Op::Clear && prev.a == a && b != a) {
      // A counted write into a register just cleared (a call window's): nothing to release.
      Instr& fused = code_.back();
      // Clear 6 followed by MoveRef 6 2 becomes InitRef 6 2. The instruction is replaced in place,
      // so the line recorded for the Clear now serves it.
      fused = Instr{nullptr, init, a, b, c};
      return code_.size() - 1;
    } else if (op == Op::Ret && b == 1 && prev.op == Op::Move && prev.a == a) {
      // Move 7 5 followed by Ret 7 1 becomes Ret 5 1. The Move's line entry goes with it, because
      // lines must stay parallel to the code.
      a = prev.b;
      code_.pop_back();
      proto_->lines.pop_back();
    }
  }
  code_.push_back(Instr{nullptr, op, a, b, c});
  proto_->lines.push_back(line_);
  return code_.size() - 1;
}

size_t FunctionBuilder::emitBx(Op op, uint16_t a, uint32_t bx) {
  // The low half goes in b and the high half in c: 0x12345 gives b = 0x2345 and c = 1.
  return emit(op, a, uint16_t(bx & 0xFFFF), uint16_t(bx >> 16));
}

size_t FunctionBuilder::emitX(Op op, uint16_t a, uint16_t b, uint16_t c, uint16_t xa, uint16_t xb, uint16_t xc) {
  size_t at = emit(op, a, b, c);
  // No fold in emit matches Extra, so it always lands at index at + 1.
  emit(Op::Extra, xa, xb, xc);
  return at;
}

FunctionBuilder::Label FunctionBuilder::newLabel() {
  labels_.push_back(-1);
  return Label{int(labels_.size() - 1)};
}

void FunctionBuilder::bind(Label l) {
  labels_[size_t(l.id)] = int64_t(code_.size());
  // Tells the next emit that a jump may land here, which turns its folding off.
  lastBound_ = int64_t(code_.size());
}

void FunctionBuilder::jump(Op op, uint16_t a, Label to) {
  size_t at = emit(op, a, 0, 0);
  // The patch keeps an index, not a pointer, since code_ may reallocate as it grows.
  patches_.push_back(Patch{at, to.id, false});
}

void FunctionBuilder::jumpShort(Op op, uint16_t a, uint16_t b, Label to) {
  size_t at = emit(op, a, b, 0);
  patches_.push_back(Patch{at, to.id, true});
}

uint32_t FunctionBuilder::constWords(Reg value) {
  proto_->consts.push_back(value);
  return uint32_t(proto_->consts.size() - 1);
}

uint32_t FunctionBuilder::constInt(int64_t v) {
  Reg r{};
  r.w0.i = v;
  return constWords(r);
}

uint32_t FunctionBuilder::constFloat(double v) {
  Reg r{};
  r.w0.f = v;
  return constWords(r);
}

uint32_t FunctionBuilder::constString(std::string_view s) {
  Reg r{};
  if (!s.empty()) {
    govalue::StrObj* o = govalue::StrObj::make(s);
    // constRefs holds the object, while the constant itself is only a bare pointer to it. An empty
    // string gets no object and stays all zero.
    proto_->constRefs.emplace_back(o);
    r.w0.obj = o;
  }
  return constWords(r);
}

uint16_t FunctionBuilder::type(const Type* t) {
  // Types are compared by pointer, and a repeated one gets its earlier index back.
  for (size_t i = 0; i < proto_->types.size(); ++i) {
    if (proto_->types[i] == t) return uint16_t(i);
  }
  proto_->types.push_back(t);
  return uint16_t(proto_->types.size() - 1);
}

uint32_t FunctionBuilder::func(FuncSlot* slot) {
  for (size_t i = 0; i < proto_->funcs.size(); ++i) {
    if (proto_->funcs[i] == slot) return uint32_t(i);
  }
  proto_->funcs.push_back(slot);
  return uint32_t(proto_->funcs.size() - 1);
}

uint32_t FunctionBuilder::native(Native n) {
  proto_->natives.push_back(std::move(n));
  return uint32_t(proto_->natives.size() - 1);
}

uint16_t FunctionBuilder::methodSite(std::string name, std::string pkgPath) {
  // Calls with equal names still get separate entries, and the unique_ptr keeps each one's address
  // stable while the table grows.
  proto_->methodSites.push_back(std::make_unique<MethodSite>(std::move(name), std::move(pkgPath)));
  return uint16_t(proto_->methodSites.size() - 1);
}

uint16_t FunctionBuilder::select(SelectTable t) {
  proto_->selects.push_back(std::move(t));
  return uint16_t(proto_->selects.size() - 1);
}

uint32_t FunctionBuilder::child(std::shared_ptr<Proto> p) {
  proto_->protos.push_back(std::move(p));
  return uint32_t(proto_->protos.size() - 1);
}

void FunctionBuilder::borrowReceiver() {
  auto& refs = proto_->cleanup.refs;
  // Register 0 must already exist: newReg would put a Ref register created later back on this
  // list.
  refs.erase(std::remove(refs.begin(), refs.end(), uint16_t(0)), refs.end());
  if (!kinds_.empty()) kinds_[0] = RegKind::Plain;
  proto_->borrowsReceiver = true;
}

void FunctionBuilder::setCaptures(std::vector<Proto::Capture> caps) { proto_->captures = std::move(caps); }

std::shared_ptr<Proto> FunctionBuilder::finish(uint16_t numResults) {
  for (const Patch& p : patches_) {
    int64_t target = labels_[size_t(p.label)];
    if (target < 0) throw std::logic_error("jump to an unbound label in " + proto_->name);
    // Offsets count from the instruction after the jump: from 4 to 10 is 5, from 4 back to 2 is
    // -3.
    int64_t off = target - int64_t(p.at) - 1;
    Instr& in = code_[p.at];
    if (p.shortForm) {
      if (off < INT16_MIN || off > INT16_MAX) throw std::length_error("short jump out of range");
      // Only c is patched, since b holds the jump's second operand.
      in.c = uint16_t(int16_t(off));
    } else {
      uint32_t u = uint32_t(int32_t(off));
      // The offset is split as in emitBx: -3 gives b = 0xFFFD and c = 0xFFFF.
      in.b = uint16_t(u & 0xFFFF);
      in.c = uint16_t(u >> 16);
    }
  }
  proto_->numRegs = std::max<uint16_t>(numRegs_, numResults);
  proto_->numResults = numResults;
  // Keeps execution from running off the end of the code.
  if (code_.empty() || (code_.back().op != Op::Ret && code_.back().op != Op::Jmp)) emit(Op::Ret, 0, 0);
  proto_->link();
  return proto_;
}

}  // namespace gointerp::vm
