// This file implements map operations, interface boxing, assertions, equality and method lookup.
#include <cstring>
#include <map>
#include <mutex>

#include "gointerp/vm/closure.h"
#include "gointerp/vm/errors.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::vm {

using govalue::Box;
using govalue::Kind;
using govalue::MapObj;

namespace {

// The map pointer sits in w0 and is null for a nil map, so each operation below tests the result
// before using it.
MapObj* mapOf(const Reg& r) { return reinterpret_cast<MapObj*>(r.w0.obj); }

// Runs f and turns an UncomparableError thrown while a key is hashed into a Go panic. The catch
// branch returns nothing, so panicUncomparable has to leave by throwing. The flag true marks a
// hashing failure; the equality functions below pass false.
template <class F>
auto hashing(const Type* mapType, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const govalue::UncomparableError& e) {
    (void)mapType;
    panicUncomparable(e.type(), true);
  }
}

}  // namespace

// --- Maps ---

void makeMap(Reg& dst, const Type* mapType) {
  regSetRef(dst, reinterpret_cast<govalue::Object*>(new MapObj(mapType)));
}

// A nil map reads like a map without the key. dst must already hold a valid value of the element
// type, because both branches release it before the new value goes in.
void mapGet(Reg& dst, const Reg& m, const Reg& key, const Type* mapType, bool* found) {
  const Type* elem = mapType->underlying()->elem();
  MapObj* mo = mapOf(m);
  const Word* v = nullptr;
  if (mo) v = hashing(mapType, [&] { return static_cast<const MapObj*>(mo)->find(&key.w0); });
  if (found) *found = v != nullptr;
  if (v) {
    regSetTyped(elem, dst, v);
  } else {
    govalue::destroyWords(elem, &dst.w0);
    govalue::zeroWords(elem, &dst.w0);
  }
}

void mapSet(const Reg& m, const Reg& key, const Reg& val) {
  MapObj* mo = mapOf(m);
  // Only writing to a nil map panics; mapGet, mapDelete and mapNext treat it as empty.
  if (!mo) panicNilMapWrite();
  hashing(mo->mapType(), [&] { mo->store(&key.w0, &val.w0); });
}

void mapDelete(const Reg& m, const Reg& key) {
  MapObj* mo = mapOf(m);
  if (!mo) return;
  hashing(mo->mapType(), [&] { return mo->erase(&key.w0); });
}

// pos is a cursor over the map's positions, and those for which entry() reports nothing are
// skipped. With 4 positions and position 1 vacant, the first call yields 0 and leaves pos at 1,
// the next yields 2 and leaves pos at 3. The cursor must start at 0, and dst[0] and dst[1] must
// hold valid key and element values.
bool mapNext(Reg* dst, const Reg& m, Reg& pos) {
  MapObj* mo = mapOf(m);
  if (!mo) return false;
  const Type* mt = mo->mapType()->underlying();
  for (size_t p = size_t(pos.w0.i); p < mo->positions(); ++p) {
    const Word* k = nullptr;
    Word* v = nullptr;
    if (!mo->entry(p, &k, &v)) continue;
    regSetTyped(mt->key(), dst[0], k);
    regSetTyped(mt->elem(), dst[1], v);
    pos.w0.i = int64_t(p + 1);
    return true;
  }
  pos.w0.i = int64_t(mo->positions());
  return false;
}

// --- Interfaces ---

void toIface(Reg& dst, const Reg& src, const Type* dyn) {
  Reg r{};
  r.w0.type = dyn;
  if (dyn->valueWords() == 2) {
    // Two words do not fit in the single payload word, so they go into a one-item box. The memcpy
    // takes no references, which suits a type such as complex128 that has none.
    Box* b = Box::makeItems(dyn, 1);
    std::memcpy(b->data(), &src.w0, 2 * sizeof(Word));
    b->retain();
    r.w1.obj = b;
  } else if (dyn->isBoxedValue()) {
    // The interface gets its own copy, so later writes to the source variable do not show through
    // it.
    Box* b = Box::clone(*static_cast<Box*>(src.w0.obj));
    b->retain();
    r.w1.obj = b;
  } else {
    r.w1 = src.w0;
    if (dyn->wordIsRef()) govalue::retainObj(r.w1.obj);
  }
  // The new pair already owns its reference here. Releasing dst earlier could free a payload that
  // only the old interface kept alive.
  ifaceRelease(dst);
  dst = r;
}

// Undoes toIface by copying the value out and leaving src intact. t must be the dynamic type in
// src.w0, since the payload is read according to t alone.
void fromIface(Reg& dst, const Reg& src, const Type* t) {
  if (t->valueWords() == 2) {
    regSetTyped(t, dst, static_cast<Box*>(src.w1.obj)->data());
  } else {
    regSetTyped(t, dst, &src.w1);
  }
}

bool ifaceEqual(const Reg& a, const Reg& b) {
  try {
    return govalue::wordsEqual(govalue::types::Any(), &a.w0, &b.w0);
  } catch (const govalue::UncomparableError& e) {
    panicUncomparable(e.type(), false);
  }
}

bool typedEqual(const Type* t, const Reg& a, const Reg& b) {
  try {
    return govalue::wordsEqual(t, &a.w0, &b.w0);
  } catch (const govalue::UncomparableError& e) {
    panicUncomparable(e.type(), false);
  }
}

const govalue::Method* resolveMethod(const MethodSite& site, const Type* dyn) {
  return resolveEntry(site, dyn)->method;
}

// Looks in the ways without a lock, then in the locked list of entries, and only then searches the
// type's methods. Entries are never removed, and push_back on a deque leaves existing elements in
// place, so the returned pointer lives as long as the site.
const MethodSite::Entry* resolveEntry(const MethodSite& site, const Type* dyn) {
  for (const auto& way : site.ways) {
    const MethodSite::Entry* e = way.load(std::memory_order_acquire);
    if (e && e->type == dyn) {
      site.cache.store(e, std::memory_order_release);
      return e;
    }
  }
  // Searching again under the lock keeps one entry per type: a thread that missed at the same time
  // finds the entry the other one added.
  std::lock_guard<std::mutex> lock(site.entriesMu);
  const MethodSite::Entry* found = nullptr;
  for (const MethodSite::Entry& e : site.entries) {
    if (e.type == dyn) found = &e;
  }
  if (!found) {
    const govalue::Method* m = dyn->findMethod(site.name, site.pkgPath);
    if (!m) panicPlain("method " + site.name + " not found on " + dyn->string());
    MethodSite::Entry e{dyn, m};
    e.impl = m->impl.get();
    // A method compiled by another interpreter runs through its own runtime (see below).
    Goroutine* g = Goroutine::current();
    const bool compiled = e.impl && Closure::is(e.impl) && g &&
                          static_cast<const Closure*>(e.impl)->madeBy(g->runtime());
    if (compiled) e.proto = static_cast<const Closure*>(e.impl)->proto();
    // The cases of ifaceToReceiver that hand over the payload word unchanged.
    const bool valueKind = dyn->kind() != Kind::Pointer && dyn->valueWords() != 2;
    // True when ifaceToReceiver would pass w1 on untouched. An int qualifies; a complex128 must be
    // unpacked from its box, and a value method behind a pointer needs a copy of the pointee. A
    // boxed record qualifies only if its compiled body never changes the receiver.
    e.movesPayload = m->pointerReceiver ||
                     (valueKind && (!dyn->isBoxedValue() || (compiled && e.proto->readOnlyReceiver)));
    if (compiled && e.movesPayload && e.proto->leaf) e.leafBody = e.proto;
    site.entries.push_back(e);
    found = &site.entries.back();
  }
  // Ways are replaced in rotation: a fifth type takes the place of the first, whose entry stays in
  // the list. The release stores pair with the acquire loads, so a reader that sees the pointer
  // also sees a filled entry.
  unsigned w = site.nextWay.fetch_add(1, std::memory_order_relaxed) % MethodSite::kWays;
  site.ways[w].store(found, std::memory_order_release);
  site.cache.store(found, std::memory_order_release);
  return found;
}

// Unlike resolveEntry, a hit in the ways leaves site.cache as it is.
const MethodSite::Entry* entryAfterMiss(const MethodSite& site, const Type* dyn) {
  for (const auto& way : site.ways) {
    const MethodSite::Entry* w = way.load(std::memory_order_acquire);
    if (w && w->type == dyn) return w;
  }
  return resolveEntry(site, dyn);
}

// Rewrites r in place from an interface to the receiver argument. The reference held by the
// payload is either passed on to the receiver or released here.
void ifaceToReceiver(Reg& r, const govalue::Method* m) {
  const Type* dyn = r.w0.type;
  Word payload = r.w1;
  if (m->pointerReceiver) {
    r.w0 = payload;
    r.w1.u = 0;
    return;
  }
  if (dyn->kind() == Kind::Pointer) {
    // A value method through a pointer: the receiver is a copy of the pointee.
    const Type* t = dyn->elem();
    if (!payload.obj) {
      // Go's text for a value method reached through a nil pointer in an interface.
      panicPlain("value method " + t->string() + "." + m->name + " called using nil *" + t->name() + " pointer");
    }
    Reg v{};
    if (t->isBoxedValue()) {
      govalue::copyWords(t, &v.w0, &payload);
    } else {
      govalue::copyWords(t, &v.w0, govalue::pointerTarget(payload.obj));
    }
    // The pointee is copied first, because this may be the last reference to it.
    govalue::releaseObj(payload.obj);
    r = v;
    return;
  }
  if (dyn->valueWords() == 2) {
    Box* b = static_cast<Box*>(payload.obj);
    std::memcpy(&r.w0, b->data(), 2 * sizeof(Word));
    b->release();
    return;
  }
  if (dyn->isBoxedValue()) {
    Box* b = static_cast<Box*>(payload.obj);
    const govalue::FuncObj* impl = m->impl.get();
    bool readOnly = impl && Closure::is(impl) && static_cast<const Closure*>(impl)->proto()->readOnlyReceiver;
    // Other interface values may share the box, so a body that could write to its receiver gets a
    // clone unless this is the only reference.
    if (!readOnly && !b->unique()) {
      Box* c = Box::clone(*b);
      c->retain();
      b->release();
      b = c;
    }
    r.w0.obj = b;
    r.w1.u = 0;
    return;
  }
  r.w0 = payload;
  r.w1.u = 0;
}

// Negative answers are kept too. Each thread has its own table, so no lock is needed, but a pair
// is worked out once per thread.
bool implementsCached(const Type* dyn, const Type* iface) {
  thread_local std::map<std::pair<const Type*, const Type*>, bool> cache;
  auto key = std::make_pair(dyn, iface);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  bool ok = dyn->implements(iface);
  cache.emplace(key, ok);
  return ok;
}

}  // namespace gointerp::vm
