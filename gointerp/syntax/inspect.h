// Tree traversal: direct children in source order and pre-order inspection.
#pragma once

#include <type_traits>
#include <utility>

#include "gointerp/syntax/ast.h"

namespace gointerp::syntax {

// A non-owning reference to a callable bool(Node*), cheap to pass down a recursion.
class NodeCallback {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, NodeCallback>)
  NodeCallback(F& f)  // NOLINT: implicit by design
      : object_(const_cast<void*>(static_cast<const void*>(&f))), call_([](void* o, Node* n) -> bool {
          return static_cast<bool>((*static_cast<F*>(o))(n));
        }) {}
  bool operator()(Node* n) const { return call_(object_, n); }

 private:
  void* object_;
  bool (*call_)(void*, Node*);
};

// Calls `fn` on each direct child of `n` in the order go/ast's walker visits them
// (comments attached as doc or line comments included); the result of `fn` is ignored.
void ForEachChild(Node* n, NodeCallback fn);

// Pre-order traversal: `fn(node)` is called for `root` and, while it returns true,
// for each child, descending into function literal bodies and nested blocks.
void InspectNodes(Node* root, NodeCallback fn);

template <class F>
void Inspect(Node* root, F&& fn) {
  auto& f = fn;
  InspectNodes(root, NodeCallback(f));
}

}  // namespace gointerp::syntax
