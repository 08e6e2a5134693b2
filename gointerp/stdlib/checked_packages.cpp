// This file implements the pool of checked standard packages that importers hand on.
#include "gointerp/stdlib/checked_packages.h"

#include <mutex>
#include <set>

namespace gointerp::stdlib {

namespace tc = gointerp::types;

namespace {

// Sets kept for later importers: one for the interpreter a kernel readies while another
// runs, one for the next.
constexpr size_t kKeptSets = 2;

std::mutex gPoolMu;
std::vector<CheckedSet>& pool() {
  static auto* sets = new std::vector<CheckedSet>();
  return *sets;
}

using Packages = std::set<const tc::Package*>;

// Whether a type argument may stay in an instance handed on: only types that live as long as
// the set's packages do. Composite types (a []T, a *T) live in the heap of whichever package's
// check wrote them, which may be a script's: their instances are made again when needed.
bool lastsWithSet(tc::Type* t, const Packages& own, int depth = 0) {
  if (!t || depth > 100) return false;
  if (t->kind() == tc::TypeKind::Basic) return true;
  if (t->kind() != tc::TypeKind::Named) return false;
  auto* n = static_cast<tc::Named*>(t);
  if (!n->obj || (n->obj->pkg() && !own.count(n->obj->pkg()))) return false;
  for (tc::Type* a : n->typeArgs) {
    if (!lastsWithSet(a, own, depth + 1)) return false;
  }
  return true;
}

// Leaves the package's named types as its check made them: run-time types belong to the
// program that compiled them, instances over a script's types to that script.
void forgetProgram(const CheckedPackage& c, const Packages& own) {
  for (const auto& [id, obj] : c.info->defs) {
    auto* tn = obj ? tc::As<tc::TypeName>(obj) : nullptr;
    auto* n = tn ? tc::As<tc::Named>(tn->type()) : nullptr;
    if (!n || n->obj != tn) continue;
    n->runtime = nullptr;
    std::erase_if(n->instances, [&](tc::Named* i) { return !lastsWithSet(i, own); });
    for (tc::Named* i : n->instances) i->runtime = nullptr;
  }
}

}  // namespace

CheckedSet takeCheckedSet() {
  std::lock_guard<std::mutex> lock(gPoolMu);
  if (pool().empty()) return {};
  CheckedSet set = std::move(pool().back());
  pool().pop_back();
  return set;
}

void handBackCheckedSet(CheckedSet set, std::vector<std::unique_ptr<CheckedPackage>> retired) {
  // Only packages whose imports come along: a later check sees the same package objects.
  // Those left out are freed last, once no instance kept mentions their types.
  for (bool dropped = true; dropped;) {
    dropped = false;
    Packages kept;
    for (const auto& [path, c] : set) {
      if (c) kept.insert(c->pkg.get());
    }
    for (auto it = set.begin(); it != set.end();) {
      bool closed = it->second != nullptr;
      for (const auto& imp : closed ? it->second->pkg->imports() : std::vector<std::shared_ptr<tc::Package>>{}) {
        closed = closed && kept.count(imp.get());
      }
      if (closed) {
        ++it;
      } else {
        retired.push_back(std::move(it->second));
        it = set.erase(it);
        dropped = true;
      }
    }
  }
  if (set.empty()) return;
  Packages own;
  for (const auto& [path, c] : set) own.insert(c->pkg.get());
  for (const auto& [path, c] : set) forgetProgram(*c, own);
  CheckedSet extra;  // freed outside the lock
  std::lock_guard<std::mutex> lock(gPoolMu);
  if (pool().size() < kKeptSets) {
    pool().push_back(std::move(set));
  } else {
    extra = std::move(set);
  }
}

}  // namespace gointerp::stdlib
