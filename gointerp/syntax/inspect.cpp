// Child enumeration for every node kind, in go/ast's walking order.
#include "gointerp/syntax/inspect.h"

#include <algorithm>
#include <vector>

namespace gointerp::syntax {
namespace {

template <class T>
void Each(NodeList<T> list, NodeCallback fn) {
  // Elements reach the callback without a null check, and its result is dropped, so returning
  // false does not cut the list short.
  for (T* x : list) fn(x);
}

// For fields that may be absent. The bare fn(...) calls in ForEachChild hand their field on even
// when it is null, so a callback has to cope with a null node wherever a tree lacks such a part.
void Opt(Node* n, NodeCallback fn) {
  if (n != nullptr) fn(n);
}

}  // namespace

// Goes one level down and leaves any descent to the callback or to InspectNodes. The casts are
// unchecked: `kind` has to match the node's concrete type.
void ForEachChild(Node* n, NodeCallback fn) {
  if (n == nullptr) return;
  // There is no default case. A kind without an entry here would drop out of the switch and look
  // like a leaf, hiding its whole subtree from InspectNodes, so a new NodeKind needs a case.
  switch (n->kind) {
    case NodeKind::Comment:
    case NodeKind::BadExpr:
    case NodeKind::Ident:
    case NodeKind::BasicLit:
    case NodeKind::BadStmt:
    case NodeKind::EmptyStmt:
    case NodeKind::BadDecl:
      return;
    case NodeKind::CommentGroup: return Each(static_cast<CommentGroup*>(n)->list, fn);
    // `a, b int` gives a, b, int. With an empty name list, as for an unnamed parameter, the type
    // comes first after any doc.
    case NodeKind::Field: {
      auto* x = static_cast<Field*>(n);
      Opt(x->doc, fn);
      Each(x->names, fn);
      Opt(x->type, fn);
      Opt(x->tag, fn);
      Opt(x->comment, fn);
      return;
    }
    case NodeKind::FieldList: return Each(static_cast<FieldList*>(n)->list, fn);
    case NodeKind::Ellipsis: return Opt(static_cast<Ellipsis*>(n)->elt, fn);
    case NodeKind::FuncLit: {
      auto* x = static_cast<FuncLit*>(n);
      fn(x->type);
      fn(x->body);
      return;
    }
    // The type is null where Go lets an inner literal omit it: in `[][]int{{1}}` the inner literal
    // yields just 1.
    case NodeKind::CompositeLit: {
      auto* x = static_cast<CompositeLit*>(n);
      Opt(x->type, fn);
      Each(x->elts, fn);
      return;
    }
    case NodeKind::ParenExpr: return Opt(static_cast<ParenExpr*>(n)->x, fn);
    case NodeKind::SelectorExpr: {
      auto* x = static_cast<SelectorExpr*>(n);
      fn(x->x);
      fn(x->sel);
      return;
    }
    case NodeKind::IndexExpr: {
      auto* x = static_cast<IndexExpr*>(n);
      fn(x->x);
      Opt(x->index, fn);
      return;
    }
    case NodeKind::IndexListExpr: {
      auto* x = static_cast<IndexListExpr*>(n);
      fn(x->x);
      Each(x->indices, fn);
      return;
    }
    // Absent bounds are skipped without a placeholder, so `s[:n]` and `s[n:]` both yield s, n. A
    // callback that must tell low from high has to look at the node itself.
    case NodeKind::SliceExpr: {
      auto* x = static_cast<SliceExpr*>(n);
      fn(x->x);
      Opt(x->low, fn);
      Opt(x->high, fn);
      Opt(x->max, fn);
      return;
    }
    case NodeKind::TypeAssertExpr: {
      auto* x = static_cast<TypeAssertExpr*>(n);
      fn(x->x);
      Opt(x->type, fn);
      return;
    }
    case NodeKind::CallExpr: {
      auto* x = static_cast<CallExpr*>(n);
      fn(x->fun);
      Each(x->args, fn);
      return;
    }
    case NodeKind::StarExpr: return Opt(static_cast<StarExpr*>(n)->x, fn);
    case NodeKind::UnaryExpr: return Opt(static_cast<UnaryExpr*>(n)->x, fn);
    case NodeKind::BinaryExpr: {
      auto* x = static_cast<BinaryExpr*>(n);
      fn(x->x);
      fn(x->y);
      return;
    }
    case NodeKind::KeyValueExpr: {
      auto* x = static_cast<KeyValueExpr*>(n);
      fn(x->key);
      fn(x->value);
      return;
    }
    // `[3]int` yields 3, then int; `[]int` has no length and yields int alone.
    case NodeKind::ArrayType: {
      auto* x = static_cast<ArrayType*>(n);
      Opt(x->len, fn);
      fn(x->elt);
      return;
    }
    case NodeKind::StructType: return Opt(static_cast<StructType*>(n)->fields, fn);
    case NodeKind::FuncType: {
      auto* x = static_cast<FuncType*>(n);
      Opt(x->type_params, fn);
      Opt(x->params, fn);
      Opt(x->results, fn);
      return;
    }
    case NodeKind::InterfaceType: return Opt(static_cast<InterfaceType*>(n)->methods, fn);
    case NodeKind::MapType: {
      auto* x = static_cast<MapType*>(n);
      fn(x->key);
      fn(x->value);
      return;
    }
    case NodeKind::ChanType: return Opt(static_cast<ChanType*>(n)->value, fn);

    case NodeKind::DeclStmt: return Opt(static_cast<DeclStmt*>(n)->decl, fn);
    case NodeKind::LabeledStmt: {
      auto* x = static_cast<LabeledStmt*>(n);
      fn(x->label);
      Opt(x->stmt, fn);
      return;
    }
    case NodeKind::ExprStmt: return Opt(static_cast<ExprStmt*>(n)->x, fn);
    case NodeKind::SendStmt: {
      auto* x = static_cast<SendStmt*>(n);
      fn(x->chan);
      fn(x->value);
      return;
    }
    case NodeKind::IncDecStmt: return Opt(static_cast<IncDecStmt*>(n)->x, fn);
    case NodeKind::AssignStmt: {
      auto* x = static_cast<AssignStmt*>(n);
      Each(x->lhs, fn);
      Each(x->rhs, fn);
      return;
    }
    case NodeKind::GoStmt: return Opt(static_cast<GoStmt*>(n)->call, fn);
    case NodeKind::DeferStmt: return Opt(static_cast<DeferStmt*>(n)->call, fn);
    case NodeKind::ReturnStmt: return Each(static_cast<ReturnStmt*>(n)->results, fn);
    case NodeKind::BranchStmt: return Opt(static_cast<BranchStmt*>(n)->label, fn);
    case NodeKind::BlockStmt: return Each(static_cast<BlockStmt*>(n)->list, fn);
    // An else-if is a nested IfStmt in `else_`, so a long chain adds a level of depth per branch
    // instead of a flat list.
    case NodeKind::IfStmt: {
      auto* x = static_cast<IfStmt*>(n);
      Opt(x->init, fn);
      fn(x->cond);
      fn(x->body);
      Opt(x->else_, fn);
      return;
    }
    case NodeKind::CaseClause: {
      auto* x = static_cast<CaseClause*>(n);
      Each(x->list, fn);
      Each(x->body, fn);
      return;
    }
    case NodeKind::SwitchStmt: {
      auto* x = static_cast<SwitchStmt*>(n);
      Opt(x->init, fn);
      Opt(x->tag, fn);
      fn(x->body);
      return;
    }
    case NodeKind::TypeSwitchStmt: {
      auto* x = static_cast<TypeSwitchStmt*>(n);
      Opt(x->init, fn);
      fn(x->assign);
      fn(x->body);
      return;
    }
    case NodeKind::CommClause: {
      auto* x = static_cast<CommClause*>(n);
      Opt(x->comm, fn);
      Each(x->body, fn);
      return;
    }
    case NodeKind::SelectStmt: return Opt(static_cast<SelectStmt*>(n)->body, fn);
    // Source order, not execution order: the post statement comes before the body. A bare `for {}`
    // yields just its body.
    case NodeKind::ForStmt: {
      auto* x = static_cast<ForStmt*>(n);
      Opt(x->init, fn);
      Opt(x->cond, fn);
      Opt(x->post, fn);
      fn(x->body);
      return;
    }
    // Key and value precede the ranged operand, as written in `for k, v := range m`.
    case NodeKind::RangeStmt: {
      auto* x = static_cast<RangeStmt*>(n);
      Opt(x->key, fn);
      Opt(x->value, fn);
      fn(x->x);
      fn(x->body);
      return;
    }

    case NodeKind::ImportSpec: {
      auto* x = static_cast<ImportSpec*>(n);
      Opt(x->doc, fn);
      Opt(x->name, fn);
      fn(x->path);
      Opt(x->comment, fn);
      return;
    }
    // `var a, b int = 1, 2` yields a, b, int, 1, 2: names and values come as two runs, not in
    // pairs.
    case NodeKind::ValueSpec: {
      auto* x = static_cast<ValueSpec*>(n);
      Opt(x->doc, fn);
      Each(x->names, fn);
      Opt(x->type, fn);
      Each(x->values, fn);
      Opt(x->comment, fn);
      return;
    }
    case NodeKind::TypeSpec: {
      auto* x = static_cast<TypeSpec*>(n);
      Opt(x->doc, fn);
      fn(x->name);
      Opt(x->type_params, fn);
      fn(x->type);
      Opt(x->comment, fn);
      return;
    }
    case NodeKind::GenDecl: {
      auto* x = static_cast<GenDecl*>(n);
      Opt(x->doc, fn);
      Each(x->specs, fn);
      return;
    }
    // Type parameters hang off the FuncType, so they follow the name here. A function declared
    // without a body ends at its type.
    case NodeKind::FuncDecl: {
      auto* x = static_cast<FuncDecl*>(n);
      Opt(x->doc, fn);
      Opt(x->recv, fn);
      fn(x->name);
      fn(x->type);
      Opt(x->body, fn);
      return;
    }
    // The `imports` and `comments` lists that the parser also fills are not walked. Comment groups
    // are therefore reached through the doc and comment fields of nodes, and a free-standing group
    // is not visited.
    case NodeKind::File: {
      auto* x = static_cast<File*>(n);
      Opt(x->doc, fn);
      Opt(x->name, fn);
      Each(x->decls, fn);
      return;
    }
  }
}

void InspectNodes(Node* root, NodeCallback fn) {
  // An explicit stack: operator and call chains make trees far deeper than the native stack allows.
  std::vector<Node*> stack;
  stack.push_back(root);
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    // The null test comes first, so `fn` is never handed a null node, be it the root or a child. A
    // false result drops this node's subtree; its siblings are already on the stack and still get
    // their turn.
    if (n == nullptr || !fn(n)) continue;
    // Kept as an index because push_back may reallocate and invalidate iterators.
    size_t first_child = stack.size();
    // Has to be a named local: NodeCallback binds to an lvalue and keeps just its address. The
    // returned true merely fits the callback's bool signature.
    auto push = [&](Node* child) {
      stack.push_back(child);
      return true;
    };
    ForEachChild(n, NodeCallback(push));
    // The stack pops from the back, so children A, B, C are turned into C, B, A. A is then popped
    // next, and its whole subtree is finished before B, which gives pre-order in source order.
    // Entries below `first_child` belong to earlier nodes and must stay put.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first_child), stack.end());
  }
}

}  // namespace gointerp::syntax
