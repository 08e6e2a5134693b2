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

// Where control goes after an instruction.
struct Shape {
  opcols::Flow flow = opcols::Next;
  int32_t offset = 0;  // for jumps and branches: from the next instruction
};

constexpr uint64_t bit(uint16_t r) { return r < 64 ? uint64_t(1) << r : 0; }

// The registers a set of the opcode table names in instruction in (below 64: larger
// frames are not analysed).
uint64_t registersOf(const Instr& in, uint8_t regs) {
  uint64_t r = 0;
  if (regs & opcols::rA) r |= bit(in.a);
  if (regs & opcols::rB) r |= bit(in.b);
  if (regs & opcols::rC) r |= bit(in.c);
  if (regs & opcols::rA1) r |= bit(uint16_t(in.a + 1));
  if (regs & opcols::rRange) {
    for (uint32_t i = 0; i < in.b; ++i) r |= bit(uint16_t(in.a + i));
  }
  return r;
}

// The register operands of an instruction a leaf may hold; none for any other.
std::optional<Operands> leafOperandsOf(const Instr& in) {
  const OpInfo& info = opInfo(in.op);
  if (!info.leaf) return std::nullopt;
  return Operands{registersOf(in, info.reads), registersOf(in, info.writes)};
}

Shape shapeOf(const Instr& in) {
  const OpInfo& info = opInfo(in.op);
  const bool jumps = info.flow == opcols::Jump || info.flow == opcols::Branch;
  return {info.flow, !jumps ? 0 : info.form == opcols::AsBx ? in.sbx() : int32_t(in.sc())};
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
      case opcols::Next:
        if (!flowTo(next, out)) return true;
        break;
      case opcols::Jump:
        if (!flowTo(next + s.offset, out)) return true;
        break;
      case opcols::Branch:
        if (!flowTo(next, out) || !flowTo(next + s.offset, out)) return true;
        break;
      case opcols::Skip:
        if (!flowTo(next, out) || !flowTo(next + 1, out)) return true;
        break;
      case opcols::End:
        break;
    }
  }
  return false;
}

}  // namespace gointerp::vm
