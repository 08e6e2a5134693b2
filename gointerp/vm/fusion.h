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

#include "gointerp/vm/proto.h"

namespace gointerp::vm {

enum class Fused : uint8_t {
  None,
  ElemByte,      // SlGetRB x, s, i; IndexSK b, x, k                 (w := s[i]; w[k])
  ElemByteJump,  // SlGetRB x, s, i; IndexSK b, x, k; JEqIK/JNeIK b  (w := s[i]; if w[k] == c)
  ByteJump,      // IndexS b, s, i; JEqIK/JNeIK b                    (if s[i] == c)
  ByteKJump,     // IndexSK b, s, k; JEqIK/JNeIK b                   (if s[k] == c)
  ElemCallI,     // SlGetI x, s, i; CallI x, site                    (s[i].M(...) on interfaces)
};
inline constexpr int kFusedCount = int(Fused::ElemCallI);

// The superinstruction starting at code[i], if any.
Fused fusionAt(std::span<const Instr> code, size_t i);

}  // namespace gointerp::vm
