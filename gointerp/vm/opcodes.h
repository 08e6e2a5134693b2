// The instruction set of the register VM: layout, operand forms and one transfer line per opcode.
//
// An instruction is 16 bytes:
//   [ handler address (8) | op (2) | A (2) | B (2) | C (2) ]
// The handler address is filled in when a function is linked, so dispatch is
// one indirect jump (direct threading). Operand forms:
//   A B C   three 16-bit operands (registers, constant or table indexes)
//   A sBx   a signed 32-bit immediate made of B (low) and C (high)
//   A B sC  C read as a signed 16-bit immediate (short jumps, small constants)
// Jump offsets count instructions from the one after the jump. A conditional jump
// backwards closes a loop: it checks for cancellation as Loop does.
// Every register is 16 bytes (two words): one-word values use the first word;
// interfaces and complex128 use both. Notation:
//   R[x]   register x of the current frame      K[x]  constant x (raw words)
//   T[x]   type operand x                        X     the Extra instruction that follows
//   box(r) the record or array box a register (or pointer register) refers to
// Families that move values come in four variants chosen by the compiler from
// the static type: W (one word, no references), R (one reference word),
// I (interface, two words) and T (any type, described by T[X.A]).
//
// Each row of the table holds every fact about one opcode, in columns:
//   form    how the operands are read: ABC, ABCX (ABC followed by an Extra), AsBx, ABsC
//   reads   the registers whose values it uses     } rA rB rC: the operand registers;
//   writes  the registers it sets                   } rA1: the one after A; rRange: A...A+B-1;
//           rMore: registers beyond the operands (call windows, captured variables, ranges)
//           that the table does not spell out. A reference register that is written has
//           its old value released; that is not counted as a read.
//   flow    what runs next: Next, Jump (to sBx), Branch (to the offset or on), Skip (the next
//           instruction or the one after), End (leaves the function)
//   leaf    Leaf when a body made only of such instructions may run without a frame: it
//           neither calls, blocks, keeps a reference nor defers (GetFB and UpvalB only borrow);
//           NonLeaf otherwise
#pragma once

#include <array>
#include <cstdint>

namespace gointerp::vm {

#define GOINTERP_VM_OPCODES(X)                                                                     \
  X(Nop,        ABC,  r_,           r_,          Next,   Leaf) /* no operation */ \
  X(Extra,      ABC,  r_,           r_,          Next,   Leaf) /* operands for the previous instruction; never executed */ \
  /* ---- moves and constants ---- */                                                            \
  X(Move,       ABC,  rB,           rA,          Next,   Leaf) /* R[A] := R[B]  one word, no references */ \
  X(Move2,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := R[B]  two words, no references */ \
  X(MoveRef,    ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := R[B]  reference word: retain new, release old */ \
  X(MoveIface,  ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := R[B]  interface */ \
  X(InitRef,    ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := R[B]  reference word, retained; the old R[A] is no value (Clear; MoveRef) */ \
  X(InitIface,  ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := R[B]  interface, retained; the old R[A] is no value (Clear; MoveIface) */ \
  X(CopyBox,    ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := clone(R[B])  a fresh box for a record/array value */ \
  X(AssignBox,  ABC,  rA|rB,        r_,          Next,   NonLeaf) /* *box(R[A]) := *box(R[B])  copy into the existing box */ \
  X(Take,       ABC,  rB,           rA|rB,       Next,   NonLeaf) /* R[A] := R[B]; R[B] := {}  ownership moves, no counting */ \
  X(TakeR,      ABC,  rB,           rA|rB,       Next,   NonLeaf) /* release R[A]; R[A] := R[B]; R[B] := {}  (reference registers) */ \
  X(TakeI,      ABC,  rB,           rA|rB,       Next,   NonLeaf) /* release R[A]; R[A] := R[B]; R[B] := {}  (interface registers) */ \
  X(LoadInt,    AsBx, r_,           rA,          Next,   Leaf) /* R[A] := sBx */ \
  X(LoadK,      AsBx, r_,           rA,          Next,   Leaf) /* R[A] := K[Bx]  one or two words, no references */ \
  X(LoadKRef,   AsBx, r_,           rA,          Next,   NonLeaf) /* R[A] := K[Bx]  reference constant, retained */ \
  X(InitKRef,   AsBx, r_,           rA,          Next,   NonLeaf) /* R[A] := K[Bx]  reference constant, retained; the old R[A] is no value (Clear; LoadKRef) */ \
  X(LoadKB,     AsBx, r_,           rA,          Next,   Leaf) /* R[A] := K[Bx]  reference constant, borrowed: operands only read */ \
  X(Zero,       ABC,  r_,           rA,          Next,   NonLeaf) /* R[A] := zero value of T[B]  releases the old value */ \
  X(Clear,      ABC,  r_,           rA,          Next,   Leaf) /* R[A] := {}  scalars only */ \
  /* ---- integers (64-bit; narrower types are normalised by Ext*) ---- */                      \
  X(AddI,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] + R[C] */ \
  X(SubI,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] - R[C] */ \
  X(MulI,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] * R[C] */ \
  X(DivI,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] / R[C]  signed; panics when R[C] == 0 */ \
  X(RemI,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] % R[C]  signed; panics when R[C] == 0 */ \
  X(DivU,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] / R[C]  unsigned */ \
  X(RemU,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] % R[C]  unsigned */ \
  X(AddIK,      ABsC, rB,           rA,          Next,   Leaf) /* R[A] := R[B] + sC */ \
  X(MulIK,      ABsC, rB,           rA,          Next,   Leaf) /* R[A] := R[B] * sC */ \
  X(AndIK,      ABsC, rB,           rA,          Next,   Leaf) /* R[A] := R[B] & sC */ \
  X(ShlIK,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := R[B] << C  C < 64 */ \
  X(ShrIK,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := R[B] >> C  arithmetic, C < 64 */ \
  X(ShrUK,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := R[B] >> C  logical, C < 64 */ \
  X(And,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] & R[C] */ \
  X(Or,         ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] | R[C] */ \
  X(Xor,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] ^ R[C] */ \
  X(AndNot,     ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] &^ R[C] */ \
  X(Shl,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] << R[C]  count unsigned; >= 64 gives 0 */ \
  X(ShrI,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] >> R[C]  arithmetic */ \
  X(ShrU,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] >> R[C]  logical */ \
  X(CheckShift, ABC,  rA,           r_,          Next,   Leaf) /* panic when the signed shift count R[A] < 0 */ \
  X(NegI,       ABC,  rB,           rA,          Next,   Leaf) /* R[A] := -R[B] */ \
  X(Not,        ABC,  rB,           rA,          Next,   Leaf) /* R[A] := ^R[B] */ \
  X(LNot,       ABC,  rB,           rA,          Next,   Leaf) /* R[A] := !R[B] */ \
  X(Sext8,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := int8(R[B])  and likewise for the other widths */ \
  X(Sext16,     ABC,  rB,           rA,          Next,   Leaf) /* R[A] := int16(R[B]) */ \
  X(Sext32,     ABC,  rB,           rA,          Next,   Leaf) /* R[A] := int32(R[B]) */ \
  X(Zext8,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := uint8(R[B]) */ \
  X(Zext16,     ABC,  rB,           rA,          Next,   Leaf) /* R[A] := uint16(R[B]) */ \
  X(Zext32,     ABC,  rB,           rA,          Next,   Leaf) /* R[A] := uint32(R[B]) */ \
  /* ---- floats (float32 values are kept rounded, by Round32) ---- */                          \
  X(AddF,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] + R[C] */ \
  X(SubF,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] - R[C] */ \
  X(MulF,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] * R[C] */ \
  X(DivF,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] / R[C] */ \
  X(NegF,       ABC,  rB,           rA,          Next,   Leaf) /* R[A] := -R[B] */ \
  X(Round32,    ABC,  rB,           rA,          Next,   Leaf) /* R[A] := float32(R[B]) */ \
  X(I2F,        ABC,  rB,           rA,          Next,   Leaf) /* R[A] := float64(int64 R[B]) */ \
  X(U2F,        ABC,  rB,           rA,          Next,   Leaf) /* R[A] := float64(uint64 R[B]) */ \
  X(F2I,        ABC,  rB,           rA,          Next,   Leaf) /* R[A] := int64(R[B]) */ \
  X(F2U,        ABC,  rB,           rA,          Next,   Leaf) /* R[A] := uint64(R[B]) */ \
  X(AddC,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] + R[C]  complex128 */ \
  X(SubC,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] - R[C]  complex128 */ \
  X(MulC,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] * R[C]  complex128 */ \
  X(DivC,       ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] / R[C]  complex128 */ \
  X(MakeC,      ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := complex(R[B], R[C]) */ \
  X(ImagC,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := imag(R[B])  (real(R[B]) is a Move) */ \
  X(C64To128,   ABC,  rB,           rA,          Next,   Leaf) /* R[A] := complex128(R[B])  unpacks a complex64 */ \
  X(C128To64,   ABC,  rB,           rA,          Next,   Leaf) /* R[A] := complex64(R[B])  packs into one word */ \
  /* ---- comparisons (results are bools) ---- */                                               \
  X(EqI,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] == R[C]  one word (ints, bools, pointers to boxes...) */ \
  X(NeI,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] != R[C] */ \
  X(LtI,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] < R[C]  signed */ \
  X(LeI,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] <= R[C]  signed */ \
  X(LtU,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] < R[C]  unsigned */ \
  X(LeU,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] <= R[C]  unsigned */ \
  X(EqF,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] == R[C] */ \
  X(NeF,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] != R[C] */ \
  X(LtF,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] < R[C] */ \
  X(LeF,        ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B] <= R[C] */ \
  X(EqS,        ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := R[B] == R[C]  strings */ \
  X(NeS,        ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := R[B] != R[C] */ \
  X(LtS,        ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := R[B] < R[C] */ \
  X(LeS,        ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := R[B] <= R[C] */ \
  X(EqT,        ABCX, rB|rC,        rA,          Next,   NonLeaf) /* R[A] := R[B] == R[C]  of type T[X.A]; panics on uncomparable values */ \
  /* ---- branches ---- */                                                                      \
  X(Jmp,        AsBx, r_,           r_,          Jump,   Leaf) /* pc += sBx */ \
  X(Loop,       AsBx, r_,           r_,          Jump,   Leaf) /* pc += sBx; a back edge: checks for cancellation */ \
  X(JmpIf,      AsBx, rA,           r_,          Branch, Leaf) /* if R[A] then pc += sBx */ \
  X(JmpIfNot,   AsBx, rA,           r_,          Branch, Leaf) /* if not R[A] then pc += sBx */ \
  X(JLtI,       ABsC, rA|rB,        r_,          Branch, Leaf) /* if R[A] < R[B] then pc += sC  signed */ \
  X(JLeI,       ABsC, rA|rB,        r_,          Branch, Leaf) /* if R[A] <= R[B] then pc += sC  signed */ \
  X(JEqI,       ABsC, rA|rB,        r_,          Branch, Leaf) /* if R[A] == R[B] then pc += sC */ \
  X(JNeI,       ABsC, rA|rB,        r_,          Branch, Leaf) /* if R[A] != R[B] then pc += sC */ \
  X(JLtIK,      ABsC, rA,           r_,          Branch, Leaf) /* if R[A] < K[B] then pc += sC  signed */ \
  X(JLeIK,      ABsC, rA,           r_,          Branch, Leaf) /* if R[A] <= K[B] then pc += sC  signed */ \
  X(JGtIK,      ABsC, rA,           r_,          Branch, Leaf) /* if R[A] > K[B] then pc += sC  signed */ \
  X(JGeIK,      ABsC, rA,           r_,          Branch, Leaf) /* if R[A] >= K[B] then pc += sC  signed */ \
  X(JEqIK,      ABsC, rA,           r_,          Branch, Leaf) /* if R[A] == K[B] then pc += sC */ \
  X(JNeIK,      ABsC, rA,           r_,          Branch, Leaf) /* if R[A] != K[B] then pc += sC */ \
  X(JLtF,       ABsC, rA|rB,        r_,          Branch, Leaf) /* if R[A] < R[B] then pc += sC */ \
  X(JNLtF,      ABsC, rA|rB,        r_,          Branch, Leaf) /* if not (R[A] < R[B]) then pc += sC */ \
  X(ForLoopI,   ABsC, rA|rB,        rA,          Branch, Leaf) /* R[A] += 1; if R[A] < R[B] then pc += sC (back edge, checks cancellation) */ \
  X(ForLoopIK,  ABsC, rA,           rA,          Branch, Leaf) /* R[A] += 1; if R[A] < K[B] then pc += sC (back edge, checks cancellation) */ \
  X(ForLoopLen, ABsC, rA|rB,        rA,          Branch, Leaf) /* R[A] += 1; if R[A] < len(R[B]) (a slice) then pc += sC (back edge, checks cancellation) */ \
  X(ForLoopLenS, ABsC, rA|rB,       rA,          Branch, NonLeaf) /* as ForLoopLen for the string R[B] */ \
  X(JRedeclared, ABsC, r_,          r_,          Branch, NonLeaf) /* if global function A (inlined here) was declared again then pc += sC */ \
  /* ---- strings ---- */                                                                       \
  X(Concat,     ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := R[B] + R[C] */ \
  X(LenS,       ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := len(R[B]) */ \
  X(IndexS,     ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := R[B][R[C]]  a byte, bounds checked */ \
  X(IndexSK,    ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := R[B][C]  a byte at a constant index, bounds checked */ \
  X(SliceS,     ABC,  rB|rC|rMore,  rA,          Next,   NonLeaf) /* R[A] := R[B][R[C]:R[C+1]] */ \
  X(RuneAt,     ABC,  rB|rC,        rA|rA1,      Next,   NonLeaf) /* R[A], R[A+1] := the rune at byte R[C] of R[B] and its width */ \
  X(Conv,       ABCX, rB,           rA,          Next,   NonLeaf) /* R[A] := conversion C of R[B] (see ConvKind); T[X.A] is the target type */ \
  /* ---- slices and arrays ---- */                                                             \
  X(MakeSlice,  ABC,  rB|rMore,     rA,          Next,   NonLeaf) /* R[A] := make(T[C], R[B], R[B+1]) */ \
  X(LenSl,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := len(R[B]) */ \
  X(CapSl,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := cap(R[B]) */ \
  X(SlGetW,     ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := R[B][R[C]] */ \
  X(SlGetR,     ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := R[B][R[C]] */ \
  X(SlGetRB,    ABC,  rB|rC,        rA|rA1,      Next,   NonLeaf) /* R[A] := R[B][R[C]] borrowed: no count while one goroutine runs and owns the element; else counted in R[A+1] */ \
  X(SlGetI,     ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := R[B][R[C]] */ \
  X(SlGetT,     ABCX, rB|rC,        rA,          Next,   NonLeaf) /* R[A] := R[B][R[C]] */ \
  X(SlSetW,     ABC,  rA|rB|rC,     r_,          Next,   Leaf) /* R[A][R[B]] := R[C] */ \
  X(SlSetR,     ABC,  rA|rB|rC,     r_,          Next,   NonLeaf) /* R[A][R[B]] := R[C] */ \
  X(SlSetI,     ABC,  rA|rB|rC,     r_,          Next,   NonLeaf) /* R[A][R[B]] := R[C] */ \
  X(SlSetT,     ABCX, rA|rB|rC,     r_,          Next,   NonLeaf) /* R[A][R[B]] := R[C] */ \
  X(SlSwap,     ABCX, rA|rB|rC,     r_,          Next,   NonLeaf) /* R[A][R[B]], R[A][R[C]] := R[A][R[C]], R[A][R[B]]  elements of type T[X.A]; index R[B] is checked first */ \
  X(AGetW,      ABC,  rB|rC,        rA,          Next,   Leaf) /* R[A] := box(R[B])[R[C]]  array element */ \
  X(AGetR,      ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := box(R[B])[R[C]] */ \
  X(AGetI,      ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := box(R[B])[R[C]] */ \
  X(AGetT,      ABCX, rB|rC,        rA,          Next,   NonLeaf) /* R[A] := box(R[B])[R[C]] */ \
  X(ASetW,      ABC,  rA|rB|rC,     r_,          Next,   Leaf) /* box(R[A])[R[B]] := R[C] */ \
  X(ASetR,      ABC,  rA|rB|rC,     r_,          Next,   NonLeaf) /* box(R[A])[R[B]] := R[C] */ \
  X(ASetI,      ABC,  rA|rB|rC,     r_,          Next,   NonLeaf) /* box(R[A])[R[B]] := R[C] */ \
  X(ASetT,      ABCX, rA|rB|rC,     r_,          Next,   NonLeaf) /* box(R[A])[R[B]] := R[C] */ \
  X(ASetWTracked, ABCX, rA|rB|rC|rMore, rMore,     Next,   NonLeaf) /* box(R[A])[R[B]] := R[C]  one word; the written range R[X.A] grows to cover R[B] */ \
  X(Reslice,    ABCX, rB|rC|rMore,  rA,          Next,   NonLeaf) /* R[A] := R[B][R[C]:R[C+1]:R[C+2]] of type T[X.A]; X.B: 0 slice, 1 array, 2 string; X.C bits 1/2/4: low/high/max given */ \
  X(Append,     ABCX, rA|rB,        rA,          Next,   NonLeaf) /* R[A] := append(R[A], R[B])  element type T[X.A] */ \
  X(AppendSl,   ABCX, rA|rB,        rA,          Next,   NonLeaf) /* R[A] := append(R[A], R[B]...)  element type T[X.A]; X.B=1: R[B] is a string */ \
  X(Copy,       ABCX, rB|rC,        rA,          Next,   NonLeaf) /* R[A] := copy(R[B], R[C])  X.B=1: R[C] is a string */ \
  /* ---- records and pointers ---- */                                                          \
  X(NewBox,     ABC,  r_,           rA,          Next,   NonLeaf) /* R[A] := a zero box of record/array type T[B] */ \
  X(NewCell,    ABC,  r_,           rA,          Next,   NonLeaf) /* R[A] := new(T[B]) */ \
  X(ZeroArray,  ABC,  rA|rC,       rA|rC,       Next,   NonLeaf) /* R[A] := a zero array of type T[B], R[C] := its written range, empty; R[A]'s box is given back cleared (R[C] its range) */ \
  X(RecycleArray, ABC,  rA|rB,        rA,          Next,   NonLeaf) /* box(R[A]), written in the element range R[B], is given back cleared; R[A] := nil */ \
  X(GetFW,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := box(R[B]).word[C]  nil check */ \
  X(GetFR,      ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := box(R[B]).word[C] */ \
  X(GetFI,      ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := box(R[B]).word[C] */ \
  X(GetFT,      ABCX, rB,           rA,          Next,   NonLeaf) /* R[A] := box(R[B]).word[C] */ \
  X(GetFB,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := box(R[B]).word[C]  borrowed: no count (nested records) */ \
  X(SetFW,      ABC,  rA|rC,        r_,          Next,   Leaf) /* box(R[A]).word[B] := R[C] */ \
  X(SetFR,      ABC,  rA|rC,        r_,          Next,   NonLeaf) /* box(R[A]).word[B] := R[C] */ \
  X(SetFI,      ABC,  rA|rC,        r_,          Next,   NonLeaf) /* box(R[A]).word[B] := R[C] */ \
  X(SetFT,      ABCX, rA|rC,        r_,          Next,   NonLeaf) /* box(R[A]).word[B] := R[C] */ \
  X(LoadW,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := *R[B] */ \
  X(LoadR,      ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := *R[B] */ \
  X(LoadI,      ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := *R[B] */ \
  X(LoadT,      ABCX, rB,           rA,          Next,   NonLeaf) /* R[A] := *R[B] */ \
  X(LoadB,      ABC,  rB,           rA,          Next,   Leaf) /* R[A] := *R[B]  a reference, borrowed: no count while one goroutine runs and owns it; else kept by the goroutine (LentKeep) */ \
  X(StoreW,     ABC,  rA|rB,        r_,          Next,   Leaf) /* *R[A] := R[B] */ \
  X(StoreR,     ABC,  rA|rB,        r_,          Next,   NonLeaf) /* *R[A] := R[B] */ \
  X(StoreI,     ABC,  rA|rB,        r_,          Next,   NonLeaf) /* *R[A] := R[B] */ \
  X(StoreT,     ABCX, rA|rB,        r_,          Next,   NonLeaf) /* *R[A] := R[B] */ \
  X(AddrF,      ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := &box(R[B]).word[C] */ \
  X(AddrSl,     ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := &R[B][R[C]] */ \
  X(AddrA,      ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := &box(R[B])[R[C]] */ \
  X(NilCheck,   ABC,  rA,           r_,          Next,   Leaf) /* panic when R[A] is nil */ \
  /* ---- maps ---- */                                                                          \
  X(MakeMap,    ABC,  r_,           rA,          Next,   NonLeaf) /* R[A] := make(T[B]) */ \
  X(MapGet,     ABCX, rB|rC,        rA,          Next,   NonLeaf) /* R[A] := R[B][R[C]]  map type T[X.A] */ \
  X(MapGet2,    ABCX, rB|rC,        rA|rA1,      Next,   NonLeaf) /* R[A], R[A+1] := R[B][R[C]]  comma-ok; map type T[X.A] */ \
  X(MapSet,     ABC,  rA|rB|rC,     r_,          Next,   NonLeaf) /* R[A][R[B]] := R[C]  panics on a nil map */ \
  X(MapDel,     ABC,  rA|rB,        r_,          Next,   NonLeaf) /* delete(R[A], R[B]) */ \
  X(LenMap,     ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := len(R[B]) */ \
  X(MapNext,    ABC,  rB|rC,        rA|rA1|rC,   Skip,   NonLeaf) /* next entry of map R[B] after position R[C]: R[A], R[A+1] := key, value and pc += 1; at the end fall through */ \
  /* ---- functions and calls ---- */                                                           \
  X(Closure,    AsBx, rMore,        rA,          Next,   NonLeaf) /* R[A] := closure of P[Bx] capturing the registers its proto lists */ \
  X(Upval,      ABC,  r_,           rA,          Next,   NonLeaf) /* R[A] := upvalue B of the running closure (retained) */ \
  X(UpvalB,     ABC,  r_,           rA,          Next,   Leaf) /* R[A] := upvalue B, borrowed: the running closure keeps it alive */ \
  X(UpvalLoadW, ABC,  r_,           rA|rC,       Next,   Leaf) /* UpvalB A B, then R[C] := *R[A]  one word, no references */ \
  X(FuncRef,    AsBx, r_,           rA,          Next,   NonLeaf) /* R[A] := the function value of global function Bx */ \
  X(Call,       AsBx, rA|rMore,     rA|rMore,    Next,   NonLeaf) /* call global function Bx with its frame at R[A] */ \
  X(CallB,      AsBx, rA|rMore,     rA|rMore,    Next,   NonLeaf) /* as Call, the receiver R[A] lent: the caller keeps it alive and owns it */ \
  X(CallBP,     AsBx, rA|rMore,     rA|rMore,    Next,   NonLeaf) /* as CallB for a pointer receiver */ \
  X(CallV,      ABC,  rA|rB|rMore,  rA|rMore,    Next,   NonLeaf) /* call the function value R[B] with its frame at R[A]; C > 0: the one plain result also to R[C-1] */ \
  X(CallN,      AsBx, rA|rMore,     rA|rMore,    Next,   NonLeaf) /* native function N[Bx] on the window at R[A] */ \
  X(CallI,      ABC,  rA|rMore,     rA|rMore,    Next,   NonLeaf) /* call method site M[B] on the interface R[A]; its frame at R[A]; C as CallV */ \
  X(Bind,       ABCX, rB|rC,        rA,          Next,   NonLeaf) /* R[A] := function value R[C] bound to receiver R[B] of type T[X.A] */ \
  X(BindI,      ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := method value of site M[C] on the interface R[B] */ \
  X(Ret,        ABC,  rRange,       r_,          End,    Leaf) /* return R[A] ... R[A+B-1] */ \
  X(RunDefers,  ABC,  r_,           r_,          Next,   NonLeaf) /* run the deferred calls of this frame */ \
  X(Go,         ABC,  rA|rB|rMore,  r_,          Next,   NonLeaf) /* go the function value R[B] with arguments at R[A]... */ \
  X(Defer,      ABC,  rA|rB|rMore,  r_,          Next,   NonLeaf) /* defer the function value R[B] with arguments at R[A]... */ \
  X(Recover,    ABC,  r_,           rA,          Next,   NonLeaf) /* R[A] := recover() */ \
  X(Panic,      ABC,  rA,           r_,          End,    NonLeaf) /* panic(R[A]) */ \
  /* ---- interfaces ---- */                                                                    \
  X(ToIface,    ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := interface holding R[B] of dynamic type T[C] */ \
  X(Assert,     ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := R[B].(T[C])  concrete type; panics */ \
  X(AssertOk,   ABC,  rB,           rA|rA1,      Next,   NonLeaf) /* R[A], R[A+1] := R[B].(T[C])  concrete type; comma-ok */ \
  X(AssertI,    ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := R[B].(T[C])  interface type; panics */ \
  X(AssertIOk,  ABC,  rB,           rA|rA1,      Next,   NonLeaf) /* R[A], R[A+1] := R[B].(T[C])  interface type; comma-ok */ \
  X(TypeOf,     ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := dynamic type word of R[B] (null for nil) */ \
  X(Implements, ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := R[B] holds a value implementing interface T[C] */ \
  X(EqIface,    ABC,  rB|rC,        rA,          Next,   NonLeaf) /* R[A] := R[B] == R[C]  interfaces; panics on uncomparable */ \
  /* ---- channels ---- */                                                                      \
  X(MakeChan,   ABC,  rC,           rA,          Next,   NonLeaf) /* R[A] := make(T[B], R[C]) */ \
  X(Send,       ABC,  rA|rB,        r_,          Next,   NonLeaf) /* R[A] <- R[B] */ \
  X(Recv,       ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := <-R[B] */ \
  X(RecvOk,     ABC,  rB,           rA|rA1,      Next,   NonLeaf) /* R[A], R[A+1] := <-R[B] */ \
  X(Close,      ABC,  rA,           r_,          Next,   NonLeaf) /* close(R[A]) */ \
  X(LenCh,      ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := len(R[B]) */ \
  X(CapCh,      ABC,  rB,           rA,          Next,   NonLeaf) /* R[A] := cap(R[B]) */ \
  X(Select,     ABC,  rMore,        rA,          Next,   NonLeaf) /* R[A] := chosen case of select S[B] (-1: default) */

enum class Op : uint16_t {
#define GOINTERP_VM_ENUM(name, ...) name,
  GOINTERP_VM_OPCODES(GOINTERP_VM_ENUM)
#undef GOINTERP_VM_ENUM
      Count_
};

inline constexpr int kOpCount = int(Op::Count_);

// The opcode's name, for listings and errors.
const char* opName(Op op);

// The columns of the table, as values.
namespace opcols {
enum Form : uint8_t { ABC, ABCX, AsBx, ABsC };
// Sets of registers, relative to the operands.
enum Regs : uint8_t { r_ = 0, rA = 1, rB = 2, rC = 4, rA1 = 8, rRange = 16, rMore = 32 };
enum Flow : uint8_t { Next, Jump, Branch, Skip, End };
enum Leafness : uint8_t { NonLeaf, Leaf };
}  // namespace opcols

struct OpInfo {
  opcols::Form form;
  uint8_t reads;   // opcols::Regs
  uint8_t writes;  // opcols::Regs
  opcols::Flow flow;
  bool leaf;
};

inline constexpr std::array<OpInfo, kOpCount> kOpInfo = [] {
  using namespace opcols;
  return std::array<OpInfo, kOpCount>{{
#define GOINTERP_VM_INFO(name, form, reads, writes, flow, leaf) \
  {form, uint8_t(reads), uint8_t(writes), flow, leaf == Leaf},
      GOINTERP_VM_OPCODES(GOINTERP_VM_INFO)
#undef GOINTERP_VM_INFO
  }};
}();

constexpr const OpInfo& opInfo(Op op) { return kOpInfo[int(op)]; }

// The table's own rules, checked when it is compiled.
constexpr bool opTableIsConsistent() {
  using namespace opcols;
  for (const OpInfo& i : kOpInfo) {
    const uint8_t regs = i.reads | i.writes;
    // Immediates and jump offsets are not registers.
    if (i.form == AsBx && (regs & (rB | rC | rRange))) return false;
    if (i.form == ABsC && (regs & rC)) return false;
    // Jump offsets live in sBx or sC; nothing else moves the program counter by one.
    if ((i.flow == Jump || i.flow == Branch) && i.form != AsBx && i.form != ABsC) return false;
    // A leaf's registers are all named, so its analysis sees every one.
    if (i.leaf && ((regs & rMore) || i.form == ABCX || i.flow == Skip)) return false;
  }
  return true;
}
static_assert(opTableIsConsistent());

// Conversions done by Conv.
enum class ConvKind : uint16_t {
  RuneToString,    // string(rune)
  BytesToString,   // string([]byte)
  RunesToString,   // string([]rune)
  StringToBytes,   // []byte(string)
  StringToRunes,   // []rune(string)
  Retype,          // same representation, new type (string to a named string...)
  SliceToArray,    // [N]T(slice)
  SliceToArrayPtr, // (*[N]T)(slice)
};

}  // namespace gointerp::vm
