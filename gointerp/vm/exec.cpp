// This file implements the dispatch loop: direct threading over typed instructions.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

#include "govalue/map.h"
#include "govalue/methods.h"
#include "govalue/stack_guard.h"
#include "gointerp/vm/channel.h"
#include "gointerp/vm/closure.h"
#include "gointerp/vm/complex_arith.h"
#include "gointerp/vm/errors.h"
#include "gointerp/vm/fusion.h"
#include "gointerp/vm/leaf.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::vm {

using govalue::Box;
using govalue::Object;
using govalue::SliceObj;
using govalue::StrObj;

namespace {

inline std::complex<double> cplx(const Reg& r) { return {r.w0.f, r.w1.f}; }
inline void setCplx(Reg& r, std::complex<double> v) {
  r.w0.f = v.real();
  r.w1.f = v.imag();
}

inline int64_t shiftLeft(uint64_t x, uint64_t n) { return n >= 64 ? 0 : int64_t(x << n); }
inline int64_t shiftRightSigned(int64_t x, uint64_t n) { return n >= 64 ? (x < 0 ? -1 : 0) : x >> n; }
inline int64_t shiftRightUnsigned(uint64_t x, uint64_t n) { return n >= 64 ? 0 : int64_t(x >> n); }

// Go converts out-of-range floats to integers in an implementation-defined way; amd64 gives MinInt64.
inline int64_t floatToInt(double f) {
  if (!(f > -9223372036854775809.0 && f < 9223372036854775808.0)) return INT64_MIN;
  return int64_t(f);
}
inline uint64_t floatToUint(double f) {
  if (f < 0) return uint64_t(floatToInt(f));
  if (!(f < 18446744073709551616.0)) return 0x8000000000000000ull;
  return uint64_t(f);
}

inline Box* boxOf(const Reg& r) {
  Box* b = static_cast<Box*>(r.w0.obj);
  if (!b) [[unlikely]] panicNilDeref();
  return b;
}
inline Word* targetOf(const Reg& r) {
  Object* p = r.w0.obj;
  if (!p) [[unlikely]] panicNilDeref();
  if (p->objKind() == govalue::ObjKind::Box) return static_cast<Box*>(p)->data();
  return govalue::pointerTarget(p);
}
inline SliceObj* sliceOf(const Reg& r) { return static_cast<SliceObj*>(r.w0.obj); }
inline Word* sliceElem(const Reg& r, int64_t i, uint32_t words) {
  SliceObj* s = sliceOf(r);
  int64_t n = s ? s->len() : 0;
  if (uint64_t(i) >= uint64_t(n)) [[unlikely]] panicIndex(i, n);
  return s->ptr() + i * words;
}
// Whether a reference read out of a slot may go uncounted: no other thread runs script code now
// (one that starts later finds the slot as it was read), and what it refers to is this thread's
// own, which another thread that overwrites the slot hands back instead of freeing.
inline bool lendable(const Word& w) { return !w.obj || w.obj->ownedByCallingThread(); }

// The element R[in.B][R[in.C]] of a slice of references, borrowed (SlGetRB): the rest of the
// block frees nothing, so the element outlives it unless another thread may free it. Otherwise
// the register after A keeps it counted.
inline Word borrowElem(Reg* base, const Instr& in) {
  const Word* e = sliceElem(base[in.b], base[in.c].w0.i, 1);
  if (!govalue::slotsShared()) [[likely]] {
    const Word w = *e;
    if (lendable(w)) [[likely]] return w;
  }
  regLoadRefShared(base[in.a + 1], e);
  return base[in.a + 1].w0;
}
// Byte i of string s, bounds checked.
inline uint64_t byteAt(const Word& s, int64_t i) {
  const std::string_view v = govalue::strView(s);
  if (uint64_t(i) >= v.size()) [[unlikely]] panicIndex(i, int64_t(v.size()));
  return uint8_t(v[size_t(i)]);
}
inline Word* arrayElem(const Reg& r, int64_t i, uint32_t words) {
  Box* b = boxOf(r);
  int64_t n = int64_t(b->count());
  if (uint64_t(i) >= uint64_t(n)) [[unlikely]] panicIndex(i, n);
  return b->data() + i * words;
}

// The entry of a method site for the dynamic type dyn (not null).
inline const MethodSite::Entry* siteEntry(const MethodSite& site, const Type* dyn) {
  const MethodSite::Entry* e = site.cache.load(std::memory_order_acquire);
  if (!e || e->type != dyn) [[unlikely]] e = entryAfterMiss(site, dyn);
  return e;
}

// The reference in the variable cell r refers to, borrowed (LoadB).
inline Word lentLoad(Goroutine& g, const Reg& cell) {
  const Word* src = boxOf(cell)->data();
  if (!govalue::slotsShared()) [[likely]] {
    const Word w = *src;
    if (lendable(w)) [[likely]] return w;
  }
  return loadLentShared(g, src);
}

// The entry of a method site for the dynamic type dyn when the site has met it: its most
// recent entry or one of its ways (sites that take turns between a few types).
inline const MethodSite::Entry* seenEntry(const MethodSite& site, const Type* dyn) {
  const MethodSite::Entry* e = site.cache.load(std::memory_order_acquire);
  if (e && e->type == dyn) [[likely]] return e;
  for (const auto& way : site.ways) {
    e = way.load(std::memory_order_acquire);
    if (e && e->type == dyn) return e;
  }
  return nullptr;
}

// Copies a register as two word moves. Registers are mostly written a word at
// a time; one wide load over two narrow stores stalls store forwarding.
inline void moveReg(Reg& dst, const Reg& src) {
  uint64_t lo = src.w0.u, hi = src.w1.u;
  asm("" : "+r"(lo), "+r"(hi));  // keeps the compiler from fusing them into one wide move
  dst.w0.u = lo;
  dst.w1.u = hi;
}

// Replaces the reference in a word by o (retained), releasing the old one.
// Puts a new object (its reference already counted) in a register, releasing what it held.
inline void putNew(Reg& r, Object* o) {
  Object* old = r.w0.obj;
  r.w0.obj = o;
  govalue::releaseObj(old);
}

// Zeroes the registers of a new frame above its parameters.
// Frames of a few registers, the usual case, are cleared by plain stores: a call of
// memset costs more than the stores themselves.
inline void clearRegisters(Reg* r, size_t n) {
  switch (n) {
    case 8: r[7] = Reg{}; [[fallthrough]];
    case 7: r[6] = Reg{}; [[fallthrough]];
    case 6: r[5] = Reg{}; [[fallthrough]];
    case 5: r[4] = Reg{}; [[fallthrough]];
    case 4: r[3] = Reg{}; [[fallthrough]];
    case 3: r[2] = Reg{}; [[fallthrough]];
    case 2: r[1] = Reg{}; [[fallthrough]];
    case 1: r[0] = Reg{}; [[fallthrough]];
    case 0: return;
    default: std::memset(static_cast<void*>(r), 0, n * sizeof(Reg));
  }
}

// Fills a new frame member by member (see FrameStack::next).
inline void enterFrame(Frame& f, const Proto* proto, Reg* base, const Instr* resume, Closure* closure,
                       uint16_t resultTo, Object* owned) {
  f.proto = proto;
  f.base = base;
  f.resume = resume;
  f.pc = nullptr;
  f.closure = closure;
  f.flags = 0;
  f.resultTo = resultTo;
  f.owned = owned;
}

void popFrame(Goroutine& g) {
  Frame& f = g.frames.back();
  releaseFrameRegisters(f.proto, f.base);
  govalue::releaseObj(f.owned);
  g.frames.pop_back();
}

const void* const* gHandlers = nullptr;
// Where the superinstructions start in the handler table: after the opcodes, the four forms of Ret
// and the form of NewBox for records of fields held inline.
constexpr int kNewBoxInline = kOpCount + 4;
constexpr int kFusedBase = kOpCount + 5;
constexpr int kChainedBase = kFusedBase + kFusedCount;

// Runs frames from g.frames.back() until the frame at entryDepth returns.
// With g == nullptr it only publishes the handler table.
// Without SLP vectorisation: it packs neighbouring register and frame stores into
// vector moves through the stack, which costs more than the plain stores.
// A local record or array this large would make a large frame in Go, whose stack
// holds it: recursion through such frames ends in a stack overflow once the frames'
// locals pass Go's 1 GB limit (taking each frame below to hold as much). Go keeps
// locals above 10 MB on the heap instead.
constexpr uint64_t kLargeLocalWords = 512;
constexpr uint64_t kMaxStackLocalWords = (uint64_t(10) << 20) / sizeof(govalue::Word);
constexpr uint64_t kStackLimitBytes = uint64_t(1) << 30;

// Returns a box of a record with fields held inline to its zero value (NewBoxInline), out of
// the dispatch loop's way.
__attribute__((noinline)) void resetInlineFields(Box* b) { BoxPool::resetInlineFields(b); }

__attribute__((noinline)) void chargeLargeLocal(const Goroutine& g, const Type* t) {
  if (t->contentWords() > kMaxStackLocalWords) return;
  if (g.frames.size() * t->contentWords() * sizeof(govalue::Word) > kStackLimitBytes) stackOverflow();
}

// A leaf body called from native code, which runs without a frame (see executeAgain).
struct LeafStart {
  const Proto* proto;
  Closure* closure;
  Reg* window;
};

__attribute__((optimize("no-tree-slp-vectorize"))) void run(Goroutine* gp, size_t entryDepth,
                                                             const LeafStart* leafStart = nullptr) {
  static const void* const handlers[] = {
#define GOINTERP_VM_LABEL(name, ...) &&L_##name,
      GOINTERP_VM_OPCODES(GOINTERP_VM_LABEL)
#undef GOINTERP_VM_LABEL
      // Forms of Ret that link() picks for frames without references to release.
      &&L_RetPlain, &&L_RetOnePlain,
      // Ret of a leaf body (Proto::leaf), which may run without a frame of its own.
      &&L_RetLeafN, &&L_RetLeafOne,
      // NewBox of a record whose fields are held inline (not all plain words).
      &&L_NewBoxInline,
      // Superinstructions, in the order of Fused (fusion.h).
      &&L_ElemByte, &&L_ElemByteJump, &&L_ByteJump, &&L_ByteKJump, &&L_ElemCallI, &&L_ElemByteJumpNe,
      &&L_ByteJumpNe, &&L_ByteKJumpNe, &&L_ElemField, &&L_LentElemField, &&L_LoopElemByteJump,
  // Chained forms, in the order of Chained (fusion.h).
#define GOINTERP_VM_CHAINED_LABEL(name) &&L_C_##name,
      GOINTERP_VM_CHAINED(GOINTERP_VM_CHAINED_LABEL)
#undef GOINTERP_VM_CHAINED_LABEL
  };
  static_assert(sizeof(handlers) / sizeof(handlers[0]) == kChainedBase + kChainedCount);
  if (!gp) {
    gHandlers = handlers;
    return;
  }
  Goroutine& g = *gp;
  const Reg* const stackLimit = g.stackLimit();
  const std::atomic<int>* const stopFlag = g.stopFlag();
  const Proto* P;
  Reg* base;
  const Instr* ip;
  Closure* CL;
  // The caller of a leaf running without a frame; leafResume is null when none runs.
  // A leaf calls nothing, so there is at most one; a panic in it unwinds the caller's frame.
  const Proto* leafCallerP = nullptr;
  Reg* leafCallerBase = nullptr;
  Closure* leafCallerCL = nullptr;
  const Instr* leafResume = nullptr;
  uint16_t leafResultTo = 0;
  // The integer the instruction just run left for the next (see INT_RESULT).
  uint64_t chain = 0;
  // The receiver a leaf method only borrows but was handed (Frame::owned); a panic in
  // the leaf unwinds through run() and releases it here.
  struct OwnedReceiver {
    Object* object = nullptr;
    ~OwnedReceiver() { govalue::releaseObj(object); }
  } leafOwned;

#define LOAD_FRAME()              \
  do {                            \
    const Frame& f_ = g.frames.back(); \
    P = f_.proto;                 \
    base = f_.base;               \
    CL = f_.closure;              \
  } while (0)
// A handler that calls code which returns leaves `chain` zero as it passes control on: the
// chain's value then never lives across a call and can stay in a scratch register. Handlers
// that call nothing (or only what throws) pass on with DISPATCH_KEEP, saving the store.
#define DISPATCH()       \
  do {                   \
    chain = 0;           \
    goto* ip->handler;   \
  } while (0)
#define DISPATCH_KEEP() goto* ip->handler
// Pops the returning frame (its results are in calleeBase[0...]) and resumes the caller.
#define FINISH_RETURN(calleeBase)                  \
  do {                                             \
    const Reg* const cb_ = (calleeBase);           \
    const Frame& f_ = g.frames.back();             \
    const Instr* const resume_ = f_.resume;        \
    const uint16_t to_ = f_.resultTo;              \
    if (Object* o_ = f_.owned) g.boxes.drop(o_);   \
    g.frames.pop_back();                           \
    if (g.frames.size() < entryDepth) return;      \
    LOAD_FRAME();                                  \
    if (to_) base[to_ - 1].w0 = cb_[0].w0;         \
    ip = resume_;                                  \
    DISPATCH();                                    \
  } while (0)
#define NEXT()  \
  do {          \
    ++ip;       \
    DISPATCH(); \
  } while (0)
#define NEXT_KEEP() \
  do {              \
    ++ip;           \
    DISPATCH_KEEP(); \
  } while (0)
#define NEXT2() \
  do {          \
    ip += 2;    \
    DISPATCH(); \
  } while (0)
#define RA base[ip->a]
#define RB base[ip->b]
#define RC base[ip->c]
#define XT (P->types[ip[1].a])
// Enters callee with its frame at nb; clo (kept alive by the caller of ENTER) may be null.
// Protos are linked when built, and the frame stack itself bounds the depth. The arguments
// are the callee's: a receiver it only borrows is released by the frame when it ends.
// ENTER_RESULT: the call's C operand names a caller register for the one plain result.
#define OWNED_RECEIVER (c_->borrowsReceiver ? nb_[0].w0.obj : nullptr)
#define ENTER(callee, nb, clo) ENTER_FULL(callee, nb, clo, OWNED_RECEIVER, 0)
#define ENTER_RESULT(callee, nb, clo) ENTER_FULL(callee, nb, clo, OWNED_RECEIVER, ip->c)
#define ENTER_OWNING(callee, nb, clo, owned) ENTER_FULL(callee, nb, clo, owned, 0)
#define ENTER_FULL(callee, nb, clo, owned, resultTo)                                        \
  do {                                                                                      \
    const Proto* c_ = (callee);                                                             \
    Reg* nb_ = (nb);                                                                        \
    if (nb_ + c_->numRegs > stackLimit) [[unlikely]] stackOverflow();                      \
    if (c_->leaf) START_LEAF(c_, nb_, (clo), (owned), (resultTo));                         \
    enterFrame(g.frames.next(), c_, nb_, ip + 1, (clo), (resultTo), (owned));               \
    clearRegisters(nb_ + c_->numParams, c_->numRegs - c_->numParams);                      \
    if (stopFlag->load(std::memory_order_relaxed)) [[unlikely]] g.throwStopped();          \
    RUN_BODY(c_, nb_, (clo));                                                               \
  } while (0)
// Enters a leaf that owns nothing and captures nothing (its proto is known to be a leaf).
#define ENTER_LEAF(callee, nb, resultTo)                                                    \
  do {                                                                                      \
    const Proto* c_ = (callee);                                                             \
    Reg* nb_ = (nb);                                                                        \
    if (nb_ + c_->numRegs > stackLimit) [[unlikely]] stackOverflow();                      \
    START_LEAF(c_, nb_, nullptr, nullptr, (resultTo));                                      \
  } while (0)
// Runs the leaf c_ without a frame: the caller is kept in locals (the stack was checked).
#define START_LEAF(c_, nb_, clo, owned, resultTo)                                           \
  do {                                                                                      \
    if (c_->leafClears) clearRegisters(nb_ + c_->numParams, c_->numRegs - c_->numParams);   \
    leafCallerP = P;                                                                        \
    leafCallerBase = base;                                                                  \
    leafCallerCL = CL;                                                                      \
    leafResume = ip + 1;                                                                    \
    leafResultTo = (resultTo);                                                              \
    leafOwned.object = (owned);                                                             \
    RUN_BODY(c_, nb_, (clo));                                                               \
  } while (0)
// Goes on in the body of c_ with its registers at nb_.
#define RUN_BODY(c_, nb_, clo) \
  do {                         \
    P = c_;                    \
    base = nb_;                \
    CL = (clo);                \
    ip = c_->code.data();      \
    DISPATCH();                \
  } while (0)

  // A leaf started from native code returns to an instruction that leaves run().
  Instr leafExit{};
  if (leafStart) {
    leafExit.handler = &&L_LeafExit;
    leafResume = &leafExit;
    // A receiver the body borrows was handed over with the call: it is dropped on return.
    if (leafStart->proto->borrowsReceiver) leafOwned.object = leafStart->window[0].w0.obj;
    P = leafStart->proto;
    base = leafStart->window;
    CL = leafStart->closure;
    ip = P->code.data();
    DISPATCH();
  }
  LOAD_FRAME();
  ip = g.frames.back().pc;
  DISPATCH();

L_Nop:
  NEXT();
L_Extra:
  NEXT();

  // ---- moves and constants ----
L_Move:
  RA.w0 = RB.w0;
  NEXT_KEEP();
L_Move2:
  moveReg(RA, RB);
  NEXT_KEEP();
L_MoveRef:
  regSetRef(RA, RB.w0.obj);
  NEXT();
L_MoveIface:
  regSetIface(RA, &RB.w0);
  NEXT();
L_InitRef: {
  Object* o = RB.w0.obj;
  govalue::retainObj(o);
  RA.w0.obj = o;
  RA.w1.u = 0;
  NEXT();
}
L_InitIface: {
  const Reg v = RB;
  if (v.w0.type && govalue::payloadIsRef(v.w0.type)) govalue::retainObj(v.w1.obj);
  moveReg(RA, v);
  NEXT();
}
L_CopyBox: {
  Object* nb = g.boxes.copyOf(*static_cast<Box*>(RB.w0.obj));
  Object* old = RA.w0.obj;
  RA.w0.obj = nb;
  g.boxes.drop(old);
  NEXT();
}
L_AssignBox:
  if (RA.w0.obj != RB.w0.obj) static_cast<Box*>(RA.w0.obj)->assignFrom(*static_cast<Box*>(RB.w0.obj));
  NEXT();
L_Take:
  moveReg(RA, RB);
  RB = Reg{};
  NEXT();
L_TakeR: {
  Object* old = RA.w0.obj;
  moveReg(RA, RB);
  RB = Reg{};
  g.boxes.drop(old);
  NEXT();
}
L_TakeI: {
  Reg old;
  moveReg(old, RA);
  moveReg(RA, RB);
  RB = Reg{};
  ifaceRelease(old);
  NEXT();
}
L_LoadInt:
  RA.w0.i = ip->sbx();
  NEXT_KEEP();
L_LoadK:
  RA = P->consts[ip->bx()];
  NEXT_KEEP();
L_LoadKRef:
  regSetRef(RA, P->consts[ip->bx()].w0.obj);
  NEXT();
L_InitKRef: {
  Object* o = P->consts[ip->bx()].w0.obj;
  govalue::retainObj(o);
  RA.w0.obj = o;
  RA.w1.u = 0;
  NEXT();
}
L_LoadKB:
  RA.w0 = P->consts[ip->bx()].w0;
  NEXT_KEEP();
L_Zero: {
  const Type* t = P->types[ip->b];
  if (!t->isBoxedValue()) [[likely]] {
    // One or two words (a nil error, an empty string...): release, then all zero bits.
    if (t->kind() == govalue::Kind::Interface) {
      ifaceRelease(RA);
    } else if (t->hasRefs()) {
      govalue::releaseObj(RA.w0.obj);
    }
    RA = Reg{};
    NEXT();
  }
  if (t->contentWords() >= kLargeLocalWords) [[unlikely]] chargeLargeLocal(g, t);
  govalue::destroyWords(t, &RA.w0);
  govalue::zeroWords(t, &RA.w0);
  NEXT();
}
L_Clear:
  RA = Reg{};
  NEXT_KEEP();

  // ---- integers ----
// An integer result also stays in `chain` for the instruction after it (fusion.h: Chained);
// the L_C_ handlers take their A, B or C operand from there.
#define INT_RESULT(v)     \
  do {                    \
    chain = (v);          \
    RA.w0.u = chain;      \
    NEXT_KEEP();          \
  } while (0)
#define INT_BINARY(name, OP)           \
  L_##name:                            \
  INT_RESULT(OP(RB.w0.u, RC.w0.u));    \
  L_C_##name##B:                       \
  INT_RESULT(OP(chain, RC.w0.u));      \
  L_C_##name##C:                       \
  INT_RESULT(OP(RB.w0.u, chain));
#define INT_UNARY(name, OP)  \
  L_##name:                  \
  INT_RESULT(OP(RB.w0.u));   \
  L_C_##name##B:             \
  INT_RESULT(OP(chain));
#define ADD_(x, y) ((x) + (y))
#define SUB_(x, y) ((x) - (y))
#define MUL_(x, y) ((x) * (y))
#define AND_(x, y) ((x) & (y))
#define OR_(x, y) ((x) | (y))
#define XOR_(x, y) ((x) ^ (y))
#define ANDNOT_(x, y) ((x) & ~(y))
#define ADDK_(x) ((x) + uint64_t(int64_t(ip->sc())))
#define MULK_(x) ((x) * uint64_t(int64_t(ip->sc())))
#define ANDK_(x) ((x) & uint64_t(int64_t(ip->sc())))
#define SHLK_(x) ((x) << ip->c)
#define SHRK_(x) uint64_t(int64_t(x) >> ip->c)
#define SHRUK_(x) ((x) >> ip->c)
#define SEXT8_(x) uint64_t(int64_t(int8_t(x)))
#define SEXT16_(x) uint64_t(int64_t(int16_t(x)))
#define SEXT32_(x) uint64_t(int64_t(int32_t(x)))
#define ZEXT8_(x) uint64_t(uint8_t(x))
#define ZEXT16_(x) uint64_t(uint16_t(x))
#define ZEXT32_(x) uint64_t(uint32_t(x))
  INT_BINARY(AddI, ADD_)
  INT_BINARY(SubI, SUB_)
  INT_BINARY(MulI, MUL_)
  INT_BINARY(And, AND_)
  INT_BINARY(Or, OR_)
  INT_BINARY(Xor, XOR_)
  INT_BINARY(AndNot, ANDNOT_)
  INT_UNARY(AddIK, ADDK_)
  INT_UNARY(MulIK, MULK_)
  INT_UNARY(AndIK, ANDK_)
  INT_UNARY(ShlIK, SHLK_)
  INT_UNARY(ShrIK, SHRK_)
  INT_UNARY(ShrUK, SHRUK_)
  INT_UNARY(Sext8, SEXT8_)
  INT_UNARY(Sext16, SEXT16_)
  INT_UNARY(Sext32, SEXT32_)
  INT_UNARY(Zext8, ZEXT8_)
  INT_UNARY(Zext16, ZEXT16_)
  INT_UNARY(Zext32, ZEXT32_)
#undef INT_BINARY
#undef INT_UNARY
#undef ADD_
#undef SUB_
#undef MUL_
#undef AND_
#undef OR_
#undef XOR_
#undef ANDNOT_
#undef ADDK_
#undef MULK_
#undef ANDK_
#undef SHLK_
#undef SHRK_
#undef SHRUK_
#undef SEXT8_
#undef SEXT16_
#undef SEXT32_
#undef ZEXT8_
#undef ZEXT16_
#undef ZEXT32_
L_DivI: {
  int64_t d = RC.w0.i;
  if (d == 0) [[unlikely]] panicDivide();
  RA.w0.i = d == -1 ? int64_t(0 - RB.w0.u) : RB.w0.i / d;
  NEXT_KEEP();
}
L_RemI: {
  int64_t d = RC.w0.i;
  if (d == 0) [[unlikely]] panicDivide();
  RA.w0.i = d == -1 ? 0 : RB.w0.i % d;
  NEXT_KEEP();
}
L_DivU:
  if (RC.w0.u == 0) [[unlikely]] panicDivide();
  RA.w0.u = RB.w0.u / RC.w0.u;
  NEXT_KEEP();
L_RemU:
  if (RC.w0.u == 0) [[unlikely]] panicDivide();
  RA.w0.u = RB.w0.u % RC.w0.u;
  NEXT_KEEP();
L_Shl:
  RA.w0.i = shiftLeft(RB.w0.u, RC.w0.u);
  NEXT_KEEP();
L_ShrI:
  RA.w0.i = shiftRightSigned(RB.w0.i, RC.w0.u);
  NEXT_KEEP();
L_ShrU:
  RA.w0.i = shiftRightUnsigned(RB.w0.u, RC.w0.u);
  NEXT_KEEP();
L_CheckShift:
  if (RA.w0.i < 0) [[unlikely]] panicNegativeShift();
  NEXT_KEEP();
L_NegI:
  RA.w0.u = 0 - RB.w0.u;
  NEXT_KEEP();
L_Not:
  RA.w0.u = ~RB.w0.u;
  NEXT_KEEP();
L_LNot:
  RA.w0.u = RB.w0.u == 0;
  NEXT_KEEP();

  // ---- floats ----
L_AddF:
  RA.w0.f = RB.w0.f + RC.w0.f;
  NEXT_KEEP();
L_SubF:
  RA.w0.f = RB.w0.f - RC.w0.f;
  NEXT_KEEP();
L_MulF:
  RA.w0.f = RB.w0.f * RC.w0.f;
  NEXT_KEEP();
L_DivF:
  RA.w0.f = RB.w0.f / RC.w0.f;
  NEXT_KEEP();
L_NegF:
  RA.w0.f = -RB.w0.f;
  NEXT_KEEP();
L_Round32:
  RA.w0.f = double(float(RB.w0.f));
  NEXT_KEEP();
L_I2F:
  RA.w0.f = double(RB.w0.i);
  NEXT_KEEP();
L_U2F:
  RA.w0.f = double(RB.w0.u);
  NEXT_KEEP();
L_F2I:
  RA.w0.i = floatToInt(RB.w0.f);
  NEXT_KEEP();
L_F2U:
  RA.w0.u = floatToUint(RB.w0.f);
  NEXT_KEEP();
L_AddC:
  setCplx(RA, cplx(RB) + cplx(RC));
  NEXT();
L_SubC:
  setCplx(RA, cplx(RB) - cplx(RC));
  NEXT();
L_MulC:
  setCplx(RA, complexMul(cplx(RB), cplx(RC)));
  NEXT();
L_DivC:
  setCplx(RA, complexDiv(cplx(RB), cplx(RC)));
  NEXT();

L_MakeC: {
  Reg r{};
  r.w0 = RB.w0;
  r.w1 = RC.w0;
  RA = r;
  NEXT();
}
L_ImagC:
  RA.w0 = RB.w1;
  NEXT();
L_C64To128: {
  float re, im;
  uint32_t lo = uint32_t(RB.w0.u), hi = uint32_t(RB.w0.u >> 32);
  std::memcpy(&re, &lo, 4);
  std::memcpy(&im, &hi, 4);
  RA.w0.f = re;
  RA.w1.f = im;
  NEXT();
}
L_C128To64: {
  float re = float(RB.w0.f), im = float(RB.w1.f);
  uint32_t lo, hi;
  std::memcpy(&lo, &re, 4);
  std::memcpy(&hi, &im, 4);
  Reg r{};
  r.w0.u = uint64_t(lo) | (uint64_t(hi) << 32);
  RA = r;
  NEXT();
}

  // ---- comparisons ----
L_EqI:
  RA.w0.u = RB.w0.u == RC.w0.u;
  NEXT_KEEP();
L_NeI:
  RA.w0.u = RB.w0.u != RC.w0.u;
  NEXT_KEEP();
L_LtI:
  RA.w0.u = RB.w0.i < RC.w0.i;
  NEXT_KEEP();
L_LeI:
  RA.w0.u = RB.w0.i <= RC.w0.i;
  NEXT_KEEP();
L_LtU:
  RA.w0.u = RB.w0.u < RC.w0.u;
  NEXT_KEEP();
L_LeU:
  RA.w0.u = RB.w0.u <= RC.w0.u;
  NEXT_KEEP();
L_EqF:
  RA.w0.u = RB.w0.f == RC.w0.f;
  NEXT_KEEP();
L_NeF:
  RA.w0.u = RB.w0.f != RC.w0.f;
  NEXT_KEEP();
L_LtF:
  RA.w0.u = RB.w0.f < RC.w0.f;
  NEXT_KEEP();
L_LeF:
  RA.w0.u = RB.w0.f <= RC.w0.f;
  NEXT_KEEP();
L_EqS:
  RA.w0.u = govalue::strView(RB.w0) == govalue::strView(RC.w0);
  NEXT();
L_NeS:
  RA.w0.u = govalue::strView(RB.w0) != govalue::strView(RC.w0);
  NEXT();
L_LtS:
  RA.w0.u = govalue::strView(RB.w0) < govalue::strView(RC.w0);
  NEXT();
L_LeS:
  RA.w0.u = govalue::strView(RB.w0) <= govalue::strView(RC.w0);
  NEXT();
L_EqT:
  RA.w0.u = typedEqual(XT, RB, RC);
  NEXT2();

  // ---- branches ----
L_Jmp:
  ip = ip + 1 + ip->sbx();
  DISPATCH_KEEP();
L_Loop:
  if (stopFlag->load(std::memory_order_relaxed)) [[unlikely]] g.throwStopped();
  ip = ip + 1 + ip->sbx();
  DISPATCH_KEEP();
// A taken jump backwards closes a loop: it checks for cancellation.
#define TAKE_JUMP(off)                                                                  \
  do {                                                                                  \
    const int32_t o_ = (off);                                                           \
    if (o_ < 0 && stopFlag->load(std::memory_order_relaxed)) [[unlikely]] g.throwStopped(); \
    ip = ip + 1 + o_;                                                                   \
    DISPATCH_KEEP();                                                                    \
  } while (0)
L_JmpIf:
  if (RA.w0.u) TAKE_JUMP(ip->sbx());
  NEXT();
L_JmpIfNot:
  if (!RA.w0.u) TAKE_JUMP(ip->sbx());
  NEXT();
#define COND_JUMP(cond)       \
  if (cond) TAKE_JUMP(ip->sc()); \
  NEXT_KEEP();
#define KI (P->consts[ip->b].w0.i)
// Compare-and-branch on two registers, or with A or B from the chain register.
#define INT_JUMP(name, CMP)                      \
  L_##name:                                      \
  COND_JUMP(CMP(RA.w0.i, RB.w0.i))               \
  L_C_##name##A:                                 \
  COND_JUMP(CMP(int64_t(chain), RB.w0.i))        \
  L_C_##name##B:                                 \
  COND_JUMP(CMP(RA.w0.i, int64_t(chain)))
#define INT_JUMP_K(name, CMP)                    \
  L_##name:                                      \
  COND_JUMP(CMP(RA.w0.i, KI))                    \
  L_C_##name##A:                                 \
  COND_JUMP(CMP(int64_t(chain), KI))
#define LT_(x, y) ((x) < (y))
#define LE_(x, y) ((x) <= (y))
#define GT_(x, y) ((x) > (y))
#define GE_(x, y) ((x) >= (y))
#define EQ_(x, y) ((x) == (y))
#define NE_(x, y) ((x) != (y))
  INT_JUMP(JLtI, LT_)
  INT_JUMP(JLeI, LE_)
  INT_JUMP(JEqI, EQ_)
  INT_JUMP(JNeI, NE_)
  INT_JUMP_K(JLtIK, LT_)
  INT_JUMP_K(JLeIK, LE_)
  INT_JUMP_K(JGtIK, GT_)
  INT_JUMP_K(JGeIK, GE_)
  INT_JUMP_K(JEqIK, EQ_)
  INT_JUMP_K(JNeIK, NE_)
#undef INT_JUMP
#undef INT_JUMP_K
#undef LT_
#undef LE_
#undef GT_
#undef GE_
#undef EQ_
#undef NE_
L_JLtF:
  COND_JUMP(RA.w0.f < RB.w0.f)
L_JNLtF:
  COND_JUMP(!(RA.w0.f < RB.w0.f))
// i++ and a jump back while i < limit: a loop's back edge, which checks for cancellation.
#define FOR_LOOP(limit)                                                               \
  {                                                                                   \
    const int64_t i_ = int64_t(RA.w0.u + 1);  /* wraps as Go does */                  \
    RA.w0.i = i_;                                                                     \
    if (i_ < (limit)) {                                                               \
      if (stopFlag->load(std::memory_order_relaxed)) [[unlikely]] g.throwStopped();   \
      ip = ip + 1 + ip->sc();                                                         \
      DISPATCH_KEEP();                                                                \
    }                                                                                 \
    NEXT_KEEP();                                                                      \
  }
L_ForLoopI:
  FOR_LOOP(RB.w0.i)
L_ForLoopIK:
  FOR_LOOP(KI)
L_ForLoopLen:
  FOR_LOOP(RB.w0.obj ? sliceOf(RB)->len() : 0)
L_ForLoopLenS:
  FOR_LOOP(RB.w0.obj ? int64_t(static_cast<StrObj*>(RB.w0.obj)->size()) : 0)
#undef FOR_LOOP
L_JRedeclared:
  COND_JUMP(P->funcs[ip->a]->redeclared.load(std::memory_order_relaxed))

  // ---- superinstructions (fusion.h): each step moves ip to the instruction it runs ----
// Jumps when the byte b compares with the constant of the JEqIK or JNeIK at ip as it asks.
// Jumps when the byte b equals the constant of the JEqIK (EQ) or JNeIK at ip as it asks.
#define BYTE_JUMP(b, EQ)                          \
  if ((int64_t(b) == KI) == (EQ)) TAKE_JUMP(ip->sc()); \
  NEXT_KEEP();
#define ELEM_BYTE_JUMP(EQ)                                     \
  {                                                            \
    const Word w = borrowElem(base, *ip);                      \
    chain = 0; /* borrowElem may call out (see DISPATCH) */    \
    RA.w0 = w;                                                 \
    ++ip;                                                      \
    const uint64_t b = byteAt(w, ip->c);                       \
    RA.w0.u = b;                                               \
    ++ip;                                                      \
    BYTE_JUMP(b, EQ)                                           \
  }
#define INDEX_BYTE_JUMP(index, EQ)                 \
  {                                                \
    const uint64_t b = byteAt(RB.w0, (index));     \
    RA.w0.u = b;                                   \
    ++ip;                                          \
    BYTE_JUMP(b, EQ)                               \
  }
L_ElemByte: {
  const Word w = borrowElem(base, *ip);
  RA.w0 = w;
  ++ip;
  RA.w0.u = byteAt(w, ip->c);
  NEXT();
}
L_ElemByteJump:
  ELEM_BYTE_JUMP(true)
L_ElemByteJumpNe:
  ELEM_BYTE_JUMP(false)
L_ByteJump:
  INDEX_BYTE_JUMP(RC.w0.i, true)
L_ByteJumpNe:
  INDEX_BYTE_JUMP(RC.w0.i, false)
L_ByteKJump:
  INDEX_BYTE_JUMP(ip->c, true)
L_ByteKJumpNe:
  INDEX_BYTE_JUMP(ip->c, false)
#undef BYTE_JUMP
#undef ELEM_BYTE_JUMP
#undef INDEX_BYTE_JUMP
// The ForLoopLen i, s at ip closes a loop whose head (SlGetRB x, s, i; IndexSK b, x, k; JEqIK or
// JNeIK b) tests a byte of each element. Iterations that the test sends straight back run here,
// with the counter, the slice, its length, k and the constant in machine registers; i, x and b
// are written back as control leaves. The element leaves by the head instead when it is too
// short (the head panics) or may not be lent (the head counts it); in between, nothing of this
// goroutine runs, so the element read stays as alive as it was.
#define SCAN_ELEM_BYTES(BACK_ON_EQUAL)                                                              \
  for (;;) {                                                                                       \
    i = int64_t(uint64_t(i) + 1); /* wraps as Go does */                                          \
    if (i >= n) [[unlikely]] {                                                                     \
      counter.w0.i = i;                                                                            \
      NEXT_KEEP();                                                                                 \
    }                                                                                              \
    if (stop->load(std::memory_order_relaxed)) [[unlikely]] {                                      \
      counter.w0.i = i;                                                                            \
      g.throwStopped();                                                                            \
    }                                                                                              \
    w = elems[i];                                                                                  \
    str = static_cast<const StrObj*>(w.obj);                                                       \
    if (govalue::slotsShared() || !str || k >= str->size()) [[unlikely]] break;                    \
    b = uint8_t(str->data()[k]);                                                                   \
    if ((int64_t(b) == c) != (BACK_ON_EQUAL)) [[unlikely]] break;                                  \
  }
L_LoopElemByteJump: {
  const Instr* const head = ip + 1 + ip->sc();
  const Instr& test = head[2];
  const Instr* const taken = head + 3 + test.sc();
  const Instr* const onEqual = test.op == Op::JEqIK ? taken : head + 3;
  const Instr* const onOther = test.op == Op::JEqIK ? head + 3 : taken;
  const int64_t c = P->consts[test.b].w0.i;
  const uint64_t k = head[1].c;
  const std::atomic<int>* const stop = stopFlag;
  Reg& counter = RA;
  const SliceObj* const s = sliceOf(RB);
  const int64_t n = s ? s->len() : 0;
  const Word* const elems = s ? s->ptr() : nullptr;
  int64_t i = counter.w0.i;
  Word w{};
  const StrObj* str = nullptr;
  uint64_t b = 0;
  if (onEqual == ip) {
    SCAN_ELEM_BYTES(true)
  } else {
    SCAN_ELEM_BYTES(false)
  }
  counter.w0.i = i;
  if (govalue::slotsShared() || !str || k >= str->size() || !str->ownedByCallingThread()) [[unlikely]] {
    ip = head;
    DISPATCH_KEEP();
  }
  base[head[0].a].w0 = w;
  base[head[1].a].w0.u = b;
  ip = int64_t(b) == c ? onEqual : onOther;
  DISPATCH_KEEP();
}
#undef SCAN_ELEM_BYTES


  // ---- strings ----
L_Concat:
  stringConcat(RA, RB, RC);
  NEXT();
L_LenS:
  RA.w0.i = RB.w0.obj ? int64_t(static_cast<StrObj*>(RB.w0.obj)->size()) : 0;
  NEXT_KEEP();
L_IndexS:
  RA.w0.u = byteAt(RB.w0, RC.w0.i);
  NEXT_KEEP();
L_IndexSK:
  RA.w0.u = byteAt(RB.w0, ip->c);
  NEXT_KEEP();
L_SliceS:
  stringSlice(RA, RB, RC.w0.i, base[ip->c + 1].w0.i);
  NEXT();
L_RuneAt:
  runeAt(&RA, RB, RC.w0.i);
  NEXT();
L_Conv:
  convert(ConvKind(ip->c), XT, RA, RB);
  NEXT2();

  // ---- slices and arrays ----
L_MakeSlice:
  makeSlice(RA, P->types[ip->c], RB.w0.i, base[ip->b + 1].w0.i);
  collectCyclesIfDue();
  NEXT();
L_LenSl:
  RA.w0.i = RB.w0.obj ? sliceOf(RB)->len() : 0;
  NEXT_KEEP();
L_CapSl:
  RA.w0.i = RB.w0.obj ? sliceOf(RB)->cap() : 0;
  NEXT_KEEP();
// Element reads and writes come in the four value forms W, R, I and T (see opcodes.h);
// ELEM(words) is the address of the element, bounds checked.
#define GET_FAMILY(name, ELEM)                                \
  L_##name##W:                                                \
  RA.w0 = *ELEM(1);                                           \
  NEXT_KEEP();                                                \
  L_##name##R:                                                \
  regLoadRef(RA, ELEM(1));                                    \
  NEXT();                                                     \
  L_##name##I:                                                \
  regSetIface(RA, ELEM(2));                                   \
  NEXT();                                                     \
  L_##name##T : {                                             \
    const Type* t_ = XT;                                      \
    regSetTyped(t_, RA, ELEM(t_->valueWords()));              \
    NEXT2();                                                  \
  }
#define SET_FAMILY(name, ELEM)                                \
  L_##name##W:                                                \
  *ELEM(1) = RC.w0;                                           \
  NEXT_KEEP();                                                \
  L_##name##R:                                                \
  storeRef(ELEM(1), RC.w0.obj);                               \
  NEXT();                                                     \
  L_##name##I:                                                \
  govalue::assignWords(govalue::types::Any(), ELEM(2), &RC.w0); \
  NEXT();                                                     \
  L_##name##T : {                                             \
    const Type* t_ = XT;                                      \
    govalue::assignWords(t_, ELEM(t_->valueWords()), &RC.w0); \
    NEXT2();                                                  \
  }
#define SLICE_GET(words) sliceElem(RB, RC.w0.i, words)
#define SLICE_SET(words) sliceElem(RA, RB.w0.i, words)
#define ARRAY_GET(words) arrayElem(RB, RC.w0.i, words)
#define ARRAY_SET(words) arrayElem(RA, RB.w0.i, words)
  GET_FAMILY(SlGet, SLICE_GET)
  SET_FAMILY(SlSet, SLICE_SET)
  GET_FAMILY(AGet, ARRAY_GET)
  SET_FAMILY(ASet, ARRAY_SET)
#undef SLICE_GET
#undef SLICE_SET
#undef ARRAY_GET
#undef ARRAY_SET
#undef GET_FAMILY
#undef SET_FAMILY
L_SlGetRB:
  RA.w0 = borrowElem(base, *ip);
  NEXT();
// An element write of an array whose writes are tracked: R[X.A] holds the range
// [w0, w1) of the elements written since the array was zero.
L_ASetWTracked: {
  const int64_t i = RB.w0.i;
  *arrayElem(RA, i, 1) = RC.w0;
  Reg& written = base[ip[1].a];
  written.w0.u = std::min(written.w0.u, uint64_t(i));
  written.w1.u = std::max(written.w1.u, uint64_t(i) + 1);
  NEXT2();
}
L_Reslice:
  reslice(RA, RB, &RC, ip[1].c, ip[1].b, XT);
  NEXT2();
L_Append: {
  const Type* t = XT;
  appendOne(RA, &RB.w0, t);
  collectCyclesIfDue();
  NEXT2();
}
L_AppendSl:
  appendMany(RA, RB, XT, ip[1].b == 1);
  collectCyclesIfDue();
  NEXT2();
L_Copy:
  RA.w0.i = copyElems(RB, RC, ip[1].b == 1);
  NEXT2();

  // ---- records and pointers ----
L_NewBox: {
  // C is set when linked for records of plain words, which the goroutine's pool serves.
  const Type* t = P->types[ip->b];
  if (t->contentWords() >= kLargeLocalWords) [[unlikely]] chargeLargeLocal(g, t);
  Object* b;
  if (ip->c) {
    // A box of t that the register alone holds is as good as a new one (r = Rect{...}).
    Object* held = RA.w0.obj;
    if (held && held->objKind() == govalue::ObjKind::Box && held->unique()) {
      auto* box = static_cast<Box*>(held);
      if (box->type() == t && box->form() != Box::Form::Items) {
        BoxPool::clearWords(box->data(), box->words());
        NEXT();
      }
    }
    b = g.boxes.makeZero(t);
  } else {
    b = Box::makeValue(t);
    b->retain();
  }
  Object* old = RA.w0.obj;
  RA.w0.obj = b;
  g.boxes.drop(old);
  collectCyclesIfDue();
  NEXT();
}
// NewBox of a record whose fields are all held inline, some not plain words: a box the
// register alone holds returns to the zero value by releasing its fields.
L_NewBoxInline: {
  const Type* t = P->types[ip->b];
  Object* held = RA.w0.obj;
  if (held && held->objKind() == govalue::ObjKind::Box && held->unique() && static_cast<Box*>(held)->type() == t) {
    resetInlineFields(static_cast<Box*>(held));
    NEXT();
  }
  // Otherwise a new box, as NewBox makes one (C is 0 for these records).
  goto L_NewBox;
}
L_ZeroArray: {
  const Type* t = P->types[ip->b];
  if (t->contentWords() >= kLargeLocalWords) [[unlikely]] chargeLargeLocal(g, t);
  Object* old = RA.w0.obj;
  RA.w0.obj = nullptr;
  g.zeroedArrays.give(old, RC.w0.u, RC.w1.u);
  RA.w0.obj = g.zeroedArrays.take(t);
  RC.w0.u = UINT64_MAX;
  RC.w1.u = 0;
  collectCyclesIfDue();
  NEXT();
}
L_RecycleArray: {
  Object* old = RA.w0.obj;
  RA.w0.obj = nullptr;
  g.zeroedArrays.give(old, RB.w0.u, RB.w1.u);
  NEXT();
}
L_NewCell: {
  const Type* t = P->types[ip->b];
  Object* b = t->isBoxedValue() ? Box::makeValue(t) : Box::makeItems(t, 1);
  b->retain();
  putNew(RA, b);
  collectCyclesIfDue();
  NEXT();
}
L_GetFW:
  RA.w0 = boxOf(RB)->data()[ip->c];
  NEXT_KEEP();
L_GetFR:
  regLoadRef(RA, boxOf(RB)->data() + ip->c);
  NEXT();
L_GetFI:
  regSetIface(RA, boxOf(RB)->data() + ip->c);
  NEXT();
L_GetFT:
  regSetTyped(XT, RA, boxOf(RB)->data() + ip->c);
  NEXT2();
L_GetFB:
  RA.w0 = boxOf(RB)->data()[ip->c];
  NEXT();
L_SetFW:
  boxOf(RA)->data()[ip->b] = RC.w0;
  NEXT_KEEP();
L_SetFR:
  storeRef(boxOf(RA)->data() + ip->b, RC.w0.obj);
  NEXT();
L_SetFI:
  govalue::assignWords(govalue::types::Any(), boxOf(RA)->data() + ip->b, &RC.w0);
  NEXT();
L_SetFT:
  govalue::assignWords(XT, boxOf(RA)->data() + ip->b, &RC.w0);
  NEXT2();
// The word a pointer register points at; only a pointer into something other than a record
// box calls out (and then clears `chain`, see DISPATCH).
#define WORD_TARGET(r)                                                         \
  ({                                                                           \
    Object* p_ = (r).w0.obj;                                                   \
    if (!p_) [[unlikely]] panicNilDeref();                                     \
    Word* t_;                                                                  \
    if (p_->objKind() == govalue::ObjKind::Box) [[likely]] {                   \
      t_ = static_cast<Box*>(p_)->data();                                      \
    } else {                                                                   \
      t_ = govalue::pointerTarget(p_);                                         \
      chain = 0;                                                               \
    }                                                                          \
    t_;                                                                        \
  })
L_LoadW:
  RA.w0 = *WORD_TARGET(RB);
  NEXT_KEEP();
L_LoadR:
  regLoadRef(RA, targetOf(RB));
  NEXT();
L_LoadI:
  regSetIface(RA, targetOf(RB));
  NEXT();
L_LoadT: {
  const Type* t = XT;
  if (t->isBoxedValue()) {
    // A pointer to a record or array is its box.
    Word w;
    w.obj = boxOf(RB);
    regSetTyped(t, RA, &w);
  } else {
    regSetTyped(t, RA, targetOf(RB));
  }
  NEXT2();
}
L_StoreW:
  *WORD_TARGET(RA) = RB.w0;
  NEXT_KEEP();
L_StoreR:
  storeRef(targetOf(RA), RB.w0.obj);
  NEXT();
L_StoreI:
  govalue::assignWords(govalue::types::Any(), targetOf(RA), &RB.w0);
  NEXT();
L_StoreT: {
  const Type* t = XT;
  if (t->isBoxedValue()) {
    Box* dst = boxOf(RA);
    if (dst != RB.w0.obj) dst->assignFrom(*static_cast<Box*>(RB.w0.obj));
  } else {
    govalue::assignWords(t, targetOf(RA), &RB.w0);
  }
  NEXT2();
}
L_AddrF:
  addressOfWord(RA, boxOf(RB), ip->c);
  NEXT();
L_AddrSl: {
  SliceObj* s = sliceOf(RB);
  int64_t n = s ? s->len() : 0;
  int64_t i = RC.w0.i;
  if (uint64_t(i) >= uint64_t(n)) [[unlikely]] panicIndex(i, n);
  addressOfWord(RA, s->backing(), uint32_t(s->at(i) - s->backing()->data()));
  NEXT();
}
L_AddrA: {
  Box* b = boxOf(RB);
  int64_t n = int64_t(b->count());
  int64_t i = RC.w0.i;
  if (uint64_t(i) >= uint64_t(n)) [[unlikely]] panicIndex(i, n);
  addressOfWord(RA, b, uint32_t(i * b->type()->underlying()->elem()->valueWords()));
  NEXT();
}
L_NilCheck:
  if (!RA.w0.obj) [[unlikely]] panicNilDeref();
  NEXT_KEEP();

  // ---- maps ----
L_MakeMap:
  makeMap(RA, P->types[ip->b]);
  collectCyclesIfDue();
  NEXT();
L_MapGet:
  mapGet(RA, RB, RC, XT, nullptr);
  NEXT2();
L_MapGet2: {
  bool found = false;
  mapGet(RA, RB, RC, XT, &found);
  base[ip->a + 1].w0.u = found;
  NEXT2();
}
L_MapSet:
  mapSet(RA, RB, RC);
  NEXT();
L_MapDel:
  mapDelete(RA, RB);
  NEXT();
L_LenMap:
  RA.w0.i = RB.w0.obj ? int64_t(reinterpret_cast<govalue::MapObj*>(RB.w0.obj)->size()) : 0;
  NEXT();
L_MapNext:
  if (mapNext(&RA, RB, RC)) NEXT2();
  NEXT();

  // ---- functions and calls ----
L_Closure: {
  putNew(RA, makeClosure(g, *P, ip->bx(), CL, base));
  collectCyclesIfDue();
  NEXT();
}
L_Upval: {
  const Closure::Upvalue& u = CL->upvals[ip->b];
  if (u.ref) {
    regSetRef(RA, u.word.obj);
  } else {
    RA.w0 = u.word;
  }
  NEXT();
}
L_UpvalB:
  RA.w0 = CL->upvals[ip->b].word;
  NEXT_KEEP();
L_UpvalLoadW:
  RA.w0 = CL->upvals[ip->b].word;
  RC.w0 = *WORD_TARGET(RA);
  NEXT_KEEP();
L_FuncRef:
  regSetRef(RA, functionValue(g, *P->funcs[ip->bx()]));
  NEXT();
L_Call: {
  const Proto* callee = P->funcs[ip->bx()]->proto.load(std::memory_order_acquire);
  if (!callee) [[unlikely]] panicPlain("call of function " + P->funcs[ip->bx()]->name + " that has no body");
  ENTER(callee, base + ip->a, nullptr);
}
L_CallB: {
  const Proto* callee = P->funcs[ip->bx()]->proto.load(std::memory_order_acquire);
  if (!callee) [[unlikely]] panicPlain("call of function " + P->funcs[ip->bx()]->name + " that has no body");
  Reg* nb = base + ip->a;
  if (callee->borrowsReceiver) ENTER_OWNING(callee, nb, nullptr, nullptr);
  // A later body of the method (a redeclaration) owns its receiver and may change it: a copy.
  nb[0].w0.obj = g.boxes.copyOf(*static_cast<Box*>(nb[0].w0.obj));
  ENTER(callee, nb, nullptr);
}
L_CallBP: {
  const Proto* callee = P->funcs[ip->bx()]->proto.load(std::memory_order_acquire);
  if (!callee) [[unlikely]] panicPlain("call of function " + P->funcs[ip->bx()]->name + " that has no body");
  Reg* nb = base + ip->a;
  if (callee->borrowsReceiver) ENTER_OWNING(callee, nb, nullptr, nullptr);
  // A later body of the method owns its receiver: a reference of its own.
  govalue::retainObj(nb[0].w0.obj);
  ENTER(callee, nb, nullptr);
}
L_CallV: {
  auto* fn = static_cast<govalue::FuncObj*>(RB.w0.obj);
  if (!fn) [[unlikely]] panicNilDeref();
  if (Closure::is(fn) && static_cast<Closure*>(fn)->madeBy(g.runtime())) {
    // The caller's register keeps the closure alive for the call.
    auto* c = static_cast<Closure*>(fn);
    ENTER_RESULT(c->proto(), base + ip->a, c);
  }
  callFuncObjOnWindow(g, fn, base + ip->a);
  if (ip->c) base[ip->c - 1].w0 = RA.w0;
  NEXT();
}
L_CallN: {
  const Native& n = P->natives[ip->bx()];
  n.fn(g, base + ip->a, n.data);
  NEXT();
}
L_CallI: {
  Reg& r = RA;
  const Type* dyn = r.w0.type;
  if (!dyn) [[unlikely]] panicNilDeref();
  const MethodSite& site = *P->methodSites[ip->b];
  const MethodSite::Entry* e = siteEntry(site, dyn);
  const govalue::Method* m = e->method;
  govalue::FuncObj* fn = m->impl.get();
  if (fn == e->impl && e->movesPayload) {
    r.w0 = r.w1;
    r.w1.u = 0;
  } else {
    ifaceToReceiver(r, m);
  }
  if (fn == e->impl && e->proto) ENTER_RESULT(e->proto, base + ip->a, nullptr);
  if (Closure::is(fn) && static_cast<Closure*>(fn)->madeBy(g.runtime())) {
    ENTER_RESULT(static_cast<Closure*>(fn)->proto(), base + ip->a, nullptr);
  }
  callFuncObjOnWindow(g, fn, base + ip->a);
  if (ip->c) base[ip->c - 1].w0 = RA.w0;
  NEXT();
}
L_Bind:
  regSetRef(RA, bindReceiver(static_cast<govalue::FuncObj*>(RC.w0.obj), XT, RB));
  NEXT2();
L_BindI: {
  const Type* dyn = RB.w0.type;
  if (!dyn) [[unlikely]] panicNilDeref();
  const MethodSite& site = *P->methodSites[ip->c];
  const govalue::Method* m = resolveMethod(site, dyn);
  if (dyn->kind() == govalue::Kind::Pointer && !m->pointerReceiver) {
    Reg p{};
    p.w0 = RB.w1;
    regSetRef(RA, bindThroughPointer(m->impl.get(), dyn, p));
    NEXT();
  }
  Reg recv = RB;
  if (govalue::payloadIsRef(dyn)) govalue::retainObj(recv.w1.obj);
  ifaceToReceiver(recv, m);
  const Type* rt = m->pointerReceiver || dyn->kind() != govalue::Kind::Pointer ? dyn : dyn->elem();
  regSetRef(RA, bindReceiver(m->impl.get(), rt, recv));
  govalue::destroyWords(rt, &recv.w0);
  NEXT();
}
// A leaf returns to the caller kept in locals, unless it runs as the entry frame of run().
#define LEAF_RETURN()                                          \
  do {                                                         \
    const Reg* const cb_ = base;                               \
    P = leafCallerP;                                           \
    base = leafCallerBase;                                     \
    CL = leafCallerCL;                                         \
    ip = leafResume;                                           \
    leafResume = nullptr;                                      \
    if (leafResultTo) base[leafResultTo - 1].w0 = cb_[0].w0;   \
    if (Object* o_ = leafOwned.object) {                       \
      leafOwned.object = nullptr;                              \
      g.boxes.drop(o_);                                        \
      chain = 0;                                               \
    }                                                          \
    DISPATCH_KEEP();                                           \
  } while (0)
L_LeafExit:
  return;
L_RetLeafOne:
  if (!leafResume) goto L_RetOnePlain;
  moveReg(base[0], base[ip->a]);
  LEAF_RETURN();
L_RetLeafN:
  if (!leafResume) goto L_RetPlain;
  for (uint16_t i = 0, a = ip->a, n = ip->b; i < n; ++i) moveReg(base[i], base[a + i]);
  LEAF_RETURN();
#undef LEAF_RETURN
L_RetOnePlain:
  moveReg(base[0], base[ip->a]);
  FINISH_RETURN(base);
L_RetPlain:
L_Ret: {
  const uint16_t a = ip->a, n = ip->b;
  if (!P->hasCleanup) {
    // Nothing to release: results move down, the frame pops.
    for (uint16_t i = 0; i < n; ++i) moveReg(base[i], base[a + i]);
    FINISH_RETURN(base);
  }
  if (ip->c == 0) {
    // No result is in a register the frame releases (link() checked): release, then
    // move the results down. The registers are not cleared: the frame is gone.
    for (uint16_t r : P->cleanup.refs) g.boxes.drop(base[r].w0.obj);
    if (!P->cleanup.ifaces.empty()) [[unlikely]] {
      for (uint16_t r : P->cleanup.ifaces) ifaceRelease(base[r]);
    }
    for (uint16_t i = 0; i < n; ++i) moveReg(base[i], base[a + i]);
  } else {
    Reg small[8];
    std::vector<Reg> big;
    Reg* tmp = small;
    if (n > 8) {
      big.resize(n);
      tmp = big.data();
    }
    for (uint16_t i = 0; i < n; ++i) {
      moveReg(tmp[i], base[a + i]);
      base[a + i] = Reg{};
    }
    // Inline for the common frame that holds only one-word references.
    for (uint16_t r : P->cleanup.refs) {
      g.boxes.drop(base[r].w0.obj);
      base[r].w0.obj = nullptr;
    }
    if (!P->cleanup.ifaces.empty()) [[unlikely]] {
      for (uint16_t r : P->cleanup.ifaces) {
        ifaceRelease(base[r]);
        base[r] = Reg{};
      }
    }
    for (uint16_t i = 0; i < n; ++i) moveReg(base[i], tmp[i]);
  }
  FINISH_RETURN(base);
}
L_RunDefers: {
  const size_t depth = g.frames.size();
  while (!g.defers.empty() && g.defers.back().depth == depth) {
    DeferRecord d = std::move(g.defers.back());
    g.defers.pop_back();
    if (!d.fn) panicNilDeref();
    callFunc(g, *d.fn, d.args);
  }
  NEXT();
}
L_Go:
  {
    auto* fn = static_cast<govalue::FuncObj*>(RB.w0.obj);
    if (!fn) [[unlikely]] panicNilDeref();  // Go: "go of nil func value"
    govalue::Ref<govalue::FuncObj> keep(fn);
    std::vector<govalue::Value> args = takeArguments(fn->signature(), base + ip->a, false);
    g.runtime().spawn(g, std::move(keep), std::move(args));
  }
  NEXT();
L_Defer:
  {
    auto* fn = static_cast<govalue::FuncObj*>(RB.w0.obj);
    govalue::Ref<govalue::FuncObj> keep(fn);
    // A nil function panics when the deferred call runs, not at the defer statement.
    std::vector<govalue::Value> args =
        fn ? takeArguments(fn->signature(), base + ip->a, false) : std::vector<govalue::Value>{};
    g.defers.push_back(DeferRecord{g.frames.size(), std::move(keep), std::move(args)});
  }
  NEXT();
L_Recover:
  {
    // Objects with destructors end before the dispatch jump: a computed goto skips them.
    govalue::Value v;
    if (!g.panics.empty()) {
      PanicRecord& p = g.panics.back();
      if (!p.recovered && !p.goexit && p.deferDepth == g.frames.size() &&
          (g.frames.back().flags & kFrameDeferredByPanic)) {
        p.recovered = true;
        v = p.value;
      }
    }
    ifaceRelease(RA);
    RA = Reg{};
    v.toWords(govalue::types::Any(), &RA.w0);
  }
  NEXT();
L_Panic:
  panicValue(govalue::Value::fromWords(govalue::types::Any(), &RA.w0));

  // ---- interfaces ----
L_ToIface:
  toIface(RA, RB, P->types[ip->c]);
  NEXT();
L_Assert: {
  const Type* t = P->types[ip->c];
  if (RB.w0.type != t) [[unlikely]] panicTypeAssert(nullptr, RB.w0.type, t);
  fromIface(RA, RB, t);
  NEXT();
}
L_AssertOk: {
  const Type* t = P->types[ip->c];
  bool ok = RB.w0.type == t;
  if (ok) {
    fromIface(RA, RB, t);
  } else {
    govalue::destroyWords(t, &RA.w0);
    govalue::zeroWords(t, &RA.w0);
  }
  base[ip->a + 1].w0.u = ok;
  NEXT();
}
L_AssertI: {
  const Type* t = P->types[ip->c];
  const Type* dyn = RB.w0.type;
  if (!dyn) [[unlikely]] panicTypeAssert(nullptr, nullptr, t);
  if (!implementsCached(dyn, t)) [[unlikely]] panicMissingMethod(dyn, t);
  regSetIface(RA, &RB.w0);
  NEXT();
}
L_AssertIOk: {
  const Type* t = P->types[ip->c];
  const Type* dyn = RB.w0.type;
  bool ok = dyn && implementsCached(dyn, t);
  if (ok) {
    regSetIface(RA, &RB.w0);
  } else {
    ifaceRelease(RA);
    RA = Reg{};
  }
  base[ip->a + 1].w0.u = ok;
  NEXT();
}
L_TypeOf:
  RA.w0.type = RB.w0.type;
  NEXT();
L_Implements: {
  const Type* dyn = RB.w0.type;
  RA.w0.u = dyn && implementsCached(dyn, P->types[ip->c]);
  NEXT();
}
L_EqIface:
  RA.w0.u = ifaceEqual(RB, RC);
  NEXT();

  // ---- channels ----
L_MakeChan: {
  const Type* t = P->types[ip->b];
  int64_t n = ip->c == 0xFFFF ? 0 : RC.w0.i;
  Object* ch = ChanObj::make(t, n);
  ch->retain();
  putNew(RA, ch);
  NEXT();
}
L_Send:
  chanSend(g, static_cast<ChanObj*>(RA.w0.obj), &RB.w0);
  NEXT();
L_Recv:
  chanRecv(g, static_cast<ChanObj*>(RB.w0.obj), &RA.w0, nullptr);
  NEXT();
L_RecvOk: {
  bool ok = false;
  chanRecv(g, static_cast<ChanObj*>(RB.w0.obj), &RA.w0, &ok);
  base[ip->a + 1].w0.u = ok;
  NEXT();
}
L_Close:
  chanClose(static_cast<ChanObj*>(RA.w0.obj));
  NEXT();
L_LenCh:
  RA.w0.i = RB.w0.obj ? static_cast<ChanObj*>(RB.w0.obj)->length() : 0;
  NEXT();
L_CapCh:
  RA.w0.i = RB.w0.obj ? static_cast<ChanObj*>(RB.w0.obj)->capacity() : 0;
  NEXT();
L_Select:
  RA.w0.i = selectCases(g, P->selects[ip->b], base);
  NEXT();

  // ---- handlers added after the others: placed last, so that the hot handlers above keep
  // their places in the dispatch code ----
L_LoadB:
  RA.w0 = lentLoad(g, RB);
  NEXT();
L_SlSwap: {
  // s[i], s[j] = s[j], s[i]: i is checked first, as Go checks the left side's index first.
  const Type* t = XT;
  Word* ei = sliceElem(RA, RB.w0.i, t->valueWords());
  Word* ej = sliceElem(RA, RC.w0.i, t->valueWords());
  govalue::swapValues(t, ei, ej);
  NEXT2();
}
// A method called on an interface element of a slice (s[i].M(...)). A leaf method taking the
// payload as it is may borrow it from the element: the leaf stores no reference and calls
// nothing, so only another goroutine could drop the element meanwhile. Otherwise the two
// instructions run as they are.
L_ElemCallI: {
  const Word* e = sliceElem(RB, RC.w0.i, 2);
  const Instr& call = ip[1];
  const MethodSite::Entry* en = e[0].type ? seenEntry(*P->methodSites[call.b], e[0].type) : nullptr;
  if (en && en->leafBody && !RA.w0.type && en->method->impl.get() == en->impl && !govalue::slotsShared()) {
    ++ip;
    Reg* nb = base + ip->a;
    nb->w0 = e[1];
    nb->w1.u = 0;
    ENTER_LEAF(en->leafBody, nb, ip->c);
  }
  goto L_SlGetI;
}
// A field of a record element: s[i].f. The record's box is the element's word.
#define ELEM_FIELD(slice)                                \
  do {                                                   \
    const Word x_ = *sliceElem((slice), RC.w0.i, 1);     \
    RA.w0 = x_;                                          \
    ++ip;                                                \
    if (!x_.obj) [[unlikely]] panicNilDeref();           \
    RA.w0 = static_cast<Box*>(x_.obj)->data()[ip->c];    \
    NEXT();                                              \
  } while (0)
L_ElemField:
  ELEM_FIELD(RB);
L_LentElemField: {
  const Word s = lentLoad(g, RB);
  RA.w0 = s;
  ++ip;
  Reg sr;
  sr.w0 = s;
  ELEM_FIELD(sr);
}
#undef ELEM_FIELD

#undef LOAD_FRAME
#undef DISPATCH
#undef DISPATCH_KEEP
#undef NEXT
#undef NEXT_KEEP
#undef WORD_TARGET
#undef INT_RESULT
#undef NEXT2
#undef RA
#undef RB
#undef RC
#undef XT
#undef ENTER
#undef ENTER_OWNING
#undef ENTER_RESULT
#undef ENTER_FULL
#undef ENTER_LEAF
#undef START_LEAF
#undef RUN_BODY
#undef OWNED_RECEIVER
#undef FINISH_RETURN
#undef COND_JUMP
#undef TAKE_JUMP
#undef KI
}

// Runs the deferred calls of the panicking frames from the top down to
// entryDepth. True when one recovered: the frame then resumes at its recovery
// point. False when the panic must travel on (the frames are gone).
bool handlePanic(Goroutine& g, size_t entryDepth, GoPanic& e) {
  if (!e.recorded) {
    g.panics.push_back(PanicRecord{e.value()});
    g.panics.back().goexit = e.goexit;
    e.recorded = true;
  }
  for (;;) {
    const size_t depth = g.frames.size();
    while (!g.defers.empty() && g.defers.back().depth == depth) {
      DeferRecord d = std::move(g.defers.back());
      g.defers.pop_back();
      size_t mine = g.panics.size();
      g.panics.back().deferDepth = depth + 1;
      try {
        if (!d.fn) panicNilDeref();
        callFunc(g, *d.fn, d.args, kFrameDeferredByPanic);
      } catch (GoPanic& np) {
        // A new panic replaced this one: it is now on top of ours.
        if (!np.recorded) {
          g.panics.push_back(PanicRecord{np.value()});
          np.recorded = true;
        }
        if (g.panics.size() > mine) {
          PanicRecord old = std::move(g.panics[mine - 1]);
          PanicRecord& now = g.panics.back();
          std::vector<AbortedPanic> chain = std::move(old.aborted);
          chain.push_back(AbortedPanic{std::move(old.value), old.recovered});
          for (auto& v : now.aborted) chain.push_back(std::move(v));
          now.aborted = std::move(chain);
          g.panics.erase(g.panics.begin() + long(mine - 1));
        }
        continue;
      }
      if (g.panics.back().recovered) {
        g.panics.pop_back();
        Frame& f = g.frames.back();
        f.pc = f.proto->code.data() + f.proto->recoverPC;
        return true;
      }
      g.panics.back().deferDepth = 0;
    }
    popFrame(g);
    if (g.frames.size() < entryDepth) return false;
  }
}

void unwindTo(Goroutine& g, size_t entryDepth) {
  while (g.frames.size() >= entryDepth) {
    while (!g.defers.empty() && g.defers.back().depth >= g.frames.size()) g.defers.pop_back();
    popFrame(g);
  }
}

}  // namespace

void Proto::link() const {
  std::call_once(linked_, [this] {
    if (!gHandlers) run(nullptr, 0);
    auto& code = const_cast<std::vector<Instr>&>(this->code);
    if (code.empty()) code.push_back(Instr{nullptr, Op::Ret, 0, 0, 0});
    const bool plainFrame = cleanup.refs.empty() && cleanup.ifaces.empty();
    auto* self = const_cast<Proto*>(this);
    self->leaf = plainFrame && recoverPC < 0 && hasOnlyLeafInstructions(*this);
    self->leafClears = leaf && leafReadsUnwrittenRegister(*this);
    const std::vector<bool> entered = entryPoints(code, recoverPC);
    // Instructions run by a superinstruction starting before them: the chain register
    // does not hold what they write.
    size_t fusedUntil = 0;
    for (size_t i = 0; i < code.size(); ++i) {
      Instr& in = code[i];
      in.handler = gHandlers[int(in.op)];
      if (Fused f = fusionAt(code, i); f != Fused::None) {
        in.handler = gHandlers[kFusedBase + int(f) - 1];
        fusedUntil = i + fusedLength(f);
      } else if (i > 0 && !entered[i] && i - 1 >= fusedUntil) {
        if (Chained c = chainedForm(code[i - 1], in); c != Chained::None) {
          in.handler = gHandlers[kChainedBase + int(c) - 1];
        }
      }
      if (in.op == Op::Ret && plainFrame) in.handler = gHandlers[kOpCount + (in.b == 1 ? 1 : 0) + (leaf ? 2 : 0)];
      if (in.op == Op::Ret) {
        // C tells whether a result sits in a register the frame releases.
        auto isResult = [&](uint16_t r) { return r >= in.a && r < in.a + in.b; };
        in.c = std::any_of(cleanup.refs.begin(), cleanup.refs.end(), isResult) ||
               std::any_of(cleanup.ifaces.begin(), cleanup.ifaces.end(), isResult);
      }
      if (in.op == Op::NewBox) {
        const Type* t = types[in.b];
        in.c = BoxPool::plainContents(t) ? 1 : 0;
        if (!in.c && BoxPool::inlineFields(t) && t->contentWords() < kLargeLocalWords) {
          in.handler = gHandlers[kNewBoxInline];
        }
      }
    }
    const_cast<Proto*>(this)->hasCleanup = !cleanup.refs.empty() || !cleanup.ifaces.empty();
  });
}

void releaseFrameRegisters(const Proto* p, Reg* base) {
  for (uint16_t r : p->cleanup.refs) {
    govalue::releaseObj(base[r].w0.obj);
    base[r].w0.obj = nullptr;
  }
  for (uint16_t r : p->cleanup.ifaces) {
    ifaceRelease(base[r]);
    base[r] = Reg{};
  }
}

Reg* stackTop(Goroutine& g) {
  if (g.frames.empty()) return g.stackBase();
  const Frame& f = g.frames.back();
  return f.base + f.proto->numRegs;
}

namespace {

// Pushes the entry frame of a call from native code and runs it to its return.
void enterAndRun(Goroutine& g, const Proto* proto, Closure* c, Reg* window, uint8_t frameFlags) {
  // A leaf that writes each register before reading it, and releases none, needs no clearing.
  if (!proto->leaf || proto->leafClears) clearRegisters(window + proto->numParams, proto->numRegs - proto->numParams);
  // The caller holds c for the duration of the call. Filled member by member, as calls inside
  // the loop fill theirs: run() reads it back at once.
  Frame& f = g.frames.next();
  enterFrame(f, proto, window, nullptr, c, 0, proto->borrowsReceiver ? window[0].w0.obj : nullptr);
  f.pc = proto->code.data();
  f.flags = frameFlags;
  const size_t entryDepth = g.frames.size();
  for (;;) {
    try {
      run(&g, entryDepth);
      return;
    } catch (GoPanic& e) {
      bool recovered = false;
      try {
        recovered = handlePanic(g, entryDepth, e);
      } catch (...) {
        unwindTo(g, entryDepth);
        throw;
      }
      if (!recovered) throw;
    } catch (const govalue::GoPanic& p) {
      // A panic raised by library code in a native call.
      GoPanic e(p.value());
      bool recovered = false;
      try {
        recovered = handlePanic(g, entryDepth, e);
      } catch (...) {
        unwindTo(g, entryDepth);
        throw;
      }
      if (!recovered) throw e;
    } catch (const govalue::StackExhausted&) {
      // Library code recursing on deeply nested data ran out of native stack.
      unwindTo(g, entryDepth);
      stackOverflow();
    } catch (const std::bad_alloc&) {
      unwindTo(g, entryDepth);
      outOfMemory();
    } catch (const govalue::ConcurrentMapWrites&) {
      unwindTo(g, entryDepth);
      throw Stopped(Stopped::Reason::Fatal, "fatal error: concurrent map writes", 2);
    } catch (...) {
      unwindTo(g, entryDepth);
      throw;
    }
  }
}

}  // namespace

void execute(Goroutine& g, const Proto* proto, Closure* c, Reg* window, uint8_t frameFlags) {
  proto->link();
  // Native code calling back into Go (a String method printing its own receiver)
  // nests run() on the thread's stack: Go's limit is the stack, ours is the thread's.
  if (window + proto->numRegs > g.stackLimit() || govalue::nativeStackLow()) stackOverflow();
  enterAndRun(g, proto, c, window, frameFlags);
}

void executeAgain(Goroutine& g, const Proto* proto, Closure* c, Reg* window) {
  if (proto->leaf) {
    // A leaf neither calls, defers nor recovers: it runs without a frame, and a panic in it
    // goes on to the native caller as it would past a frame with nothing to run.
    if (proto->leafClears) clearRegisters(window + proto->numParams, proto->numRegs - proto->numParams);
    const LeafStart start{proto, c, window};
    run(&g, 0, &start);
    return;
  }
  enterAndRun(g, proto, c, window, 0);
}

}  // namespace gointerp::vm
