// Tests of the leaf classification: which bodies run without a frame and which need zeroed registers.
#include <gtest/gtest.h>

#include <functional>

#include "gointerp/tests/vm_harness.h"
#include "gointerp/vm/leaf.h"

namespace gointerp::vm::testing {
namespace {

// Checks what finish() records about a body: whether it is a leaf, and whether its registers must
// be zeroed before it runs. Each case emits a small body into a fresh builder, and the loop
// compares the proto's flags with the expected ones, then asks hasOnlyLeafInstructions the same
// leaf question directly.
struct LeafCase {
  const char* name;
  // Emits the body of func(a int) int into b (parameter in register 0).
  std::function<void(FunctionBuilder&)> body;
  bool leaf;
  // True when some reachable path reads a register, other than the parameter, before writing it.
  bool clears;
};

TEST(VmLeaf, ClassifiesBodiesAndFindsReadsBeforeWrites) {
  const LeafCase cases[] = {
      {"writes before reads",
       [](FunctionBuilder& b) {
         uint16_t t = b.newReg();
         b.emit(Op::AddIK, t, 0, 1);
         b.emit(Op::Ret, t, 1);
       },
       true, false},
      {"reads a register nothing wrote",
       [](FunctionBuilder& b) {
         uint16_t t = b.newReg(), u = b.newReg();
         b.emit(Op::AddI, t, 0, u);
         b.emit(Op::Ret, t, 1);
       },
       true, true},
      {"written on one branch only",
       [](FunctionBuilder& b) {
         uint16_t t = b.newReg();
         FunctionBuilder::Label skip = b.newLabel();
         // For a != 0 the load is skipped and Ret reads t unwritten; one such path is enough to
         // need zeroing.
         b.jump(Op::JmpIf, 0, skip);
         b.emit(Op::LoadInt, t, 5);
         b.bind(skip);
         b.emit(Op::Ret, t, 1);
       },
       true, true},
      {"written on both branches",
       [](FunctionBuilder& b) {
         uint16_t t = b.newReg();
         FunctionBuilder::Label other = b.newLabel(), done = b.newLabel();
         b.jump(Op::JmpIf, 0, other);
         b.emit(Op::LoadInt, t, 5);
         b.jump(Op::Jmp, 0, done);
         b.bind(other);
         b.emit(Op::LoadInt, t, 6);
         // Both ways in have written t, with 5 or with 6, so the read after the merge needs no
         // zeroing.
         b.bind(done);
         b.emit(Op::Ret, t, 1);
       },
       true, false},
      {"a loop reads what only its body writes",
       [](FunctionBuilder& b) {
         uint16_t i = b.newReg(), s = b.newReg();
         b.emit(Op::LoadInt, i, 0);
         FunctionBuilder::Label head = b.newLabel();
         // Two paths meet here: the back edge brings a written s, the first entry does not, so s
         // counts as unwritten.
         b.bind(head);
         b.emit(Op::AddI, s, s, i);  // s is read before the first write
         b.jumpShort(Op::ForLoopI, i, 0, head);
         b.emit(Op::Ret, s, 1);
       },
       true, true},
      {"a read only in unreachable code",
       [](FunctionBuilder& b) {
         uint16_t t = b.newReg(), u = b.newReg();
         b.emit(Op::LoadInt, t, 1);
         b.emit(Op::Ret, t, 1);
         // The Ret above ends the body and no jump lands here, so this read of u must not count.
         b.emit(Op::Ret, u, 1);
       },
       true, false},
      {"a call is not a leaf",
       [](FunctionBuilder& b) {
         uint16_t w = b.newWindow(1);
         b.emit(Op::Move, w, 0);
         b.emit(Op::CallV, w, 0);
         b.emit(Op::Ret, w, 1);
       },
       false, true},
  };
  for (const LeafCase& c : cases) {
    FunctionBuilder b(c.name, sig({Int()}, {Int()}));
    RK ps[] = {RK::Plain};
    // Set before the body is emitted, so that register 0 is the argument and newReg hands out
    // others.
    b.setParams(ps);
    c.body(b);
    std::shared_ptr<Proto> p = b.finish(1);
    EXPECT_EQ(p->leaf, c.leaf) << c.name;
    // The clears value of a case that is not a leaf, such as the call, is not compared.
    if (c.leaf) {
      EXPECT_EQ(p->leafClears, c.clears) << c.name;
    }
    EXPECT_EQ(hasOnlyLeafInstructions(*p), c.leaf) << c.name;
  }
}

}  // namespace
}  // namespace gointerp::vm::testing
