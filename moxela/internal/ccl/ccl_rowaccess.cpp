// This file implements row access («A.3», «@.0:4»), column and row ranges,
// and the column data of aggregate arguments.
#include <cmath>
#include <cstdio>
#include <ctime>

#include "govalue/type.h"
#include "moxela/internal/ccl/ccl_block.h"
#include "moxela/internal/ccl/ccl_evaluator.h"
#include "moxela/internal/utils.h"

namespace moxela::internal::ccl {

namespace types = govalue::types;

// Reads table cells by column and row position and gathers the values that aggregates work on. A
// range expression becomes a column or row range value first; row access then unpacks it into a
// cell or a list, and an aggregate argument unpacks a column range into its cells. For an
// aggregate, arguments are taken in order and either folded straight into a running result while
// they give float64 numbers, or kept as one list per argument. Walking an argument moves the
// current row of the shared context, so whoever starts a walk saves that row and puts it back
// afterwards.
Result<std::vector<Value>> Evaluator::rangeCells(ColumnRange r, int64_t row) {
  std::vector<Value> cells;
  for (int64_t c = r.Start; c <= r.End; ++c) {
    Result<Value> v = ctx_.GetCell(c, row);
    if (!v.ok()) return Failure{*v.error};
    cells.push_back(std::move(v.value));
  }
  return cells;
}

// The right side is evaluated first and settles which rows are read; the left side then settles
// what is read at each of them. A fractional row number is cut toward zero, so 2.9 reads row 2,
// and a string is looked up as a row name.
Result<Value> Evaluator::evaluateRowAccess(const Node* left, const Node* right) {
  Result<Value> sel = eval(right);
  if (!sel.ok()) return sel;
  const Value& s = sel.value;
  int64_t first = 0, last = 0;
  bool rangeMode = false;
  if (s.type() == typeOf::Float64()) {
    first = last = truncToInt64(s.toFloat());
  } else if (s.type() == typeOf::Int()) {
    first = last = s.toInt();
  } else if (auto rr = asRowRange(s)) {
    first = rr->Start;
    last = rr->End;
    rangeMode = true;
  } else if (s.type() == typeOf::String()) {
    Result<int64_t> pos = ctx_.GetRowIndexByName(s.str());
    if (!pos.ok()) return Failure{*pos.error};
    first = last = pos.value;
  } else {
    return fail("invalid row index type: %T", s);
  }

  // What is read at each selected row.
  enum class Source { Column, Name, Row, Columns } source = Source::Column;
  int64_t col = 0;
  ColumnRange columns{};
  // A column letter, name or @ is taken from the node itself and not evaluated, since what matters
  // is which column it names, not its value at the current row. A null left side counts as Nil and
  // goes to the default case.
  switch (left ? left->kind : NodeKind::Nil) {
    case NodeKind::Identifier:
    case NodeKind::ColIndex: {
      auto [pos, ok] = ParseColIndex(left->text);
      if (!ok) return fail("invalid column index");
      col = pos;
      break;
    }
    case NodeKind::ResolvedCol: col = left->index; break;
    case NodeKind::ColName: source = Source::Name; break;
    case NodeKind::At: source = Source::Row; break;
    // Any other left side has to evaluate to a column range. That happens once, before the rows
    // are read, so every selected row uses the same columns.
    default: {
      Result<Value> v = eval(left);
      if (!v.ok()) return v;
      auto r = asColumnRange(v.value);
      if (!r) return fail("invalid left operand for row access: %T", v.value);
      source = Source::Columns;
      columns = *r;
      break;
    }
  }
  // Reads one row as the chosen source asks. For a column range the result is a list of that row's
  // cells, from Start to End inclusive.
  auto read = [&](int64_t row) -> Result<Value> {
    switch (source) {
      case Source::Column: return ctx_.GetCell(col, row);
      case Source::Name: return ctx_.GetCellByName(left->text, row);
      case Source::Row: return ctx_.GetRowAt(row);
      case Source::Columns: break;
    }
    Result<std::vector<Value>> cells = rangeCells(columns, row);
    if (!cells.ok()) return Failure{*cells.error};
    return makeList(std::move(cells.value));
  };

  // A single row gives its value bare, while a range gives a list even when it spans one row: 2:2
  // returns a list of one element. A range whose start lies past its end gives an empty list.
  if (!rangeMode) return read(first);
  std::vector<Value> out;
  for (int64_t row = first; row <= last; ++row) {
    Result<Value> v = read(row);
    if (!v.ok()) return v;
    out.push_back(std::move(v.value));
  }
  return makeList(std::move(out));
}

// Finds the column a node names without evaluating it. The flag is false when the node names no
// column, and a failed name lookup loses its error here, because evaluateRange then tries the
// operands as rows. Positions are not checked against the column count; evaluateRange does that.
std::pair<int64_t, bool> Evaluator::resolveColumnIndex(const Node* node) {
  if (!node) return {-1, false};
  switch (node->kind) {
    case NodeKind::ColIndex: return ParseColIndex(node->text);
    case NodeKind::ColName: {
      Result<int64_t> pos = ctx_.GetColIndexByName(node->text);
      return pos.ok() ? std::pair{pos.value, true} : std::pair{int64_t(-1), false};
    }
    case NodeKind::ResolvedCol: return {node->index, true};
    case NodeKind::Identifier: {
      // Reading the text as a column index comes first, so a column whose name also parses as an
      // index is reached here by position, not by name.
      if (auto r = ParseColIndex(node->text); r.second) return r;
      Result<int64_t> pos = ctx_.GetColIndexByName(node->text);
      return pos.ok() ? std::pair{pos.value, true} : std::pair{int64_t(-1), false};
    }
    default: return {-1, false};
  }
}

// Both ends must resolve to columns for a column range; if either does not, both are evaluated and
// read as row positions. Ends are inclusive and counted from 0, so with 3 columns the valid
// positions are 0 to 2.
Result<Value> Evaluator::evaluateRange(const Node* left, const Node* right) {
  auto [start, startOk] = resolveColumnIndex(left);
  auto [end, endOk] = resolveColumnIndex(right);
  if (startOk && endOk) {
    int64_t count = ctx_.GetColCount();
    if (start < 0 || start >= count) return fail("column index %d out of range (total columns: %d)", start, count);
    if (end < 0 || end >= count) return fail("column index %d out of range (total columns: %d)", end, count);
    if (end < start) return fail("invalid column range: start index %d > end index %d", start, end);
    return columnRangeValue(ColumnRange{start, end});
  }

  Result<Value> l = eval(left);
  if (!l.ok()) return l;
  Result<Value> r = eval(right);
  if (!r.ok()) return r;
  int64_t first = 0, last = 0;
  auto [a, okA] = toFloat64(l.value);
  auto [b, okB] = toFloat64(r.value);
  if (okA && okB) {
    first = truncToInt64(a);
    last = truncToInt64(b);
  } else {
    // At least one end is not a number, so each is placed by itself: conversion to a number is
    // tried first, and a string that does not convert is looked up as a row name.
    auto position = [&](const Value& v) -> Result<int64_t> {
      if (auto [f, ok] = toFloat64(v); ok) return truncToInt64(f);
      if (v.type() == typeOf::String()) return ctx_.GetRowIndexByName(v.str());
      return fail("invalid row reference: %v", v);
    };
    Result<int64_t> p1 = position(l.value);
    Result<int64_t> p2 = p1.ok() ? position(r.value) : Result<int64_t>{};
    // Whatever went wrong with either end is replaced by one message showing both operands as
    // written. The right end is not looked up once the left has failed.
    if (!p1.ok() || !p2.ok()) return fail("invalid range operands: %s : %s", nodeText(left), nodeText(right));
    first = p1.value;
    last = p2.value;
  }
  int64_t count = ctx_.GetRowCount();
  if (first < 0 || first >= count) return fail("row index %d out of range (total rows: %d)", first, count);
  if (last < 0 || last >= count) return fail("row index %d out of range (total rows: %d)", last, count);
  return rowRangeValue(RowRange{first, last});
}

// Joins whole columns one after another, not row by row: columns holding 1, 2 and 3, 4 give 1, 2,
// 3, 4. The first column that fails ends the walk.
Result<std::vector<Value>> Evaluator::rangeColumns(ColumnRange r) {
  std::vector<Value> out;
  for (int64_t c = r.Start; c <= r.End; ++c) {
    Result<std::vector<Value>> col = ctx_.GetColData(c);
    if (!col.ok()) return col;
    out.insert(out.end(), std::make_move_iterator(col.value.begin()), std::make_move_iterator(col.value.end()));
  }
  return out;
}

namespace {

// One line on standard error behind the local date and time, as the
// process's standard logger writes it.
void logLine(const std::string& text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The format yields 20 characters for a four-digit year, plus the terminating null, which fits
  // in 32 bytes. The line is then built completely and handed over in a single write.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line = stamp + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Shared by evaluateToColumn and columnElement, so that a raw row range is refused in the same
// words whether or not the argument depends on the row.
constexpr std::string_view kRawRowRange = "raw row range cannot be used as a data source; use @.start:end instead";
}

// Plain column references are read whole, without visiting rows. Other arguments are evaluated
// once if they do not depend on the row, and once per row if they do.
Result<ColumnValues> Evaluator::evaluateToColumn(const Node* node) {
  // Tries the two views of the column first and asks for a separate vector of its values only when
  // neither is available.
  auto byPosition = [&](int64_t pos) -> Result<ColumnValues> {
    if (auto view = ctx_.viewColData(pos)) return ColumnValues::borrow(*view);
    if (auto numbers = ctx_.viewFloatColumn(pos)) return ColumnValues::ofFloats(*numbers);
    Result<std::vector<Value>> data = ctx_.GetColData(pos);
    if (!data.ok()) return Failure{*data.error};
    return ColumnValues::own(std::move(data.value));
  };
  auto own = [](Result<std::vector<Value>> data) -> Result<ColumnValues> {
    if (!data.ok()) return Failure{*data.error};
    return ColumnValues::own(std::move(data.value));
  };

  switch (node ? node->kind : NodeKind::Nil) {
    case NodeKind::At: return own(ctx_.GetAllData());
    case NodeKind::Identifier: {
      auto [pos, ok] = ParseColIndex(node->text);
      if (!ok) return fail("invalid column index: %s", node->text);
      Result<ColumnValues> c = byPosition(pos);
      // An index that parses but cannot be read is tried again as a column name. The error the
      // caller sees is then the one from the name lookup.
      if (c.ok()) return c;
      return own(ctx_.GetColDataByName(node->text));
    }
    case NodeKind::ResolvedCol: return byPosition(node->index);
    case NodeKind::ColIndex: {
      auto [pos, ok] = ParseColIndex(node->text);
      if (!ok) return fail("invalid column index: %s", node->text);
      return byPosition(pos);
    }
    case NodeKind::ColName: return own(ctx_.GetColDataByName(node->text));
    default: break;
  }

  // A row-independent argument gives one value, not one per row: SUM(5) over 100 rows adds a
  // single 5. A column range still expands to all of its cells.
  if (!IsRowDependent(node, *reg_)) {
    Result<Value> v = eval(node);
    if (!v.ok()) return Failure{*v.error};
    if (auto cr = asColumnRange(v.value)) return own(rangeColumns(*cr));
    if (asRowRange(v.value)) return Failure{std::string(kRawRowRange)};
    return ColumnValues::own(std::vector<Value>{std::move(v.value)});
  }

  // columnOfRows moves the current row, and the enclosing expression still needs its own. The
  // outcome is held in a variable so that the row is put back after a failure too.
  const int64_t saved = ctx_.GetRowIndex();
  Result<ColumnValues> out = columnOfRows(node, ctx_.GetRowCount());
  restoreRow(saved);
  return out;
}

// A failure to go back is logged and not returned, so the result already computed for the argument
// still stands.
void Evaluator::restoreRow(int64_t row) {
  if (Status s = ctx_.SetRowIndex(row)) {
    logLine("ccl: failed to restore row index: " + *s);
    // The table commands stand on rows past the first column, which
    // SetRowIndex refuses; the rest of the row's calculation must still
    // read its own row.
    if (auto* table = dynamic_cast<dataTableContext*>(&ctx_)) table->placeOnRow(row);
  }
}

// Tells aggregateColumns whether an argument may go to foldRowsOf. The check for a table context
// is a precondition of that method, whose reference cast throws on any other context.
bool Evaluator::walksInBlocks(const Node* node) {
  if (!node) return false;
  switch (node->kind) {
    case NodeKind::At:
    case NodeKind::Identifier:
    case NodeKind::ResolvedCol:
    case NodeKind::ColIndex:
    case NodeKind::ColName: return false;  // read whole
    default: break;
  }
  return IsRowDependent(node, *reg_) && dynamic_cast<dataTableContext*>(&ctx_) && isBlockEvaluable(node, *reg_, depth_);
}

// Returns the finished value when every argument could be folded. Otherwise returns nullopt, and
// columns holds one entry per argument for the list form of the aggregate. The vector must be
// empty on entry, because stopFolding addresses it by argument number.
Result<std::optional<Value>> Evaluator::aggregateColumns(const Node* call, std::vector<ColumnValues>& columns) {
  const auto& args = call->children;
  const AggregateEntry* entry = findAggregateEntry(*reg_, call->text);
  std::optional<FloatsFold> fold;
  // With no arguments nothing is folded, so an empty call is left to the list form.
  if (entry && entry->floats && !args.empty()) fold.emplace(*entry->floats);
  // Arguments folded as they came have no list yet. Walking them again for
  // their values cannot be told apart from the first walk: blocks take only
  // standard functions, and the row is put back once per argument as before.
  std::vector<bool> folded;
  // Gives up the running result and rebuilds the lists that folding had skipped. If argument 0 was
  // folded and argument 1 turns out to hold text, argument 0 is walked again and its values
  // replace the empty entry in columns[0].
  auto stopFolding = [&]() -> Status {
    fold.reset();
    const int64_t saved = ctx_.GetRowIndex();
    Status failed;
    for (size_t j = 0; j < folded.size() && !failed; ++j) {
      if (!folded[j]) continue;
      Result<ColumnValues> c = columnOfRows(args[j].get(), ctx_.GetRowCount());
      if (c.ok()) columns[j] = std::move(c.value);
      else failed = *c.error;
    }
    // Folded arguments come from a table; its row goes back without a word.
    if (auto* table = dynamic_cast<dataTableContext*>(&ctx_)) table->placeOnRow(saved);
    return failed;
  };
  auto failure = [&](const std::string& error) { return fail("aggregate function %s: %v", call->text, error); };

  for (const NodePtr& a : args) {
    const Node* node = a.get();
    if (fold && walksInBlocks(node)) {
      const int64_t saved = ctx_.GetRowIndex();
      Result<bool> numbers = foldRowsOf(node, *fold);
      // The empty column is the placeholder that stays in place when the argument is folded
      // completely.
      Result<ColumnValues> c = ColumnValues{};
      // A value other than float64 turned up, perhaps after some rows were already added. The fold
      // cannot take those back, so it is dropped whole and this argument is walked again from its
      // first row.
      if (numbers.ok() && !numbers.value) {
        Status s = stopFolding();
        c = s ? Result<ColumnValues>(Failure{*s}) : columnOfRows(node, ctx_.GetRowCount());
      }
      // The row goes back before either error is returned, so failures leave the context where it
      // stood too.
      restoreRow(saved);
      if (!numbers.ok()) return failure(*numbers.error);
      if (!c.ok()) return failure(*c.error);
      // True only if the fold survived this argument; after stopFolding the argument has its real
      // list and must not be marked.
      folded.push_back(fold.has_value());
      columns.push_back(std::move(c.value));
      continue;
    }
    Result<ColumnValues> c = evaluateToColumn(node);
    if (!c.ok()) return failure(*c.error);
    // Numbers read whole are added to the fold while their column is also kept, so a later
    // stopFolding need not read them again.
    if (fold && c.value.floats) fold->add(*c.value.floats);
    else if (fold)
      if (Status s = stopFolding()) return failure(*s);
    folded.push_back(false);
    columns.push_back(std::move(c.value));
  }
  if (fold) return std::optional<Value>(fold->result());
  return std::optional<Value>();
}

// True means every row gave a float64 and was added. On false or a failure the fold may hold part
// of the rows, so the caller must not use its result.
Result<bool> Evaluator::foldRowsOf(const Node* node, FloatsFold& fold) {
  auto& table = dynamic_cast<dataTableContext&>(ctx_);
  const int64_t rows = std::max<int64_t>(ctx_.GetRowCount(), 0);
  BlockEvaluator block(table.columns(), *reg_);
  for (int64_t b = 0; b < rows; b += BlockEvaluator::kBlock) {
    int64_t n = std::min(BlockEvaluator::kBlock, rows - b);
    BlockEvaluator::Operand o;
    if (block.evaluate(node, b, n, o)) {
      if (o.form != BlockEvaluator::Form::Floats) return false;
      // A broadcast operand has one word standing for n rows, and it is added n times: 2 over 3
      // rows brings the sum to 6 and the count to 3, as a row walk would.
      if (!o.broadcast) fold.add(std::span(o.words, size_t(n)));
      else
        for (int64_t i = 0; i < n; ++i) fold.add(std::span(o.words, 1));
      continue;
    }
    // A block that failed is walked row by row, which finds the exact error.
    for (int64_t row = b; row < b + n; ++row) {
      Result<Value> v = columnElement(node, row);
      if (!v.ok()) return Failure{*v.error};
      if (v.value.type() != typeOf::Float64()) return false;
      govalue::Word w = v.value.word();
      fold.add(std::span(&w, 1));
    }
  }
  return true;
}

// Moves the context to the row and leaves it there; restoring is up to whoever started the walk. A
// column range becomes one list element holding all cells of those columns, so each row still
// yields exactly one value.
Result<Value> Evaluator::columnElement(const Node* node, int64_t row) {
  if (Status s = ctx_.SetRowIndex(row)) return Failure{*s};
  Result<Value> v = eval(node);
  if (!v.ok()) return v;
  if (auto cr = asColumnRange(v.value)) {
    Result<std::vector<Value>> cells = rangeColumns(*cr);
    if (!cells.ok()) return Failure{*cells.error};
    return makeList(std::move(cells.value));
  }
  if (asRowRange(v.value)) return Failure{std::string(kRawRowRange)};
  return v;
}

// Gives one value per row, in row order, taking whole blocks where the expression allows it and
// single rows elsewhere. A negative row count is treated as zero.
Result<ColumnValues> Evaluator::columnOfRows(const Node* node, int64_t rows) {
  rows = std::max<int64_t>(rows, 0);
  auto* table = dynamic_cast<dataTableContext*>(&ctx_);
  std::optional<BlockEvaluator> block;
  if (table && rows > 0 && isBlockEvaluable(node, *reg_, depth_)) block.emplace(table->columns(), *reg_);

  // Numbers stay payload words while every row gives a float64, so that the
  // aggregate adds them without boxing; the first other value turns them
  // into values.
  std::vector<govalue::Word> numbers;
  std::vector<Value> values;
  bool allNumbers = block.has_value();
  if (allNumbers) numbers.reserve(size_t(rows));
  else values.reserve(size_t(rows));
  // Switches once from words to values and does nothing after that. It must run before anything is
  // appended to values: for rows 1.5, 2.5 and a text, the two numbers are moved over first, so the
  // text lands third.
  auto toValues = [&] {
    if (!allNumbers) return;
    allNumbers = false;
    values.reserve(size_t(rows));
    for (const govalue::Word& w : numbers) values.push_back(floatValue(w.f));
    numbers = {};
  };
  auto byRows = [&](int64_t from, int64_t to) -> Status {
    for (int64_t row = from; row < to; ++row) {
      Result<Value> v = columnElement(node, row);
      if (!v.ok()) return *v.error;
      if (allNumbers && v.value.type() == typeOf::Float64()) {
        numbers.push_back(v.value.word());
        continue;
      }
      toValues();
      values.push_back(std::move(v.value));
    }
    return std::nullopt;
  };
  // A block's values as the row walk would give them: none of them a range.
  auto blockValues = [&](const BlockEvaluator::Operand& o, int64_t n) {
    // The whole block is checked before anything is stored. On false both lists are untouched, and
    // byRows can redo the block without doubling rows; there columnElement expands a column range
    // or refuses a row range.
    for (int64_t i = 0; i < n; ++i) {
      const Value& v = o.values[o.index(i)];
      if (asColumnRange(v) || asRowRange(v)) return false;
    }
    toValues();
    for (int64_t i = 0; i < n; ++i) values.push_back(o.values[o.index(i)]);
    return true;
  };

  for (int64_t b = 0; b < rows; b += BlockEvaluator::kBlock) {
    int64_t n = std::min(BlockEvaluator::kBlock, rows - b);
    BlockEvaluator::Operand o;
    if (block && block->evaluate(node, b, n, o)) {
      if (o.form == BlockEvaluator::Form::Floats && allNumbers) {
        if (o.broadcast) numbers.insert(numbers.end(), size_t(n), o.words[0]);
        else numbers.insert(numbers.end(), o.words, o.words + n);
        continue;
      }
      // Reached for flags and other typed words, and also for floats once an earlier row has ended
      // the numbers-only state.
      if (o.typed()) {
        toValues();
        for (int64_t i = 0; i < n; ++i) values.push_back(o.at(i));
        continue;
      }
      if (blockValues(o, n)) continue;
    }
    // A block that failed is walked row by row, which finds the exact error.
    if (Status s = byRows(b, b + n)) return Failure{*s};
  }
  if (allNumbers) return ColumnValues::ownFloats(std::move(numbers));
  return ColumnValues::own(std::move(values));
}

}  // namespace moxela::internal::ccl
