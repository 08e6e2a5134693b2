// Evaluation of an expression over blocks of rows at once, for the trees
// whose every part is a plain column, literal, operator, IF, comparison
// chain, standard scalar call or one cell of a column at a computed row. A block that meets any failure is given
// back to the row-by-row evaluator, which finds the exact first error.
//
// Numbers and flags travel as typed blocks of payload words (a compact float
// column is read in place as its words), so arithmetic, comparisons and IF
// over them are loops over plain numbers; everything else travels as values.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "moxela/internal/ccl/ccl_column_cells.h"
#include "moxela/internal/ccl/ccl_functions.h"
#include "moxela/internal/ccl/ccl_node.h"

namespace moxela::internal::ccl {

// Whether blocks can evaluate the tree with the same results as rows, the
// tree's root counted `depth` levels below a top-level evaluation's.
bool isBlockEvaluable(const Node* root, const Registries& reg, int depth = 0);
inline bool isBlockEvaluable(const NodePtr& root, const Registries& reg) { return isBlockEvaluable(root.get(), reg); }

class BlockEvaluator {
 public:
  static constexpr int64_t kBlock = 1024;

  // How a block holds its values: as values, or as words of one type
  // (float64 in `f`, a signed integer kind in `i`, bool in `u`).
  enum class Form : uint8_t { Values, Floats, Ints, Bools };

  // A block of values: n of them, or one standing for every row.
  struct Operand {
    Form form = Form::Values;
    bool broadcast = false;
    const Value* values = nullptr;         // Values
    const govalue::Word* words = nullptr;  // the other forms
    const govalue::Type* type = nullptr;   // the words' type

    bool typed() const { return form != Form::Values; }
    int64_t index(int64_t i) const { return broadcast ? 0 : i; }
    // Row i's value as the row evaluator would have it.
    Value at(int64_t i) const {
      return form == Form::Values ? values[index(i)] : Value::adopt(type, words[index(i)]);
    }
    // Row i's value, made in `room` when the block holds words.
    const Value& ref(int64_t i, Value& room) const {
      if (form == Form::Values) return values[index(i)];
      room = Value::adopt(type, words[index(i)]);
      return room;
    }
    // Row i's number as toFloat64 gives it (typed forms only).
    double number(int64_t i) const {
      const govalue::Word& w = words[index(i)];
      return form == Form::Floats ? w.f : form == Form::Ints ? double(w.i) : double(w.u != 0);
    }
  };

  BlockEvaluator(std::span<const ColumnCells> columns, const Registries& reg) : columns_(columns), reg_(reg) {}

  // The values of rows [begin, begin+n) in `out`, valid until the next call;
  // false when some row of the block failed. A root that computes words
  // writes them to `room` (n words) when given.
  bool evaluate(const Node* root, int64_t begin, int64_t n, Operand& out, govalue::Word* room = nullptr) {
    room_ = room;
    return eval(root, begin, n, 0, out);
  }

 private:
  bool eval(const Node* node, int64_t begin, int64_t n, int depth, Operand& out);
  bool column(const Node* node, int64_t begin, int64_t n, int depth, Operand& out);
  bool binary(const Node* node, int64_t begin, int64_t n, int depth, Operand& out);
  // «col.(row)» for each row of the block: the cell at the computed row;
  // false when a row is out of the column or not a number.
  bool rowAccess(const Node* node, int64_t begin, int64_t n, int depth, Operand& out);
  bool call(const Node* node, int64_t begin, int64_t n, int depth, Operand& out);
  // The result blocks of the node evaluated at a level; a node's operands use
  // deeper levels only, so no live block is overwritten.
  Value* valueScratch(int level);
  govalue::Word* wordScratch(int level);

  std::span<const ColumnCells> columns_;
  const Registries& reg_;
  std::vector<std::vector<Value>> values_;          // blocks by level
  std::vector<std::vector<govalue::Word>> words_;  // blocks by level
  CallCounter calls_;
  govalue::Word* room_ = nullptr;  // the root's words, when the caller gives them
};

}  // namespace moxela::internal::ccl
