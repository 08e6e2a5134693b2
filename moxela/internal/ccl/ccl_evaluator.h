// The evaluator: values of syntax trees against a context placed on a row.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "moxela/internal/ccl/ccl_context.h"
#include "moxela/internal/ccl/ccl_functions.h"
#include "moxela/internal/ccl/ccl_node.h"

namespace moxela::internal::ccl {

inline constexpr int maxEvaluateDepth = 100;

// The result of one statement.
struct EvaluationResult {
  govalue::Value Value;
  bool IsAssignment = false;
  std::string Target;
  bool IsNewCol = false;
  std::string NewColName;
};

// The cells an aggregate reads for one argument: a view onto the source's
// cells, a view onto a column of float64 numbers held as payload words, or a
// list of the evaluator's own.
struct ColumnValues {
  std::vector<Value> owned;
  std::span<const Value> view;
  std::optional<std::span<const govalue::Word>> floats;
  std::vector<govalue::Word> ownedFloats;

  static ColumnValues ofFloats(std::span<const govalue::Word> words) {
    ColumnValues c;
    c.floats = words;
    return c;
  }
  static ColumnValues ownFloats(std::vector<govalue::Word> words) {
    ColumnValues c;
    c.ownedFloats = std::move(words);
    c.floats = std::span<const govalue::Word>(c.ownedFloats);
    return c;
  }
  // Turns a view of numbers into values of its own.
  void materialize() {
    if (!floats) return;
    owned.reserve(floats->size());
    for (const govalue::Word& w : *floats) owned.push_back(floatValue(w.f));
    view = owned;
    floats.reset();
    ownedFloats = {};
  }

  static ColumnValues own(std::vector<Value> v) {
    ColumnValues c;
    c.owned = std::move(v);
    c.view = c.owned;
    return c;
  }
  static ColumnValues borrow(std::span<const Value> v) {
    ColumnValues c;
    c.view = v;
    return c;
  }
};

// One evaluator per thread and context. Each top-level evaluation starts its
// nesting counts at 0; the registries are read as they stood at construction.
class Evaluator {
 public:
  explicit Evaluator(Context& ctx, std::shared_ptr<const Registries> reg = currentRegistries())
      : ctx_(ctx), reg_(std::move(reg)) {}

  // A top-level evaluation.
  Result<Value> evaluate(const NodePtr& node);
  // A top-level evaluation that starts as if nested `depth` levels deep.
  Result<Value> evaluateAtDepth(const NodePtr& node, int depth);
  Result<EvaluationResult> evaluateStatement(const NodePtr& node);

  // Row access, ranges and column data (ccl_rowaccess.cpp).
  Result<Value> evaluateRowAccess(const Node* left, const Node* right);
  Result<Value> evaluateRange(const Node* left, const Node* right);
  std::pair<int64_t, bool> resolveColumnIndex(const Node* node);
  Result<ColumnValues> evaluateToColumn(const Node* node);

  Context& context() { return ctx_; }
  const Registries& registries() const { return *reg_; }

 private:
  Result<Value> eval(const Node* node);
  Result<Value> evalNode(const Node* node);
  Result<Value> evalCall(const Node* node);
  Result<Value> evalChain(const Node* node);
  Result<std::vector<Value>> rangeCells(ColumnRange r, int64_t row);
  // The element of an aggregate's input list that row `row` gives for a
  // row-dependent argument; the context is left on that row.
  Result<Value> columnElement(const Node* node, int64_t row);
  // evaluateToColumn's walk over every row, in blocks of rows where the
  // source is a table and blocks can evaluate the argument.
  Result<ColumnValues> columnOfRows(const Node* node, int64_t rows);
  // The input lists of an aggregate call without «#», one per argument, as
  // evaluateToColumn gives them; or, for a standard aggregate whose
  // arguments give float64 numbers alone, its value, folded as they come.
  Result<std::optional<Value>> aggregateColumns(const Node* call, std::vector<ColumnValues>& columns);
  // Whether the argument's rows are walked in blocks of a table's rows.
  bool walksInBlocks(const Node* node);
  // Feeds the argument's value at every row to `fold`, in blocks; false at
  // the first value that is not a float64.
  Result<bool> foldRowsOf(const Node* node, FloatsFold& fold);
  // Puts the context back on the row an aggregate's walk started from.
  void restoreRow(int64_t row);
  Result<std::vector<Value>> rangeColumns(ColumnRange r);

  Context& ctx_;
  std::shared_ptr<const Registries> reg_;
  int depth_ = 0;
  CallCounter calls_;
};

Result<Value> evaluateWithContext(const NodePtr& node, Context& ctx);
Result<EvaluationResult> EvaluateStatement(const NodePtr& node, Context& ctx);
// Whether the tree must be evaluated once per row.
bool IsRowDependent(const NodePtr& node);
bool IsRowDependent(const Node* node);
bool IsRowDependent(const Node* node, const Registries& reg);
bool containsRowIndex(const Node* node);

}  // namespace moxela::internal::ccl
