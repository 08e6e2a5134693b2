// This file implements the list of closures whose captures may close a cycle, and its teardown sweep.
#include "gointerp/vm/closure_registry.h"

#include <unordered_map>
#include <unordered_set>

#include "govalue/memory.h"
#include "gointerp/vm/closure.h"

namespace gointerp::vm {

using govalue::Kind;
using govalue::Type;

namespace {

bool reachesFunction(const Type* t, std::unordered_set<const Type*>& seen) {
  if (!t) return false;
  if (t->isNative()) return true;  // a C++ object may keep callbacks
  const Type* u = t->underlying() ? t->underlying() : t;
  if (!seen.insert(u).second) return false;
  switch (u->kind()) {
    case Kind::Func:
    case Kind::Interface:
      return true;
    case Kind::Pointer:
    case Kind::Slice:
    case Kind::Array:
    case Kind::Chan:
      return reachesFunction(u->elem(), seen);
    case Kind::Map:
      return reachesFunction(u->key(), seen) || reachesFunction(u->elem(), seen);
    case Kind::Struct:
      for (const govalue::Field& f : u->fields()) {
        if (reachesFunction(f.type, seen)) return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

bool mayHoldFunctions(const Type* t) {
  // Asked once per closure body; types are immutable.
  static std::mutex mu;
  static std::unordered_map<const Type*, bool> known;
  std::lock_guard<std::mutex> lock(mu);
  if (auto it = known.find(t); it != known.end()) return it->second;
  std::unordered_set<const Type*> seen;
  bool r = reachesFunction(t, seen);
  known.emplace(t, r);
  return r;
}

void ClosureRegistry::add(Closure* c) {
  std::lock_guard<std::mutex> lock(mu_);
  c->prev_ = nullptr;
  c->next_ = head_;
  if (head_) head_->prev_ = c;
  head_ = c;
  ++size_;
}

void ClosureRegistry::remove(Closure* c) {
  std::lock_guard<std::mutex> lock(mu_);
  if (c->prev_) c->prev_->next_ = c->next_;
  else head_ = c->next_;
  if (c->next_) c->next_->prev_ = c->prev_;
  c->prev_ = c->next_ = nullptr;
  --size_;
}

void ClosureRegistry::dropCaptures() {
  // Taken under the lock (a closure being destroyed waits in remove() until
  // then, so every listed one is still there), released after it: releasing
  // may destroy other listed closures, whose destructors take the lock.
  std::vector<Closure::Upvalue> taken;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (Closure* c = head_; c; c = c->next_) {
      for (Closure::Upvalue& u : c->upvals) {
        if (u.ref) taken.push_back(u);
        u = Closure::Upvalue{govalue::Word{}, false};
      }
    }
  }
  for (Closure::Upvalue& u : taken) govalue::releaseObj(u.word.obj);
}

size_t ClosureRegistry::size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return size_;
}

}  // namespace gointerp::vm
