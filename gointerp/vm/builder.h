// An assembler for VM functions: registers, constants, labels and tables. The compiler and the tests use it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gointerp/vm/proto.h"

namespace gointerp::vm {

// A readable listing of a function's instructions, one per line (for tests and debugging).
std::string listing(const Proto& p);

class FunctionBuilder {
 public:
  // How a register's value must be released when the frame ends.
  enum class RegKind : uint8_t { Plain, Ref, Iface };

  struct Label {
    int id = -1;
  };

  FunctionBuilder(std::string name, const Type* signature);

  // Parameters take registers 0..n-1, in order; call this first.
  void setParams(std::span<const RegKind> kinds);
  uint16_t newReg(RegKind kind = RegKind::Plain);
  // n consecutive registers (a call window); they are cleared by the code that uses them.
  uint16_t newWindow(uint16_t n);
  uint16_t numRegs() const { return numRegs_; }
  // Makes the frame at least n registers (plain ones: call windows above the locals).
  void ensureRegs(uint32_t n);

  // Emits one instruction; returns its index.
  size_t emit(Op op, uint16_t a = 0, uint16_t b = 0, uint16_t c = 0);
  size_t emitBx(Op op, uint16_t a, uint32_t bx);
  // A typed instruction followed by its Extra operand.
  size_t emitX(Op op, uint16_t a, uint16_t b, uint16_t c, uint16_t xa, uint16_t xb = 0, uint16_t xc = 0);
  size_t here() const { return code_.size(); }
  void setLine(uint32_t line) { line_ = line; }

  Label newLabel();
  void bind(Label l);
  // Jumps with a 32-bit offset (Jmp, Loop, JmpIf, JmpIfNot) and with a 16-bit one (JLtI..., ForLoopI).
  void jump(Op op, uint16_t a, Label to);
  void jumpShort(Op op, uint16_t a, uint16_t b, Label to);

  // Tables.
  uint32_t constWords(Reg value);
  uint32_t constInt(int64_t v);
  uint32_t constFloat(double v);
  uint32_t constString(std::string_view s);  // load with LoadKRef
  uint16_t type(const Type* t);
  uint32_t func(FuncSlot* slot);
  uint32_t native(Native n);
  uint16_t methodSite(std::string name, std::string pkgPath = {});
  uint16_t select(SelectTable t);
  uint32_t child(std::shared_ptr<Proto> p);
  void setCaptures(std::vector<Proto::Capture> caps);

  // Where the frame resumes after a deferred call recovered a panic.
  void markRecoverPoint() { proto_->recoverPC = int32_t(code_.size()); }
  // Register 0 (a record receiver the body only reads) is borrowed: the frame does not release it.
  void borrowReceiver();

  // Resolves labels and returns the finished, linked function.
  std::shared_ptr<Proto> finish(uint16_t numResults);

 private:
  std::shared_ptr<Proto> proto_;
  std::vector<Instr>& code_;
  std::vector<RegKind> kinds_;
  uint16_t numRegs_ = 0;
  uint32_t line_ = 0;
  std::vector<int64_t> labels_;  // bound position or -1
  int64_t lastBound_ = -1;       // the latest position a label was bound to
  struct Patch {
    size_t at;
    int label;
    bool shortForm;
  };
  std::vector<Patch> patches_;
};

}  // namespace gointerp::vm
