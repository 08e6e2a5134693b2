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
#pragma once

#include <cstdint>

namespace gointerp::vm {

#define GOINTERP_VM_OPCODES(X)                                                                     \
  X(Nop)        /* no operation                                                          */      \
  X(Extra)      /* operands for the previous instruction; never executed                 */      \
  /* ---- moves and constants ---- */                                                            \
  X(Move)       /* R[A] := R[B]                      one word, no references              */      \
  X(Move2)      /* R[A] := R[B]                      two words, no references             */      \
  X(MoveRef)    /* R[A] := R[B]                      reference word: retain new, release old */   \
  X(MoveIface)  /* R[A] := R[B]                      interface                            */      \
  X(CopyBox)    /* R[A] := clone(R[B])               a fresh box for a record/array value */      \
  X(AssignBox)  /* *box(R[A]) := *box(R[B])          copy into the existing box           */      \
  X(Take)       /* R[A] := R[B]; R[B] := {}          ownership moves, no counting         */      \
  X(TakeR)      /* release R[A]; R[A] := R[B]; R[B] := {}   (reference registers)         */      \
  X(TakeI)      /* release R[A]; R[A] := R[B]; R[B] := {}   (interface registers)         */      \
  X(LoadInt)    /* R[A] := sBx                                                            */      \
  X(LoadK)      /* R[A] := K[Bx]                     one or two words, no references      */      \
  X(LoadKRef)   /* R[A] := K[Bx]                     reference constant, retained         */      \
  X(LoadKB)     /* R[A] := K[Bx]                     reference constant, borrowed: operands only read */ \
  X(Zero)       /* R[A] := zero value of T[B]        releases the old value               */      \
  X(Clear)      /* R[A] := {}                        scalars only                         */      \
  /* ---- integers (64-bit; narrower types are normalised by Ext*) ---- */                      \
  X(AddI)       /* R[A] := R[B] + R[C]                                                    */      \
  X(SubI)       /* R[A] := R[B] - R[C]                                                    */      \
  X(MulI)       /* R[A] := R[B] * R[C]                                                    */      \
  X(DivI)       /* R[A] := R[B] / R[C]   signed; panics when R[C] == 0                    */      \
  X(RemI)       /* R[A] := R[B] % R[C]   signed; panics when R[C] == 0                    */      \
  X(DivU)       /* R[A] := R[B] / R[C]   unsigned                                         */      \
  X(RemU)       /* R[A] := R[B] % R[C]   unsigned                                         */      \
  X(AddIK)      /* R[A] := R[B] + sC                                                      */      \
  X(MulIK)      /* R[A] := R[B] * sC                                                      */      \
  X(AndIK)      /* R[A] := R[B] & sC                                                      */      \
  X(ShlIK)      /* R[A] := R[B] << C     C < 64                                           */      \
  X(ShrIK)      /* R[A] := R[B] >> C     arithmetic, C < 64                               */      \
  X(ShrUK)      /* R[A] := R[B] >> C     logical, C < 64                                  */      \
  X(And)        /* R[A] := R[B] & R[C]                                                    */      \
  X(Or)         /* R[A] := R[B] | R[C]                                                    */      \
  X(Xor)        /* R[A] := R[B] ^ R[C]                                                    */      \
  X(AndNot)     /* R[A] := R[B] &^ R[C]                                                   */      \
  X(Shl)        /* R[A] := R[B] << R[C]  count unsigned; >= 64 gives 0                    */      \
  X(ShrI)       /* R[A] := R[B] >> R[C]  arithmetic                                       */      \
  X(ShrU)       /* R[A] := R[B] >> R[C]  logical                                          */      \
  X(CheckShift) /* panic when the signed shift count R[A] < 0                            */      \
  X(NegI)       /* R[A] := -R[B]                                                          */      \
  X(Not)        /* R[A] := ^R[B]                                                          */      \
  X(LNot)       /* R[A] := !R[B]                                                          */      \
  X(Sext8)      /* R[A] := int8(R[B])   and likewise for the other widths             */      \
  X(Sext16)     /* R[A] := int16(R[B])                                                    */      \
  X(Sext32)     /* R[A] := int32(R[B])                                                    */      \
  X(Zext8)      /* R[A] := uint8(R[B])                                                    */      \
  X(Zext16)     /* R[A] := uint16(R[B])                                                   */      \
  X(Zext32)     /* R[A] := uint32(R[B])                                                   */      \
  /* ---- floats (float32 values are kept rounded, by Round32) ---- */                          \
  X(AddF)       /* R[A] := R[B] + R[C]                                                    */      \
  X(SubF)       /* R[A] := R[B] - R[C]                                                    */      \
  X(MulF)       /* R[A] := R[B] * R[C]                                                    */      \
  X(DivF)       /* R[A] := R[B] / R[C]                                                    */      \
  X(NegF)       /* R[A] := -R[B]                                                          */      \
  X(Round32)    /* R[A] := float32(R[B])                                                  */      \
  X(I2F)        /* R[A] := float64(int64 R[B])                                            */      \
  X(U2F)        /* R[A] := float64(uint64 R[B])                                           */      \
  X(F2I)        /* R[A] := int64(R[B])                                                    */      \
  X(F2U)        /* R[A] := uint64(R[B])                                                   */      \
  X(AddC)       /* R[A] := R[B] + R[C]   complex128                                       */      \
  X(SubC)       /* R[A] := R[B] - R[C]   complex128                                       */      \
  X(MulC)       /* R[A] := R[B] * R[C]   complex128                                       */      \
  X(DivC)       /* R[A] := R[B] / R[C]   complex128                                       */      \
  X(MakeC)      /* R[A] := complex(R[B], R[C])                                            */      \
  X(ImagC)      /* R[A] := imag(R[B])    (real(R[B]) is a Move)                           */      \
  X(C64To128)   /* R[A] := complex128(R[B])   unpacks a complex64                         */      \
  X(C128To64)   /* R[A] := complex64(R[B])    packs into one word                         */      \
  /* ---- comparisons (results are bools) ---- */                                               \
  X(EqI)        /* R[A] := R[B] == R[C]  one word (ints, bools, pointers to boxes...)     */      \
  X(NeI)        /* R[A] := R[B] != R[C]                                                   */      \
  X(LtI)        /* R[A] := R[B] < R[C]   signed                                           */      \
  X(LeI)        /* R[A] := R[B] <= R[C]  signed                                           */      \
  X(LtU)        /* R[A] := R[B] < R[C]   unsigned                                         */      \
  X(LeU)        /* R[A] := R[B] <= R[C]  unsigned                                         */      \
  X(EqF)        /* R[A] := R[B] == R[C]                                                   */      \
  X(NeF)        /* R[A] := R[B] != R[C]                                                   */      \
  X(LtF)        /* R[A] := R[B] < R[C]                                                    */      \
  X(LeF)        /* R[A] := R[B] <= R[C]                                                   */      \
  X(EqS)        /* R[A] := R[B] == R[C]  strings                                          */      \
  X(NeS)        /* R[A] := R[B] != R[C]                                                   */      \
  X(LtS)        /* R[A] := R[B] < R[C]                                                    */      \
  X(LeS)        /* R[A] := R[B] <= R[C]                                                   */      \
  X(EqT)        /* R[A] := R[B] == R[C]  of type T[X.A]; panics on uncomparable values  */      \
  /* ---- branches ---- */                                                                      \
  X(Jmp)        /* pc += sBx                                                              */      \
  X(Loop)       /* pc += sBx; a back edge: checks for cancellation                        */      \
  X(JmpIf)      /* if R[A] then pc += sBx                                                 */      \
  X(JmpIfNot)   /* if not R[A] then pc += sBx                                             */      \
  X(JLtI)       /* if R[A] < R[B] then pc += sC    signed                                 */      \
  X(JLeI)       /* if R[A] <= R[B] then pc += sC   signed                                 */      \
  X(JEqI)       /* if R[A] == R[B] then pc += sC                                          */      \
  X(JNeI)       /* if R[A] != R[B] then pc += sC                                          */      \
  X(JLtIK)      /* if R[A] < K[B] then pc += sC    signed                                 */      \
  X(JLeIK)      /* if R[A] <= K[B] then pc += sC   signed                                 */      \
  X(JGtIK)      /* if R[A] > K[B] then pc += sC    signed                                 */      \
  X(JGeIK)      /* if R[A] >= K[B] then pc += sC   signed                                 */      \
  X(JEqIK)      /* if R[A] == K[B] then pc += sC                                          */      \
  X(JNeIK)      /* if R[A] != K[B] then pc += sC                                          */      \
  X(JLtF)       /* if R[A] < R[B] then pc += sC                                           */      \
  X(JNLtF)      /* if not (R[A] < R[B]) then pc += sC                                     */      \
  X(ForLoopI)   /* R[A] += 1; if R[A] < R[B] then pc += sC (back edge, checks cancellation) */    \
  X(ForLoopIK)  /* R[A] += 1; if R[A] < K[B] then pc += sC (back edge, checks cancellation) */    \
  /* ---- strings ---- */                                                                       \
  X(Concat)     /* R[A] := R[B] + R[C]                                                    */      \
  X(LenS)       /* R[A] := len(R[B])                                                      */      \
  X(IndexS)     /* R[A] := R[B][R[C]]    a byte, bounds checked                           */      \
  X(SliceS)     /* R[A] := R[B][R[C]:R[C+1]]                                              */      \
  X(RuneAt)     /* R[A], R[A+1] := the rune at byte R[C] of R[B] and its width            */      \
  X(Conv)       /* R[A] := conversion C of R[B] (see ConvKind); T[X.A] is the target type */      \
  /* ---- slices and arrays ---- */                                                             \
  X(MakeSlice)  /* R[A] := make(T[C], R[B], R[B+1])                                       */      \
  X(LenSl)      /* R[A] := len(R[B])                                                      */      \
  X(CapSl)      /* R[A] := cap(R[B])                                                      */      \
  X(SlGetW)     /* R[A] := R[B][R[C]]                                                     */      \
  X(SlGetR)     /* R[A] := R[B][R[C]]                                                     */      \
  X(SlGetI)     /* R[A] := R[B][R[C]]                                                     */      \
  X(SlGetT)     /* R[A] := R[B][R[C]]                                                     */      \
  X(SlSetW)     /* R[A][R[B]] := R[C]                                                     */      \
  X(SlSetR)     /* R[A][R[B]] := R[C]                                                     */      \
  X(SlSetI)     /* R[A][R[B]] := R[C]                                                     */      \
  X(SlSetT)     /* R[A][R[B]] := R[C]                                                     */      \
  X(AGetW)      /* R[A] := box(R[B])[R[C]]  array element                                 */      \
  X(AGetR)      /* R[A] := box(R[B])[R[C]]                                                */      \
  X(AGetI)      /* R[A] := box(R[B])[R[C]]                                                */      \
  X(AGetT)      /* R[A] := box(R[B])[R[C]]                                                */      \
  X(ASetW)      /* box(R[A])[R[B]] := R[C]                                                */      \
  X(ASetR)      /* box(R[A])[R[B]] := R[C]                                                */      \
  X(ASetI)      /* box(R[A])[R[B]] := R[C]                                                */      \
  X(ASetT)      /* box(R[A])[R[B]] := R[C]                                                */      \
  X(Reslice)    /* R[A] := R[B][R[C]:R[C+1]:R[C+2]] of type T[X.A]; X.B: 0 slice, 1 array, 2 string; X.C bits 1/2/4: low/high/max given */ \
  X(Append)     /* R[A] := append(R[A], R[B])      element type T[X.A]                    */      \
  X(AppendSl)   /* R[A] := append(R[A], R[B]...)   element type T[X.A]; X.B=1: R[B] is a string */ \
  X(Copy)       /* R[A] := copy(R[B], R[C])        X.B=1: R[C] is a string                */      \
  /* ---- records and pointers ---- */                                                          \
  X(NewBox)     /* R[A] := a zero box of record/array type T[B]                           */      \
  X(NewCell)    /* R[A] := new(T[B])                                                      */      \
  X(GetFW)      /* R[A] := box(R[B]).word[C]      nil check                               */      \
  X(GetFR)      /* R[A] := box(R[B]).word[C]                                              */      \
  X(GetFI)      /* R[A] := box(R[B]).word[C]                                              */      \
  X(GetFT)      /* R[A] := box(R[B]).word[C]                                              */      \
  X(GetFB)      /* R[A] := box(R[B]).word[C]      borrowed: no count (nested records)     */      \
  X(SetFW)      /* box(R[A]).word[B] := R[C]                                              */      \
  X(SetFR)      /* box(R[A]).word[B] := R[C]                                              */      \
  X(SetFI)      /* box(R[A]).word[B] := R[C]                                              */      \
  X(SetFT)      /* box(R[A]).word[B] := R[C]                                              */      \
  X(LoadW)      /* R[A] := *R[B]                                                          */      \
  X(LoadR)      /* R[A] := *R[B]                                                          */      \
  X(LoadI)      /* R[A] := *R[B]                                                          */      \
  X(LoadT)      /* R[A] := *R[B]                                                          */      \
  X(StoreW)     /* *R[A] := R[B]                                                          */      \
  X(StoreR)     /* *R[A] := R[B]                                                          */      \
  X(StoreI)     /* *R[A] := R[B]                                                          */      \
  X(StoreT)     /* *R[A] := R[B]                                                          */      \
  X(AddrF)      /* R[A] := &box(R[B]).word[C]                                             */      \
  X(AddrSl)     /* R[A] := &R[B][R[C]]                                                    */      \
  X(AddrA)      /* R[A] := &box(R[B])[R[C]]                                               */      \
  X(NilCheck)   /* panic when R[A] is nil                                                 */      \
  /* ---- maps ---- */                                                                          \
  X(MakeMap)    /* R[A] := make(T[B])                                                     */      \
  X(MapGet)     /* R[A] := R[B][R[C]]              map type T[X.A]                        */      \
  X(MapGet2)    /* R[A], R[A+1] := R[B][R[C]]      comma-ok; map type T[X.A]              */      \
  X(MapSet)     /* R[A][R[B]] := R[C]              panics on a nil map                    */      \
  X(MapDel)     /* delete(R[A], R[B])                                                     */      \
  X(LenMap)     /* R[A] := len(R[B])                                                      */      \
  X(MapNext)    /* next entry of map R[B] after position R[C]: R[A], R[A+1] := key, value and pc += 1; at the end fall through */ \
  /* ---- functions and calls ---- */                                                           \
  X(Closure)    /* R[A] := closure of P[Bx] capturing the registers its proto lists       */      \
  X(Upval)      /* R[A] := upvalue B of the running closure (retained)                    */      \
  X(UpvalB)     /* R[A] := upvalue B, borrowed: the running closure keeps it alive        */      \
  X(UpvalLoadW) /* UpvalB A B, then R[C] := *R[A]   one word, no references             */      \
  X(FuncRef)    /* R[A] := the function value of global function Bx                      */      \
  X(Call)       /* call global function Bx with its frame at R[A]                         */      \
  X(CallB)      /* as Call, the receiver R[A] lent: the caller keeps it alive and owns it  */      \
  X(CallBP)     /* as CallB for a pointer receiver                                        */      \
  X(CallV)      /* call the function value R[B] with its frame at R[A]; C > 0: the one plain result also to R[C-1] */ \
  X(CallN)      /* native function N[Bx] on the window at R[A]                            */      \
  X(CallI)      /* call method site M[B] on the interface R[A]; its frame at R[A]; C as CallV */  \
  X(Bind)       /* R[A] := function value R[C] bound to receiver R[B] of type T[X.A]      */      \
  X(BindI)      /* R[A] := method value of site M[C] on the interface R[B]                */      \
  X(Ret)        /* return R[A] ... R[A+B-1]                                               */      \
  X(RunDefers)  /* run the deferred calls of this frame                                   */      \
  X(Go)         /* go the function value R[B] with arguments at R[A]...                   */      \
  X(Defer)      /* defer the function value R[B] with arguments at R[A]...                */      \
  X(Recover)    /* R[A] := recover()                                                      */      \
  X(Panic)      /* panic(R[A])                                                            */      \
  /* ---- interfaces ---- */                                                                    \
  X(ToIface)    /* R[A] := interface holding R[B] of dynamic type T[C]                    */      \
  X(Assert)     /* R[A] := R[B].(T[C])             concrete type; panics                  */      \
  X(AssertOk)   /* R[A], R[A+1] := R[B].(T[C])     concrete type; comma-ok                */      \
  X(AssertI)    /* R[A] := R[B].(T[C])             interface type; panics                 */      \
  X(AssertIOk)  /* R[A], R[A+1] := R[B].(T[C])     interface type; comma-ok               */      \
  X(TypeOf)     /* R[A] := dynamic type word of R[B] (null for nil)                       */      \
  X(Implements) /* R[A] := R[B] holds a value implementing interface T[C]                 */      \
  X(EqIface)    /* R[A] := R[B] == R[C]            interfaces; panics on uncomparable     */      \
  /* ---- channels ---- */                                                                      \
  X(MakeChan)   /* R[A] := make(T[B], R[C])                                               */      \
  X(Send)       /* R[A] <- R[B]                                                           */      \
  X(Recv)       /* R[A] := <-R[B]                                                         */      \
  X(RecvOk)     /* R[A], R[A+1] := <-R[B]                                                 */      \
  X(Close)      /* close(R[A])                                                            */      \
  X(LenCh)      /* R[A] := len(R[B])                                                      */      \
  X(CapCh)      /* R[A] := cap(R[B])                                                      */      \
  X(Select)     /* R[A] := chosen case of select S[B] (-1: default)                       */

enum class Op : uint16_t {
#define GOINTERP_VM_ENUM(name) name,
  GOINTERP_VM_OPCODES(GOINTERP_VM_ENUM)
#undef GOINTERP_VM_ENUM
      Count_
};

inline constexpr int kOpCount = int(Op::Count_);

// The opcode's name, for listings and errors.
const char* opName(Op op);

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
