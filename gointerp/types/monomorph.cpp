// Instantiation cycles: generic code that would need infinitely many instances (f[T] calling f[*T]).
#include <algorithm>
#include <functional>

#include "gointerp/types/checker.h"

namespace gointerp::types {

namespace {

// Calls f for each type parameter mentioned in t.
void ForEachTypeParam(Type* t, const std::function<void(TypeParam*)>& f, int depth = 0) {
  if (t == nullptr || depth > 32) return;
  switch (t->kind()) {
    case TypeKind::TypeParam: f(static_cast<TypeParam*>(t)); return;
    case TypeKind::Pointer: ForEachTypeParam(static_cast<Pointer*>(t)->elem, f, depth + 1); return;
    case TypeKind::Slice: ForEachTypeParam(static_cast<Slice*>(t)->elem, f, depth + 1); return;
    case TypeKind::Array: ForEachTypeParam(static_cast<Array*>(t)->elem, f, depth + 1); return;
    case TypeKind::Chan: ForEachTypeParam(static_cast<Chan*>(t)->elem, f, depth + 1); return;
    case TypeKind::Map:
      ForEachTypeParam(static_cast<Map*>(t)->key, f, depth + 1);
      ForEachTypeParam(static_cast<Map*>(t)->elem, f, depth + 1);
      return;
    case TypeKind::Struct:
      for (Var* v : static_cast<Struct*>(t)->fields) ForEachTypeParam(v->type(), f, depth + 1);
      return;
    case TypeKind::Tuple:
      for (Var* v : static_cast<Tuple*>(t)->vars) ForEachTypeParam(v->type(), f, depth + 1);
      return;
    case TypeKind::Signature:
      ForEachTypeParam(static_cast<Signature*>(t)->params, f, depth + 1);
      ForEachTypeParam(static_cast<Signature*>(t)->results, f, depth + 1);
      return;
    case TypeKind::Named:
      for (Type* a : static_cast<Named*>(t)->typeArgs) ForEachTypeParam(a, f, depth + 1);
      return;
    default: return;
  }
}

}  // namespace

void Checker::RecordInstantiation(Pos pos, std::span<TypeParam* const> tparams, std::span<Type* const> targs) {
  for (size_t i = 0; i < tparams.size() && i < targs.size(); i++) {
    TypeParam* target = tparams[i];
    if (target->obj == nullptr || target->obj->pkg() != pkg) continue;
    ForEachTypeParam(targs[i], [&](TypeParam* q) {
      if (q->obj == nullptr || q->obj->pkg() != pkg) return;
      instEdges.push_back(InstEdge{q, target, targs[i] == q ? 0 : 1, pos, env.file, targs[i]});
    });
  }
}

void Checker::CheckInstantiationCycles() {
  if (instEdges.empty()) return;
  // Longest paths over the edges: a path that keeps growing after as many rounds as there are
  // type parameters runs through a cycle that adds a type constructor each time around.
  std::unordered_map<TypeParam*, int> dist;
  for (const InstEdge& e : instEdges) dist[e.from] = dist[e.to] = 0;
  size_t rounds = dist.size() + 1;
  const InstEdge* culprit = nullptr;
  for (size_t r = 0; r < rounds; r++) {
    culprit = nullptr;
    for (const InstEdge& e : instEdges) {
      if (dist[e.from] + e.weight > dist[e.to]) {
        dist[e.to] = dist[e.from] + e.weight;
        if (culprit == nullptr) culprit = &e;
      }
    }
    if (culprit == nullptr) return;
  }
  // Reported at the type parameter, as Go does, with the instantiation that grows it.
  auto saved = env.file;
  const DeclPos& at = culprit->to->obj->pos();
  env.file = at.file != nullptr ? at.file : culprit->file;
  Errorf(at.file != nullptr ? at.pos : culprit->pos,
         "instantiation cycle:\n\t" + culprit->to->obj->name() + " instantiated as " + TS(culprit->targ));
  env.file = saved;
}

}  // namespace gointerp::types
