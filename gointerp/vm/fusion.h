// Superinstructions chosen when a function is linked.
//
// A run of neighbouring instructions in one of the shapes below gets a handler on its first
// instruction that executes the whole run at once, keeping the value one instruction leaves
// for the next in a machine register instead of reading it back from its register. The
// other instructions of the run keep their own handlers, so a jump into the middle of a run
// still works; the opcodes stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gointerp/vm/proto.h"

namespace gointerp::vm {

enum class Fused : uint8_t {
  None,
  ElemByte,      // SlGetRB x, s, i; IndexSK b, x, k                 (w := s[i]; w[k])
  ElemByteJump,  // SlGetRB x, s, i; IndexSK b, x, k; JEqIK b  (w := s[i]; if w[k] == c)
  ByteJump,      // IndexS b, s, i; JEqIK b                    (if s[i] == c)
  ByteKJump,     // IndexSK b, s, k; JEqIK b                   (if s[k] == c)
  ElemCallI,     // SlGetI x, s, i; CallI x, site                    (s[i].M(...) on interfaces)
  // The byte jumps above on JNeIK (they stand for JEqIK).
  ElemByteJumpNe,
  ByteJumpNe,
  ByteKJumpNe,
  ElemField,     // SlGetW x, s, i; GetFW y, x, k                    (s[i].f of a slice of records)
  LentElemField, // LoadB s, c; SlGetW x, s, i; GetFW y, x, k        (the same, s in a cell)
  // ForLoopLen i, s back to an ElemByteJump(Ne) on s[i] one of whose outcomes comes straight
  // back: iterations run inside the handler          (for i < len(s) { w := s[i]; if w[k] == c ... })
  LoopElemByteJump,
};
inline constexpr int kFusedCount = int(Fused::LoopElemByteJump);

// The superinstruction starting at code[i], if any.
Fused fusionAt(std::span<const Instr> code, size_t i);
// How many instructions the superinstruction f runs.
size_t fusedLength(Fused f);

// Integer instructions that take one operand from the instruction just before them.
//
// Every integer instruction that computes a word (Chains below) also leaves it in a machine
// register; an instruction reading that word right after it, which nothing jumps to, gets a
// handler that takes it from there instead of from its register. Chains of dependent
// arithmetic then go without a store and a reload between steps. A handler named ...A, ...B
// or ...C takes that operand.
#define GOINTERP_VM_CHAINED(X)                                                          \
  X(AddIB) X(AddIC) X(SubIB) X(SubIC) X(MulIB) X(MulIC) X(AndB) X(AndC) X(OrB) X(OrC)   \
  X(XorB) X(XorC) X(AndNotB) X(AndNotC) X(AddIKB) X(MulIKB) X(AndIKB) X(ShlIKB)         \
  X(ShrIKB) X(ShrUKB) X(Sext8B) X(Sext16B) X(Sext32B) X(Zext8B) X(Zext16B) X(Zext32B)   \
  X(JLtIA) X(JLtIB) X(JLeIA) X(JLeIB) X(JEqIA) X(JEqIB) X(JNeIA) X(JNeIB)              \
  X(JLtIKA) X(JLeIKA) X(JGtIKA) X(JGeIKA) X(JEqIKA) X(JNeIKA)

enum class Chained : uint8_t {
  None,
#define GOINTERP_VM_CHAINED_ENUM(name) name,
  GOINTERP_VM_CHAINED(GOINTERP_VM_CHAINED_ENUM)
#undef GOINTERP_VM_CHAINED_ENUM
};
inline constexpr int kChainedCount = int(Chained::JNeIKA);

// Whether op leaves the word it writes to R[A] in the chain register.
bool chainsResult(Op op);
// The chained form of in when it reads the word prev leaves (prev chains its result);
// None when in reads nothing of it or has no such form.
Chained chainedForm(const Instr& prev, const Instr& in);
// The instructions control may reach other than from the one before: jump and skip targets,
// the first instruction and the recovery point.
std::vector<bool> entryPoints(std::span<const Instr> code, int32_t recoverPC);

}  // namespace gointerp::vm
