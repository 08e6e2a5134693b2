// This file implements block evaluation: tight loops over runs of rows for
// column arithmetic, comparisons and IF.
#include "moxela/internal/ccl/ccl_block.h"

#include <cmath>

#include "moxela/internal/ccl/ccl_evaluator.h"
#include "moxela/internal/utils.h"

namespace moxela::internal::ccl {

namespace {

constexpr int kSlots = 4;  // the most arguments of a call evaluated in blocks

// The deepest level the row evaluator would count for the tree.
int depthOf(const Node* n) {
  int d = 0;
  if (n->left) d = std::max(d, depthOf(n->left.get()));
  if (n->right) d = std::max(d, depthOf(n->right.get()));
  for (const auto& c : n->children) d = std::max(d, depthOf(c.get()));
  return d + 1;
}

// The column that row access («A.(# - 1)») reads, as the row evaluator finds
// it: a resolved column, or letters; -1 for any other left operand.
int64_t rowAccessColumn(const Node* left) {
  if (!left) return -1;
  if (left->kind == NodeKind::ResolvedCol) return left->index;
  if (left->kind == NodeKind::Identifier || left->kind == NodeKind::ColIndex) {
    auto [pos, ok] = ParseColIndex(left->text);
    return ok ? pos : -1;
  }
  return -1;
}

bool evaluable(const Node* n, const Registries& reg) {
  if (!n) return false;
  switch (n->kind) {
    case NodeKind::Nil:
    case NodeKind::Boolean:
    case NodeKind::Number:
    case NodeKind::String:
    case NodeKind::Constant:
    case NodeKind::ResolvedCol:
    case NodeKind::RowIndex: return true;
    case NodeKind::BinaryOp:
      if (n->text == ".") return rowAccessColumn(n->left.get()) >= 0 && evaluable(n->right.get(), reg);
      return n->text != ":" && evaluable(n->left.get(), reg) && evaluable(n->right.get(), reg);
    case NodeKind::ChainedComparison:
      if (n->children.size() != n->ops.size() + 1) return false;
      for (const auto& c : n->children)
        if (!evaluable(c.get(), reg)) return false;
      return true;
    case NodeKind::FuncCall: {
      if (n->children.size() > size_t(kSlots)) return false;
      if (n->upperName == "IF") {
        if (n->children.size() != 3) return false;
      } else {
        if (n->upperName == "AND" || n->upperName == "OR") {
          // Any arguments; evaluated in full, which is exact while none fails.
        } else if (reg.findAggregate(n->upperName)) {
          return false;
        } else {
          const ScalarEntry* f = reg.findFunction(n->upperName);
          if (!f || !f->pure) return false;
        }
      }
      for (const auto& c : n->children)
        if (!evaluable(c.get(), reg)) return false;
      return true;
    }
    default: return false;
  }
}

// Float arithmetic and comparison on two float64 operands; false for other ops.
inline bool floatOp(char op0, char op1, double a, double b, Value& out) {
  switch (op0) {
    case '+': out = floatValue(a + b); return op1 == 0;
    case '-': out = floatValue(a - b); return op1 == 0;
    case '*': out = floatValue(a * b); return op1 == 0;
    case '/': out = floatValue(a / b); return op1 == 0;
    case '^': out = floatValue(std::pow(a, b)); return op1 == 0;
    case '<': out = boolValue(op1 == '=' ? a <= b : a < b); return op1 == 0 || op1 == '=';
    case '>': out = boolValue(op1 == '=' ? a >= b : a > b); return op1 == 0 || op1 == '=';
    case '=': out = boolValue(a == b); return op1 == '=';
    case '!': out = boolValue(a != b); return op1 == '=';
    default: return false;
  }
}

}  // namespace

bool isBlockEvaluable(const NodePtr& root, const Registries& reg) {
  return root && depthOf(root.get()) <= maxEvaluateDepth && evaluable(root.get(), reg);
}

bool BlockEvaluator::rowAccess(const Node* node, int64_t begin, int64_t n, int depth, Operand& out, Value* result) {
  Operand rows;
  if (!eval(node->right.get(), begin, n, depth + 1, rows)) return false;
  int64_t col = rowAccessColumn(node->left.get());
  if (col < 0 || size_t(col) >= columns_.size()) return false;
  std::span<const Value> cells = columns_[size_t(col)];
  int64_t count = rows.broadcast ? 1 : n;
  const govalue::Type* f64 = typeOf::Float64();
  for (int64_t i = 0; i < count; ++i) {
    const Value& sel = rows.at(i);
    int64_t row;
    if (sel.type() == f64) row = truncToInt64(sel.toFloat());
    else if (sel.type() == typeOf::Int()) row = sel.toInt();
    else return false;  // a range, a row name or a wrong kind: read row by row
    if (row < 0 || row >= int64_t(cells.size())) return false;
    result[i] = cells[size_t(row)];
  }
  out = {result, count == 1};
  return true;
}

Value* BlockEvaluator::scratch(int level) {
  auto index = size_t(level);
  if (scratch_.size() <= index) scratch_.resize(index + 1);
  auto& block = scratch_[index];
  if (block.size() < size_t(kBlock)) block.resize(size_t(kBlock));
  return block.data();
}

bool BlockEvaluator::evaluate(const Node* root, int64_t begin, int64_t n, Value* out) {
  Operand r;
  if (!eval(root, begin, n, 0, r, out)) return false;
  if (r.data != out || r.broadcast)
    for (int64_t i = 0; i < n; ++i) out[i] = r.at(i);
  return true;
}

bool BlockEvaluator::eval(const Node* node, int64_t begin, int64_t n, int depth, Operand& out, Value* dest) {
  Value* result = dest ? dest : scratch(depth);
  switch (node->kind) {
    case NodeKind::Nil: result[0] = Value(); out = {result, true}; return true;
    case NodeKind::Boolean: result[0] = boolValue(node->boolean); out = {result, true}; return true;
    case NodeKind::Number: result[0] = floatValue(node->number); out = {result, true}; return true;
    case NodeKind::String: result[0] = Value::String(node->text); out = {result, true}; return true;
    case NodeKind::Constant:
      if (node->failure) return false;
      out = {&node->constant, true};
      return true;
    case NodeKind::RowIndex:
      for (int64_t i = 0; i < n; ++i) result[i] = floatValue(double(begin + i));
      out = {result, false};
      return true;
    case NodeKind::ResolvedCol: {
      if (node->index < 0 || size_t(node->index) >= columns_.size()) {
        result[0] = Value();
        out = {result, true};
        return true;
      }
      auto col = columns_[size_t(node->index)];
      if (begin + n <= int64_t(col.size())) {
        out = {col.data() + begin, false};  // read in place
        return true;
      }
      for (int64_t i = 0; i < n; ++i) result[i] = begin + i < int64_t(col.size()) ? col[size_t(begin + i)] : Value();
      out = {result, false};
      return true;
    }
    case NodeKind::BinaryOp: {
      if (node->text == ".") return rowAccess(node, begin, n, depth, out, result);
      Operand l, r;
      if (!eval(node->left.get(), begin, n, depth + 1, l)) return false;
      // The right operand's scratch must not be the left one's.
      if (!eval(node->right.get(), begin, n, depth + 2, r)) return false;
      const std::string& op = node->text;
      char op0 = op.empty() ? 0 : op[0], op1 = op.size() > 1 ? op[1] : 0;
      bool simple = op.size() <= 2;
      int64_t count = l.broadcast && r.broadcast ? 1 : n;
      const govalue::Type* f64 = typeOf::Float64();
      for (int64_t i = 0; i < count; ++i) {
        const Value& a = l.at(i);
        const Value& b = r.at(i);
        if (simple && a.type() == f64 && b.type() == f64 && floatOp(op0, op1, a.toFloat(), b.toFloat(), result[i]))
          continue;
        Result<Value> v = applyOperator(op, a, b);
        if (!v.ok()) return false;
        result[i] = std::move(v.value);
      }
      out = {result, count == 1};
      return true;
    }
    case NodeKind::ChainedComparison: {
      const size_t k = node->children.size();
      std::vector<Operand> operands(k);
      for (size_t j = 0; j < k; ++j)
        if (!eval(node->children[j].get(), begin, n, depth + 1 + int(j), operands[j])) return false;
      for (int64_t i = 0; i < n; ++i) {
        bool all = true;
        for (size_t j = 0; j + 1 < k && all; ++j) {
          Result<Value> v = applyOperator(node->ops[j], operands[j].at(i), operands[j + 1].at(i));
          if (!v.ok() || v.value.type() != typeOf::Bool()) return false;
          all = v.value.toBool();
        }
        result[i] = boolValue(all);
      }
      out = {result, false};
      return true;
    }
    case NodeKind::FuncCall: {
      const size_t k = node->children.size();
      Operand args[kSlots];
      for (size_t j = 0; j < k; ++j)
        if (!eval(node->children[j].get(), begin, n, depth + 1 + int(j), args[j])) return false;
      if (node->upperName == "IF") {
        // Both branches are free of failures here, so choosing per row gives
        // what evaluating only the chosen one gives.
        for (int64_t i = 0; i < n; ++i) {
          auto [b, ok] = toBool(args[0].at(i));
          if (!ok) return false;
          result[i] = b ? args[1].at(i) : args[2].at(i);
        }
      } else if (node->upperName == "AND" || node->upperName == "OR") {
        const bool isAnd = node->upperName == "AND";
        for (int64_t i = 0; i < n; ++i) {
          bool r = isAnd;
          for (size_t j = 0; j < k; ++j) {
            auto [b, ok] = toBool(args[j].at(i));
            if (isAnd && (!ok || !b)) {
              r = false;
              break;
            }
            if (!isAnd && ok && b) {
              r = true;
              break;
            }
          }
          result[i] = boolValue(r);
        }
      } else {
        Value values[kSlots];
        for (int64_t i = 0; i < n; ++i) {
          for (size_t j = 0; j < k; ++j) values[j] = args[j].at(i);
          Result<Value> v = callFunction(reg_, calls_, node->text, std::span<const Value>(values, k));
          if (!v.ok()) return false;
          result[i] = std::move(v.value);
        }
      }
      out = {result, false};
      return true;
    }
    default: return false;
  }
}

}  // namespace moxela::internal::ccl
