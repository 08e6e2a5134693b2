// This file implements the evaluation of nodes, function calls and
// comparison chains, and the row-dependence test.
#include "moxela/internal/ccl/ccl_evaluator.h"

#include "moxela/internal/utils.h"

namespace moxela::internal::ccl {

namespace {

// Computes the value of a syntax tree by walking it recursively against a context's current row.
// Each step into a node passes a guard that counts the depth up on entry and down on every way
// out, early returns included. A switch on the node's kind then reads the context, applies an
// operator, or goes on to a call or a comparison chain. Starting an evaluation sets the depth and
// the call counter anew, so one evaluator can serve tree after tree. Two tests at the end inspect
// a tree without evaluating it, to tell whether its value may change with the row.
struct DepthScope {
  explicit DepthScope(int& d) : depth(d) { ++depth; }
  ~DepthScope() { --depth; }
  int& depth;
};

}  // namespace

Result<Value> Evaluator::evaluate(const NodePtr& node) { return evaluateAtDepth(node, 0); }

// A caller already some levels down passes its depth, so the limit covers both parts: starting at
// 3 leaves three levels fewer for this tree.
Result<Value> Evaluator::evaluateAtDepth(const NodePtr& node, int depth) {
  depth_ = depth;
  calls_ = CallCounter{};
  return eval(node.get());
}

// Nothing is written to the context: the value goes back with the target or the new column's name,
// and storing it is left to the caller. A null node goes on to evaluate, which fails.
Result<EvaluationResult> Evaluator::evaluateStatement(const NodePtr& node) {
  EvaluationResult out;
  if (node && (node->kind == NodeKind::NewCol || node->kind == NodeKind::Assignment)) {
    Result<Value> v = evaluate(node->left);
    if (!v.ok()) return Failure{*v.error};
    out.Value = std::move(v.value);
    if (node->kind == NodeKind::NewCol) {
      out.IsNewCol = true;
      out.NewColName = node->text;
    } else {
      out.IsAssignment = true;
      out.Target = node->text;
    }
    return out;
  }
  Result<Value> v = evaluate(node);
  if (!v.ok()) return Failure{*v.error};
  out.Value = std::move(v.value);
  return out;
}

Result<Value> Evaluator::eval(const Node* node) {
  DepthScope scope(depth_);
  // The guard has already counted this node, so a tree of exactly maxEvaluateDepth levels passes
  // when started at depth 0.
  if (depth_ > maxEvaluateDepth)
    return fail("evaluate: maximum recursion depth exceeded (%d), possibly infinite recursion", maxEvaluateDepth);
  return evalNode(node);
}

Result<Value> Evaluator::evalNode(const Node* node) {
  if (!node) return fail("invalid node");
  switch (node->kind) {
    case NodeKind::Nil: return Value();
    case NodeKind::Boolean: return boolValue(node->boolean);
    case NodeKind::Number: return floatValue(node->number);
    case NodeKind::String: return Value::String(node->text);
    case NodeKind::Constant:
      // A constant may hold an error instead of a value. It is raised only when the node is
      // reached, so one in an IF branch not taken has no effect.
      if (node->failure) return Failure{*node->failure};
      return node->constant;
    case NodeKind::ColName: return ctx_.GetColByName(node->text);
    case NodeKind::Identifier:
    case NodeKind::ColIndex: {
      auto [pos, ok] = ParseColIndex(node->text);
      if (!ok) return fail("invalid column index: %s", node->text);
      return ctx_.GetCol(pos);
    }
    case NodeKind::ResolvedCol: return ctx_.GetCol(node->index);
    case NodeKind::At: return ctx_.GetCurrentRow();
    case NodeKind::RowIndex: return floatValue(double(ctx_.GetRowIndex()));
    case NodeKind::FuncCall: return evalCall(node);
    case NodeKind::ChainedComparison: return evalChain(node);
    case NodeKind::BinaryOp: {
      // These two take nodes, not values, so they must come before the operands are evaluated: in
      // «A.0», evaluating A would give the current row's cell instead of the column.
      if (node->text == ".") return evaluateRowAccess(node->left.get(), node->right.get());
      if (node->text == ":") return evaluateRange(node->left.get(), node->right.get());
      Result<Value> l = eval(node->left.get());
      if (!l.ok()) return l;
      Result<Value> r = eval(node->right.get());
      if (!r.ok()) return r;
      return applyOperator(node->text, l.value, r.value);
    }
    case NodeKind::Assignment:
    // Statements are unwrapped by evaluateStatement at the root; anywhere else they are an invalid
    // node.
    case NodeKind::NewCol: break;
  }
  return fail("invalid node");
}

// IF, AND and OR come first because they may leave arguments unevaluated; aggregates follow
// because they take whole columns. Any other function gets its arguments evaluated left to right.
// Names are matched in upper case, but the calls are given the spelling of the text.
Result<Value> Evaluator::evalCall(const Node* node) {
  const std::string& name = node->upperName;
  const auto& args = node->children;
  if (name == "IF") {
    if (args.size() != 3) return fail("IF requires 3 arguments");
    Result<Value> c = eval(args[0].get());
    if (!c.ok()) return c;
    auto [b, ok] = toBool(c.value);
    if (!ok) return fail("first argument to IF cannot be converted to boolean: %T", c.value);
    // Only the chosen branch is evaluated, so IF(A == 0, 0, 1 / A) never divides when A is 0.
    return eval(args[b ? 1 : 2].get());
  }
  if (name == "AND") {
    for (const auto& a : args) {
      Result<Value> v = eval(a.get());
      if (!v.ok()) return v;
      auto [b, ok] = toBool(v.value);
      // A value with no boolean reading counts as false here, where IF would fail on it. Later
      // arguments are not evaluated, so their errors do not show. With no arguments AND is true.
      if (!ok || !b) return boolValue(false);
    }
    return boolValue(true);
  }
  if (name == "OR") {
    for (const auto& a : args) {
      Result<Value> v = eval(a.get());
      if (!v.ok()) return v;
      auto [b, ok] = toBool(v.value);
      // A value with no boolean reading is passed over, and the next argument is tried. With no
      // arguments OR is false.
      if (ok && b) return boolValue(true);
    }
    return boolValue(false);
  }
  if (reg_->findAggregate(name)) {
    std::vector<ColumnValues> columns;
    columns.reserve(args.size());
    // With the row index inside, the arguments depend on the current row and are evaluated at it:
    // a list gives its items, and a single value such as 5 becomes the column [5].
    if (containsRowIndex(node)) {
      for (const auto& a : args) {
        Result<Value> v = eval(a.get());
        if (!v.ok()) return v;
        columns.push_back(ColumnValues::own(isList(v.value) ? listItems(v.value) : std::vector<Value>{v.value}));
      }
    } else {
      Result<std::optional<Value>> folded = aggregateColumns(node, columns);
      if (!folded.ok()) return Failure{*folded.error};
      // aggregateColumns may give the finished result itself; otherwise the columns it filled are
      // aggregated below.
      if (folded.value) return *folded.value;
    }
    std::vector<std::span<const Value>> lists;
    lists.reserve(columns.size());
    for (auto& c : columns) {
      // The view is read only after materialize. The lists are spans onto the columns, so
      // `columns` has to outlive the call.
      c.materialize();
      lists.push_back(c.view);
    }
    return callAggregateFunction(*reg_, node->text, lists);
  }
  std::vector<Value> values;
  values.reserve(args.size());
  for (const auto& a : args) {
    Result<Value> v = eval(a.get());
    if (!v.ok()) return v;
    values.push_back(std::move(v.value));
  }
  return callFunction(*reg_, calls_, node->text, values);
}

// Every value is evaluated once, before any comparison, so an error in the last one is reported
// even when the first comparison is false. For 1 < 3 < 2 the pairs are 1 < 3, true, and 3 < 2,
// false, which makes the chain false.
Result<Value> Evaluator::evalChain(const Node* node) {
  const auto& values = node->children;
  const auto& ops = node->ops;
  // Comparison i reads values i and i + 1, so a shorter list would be read past its end.
  if (values.size() != ops.size() + 1)
    return fail("invalid chained comparison: number of values (%d) should be one more than number of operators (%d)",
                int64_t(values.size()), int64_t(ops.size()));
  std::vector<Value> vs;
  vs.reserve(values.size());
  for (const auto& v : values) {
    Result<Value> r = eval(v.get());
    if (!r.ok()) return r;
    vs.push_back(std::move(r.value));
  }
  for (size_t i = 0; i < ops.size(); ++i) {
    Result<Value> r = applyOperator(ops[i], vs[i], vs[i + 1]);
    if (!r.ok()) return r;
    if (r.value.type() != typeOf::Bool()) return fail("comparison did not result in a boolean: %v", r.value);
    if (!r.value.toBool()) return boolValue(false);
  }
  return boolValue(true);
}

Result<Value> evaluateWithContext(const NodePtr& node, Context& ctx) {
  Evaluator ev(ctx);
  return ev.evaluate(node);
}

Result<EvaluationResult> EvaluateStatement(const NodePtr& node, Context& ctx) {
  Evaluator ev(ctx);
  return ev.evaluateStatement(node);
}

namespace {

bool isColumnReference(const Node* n) {
  return n && (n->kind == NodeKind::Identifier || n->kind == NodeKind::ColIndex || n->kind == NodeKind::ColName ||
               n->kind == NodeKind::ResolvedCol);
}

}  // namespace

bool IsRowDependent(const NodePtr& node) { return IsRowDependent(node.get()); }

bool IsRowDependent(const Node* node) { return IsRowDependent(node, *currentRegistries()); }

// A false answer means one evaluation holds for every row, so null and the kinds not listed, such
// as a plain column or the current row, count as dependent. The registries should be those of the
// evaluation, as they decide which names are aggregates.
bool IsRowDependent(const Node* node, const Registries& reg) {
  if (!node) return true;
  switch (node->kind) {
    case NodeKind::Nil:
    case NodeKind::Boolean:
    case NodeKind::Number:
    case NodeKind::String:
    case NodeKind::Constant: return false;
    case NodeKind::ChainedComparison:
      for (const auto& v : node->children)
        if (IsRowDependent(v.get(), reg)) return true;
      return false;
    case NodeKind::FuncCall: {
      // An aggregate over column A is the same on every row, though A alone is not. A row index
      // inside changes that, by the same test evalCall uses to choose its path.
      if (reg.findAggregate(node->upperName)) return containsRowIndex(node);
      for (const auto& a : node->children)
        if (IsRowDependent(a.get(), reg)) return true;
      return false;
    }
    case NodeKind::NewCol:
    case NodeKind::Assignment: return IsRowDependent(node->left.get(), reg);
    case NodeKind::BinaryOp:
      // Only the row side counts: «A.0» is the same cell from every row.
      if (node->text == ".") return IsRowDependent(node->right.get(), reg);
      // A range between two column references does not count as row-dependent, though each
      // reference alone would; other ranges are judged by their ends.
      if (node->text == ":" && isColumnReference(node->left.get()) && isColumnReference(node->right.get()))
        return false;
      return IsRowDependent(node->left.get(), reg) || IsRowDependent(node->right.get(), reg);
    default: return true;
  }
}

// Narrower than IsRowDependent: column references and the current row give false, and only the row
// index node itself gives true.
bool containsRowIndex(const Node* node) {
  if (!node) return false;
  switch (node->kind) {
    case NodeKind::RowIndex: return true;
    case NodeKind::BinaryOp: return containsRowIndex(node->left.get()) || containsRowIndex(node->right.get());
    case NodeKind::ChainedComparison:
    case NodeKind::FuncCall:
      for (const auto& c : node->children)
        if (containsRowIndex(c.get())) return true;
      return false;
    case NodeKind::Assignment:
    case NodeKind::NewCol: return containsRowIndex(node->left.get());
    default: return false;
  }
}

}  // namespace moxela::internal::ccl
