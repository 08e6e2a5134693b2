// Evaluation of an expression over blocks of rows at once, for the trees
// whose every part is a plain column, literal, operator, IF, comparison
// chain, standard scalar call or one cell of a column at a computed row. A block that meets any failure is given
// back to the row-by-row evaluator, which finds the exact first error.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "moxela/internal/ccl/ccl_functions.h"
#include "moxela/internal/ccl/ccl_node.h"

namespace moxela::internal::ccl {

// Whether blocks can evaluate the tree with the same results as rows.
bool isBlockEvaluable(const NodePtr& root, const Registries& reg);

class BlockEvaluator {
 public:
  static constexpr int64_t kBlock = 1024;

  BlockEvaluator(std::span<const std::span<const Value>> columns, const Registries& reg)
      : columns_(columns), reg_(reg) {}

  // Writes the values of rows [begin, begin+n) into out; false when some row
  // of the block failed (out is then unspecified).
  bool evaluate(const Node* root, int64_t begin, int64_t n, Value* out);

 private:
  // A block of operand values: n values, or one value standing for every row.
  struct Operand {
    const Value* data = nullptr;
    bool broadcast = false;
    const Value& at(int64_t i) const { return broadcast ? data[0] : data[i]; }
  };

  // `dest`, when given, receives the node's own results instead of a scratch block.
  bool eval(const Node* node, int64_t begin, int64_t n, int depth, Operand& out, Value* dest = nullptr);
  // «col.(row)» for each row of the block: the cell at the computed row;
  // false when a row is out of the column or not a number.
  bool rowAccess(const Node* node, int64_t begin, int64_t n, int depth, Operand& out, Value* result);
  // The result block of the node evaluated at a level; a node's operands use
  // deeper levels only, so no live block is overwritten.
  Value* scratch(int level);

  std::span<const std::span<const Value>> columns_;
  const Registries& reg_;
  std::vector<std::vector<Value>> scratch_;  // blocks by level
  CallCounter calls_;
};

}  // namespace moxela::internal::ccl
