// This file implements the opcode name table.
#include "gointerp/vm/opcodes.h"

namespace gointerp::vm {

const char* opName(Op op) {
  static const char* const names[] = {
#define GOINTERP_VM_NAME(name, ...) #name,
      GOINTERP_VM_OPCODES(GOINTERP_VM_NAME)
#undef GOINTERP_VM_NAME
  };
  int i = int(op);
  return i >= 0 && i < kOpCount ? names[i] : "?";
}

}  // namespace gointerp::vm
