// Out-of-line operations the dispatch loop calls: growth, conversions, maps, interfaces, native calls.
#pragma once

#include <cstdint>

#include "govalue/map.h"
#include "govalue/memory.h"
#include "govalue/cycle_collector.h"
#include "govalue/slot_lock.h"
#include "govalue/value.h"
#include "gointerp/vm/proto.h"

namespace gointerp::vm {

class Goroutine;
class Closure;

// --- Register helpers ---
inline void regSetRef(Reg& r, govalue::Object* o) {
  govalue::retainObj(o);
  govalue::Object* old = r.w0.obj;
  r.w0.obj = o;
  govalue::releaseObj(old);
}
inline void ifaceRelease(Reg& r) {
  if (r.w0.type && govalue::payloadIsRef(r.w0.type)) govalue::releaseObj(r.w1.obj);
}
// Slot reads and writes once other goroutines may race on the slot (govalue/slot_lock.h);
// out of line, so the lone goroutine's path keeps its registers.
[[gnu::cold, gnu::noinline]] void regLoadRefShared(Reg& r, const Word* src);
[[gnu::cold, gnu::noinline]] void regSetIfaceShared(Reg& r, const Word* src);
// The reference in *src, counted and kept by g (LoadB while other goroutines run).
[[gnu::cold, gnu::noinline]] Word loadLentShared(Goroutine& g, const Word* src);
[[gnu::cold, gnu::noinline]] void storeRefShared(Word* w, govalue::Object* o);

// Loads the reference in a memory slot (a field, element or variable other goroutines may write) into r.
inline void regLoadRef(Reg& r, const Word* src) {
  if (govalue::slotsShared()) [[unlikely]] return regLoadRefShared(r, src);
  regSetRef(r, src->obj);
}
inline void regSetIface(Reg& r, const Word* src) {
  if (govalue::slotsShared()) [[unlikely]] return regSetIfaceShared(r, src);
  if (src[0].type && govalue::payloadIsRef(src[0].type)) govalue::retainObj(src[1].obj);
  Reg old = r;
  r.w0 = src[0];
  r.w1 = src[1];
  ifaceRelease(old);
}
// Replaces the reference in a memory slot by o (retained), releasing the old one.
inline void storeRef(Word* w, govalue::Object* o) {
  if (govalue::slotsShared()) [[unlikely]] return storeRefShared(w, o);
  govalue::retainObj(o);
  govalue::Object* old = w->obj;
  w->obj = o;
  govalue::releaseObj(old);
}
// Reclaims reference cycles when enough containers were made: called after an
// instruction that made one, when every object the program holds is counted and whole.
[[gnu::cold, gnu::noinline]] void collectCyclesNow();
inline void collectCyclesIfDue() {
  if (govalue::gc::due()) [[unlikely]] collectCyclesNow();
}

// Replaces the value of type t held in r by a copy of src (registers own their values).
void regSetTyped(const Type* t, Reg& r, const Word* src);

// --- Strings ---
void stringConcat(Reg& dst, const Reg& a, const Reg& b);
void stringSlice(Reg& dst, const Reg& s, int64_t lo, int64_t hi);
void runeAt(Reg* dst, const Reg& s, int64_t i);
void convert(ConvKind kind, const Type* target, Reg& dst, const Reg& src);

// --- Slices ---
void makeSlice(Reg& dst, const Type* sliceType, int64_t len, int64_t cap);
void appendOne(Reg& dst, const Word* elem, const Type* elemType);
void appendMany(Reg& dst, const Reg& src, const Type* elemType, bool srcIsString);
int64_t copyElems(const Reg& dst, const Reg& src, bool srcIsString);
void reslice(Reg& dst, const Reg& src, const Reg* bounds, unsigned given, unsigned form, const Type* sliceType);
// The new capacity Go picks when growing from oldCap to at least needed elements of elemBytes each.
int64_t growCapacity(int64_t oldCap, int64_t needed, int64_t elemBytes);

// --- Pointers ---
void addressOfWord(Reg& dst, govalue::Box* owner, uint32_t offset);

// --- Maps ---
void makeMap(Reg& dst, const Type* mapType);
void mapGet(Reg& dst, const Reg& m, const Reg& key, const Type* mapType, bool* found);
void mapSet(const Reg& m, const Reg& key, const Reg& val);
void mapDelete(const Reg& m, const Reg& key);
bool mapNext(Reg* dst, const Reg& m, Reg& pos);

// --- Interfaces ---
void toIface(Reg& dst, const Reg& src, const Type* dynType);
// Extracts the value of concrete type t from interface src into dst.
void fromIface(Reg& dst, const Reg& src, const Type* t);
bool ifaceEqual(const Reg& a, const Reg& b);
bool typedEqual(const Type* t, const Reg& a, const Reg& b);
const govalue::Method* resolveMethod(const MethodSite& site, const Type* dynType);
// The site's entry for dynType, made on first use.
const MethodSite::Entry* resolveEntry(const MethodSite& site, const Type* dynType);
// The entry for dynType when the site's most recent one is another type's: the ways
// first (a few dynamic types per site are usual), then the locked table. Kept out of the
// dispatch loop.
[[gnu::cold]] const MethodSite::Entry* entryAfterMiss(const MethodSite& site, const Type* dynType);
// Turns the interface in r into the receiver method m expects.
void ifaceToReceiver(Reg& r, const govalue::Method* m);
bool implementsCached(const Type* dyn, const Type* iface);

// --- Calls ---
// Calls a function value that is not a closure, on the window's registers.
void callFuncObjOnWindow(Goroutine& g, govalue::FuncObj* fn, Reg* window);
// Converts the window's arguments (by fn's signature) into values, releasing the registers.
std::vector<govalue::Value> takeArguments(const Type* sig, Reg* window, bool withReceiver);
// A register of static type t as a value that takes over its references (the register is cleared).
govalue::Value takeRegister(const Type* t, Reg& r);
Closure* makeClosure(Goroutine& g, const Proto& parent, uint32_t protoIndex, Closure* running, Reg* base);
govalue::FuncObj* functionValue(Goroutine& g, FuncSlot& slot);
[[noreturn]] void stackOverflow();
// A method value: fn with its first argument fixed to the receiver (of type recvType, in r).
govalue::FuncObj* bindReceiver(govalue::FuncObj* fn, const Type* recvType, const Reg& r);
// A value method bound through the pointer in r: the pointee is read at each call.
govalue::FuncObj* bindThroughPointer(govalue::FuncObj* fn, const Type* ptrType, const Reg& r);

}  // namespace gointerp::vm
