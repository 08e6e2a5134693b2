// This file implements the registry of variable cells that may hold functions, and its teardown sweep.
#include "gointerp/vm/cell_registry.h"

#include <unordered_map>
#include <unordered_set>

namespace gointerp::vm {

using govalue::Box;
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

// Zeroes what a box holds, releasing the references, as its destructor would.
void clearContents(Box* b) {
  govalue::Word* d = b->data();
  if (b->form() == Box::Form::Record) {
    for (const govalue::Field& f : b->type()->underlying()->fields()) {
      govalue::destroyWords(f.type, d + f.offset);
      govalue::zeroWords(f.type, d + f.offset);
    }
    return;
  }
  const Type* elem = b->form() == Box::Form::Array ? b->type()->underlying()->elem() : b->type();
  size_t n = b->form() == Box::Form::Array ? size_t(b->type()->underlying()->len()) : b->count();
  size_t ew = elem->valueWords();
  for (size_t i = 0; i < n; ++i) {
    govalue::destroyWords(elem, d + i * ew);
    govalue::zeroWords(elem, d + i * ew);
  }
}

}  // namespace

bool mayHoldFunctions(const Type* t) {
  // Asked once per cell instruction when a function is linked; types are immutable.
  static std::mutex mu;
  static std::unordered_map<const Type*, bool> known;
  std::lock_guard<std::mutex> lock(mu);
  if (auto it = known.find(t); it != known.end()) return it->second;
  std::unordered_set<const Type*> seen;
  bool r = reachesFunction(t, seen);
  known.emplace(t, r);
  return r;
}

CellRegistry::~CellRegistry() { clearAll(); }

void CellRegistry::add(Box* cell) {
  cell->retain();
  std::vector<Box*> dead;
  {
    std::lock_guard<std::mutex> lock(mu_);
    cells_.push_back(cell);
    if (cells_.size() >= sweepAt_) sweepLocked(dead);
  }
  for (Box* b : dead) b->release();
}

void CellRegistry::sweepLocked(std::vector<Box*>& dead) {
  size_t kept = 0;
  for (Box* b : cells_) {
    // Only the registry refers to it: nobody else can get hold of it again.
    if (b->refCount() == 1) {
      dead.push_back(b);
    } else {
      cells_[kept++] = b;
    }
  }
  cells_.resize(kept);
  // The next sweep waits until as many cells again were added: constant work per cell.
  sweepAt_ = std::max(kFirstSweep, kept * 2);
}

void CellRegistry::clearAll() {
  std::vector<Box*> cells;
  {
    std::lock_guard<std::mutex> lock(mu_);
    cells.swap(cells_);
    sweepAt_ = kFirstSweep;
  }
  // Contents first, for all of them: clearing one may free others, which the
  // registry still holds, so none is freed while the loop may still reach it.
  for (Box* b : cells) {
    if (b->refCount() > 1) clearContents(b);
  }
  for (Box* b : cells) b->release();
}

size_t CellRegistry::size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cells_.size();
}

}  // namespace gointerp::vm
