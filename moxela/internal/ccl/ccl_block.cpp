// This file implements block evaluation: tight loops over runs of rows for
// column arithmetic, comparisons and IF.
#include "moxela/internal/ccl/ccl_block.h"

#include <cmath>
#include <optional>

#include "moxela/internal/ccl/ccl_evaluator.h"
#include "moxela/internal/utils.h"

namespace moxela::internal::ccl {

namespace {

// Evaluates a formula tree for a run of rows at once instead of one row at a time.
// isBlockEvaluable must accept the tree first; then eval walks it, and each node fills an Operand,
// either typed words or Values, with one entry per row or a single broadcast entry. Results live
// in scratch blocks numbered by level, or point straight into a column. A false from any node
// gives up the whole block, which leaves those rows to the row evaluator.
constexpr int kSlots = 4;  // the most arguments of a call evaluated in blocks

// The deepest level the row evaluator would count for the tree.
int depthOf(const Node* n) {
  // A leaf counts 1 and each parent adds 1 to its deepest child, so A + B * 2 counts 3.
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
    // Letters that do not parse as a column give -1, and evaluable then refuses the tree.
    return ok ? pos : -1;
  }
  return -1;
}

// One refused node refuses the whole tree, and kinds not named here fall to the default. The left
// side of "." is only looked up as a column and not evaluated, so an identifier is accepted there
// and nowhere else.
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
      // call keeps its arguments in an array of kSlots entries, so longer lists have to be stopped
      // here.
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
          // A function may run for an IF branch that a row does not choose, and again when a
          // given-up block is redone by rows, so only pure ones qualify.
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

using Form = BlockEvaluator::Form;
using govalue::Word;

// The typed form values of type t travel in; Values for any other type.
Form formOf(const govalue::Type* t) {
  if (t == typeOf::Float64()) return Form::Floats;
  // Three integer types share one form, so the Operand's type is what tells them apart afterwards.
  if (t == typeOf::Int() || t == typeOf::Int64() || t == typeOf::Int32()) return Form::Ints;
  if (t == typeOf::Bool()) return Form::Bools;
  return Form::Values;
}

// A typed block of one word standing for every row, or a value block.
void broadcastValue(const Value& v, Value* values, Word* words, BlockEvaluator::Operand& out) {
  // Only entry 0 is written, whichever array is used, so a reader must not step past it. Nil and
  // strings have no typed form and take the value array.
  Form f = formOf(v.type());
  if (f == Form::Values) {
    values[0] = v;
    out = {Form::Values, true, values, nullptr, nullptr};
  } else {
    words[0] = v.word();
    out = {f, true, nullptr, words, v.type()};
  }
}

// The operators that two numbers combine with in the numeric way (numbers()
// of the row evaluator), and whether they compare.
enum class NumberOp : uint8_t { None, Add, Sub, Mul, Div, Pow, Lt, Gt, Le, Ge, Eq, Ne };

// Any operator not listed gives None, and binary then hands it to applyOperator.
NumberOp numberOpOf(const std::string& op) {
  if (op.size() == 1) {
    switch (op[0]) {
      case '+': return NumberOp::Add;
      case '-': return NumberOp::Sub;
      case '*': return NumberOp::Mul;
      case '/': return NumberOp::Div;
      case '^': return NumberOp::Pow;
      case '<': return NumberOp::Lt;
      case '>': return NumberOp::Gt;
      default: return NumberOp::None;
    }
  }
  if (op == "<=") return NumberOp::Le;
  if (op == ">=") return NumberOp::Ge;
  if (op == "==") return NumberOp::Eq;
  if (op == "!=") return NumberOp::Ne;
  return NumberOp::None;
}

// Rests on the order of NumberOp: arithmetic first, comparisons from Lt on. A new arithmetic
// operator has to stand before Lt.
bool compares(NumberOp op) { return op >= NumberOp::Lt; }

// out[i] = f(a_i, b_i) over `count` rows; the common float cases in tight loops.
template <class Store, class F>
void combineNumbers(const BlockEvaluator::Operand& l, const BlockEvaluator::Operand& r, int64_t count, Word* out,
                    Store store, F f) {
  // The broadcast tests are made once, outside the loops, to keep the loop bodies tight. With two
  // broadcast operands only out[0] is written, which fits the count of 1 that binary passes then.
  if (l.form == Form::Floats && r.form == Form::Floats) {
    const Word* a = l.words;
    const Word* b = r.words;
    if (!l.broadcast && !r.broadcast) {
      for (int64_t i = 0; i < count; ++i) store(out[i], f(a[i].f, b[i].f));
    } else if (!r.broadcast) {
      double x = a[0].f;
      for (int64_t i = 0; i < count; ++i) store(out[i], f(x, b[i].f));
    } else if (!l.broadcast) {
      double y = b[0].f;
      for (int64_t i = 0; i < count; ++i) store(out[i], f(a[i].f, y));
    } else {
      store(out[0], f(a[0].f, b[0].f));
    }
    return;
  }
  // Integers, flags and mixed pairs are read through number(i) and combined as doubles, so an
  // integer 7 divided by 2 gives 3.5.
  for (int64_t i = 0; i < count; ++i) store(out[i], f(l.number(i), r.number(i)));
}

void numbersOp(NumberOp op, const BlockEvaluator::Operand& l, const BlockEvaluator::Operand& r, int64_t count,
               Word* out) {
  // Arithmetic stores a double in the word, a comparison stores 1 or 0 as an integer. The caller
  // has to label the block to match, as binary does by asking compares.
  auto toF = [](Word& w, double x) { w.f = x; };
  auto toU = [](Word& w, bool x) { w.u = x ? 1 : 0; };
  switch (op) {
    case NumberOp::Add: return combineNumbers(l, r, count, out, toF, [](double a, double b) { return a + b; });
    case NumberOp::Sub: return combineNumbers(l, r, count, out, toF, [](double a, double b) { return a - b; });
    case NumberOp::Mul: return combineNumbers(l, r, count, out, toF, [](double a, double b) { return a * b; });
    case NumberOp::Div: return combineNumbers(l, r, count, out, toF, [](double a, double b) { return a / b; });
    case NumberOp::Pow:
      return combineNumbers(l, r, count, out, toF, [](double a, double b) { return std::pow(a, b); });
    case NumberOp::Lt: return combineNumbers(l, r, count, out, toU, [](double a, double b) { return a < b; });
    case NumberOp::Gt: return combineNumbers(l, r, count, out, toU, [](double a, double b) { return a > b; });
    case NumberOp::Le: return combineNumbers(l, r, count, out, toU, [](double a, double b) { return a <= b; });
    case NumberOp::Ge: return combineNumbers(l, r, count, out, toU, [](double a, double b) { return a >= b; });
    case NumberOp::Eq: return combineNumbers(l, r, count, out, toU, [](double a, double b) { return a == b; });
    case NumberOp::Ne: return combineNumbers(l, r, count, out, toU, [](double a, double b) { return a != b; });
    case NumberOp::None: return;
  }
}

// What numbers() of the row evaluator gives for two numbers.
Value numbersValue(NumberOp op, double a, double b) {
  // Has to stay in step with numbersOp, so that two floats give the same result whether their
  // block holds words or Values.
  switch (op) {
    case NumberOp::Add: return floatValue(a + b);
    case NumberOp::Sub: return floatValue(a - b);
    case NumberOp::Mul: return floatValue(a * b);
    case NumberOp::Div: return floatValue(a / b);
    case NumberOp::Pow: return floatValue(std::pow(a, b));
    case NumberOp::Lt: return boolValue(a < b);
    case NumberOp::Gt: return boolValue(a > b);
    case NumberOp::Le: return boolValue(a <= b);
    case NumberOp::Ge: return boolValue(a >= b);
    case NumberOp::Eq: return boolValue(a == b);
    case NumberOp::Ne: return boolValue(a != b);
    case NumberOp::None: break;
  }
  return Value();
}

// Row i's truth as toBool gives it; ok false where it gives none.
inline std::pair<bool, bool> truthAt(const BlockEvaluator::Operand& o, int64_t i) {
  switch (o.form) {
    case Form::Floats: return {o.words[o.index(i)].f != 0, true};
    case Form::Ints:
    case Form::Bools: return {o.words[o.index(i)].u != 0, true};
    case Form::Values: break;
  }
  return toBool(o.values[o.index(i)]);
}

}  // namespace

// Must hold before eval is called, since call relies on the argument limits checked here. The
// tree's depth is added to the level it starts from: a tree of depth 4 started at 3 needs a
// maxEvaluateDepth of at least 7.
bool isBlockEvaluable(const Node* root, const Registries& reg, int depth) {
  return root && depth + depthOf(root) <= maxEvaluateDepth && evaluable(root, reg);
}


// Each level owns one block of kBlock entries, made on first use and then reused. A result
// therefore lasts only until its level is written again, and n must not exceed kBlock.
Value* BlockEvaluator::valueScratch(int level) {
  auto index = size_t(level);
  if (values_.size() <= index) values_.resize(index + 1);
  auto& block = values_[index];
  if (block.size() < size_t(kBlock)) block.resize(size_t(kBlock));
  return block.data();
}

Word* BlockEvaluator::wordScratch(int level) {
  // When room_ is set, level 0 writes its words straight into it, so it needs space for n words.
  // Not every root result lands there: a column may be read in place and Values have their own
  // scratch, so a caller has to follow the Operand.
  if (level == 0 && room_) return room_;
  auto index = size_t(level);
  if (words_.size() <= index) words_.resize(index + 1);
  auto& block = words_[index];
  if (block.size() < size_t(kBlock)) block.resize(size_t(kBlock));
  return block.data();
}

// Fills out with the node's results for rows begin to begin + n - 1; after a false, out must not
// be used. A node writes its own result only at level depth and evaluates its children at higher
// levels, so their results stay intact while it combines them.
bool BlockEvaluator::eval(const Node* node, int64_t begin, int64_t n, int depth, Operand& out) {
  switch (node->kind) {
    case NodeKind::Nil: broadcastValue(Value(), valueScratch(depth), wordScratch(depth), out); return true;
    case NodeKind::Boolean:
      broadcastValue(boolValue(node->boolean), valueScratch(depth), wordScratch(depth), out);
      return true;
    case NodeKind::Number:
      broadcastValue(floatValue(node->number), valueScratch(depth), wordScratch(depth), out);
      return true;
    case NodeKind::String:
      broadcastValue(Value::String(node->text), valueScratch(depth), wordScratch(depth), out);
      return true;
    case NodeKind::Constant:
      // A constant that carries a failure has no value to spread over the rows, so the block is
      // given up.
      if (node->failure) return false;
      broadcastValue(node->constant, valueScratch(depth), wordScratch(depth), out);
      return true;
    case NodeKind::RowIndex: {
      Word* result = wordScratch(depth);
      // Row numbers count from 0 and are floats: a block that begins at 1024 starts with 1024.0.
      for (int64_t i = 0; i < n; ++i) result[i].f = double(begin + i);
      out = {Form::Floats, false, nullptr, result, typeOf::Float64()};
      return true;
    }
    case NodeKind::ResolvedCol: return column(node, begin, n, depth, out);
    case NodeKind::BinaryOp:
      if (node->text == ".") return rowAccess(node, begin, n, depth, out);
      return binary(node, begin, n, depth, out);
    case NodeKind::ChainedComparison: {
      const size_t k = node->children.size();
      std::vector<Operand> operands(k);
      // Operand j sits at level depth + 1 + j and later ones use only higher levels, so earlier
      // results survive. For a < b < c these are the levels 1, 2 and 3 above depth.
      for (size_t j = 0; j < k; ++j)
        if (!eval(node->children[j].get(), begin, n, depth + 1 + int(j), operands[j])) return false;
      Word* result = wordScratch(depth);
      for (int64_t i = 0; i < n; ++i) {
        bool all = true;
        // Stops at the first false pair, so later pairs are not compared for that row. A pair that
        // fails or gives something other than a bool ends the block.
        for (size_t j = 0; j + 1 < k && all; ++j) {
          Value ta, tb;
          Result<Value> v = applyOperator(node->ops[j], operands[j].ref(i, ta), operands[j + 1].ref(i, tb));
          if (!v.ok() || v.value.type() != typeOf::Bool()) return false;
          all = v.value.toBool();
        }
        result[i].u = all ? 1 : 0;
      }
      out = {Form::Bools, false, nullptr, result, typeOf::Bool()};
      return true;
    }
    case NodeKind::FuncCall: return call(node, begin, n, depth, out);
    default: return false;
  }
}

bool BlockEvaluator::column(const Node* node, int64_t begin, int64_t n, int depth, Operand& out) {
  // An index outside the columns reads as nil on every row and is not a failure.
  if (node->index < 0 || size_t(node->index) >= columns_.size()) {
    broadcastValue(Value(), valueScratch(depth), wordScratch(depth), out);
    return true;
  }
  const ColumnCells& col = columns_[size_t(node->index)];
  // Reading in place needs the whole block inside the column. With 1000 cells and 512 rows from
  // row 512, rows 1000 to 1023 lie past the end, so the loop below copies the cells and fills
  // those rows with nil.
  bool whole = begin + n <= int64_t(col.size());
  if (whole && col.values()) {
    out = {Form::Values, false, col.values() + begin, nullptr, nullptr};  // read in place
    return true;
  }
  if (whole && col.words()) {
    // A compact type without a typed form cannot be used as words and goes on to the copying loop.
    if (Form f = formOf(col.compactType()); f != Form::Values) {
      out = {f, false, nullptr, col.words() + begin, col.compactType()};  // read in place
      return true;
    }
  }
  Value* result = valueScratch(depth);
  for (int64_t i = 0; i < n; ++i) result[i] = begin + i < int64_t(col.size()) ? col[size_t(begin + i)] : Value();
  out = {Form::Values, false, result, nullptr, nullptr};
  return true;
}

bool BlockEvaluator::binary(const Node* node, int64_t begin, int64_t n, int depth, Operand& out) {
  Operand l, r;
  if (!eval(node->left.get(), begin, n, depth + 1, l)) return false;
  // The right operand's scratch must not be the left one's.
  if (!eval(node->right.get(), begin, n, depth + 2, r)) return false;
  // Two broadcast operands need just one computation. A block of a single row also has count 1 and
  // is marked broadcast, which reads the same for its only row.
  int64_t count = l.broadcast && r.broadcast ? 1 : n;
  const std::string& op = node->text;
  NumberOp nop = numberOpOf(op);
  if (l.typed() && r.typed() && nop != NumberOp::None) {
    // Numbers and flags combine as numbers for these operators.
    Word* result = wordScratch(depth);
    numbersOp(nop, l, r, count, result);
    if (compares(nop)) out = {Form::Bools, count == 1, nullptr, result, typeOf::Bool()};
    else out = {Form::Floats, count == 1, nullptr, result, typeOf::Float64()};
    return true;
  }
  Value* result = valueScratch(depth);
  const govalue::Type* f64 = typeOf::Float64();
  Value ta, tb;
  for (int64_t i = 0; i < count; ++i) {
    const Value& a = l.ref(i, ta);
    const Value& b = r.ref(i, tb);
    // Reached when a side is held as Values or the operator has no NumberOp. Two floats still skip
    // applyOperator; any other pair goes through it, and one failing row gives up the block.
    if (nop != NumberOp::None && a.type() == f64 && b.type() == f64) {
      result[i] = numbersValue(nop, a.toFloat(), b.toFloat());
      continue;
    }
    Result<Value> v = applyOperator(op, a, b);
    if (!v.ok()) return false;
    result[i] = std::move(v.value);
  }
  out = {Form::Values, count == 1, result, nullptr, nullptr};
  return true;
}

namespace {

// The k of a row reference «# - k» or «# + k» written with a whole number k
// (as -k for the plus), whose rows are the block's rows shifted by k exactly.
std::optional<int64_t> rowShift(const Node* right) {
  if (!right || right->kind != NodeKind::BinaryOp || (right->text != "-" && right->text != "+")) return std::nullopt;
  if (!right->left || right->left->kind != NodeKind::RowIndex) return std::nullopt;
  if (!right->right || right->right->kind != NodeKind::Number) return std::nullopt;
  double k = right->right->number;
  // The negated test also refuses NaN. Below 1e15 a whole double is exact and its cast to int64_t
  // cannot overflow.
  if (!(std::abs(k) < 1e15) || k != std::trunc(k)) return std::nullopt;
  // The caller subtracts this from begin, so «# - 1» gives 1 and «# + 2» gives -2.
  return right->text == "-" ? int64_t(k) : -int64_t(k);
}

}  // namespace

bool BlockEvaluator::rowAccess(const Node* node, int64_t begin, int64_t n, int depth, Operand& out) {
  if (std::optional<int64_t> k = rowShift(node->right.get())) {
    // A shifted reference whose rows all lie in the column reads it in place;
    // the edge blocks take the general way below (which leaves them to rows).
    int64_t col = rowAccessColumn(node->left.get());
    // For A.(# - 1) with begin 1024 and n 512, from is 1023 and the column needs at least 1535
    // cells. With begin 0, from is -1, so the general way runs and rowAt refuses the row.
    int64_t from = begin - *k;
    if (col >= 0 && size_t(col) < columns_.size() && from >= 0 && from + n <= int64_t(columns_[size_t(col)].size())) {
      const ColumnCells& cells = columns_[size_t(col)];
      if (cells.values()) {
        out = {Form::Values, false, cells.values() + from, nullptr, nullptr};
        return true;
      }
      if (Form f = formOf(cells.compactType()); f != Form::Values) {
        out = {f, false, nullptr, cells.words() + from, cells.compactType()};
        return true;
      }
    }
  }
  Operand rows;
  if (!eval(node->right.get(), begin, n, depth + 1, rows)) return false;
  int64_t col = rowAccessColumn(node->left.get());
  if (col < 0 || size_t(col) >= columns_.size()) return false;
  const ColumnCells& cells = columns_[size_t(col)];
  // A fixed row, as in A.(0), is fetched once and broadcast to the block.
  int64_t count = rows.broadcast ? 1 : n;
  const govalue::Type* f64 = typeOf::Float64();
  auto rowAt = [&](int64_t i, int64_t& row) {
    switch (rows.form) {
      case Form::Floats: row = truncToInt64(rows.words[rows.index(i)].f); break;
      case Form::Ints:
        // Int64 and Int32 share this form, but only Int is taken as a row number here; the others
        // give up the block.
        if (rows.type != typeOf::Int()) return false;
        row = rows.words[rows.index(i)].i;
        break;
      case Form::Bools: return false;
      case Form::Values: {
        const Value& sel = rows.values[rows.index(i)];
        if (sel.type() == f64) row = truncToInt64(sel.toFloat());
        else if (sel.type() == typeOf::Int()) row = sel.toInt();
        else return false;  // a range, a row name or a wrong kind: read row by row
      }
    }
    // A row outside the column fails the block, whereas a plain column reference reads nil past
    // its end.
    return row >= 0 && row < int64_t(cells.size());
  };
  Form f = cells.words() ? formOf(cells.compactType()) : Form::Values;
  if (f != Form::Values) {
    // A shifted reference to a number column: its words at the rows.
    Word* result = wordScratch(depth);
    for (int64_t i = 0, row = 0; i < count; ++i) {
      if (!rowAt(i, row)) return false;
      result[i] = cells.words()[row];
    }
    out = {f, count == 1, nullptr, result, cells.compactType()};
    return true;
  }
  Value* result = valueScratch(depth);
  for (int64_t i = 0, row = 0; i < count; ++i) {
    if (!rowAt(i, row)) return false;
    result[i] = cells[size_t(row)];
  }
  out = {Form::Values, count == 1, result, nullptr, nullptr};
  return true;
}

// args has room for kSlots operands and IF reads exactly three; both rest on the checks in
// evaluable. Argument j is evaluated at level depth + 1 + j, so later arguments do not overwrite
// it.
bool BlockEvaluator::call(const Node* node, int64_t begin, int64_t n, int depth, Operand& out) {
  const size_t k = node->children.size();
  Operand args[kSlots];
  for (size_t j = 0; j < k; ++j)
    if (!eval(node->children[j].get(), begin, n, depth + 1 + int(j), args[j])) return false;
  if (node->upperName == "IF") {
    // Both branches are free of failures here, so choosing per row gives
    // what evaluating only the chosen one gives.
    const Operand &c = args[0], &a = args[1], &b = args[2];
    // The result carries one type for all its rows, so words can be mixed only if both branches
    // agree in form and type. An Int and an Int64 branch share a form but still take the Values
    // path below.
    if (a.typed() && a.form == b.form && a.type == b.type) {
      Word* result = wordScratch(depth);
      if (!c.typed()) {
        for (int64_t i = 0; i < n; ++i) {
          auto [yes, ok] = truthAt(c, i);
          if (!ok) return false;
          result[i] = yes ? a.words[a.index(i)] : b.words[b.index(i)];
        }
      } else {
        // Numbers and flags are true when their word is not zero (a float's
        // by value, so that -0 is false and NaN true).
        const Word *cw = c.words, *aw = a.words, *bw = b.words;
        // A step of 0 makes a broadcast operand give its one word on every row: in IF(A > 0, B, 0)
        // the last argument reads bw[0] throughout.
        size_t cs = c.broadcast ? 0 : 1, as = a.broadcast ? 0 : 1, bs = b.broadcast ? 0 : 1;
        if (c.form == Form::Floats)
          for (int64_t i = 0; i < n; ++i) result[i] = cw[size_t(i) * cs].f != 0 ? aw[size_t(i) * as] : bw[size_t(i) * bs];
        else
          for (int64_t i = 0; i < n; ++i) result[i] = cw[size_t(i) * cs].u != 0 ? aw[size_t(i) * as] : bw[size_t(i) * bs];
      }
      out = {a.form, false, nullptr, result, a.type};
      return true;
    }
    Value* result = valueScratch(depth);
    for (int64_t i = 0; i < n; ++i) {
      auto [yes, ok] = truthAt(c, i);
      if (!ok) return false;
      result[i] = yes ? a.at(i) : b.at(i);
    }
    out = {Form::Values, false, result, nullptr, nullptr};
    return true;
  }
  if (node->upperName == "AND" || node->upperName == "OR") {
    const bool isAnd = node->upperName == "AND";
    Word* result = wordScratch(depth);
    for (int64_t i = 0; i < n; ++i) {
      // Starts from the answer that stands if no argument overturns it, so with no arguments AND
      // gives true and OR gives false. An argument without a truth value makes AND false, while OR
      // passes over it.
      bool r = isAnd;
      for (size_t j = 0; j < k; ++j) {
        auto [b, ok] = truthAt(args[j], i);
        if (isAnd && (!ok || !b)) {
          r = false;
          break;
        }
        if (!isAnd && ok && b) {
          r = true;
          break;
        }
      }
      result[i].u = r ? 1 : 0;
    }
    out = {Form::Bools, false, nullptr, result, typeOf::Bool()};
    return true;
  }
  Value* result = valueScratch(depth);
  Value values[kSlots];
  // Other functions have no block form, so they are called once per row with values refilled each
  // time. The first failing row gives up the block.
  for (int64_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < k; ++j) values[j] = args[j].at(i);
    Result<Value> v = callFunction(reg_, calls_, node->text, std::span<const Value>(values, k));
    if (!v.ok()) return false;
    result[i] = std::move(v.value);
  }
  out = {Form::Values, false, result, nullptr, nullptr};
  return true;
}

}  // namespace moxela::internal::ccl
