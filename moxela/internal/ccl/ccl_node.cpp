// This file implements node construction and the two text forms of nodes.
#include "moxela/internal/ccl/ccl_node.h"

#include <cstdio>

namespace moxela::internal::ccl {

namespace {
// Builds the syntax-tree nodes and turns them back into text. The factories fill just the fields
// their kind uses and return pointers to const, so a finished node can be shared between trees
// without copying. nodeText shows one node with its children as addresses, while nodeDump recurses
// and shows the whole tree. Both switch on the kind, so a new kind needs a factory and a case in
// each.
NodePtr make(NodeKind k, std::string text = {}) {
  auto n = std::make_shared<Node>();
  n->kind = k;
  n->text = std::move(text);
  return n;
}
}  // namespace

NodePtr Node::nil() { return make(NodeKind::Nil); }
NodePtr Node::boolean_(bool b) {
  auto n = std::make_shared<Node>();
  n->kind = NodeKind::Boolean;
  n->boolean = b;
  return n;
}
NodePtr Node::num(double v) {
  auto n = std::make_shared<Node>();
  n->kind = NodeKind::Number;
  n->number = v;
  return n;
}
NodePtr Node::str(std::string s) { return make(NodeKind::String, std::move(s)); }
NodePtr Node::ident(std::string name) { return make(NodeKind::Identifier, std::move(name)); }
NodePtr Node::colIndex(std::string letters) { return make(NodeKind::ColIndex, std::move(letters)); }
NodePtr Node::colName(std::string name) { return make(NodeKind::ColName, std::move(name)); }
// Keeps both the position and the reference as written. Given 2 and "C", nodeText shows "&{2 C}"
// and nodeDump shows "$2".
NodePtr Node::resolved(int64_t index, std::string name) {
  auto n = std::make_shared<Node>();
  n->kind = NodeKind::ResolvedCol;
  n->index = index;
  n->text = std::move(name);
  return n;
}
NodePtr Node::at() { return make(NodeKind::At); }
NodePtr Node::rowIndex() { return make(NodeKind::RowIndex); }
NodePtr Node::binary(std::string op, NodePtr l, NodePtr r) {
  auto n = std::make_shared<Node>();
  n->kind = NodeKind::BinaryOp;
  n->text = std::move(op);
  n->left = std::move(l);
  n->right = std::move(r);
  return n;
}
// Expects one more operand than operators: a < b < c has two ops and three children. The counts
// are not checked here.
NodePtr Node::chain(std::vector<std::string> ops, std::vector<NodePtr> values) {
  auto n = std::make_shared<Node>();
  n->kind = NodeKind::ChainedComparison;
  n->ops = std::move(ops);
  n->children = std::move(values);
  return n;
}
NodePtr Node::call(std::string name, std::vector<NodePtr> args) {
  auto n = std::make_shared<Node>();
  n->kind = NodeKind::FuncCall;
  // The assignment runs right to left: text takes the moved string, then upperName copies it. The
  // loop below must fold letters as the registry's upperName does, or lookups by this field would
  // miss registered functions.
  n->upperName = n->text = std::move(name);
  for (char& c : n->upperName)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  n->children = std::move(args);
  return n;
}
// The expression goes in left and right stays null, so code walking the tree finds it where a
// binary node keeps its first operand. newCol does the same.
NodePtr Node::assign(std::string target, NodePtr expr) {
  auto n = std::make_shared<Node>();
  n->kind = NodeKind::Assignment;
  n->text = std::move(target);
  n->left = std::move(expr);
  return n;
}
NodePtr Node::newCol(std::string name, NodePtr expr) {
  auto n = std::make_shared<Node>();
  n->kind = NodeKind::NewCol;
  n->text = std::move(name);
  n->left = std::move(expr);
  return n;
}
// A failed result still makes a node: its error is stored in failure, to be raised by whoever
// evaluates the constant. Both text forms print the value alone, so the error does not show in
// them.
NodePtr Node::constantOf(Result<Value> r) {
  auto n = std::make_shared<Node>();
  n->kind = NodeKind::Constant;
  n->constant = std::move(r.value);
  n->failure = std::move(r.error);
  return n;
}

namespace {

// The text depends on where the node was allocated, so it can differ from run to run. A null child
// gives "<nil>".
std::string address(const Node* n) {
  if (!n) return "<nil>";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(n));
  return buf;
}

// {"<", "<="} becomes "[< <=]", and an empty list becomes "[]".
std::string joined(const std::vector<std::string>& parts) {
  std::string out = "[";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? " " : "") + parts[i];
  return out + "]";
}

std::string addresses(const std::vector<NodePtr>& nodes) {
  std::vector<std::string> parts;
  for (const auto& c : nodes) parts.push_back(address(c.get()));
  return joined(parts);
}

}  // namespace

// Looks at one level only, so its cost does not grow with the depth of the tree. A call shows its
// name as written, not upperName.
std::string nodeText(const Node* n) {
  if (!n) return "<nil>";
  std::string body;
  switch (n->kind) {
    case NodeKind::Nil:
    case NodeKind::At:
    // These kinds carry no fields, so they come out as "&{}".
    case NodeKind::RowIndex: break;
    case NodeKind::Boolean: body = n->boolean ? "true" : "false"; break;
    case NodeKind::Number: body = textOf(Value::Float64(n->number)); break;
    case NodeKind::String:
    case NodeKind::Identifier:
    case NodeKind::ColIndex:
    case NodeKind::ColName: body = n->text; break;
    case NodeKind::ResolvedCol: body = std::to_string(n->index) + " " + n->text; break;
    case NodeKind::BinaryOp: body = n->text + " " + address(n->left.get()) + " " + address(n->right.get()); break;
    case NodeKind::ChainedComparison: body = joined(n->ops) + " " + addresses(n->children); break;
    case NodeKind::FuncCall: body = n->text + " " + addresses(n->children); break;
    case NodeKind::Assignment:
    case NodeKind::NewCol: body = n->text + " " + address(n->left.get()); break;
    case NodeKind::Constant: body = textOf(n->constant); break;
  }
  return "&{" + body + "}";
}

std::string nodeDump(const NodePtr& n) {
  if (!n) return "<nil>";
  switch (n->kind) {
    case NodeKind::Nil: return "nil";
    case NodeKind::Boolean: return n->boolean ? "true" : "false";
    case NodeKind::Number: return textOf(Value::Float64(n->number));
    // The same text A prints as 'A' for a string, A for an identifier, [A] for a column index and
    // ['A'] for a column name, which keeps the four kinds apart. Quotes inside the text are not
    // escaped.
    case NodeKind::String: return "'" + n->text + "'";
    case NodeKind::Identifier: return n->text;
    case NodeKind::ColIndex: return "[" + n->text + "]";
    case NodeKind::ColName: return "['" + n->text + "']";
    case NodeKind::ResolvedCol: return "$" + std::to_string(n->index);
    case NodeKind::At: return "@";
    case NodeKind::RowIndex: return "#";
    case NodeKind::BinaryOp: return "(" + nodeDump(n->left) + " " + n->text + " " + nodeDump(n->right) + ")";
    case NodeKind::ChainedComparison: {
      // The first operand is read unchecked, so a chain needs at least one. The loop then stops at
      // the shorter of the two lists; a < b < c gives "chain(a < b < c)".
      std::string out = "chain(" + nodeDump(n->children[0]);
      for (size_t i = 0; i < n->ops.size() && i + 1 < n->children.size(); ++i)
        out += " " + n->ops[i] + " " + nodeDump(n->children[i + 1]);
      return out + ")";
    }
    case NodeKind::FuncCall: {
      std::string out = n->text + "(";
      for (size_t i = 0; i < n->children.size(); ++i) out += (i ? ", " : "") + nodeDump(n->children[i]);
      return out + ")";
    }
    case NodeKind::Assignment: return n->text + " = " + nodeDump(n->left);
    case NodeKind::NewCol: return "NEW('" + n->text + "') = " + nodeDump(n->left);
    case NodeKind::Constant: return "const(" + textOf(n->constant) + ")";
  }
  // Each enumerator returns above, so only a value outside the enumeration gets here.
  return "?";
}

}  // namespace moxela::internal::ccl
