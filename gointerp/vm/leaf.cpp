// This file implements the leaf tests: instruction classes and a definite-assignment pass.
#include "gointerp/vm/leaf.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace gointerp::vm {

namespace {

// Register operands of a leaf instruction: what it reads and what it writes.
struct Operands {
  uint64_t reads = 0;
  uint64_t writes = 0;
};

enum class Flow : uint8_t { Next, Jump, Branch, End };

struct Shape {
  Flow flow = Flow::Next;
  int32_t offset = 0;  // for jumps and branches: from the next instruction
};

constexpr uint64_t bit(uint16_t r) { return r < 64 ? uint64_t(1) << r : 0; }

// The register operands of an instruction a leaf may hold, by form (registers below 64:
// larger frames are not analysed); none for any other instruction: none calls, blocks,
// keeps a reference or defers (GetFB and UpvalB only borrow one).
std::optional<Operands> leafOperandsOf(const Instr& in) {
  const uint64_t A = bit(in.a), B = bit(in.b), C = bit(in.c);
  switch (in.op) {
    case Op::AddI: case Op::SubI: case Op::MulI: case Op::DivI: case Op::RemI: case Op::DivU:
    case Op::RemU: case Op::And: case Op::Or: case Op::Xor: case Op::AndNot: case Op::Shl:
    case Op::ShrI: case Op::ShrU: case Op::AddF: case Op::SubF: case Op::MulF: case Op::DivF:
    case Op::AddC: case Op::SubC: case Op::MulC: case Op::DivC: case Op::MakeC: case Op::EqI:
    case Op::NeI: case Op::LtI: case Op::LeI: case Op::LtU: case Op::LeU: case Op::EqF: case Op::NeF:
    case Op::LtF: case Op::LeF: case Op::SlGetW: case Op::AGetW:
      return Operands{B | C, A};
    case Op::Move: case Op::Move2: case Op::AddIK: case Op::MulIK: case Op::AndIK: case Op::ShlIK:
    case Op::ShrIK: case Op::ShrUK: case Op::NegI: case Op::Not: case Op::LNot: case Op::Sext8:
    case Op::Sext16: case Op::Sext32: case Op::Zext8: case Op::Zext16: case Op::Zext32: case Op::NegF:
    case Op::Round32: case Op::I2F: case Op::U2F: case Op::F2I: case Op::F2U: case Op::ImagC:
    case Op::C64To128: case Op::C128To64: case Op::LoadW: case Op::GetFW: case Op::GetFB: case Op::LenSl:
    case Op::CapSl:
      return Operands{B, A};
    case Op::LoadInt: case Op::LoadK: case Op::LoadKB: case Op::Clear: case Op::UpvalB:
      return Operands{0, A};
    case Op::UpvalLoadW:
      return Operands{0, A | C};
    case Op::CheckShift: case Op::JmpIf: case Op::JmpIfNot: case Op::NilCheck: case Op::JLtIK:
    case Op::JLeIK: case Op::JGtIK: case Op::JGeIK: case Op::JEqIK: case Op::JNeIK:
      return Operands{A, 0};
    case Op::JLtI: case Op::JLeI: case Op::JEqI: case Op::JNeI: case Op::JLtF: case Op::JNLtF:
    case Op::StoreW:
      return Operands{A | B, 0};
    case Op::SetFW:
      return Operands{A | C, 0};
    case Op::SlSetW: case Op::ASetW:
      return Operands{A | B | C, 0};
    case Op::ForLoopI:
      return Operands{A | B, A};
    case Op::ForLoopIK:
      return Operands{A, A};
    case Op::Ret: {
      uint64_t r = 0;
      for (uint32_t i = 0; i < in.b; ++i) r |= bit(uint16_t(in.a + i));
      return Operands{r, 0};
    }
    case Op::Nop: case Op::Extra: case Op::Jmp: case Op::Loop:
      return Operands{};
    default:
      return std::nullopt;
  }
}

Shape shapeOf(const Instr& in) {
  switch (in.op) {
    case Op::Jmp: case Op::Loop:
      return {Flow::Jump, in.sbx()};
    case Op::JmpIf: case Op::JmpIfNot:
      return {Flow::Branch, in.sbx()};
    case Op::JLtI: case Op::JLeI: case Op::JEqI: case Op::JNeI: case Op::JLtIK: case Op::JLeIK:
    case Op::JGtIK: case Op::JGeIK: case Op::JEqIK: case Op::JNeIK: case Op::JLtF: case Op::JNLtF:
    case Op::ForLoopI: case Op::ForLoopIK:
      return {Flow::Branch, in.sc()};
    case Op::Ret:
      return {Flow::End, 0};
    default:
      return {};
  }
}

}  // namespace

bool hasOnlyLeafInstructions(const Proto& p) {
  return std::all_of(p.code.begin(), p.code.end(), [](const Instr& in) { return leafOperandsOf(in).has_value(); });
}

// A forward pass over the reachable instructions: the set of registers written on
// every path to each instruction (the parameters count as written at entry). A read
// outside that set means the register must start out zero.
bool leafReadsUnwrittenRegister(const Proto& p) {
  if (p.numRegs > 64) return true;  // the pass works on 64-bit register sets
  const size_t n = p.code.size();
  if (n == 0) return false;
  const uint64_t all = ~uint64_t(0);
  std::vector<uint64_t> in(n, all);
  std::vector<bool> reached(n, false);
  const uint64_t params = p.numParams >= 64 ? all : (uint64_t(1) << p.numParams) - 1;
  in[0] = params;
  reached[0] = true;
  std::vector<size_t> work{0};
  auto flowTo = [&](int64_t target, uint64_t written) {
    if (target < 0 || size_t(target) >= n) return false;  // a malformed jump: give up
    const uint64_t merged = reached[target] ? (in[target] & written) : written;
    if (!reached[target] || merged != in[target]) {
      reached[target] = true;
      in[target] = merged;
      work.push_back(size_t(target));
    }
    return true;
  };
  while (!work.empty()) {
    const size_t i = work.back();
    work.pop_back();
    const Instr& ins = p.code[i];
    const Operands ops = *leafOperandsOf(ins);
    if (ops.reads & ~in[i]) return true;
    const uint64_t out = in[i] | ops.writes;
    const Shape s = shapeOf(ins);
    const int64_t next = int64_t(i) + 1;
    switch (s.flow) {
      case Flow::Next:
        if (!flowTo(next, out)) return true;
        break;
      case Flow::Jump:
        if (!flowTo(next + s.offset, out)) return true;
        break;
      case Flow::Branch:
        if (!flowTo(next, out) || !flowTo(next + s.offset, out)) return true;
        break;
      case Flow::End:
        break;
    }
  }
  return false;
}

}  // namespace gointerp::vm
