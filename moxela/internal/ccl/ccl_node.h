// Syntax-tree nodes of the calculation language.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "moxela/internal/ccl/ccl_value.h"

namespace moxela::internal::ccl {

// The compiler and the evaluator tell nodes apart by kind only.
enum class NodeKind : uint8_t {
  Nil,               // cclNilNode
  Boolean,           // cclBooleanNode: boolean
  Number,            // cclNumberNode: number
  String,            // cclStringNode: text
  Identifier,        // cclIdentifierNode: text = name as written
  ColIndex,          // cclColIndexNode: text = bracketed letters
  ColName,           // cclColNameNode: text = bracketed name
  ResolvedCol,       // cclResolvedColNode: index, text = reference as written
  At,                // cclAtNode: the current row
  RowIndex,          // cclRowIndexNode: the current row's position
  BinaryOp,          // cclBinaryOpNode: text = op, left, right
  ChainedComparison, // cclChainedComparisonNode: ops, children = operands
  FuncCall,          // funcCallNode: text = name as written, children = arguments
  Assignment,        // cclAssignmentNode: text = target, left = expression
  NewCol,            // cclNewColNode: text = column name, left = expression
  Constant,          // a row-independent subtree computed once per command: value or error
};

struct Node;
using NodePtr = std::shared_ptr<const Node>;

// One immutable node; which fields count depends on the kind.
struct Node {
  NodeKind kind = NodeKind::Nil;
  std::string text;
  double number = 0;
  bool boolean = false;
  int64_t index = 0;
  NodePtr left, right;
  std::vector<NodePtr> children;
  std::vector<std::string> ops;
  std::string upperName;              // FuncCall: the name in upper case, as calls match it
  Value constant;                     // Constant: the value
  std::optional<std::string> failure; // Constant: the error met computing it

  static NodePtr nil();
  static NodePtr boolean_(bool b);
  static NodePtr num(double v);
  static NodePtr str(std::string s);
  static NodePtr ident(std::string name);
  static NodePtr colIndex(std::string letters);
  static NodePtr colName(std::string name);
  static NodePtr resolved(int64_t index, std::string name);
  static NodePtr at();
  static NodePtr rowIndex();
  static NodePtr binary(std::string op, NodePtr l, NodePtr r);
  static NodePtr chain(std::vector<std::string> ops, std::vector<NodePtr> values);
  static NodePtr call(std::string name, std::vector<NodePtr> args);
  static NodePtr assign(std::string target, NodePtr expr);
  static NodePtr newCol(std::string name, NodePtr expr);
  static NodePtr constantOf(Result<Value> r);
};

// The node as Go's %v prints a pointer to it: &{field field ...}, nested
// nodes as addresses.
std::string nodeText(const Node* n);
// A readable form for tests and debugging: (A + (B * 2)).
std::string nodeDump(const NodePtr& n);

}  // namespace moxela::internal::ccl
