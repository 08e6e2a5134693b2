// This file implements the calculation language over record batches: the batch context, the
// filter (FilterWithCCL) and the rewrite (ApplyCCL).
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "moxela/ccl.h"
#include "moxela/internal/utils.h"
#include "moxela/parquet/internal.h"

namespace moxela::parquet {

using namespace internal;
namespace ccl = moxela::internal::ccl;
using ccl::fail;
using ccl::Result;

namespace {

// The context of one record batch: its cells by column (nil for nulls), the column names of
// the file's first batch and the current row.
class parquetContext final : public ccl::Context {
 public:
  // Keeps a reference to the names and a pointer to the batch, so both must outlive the context
  // and stay unchanged meanwhile. With duplicate names the last one wins: for a, b, a the name a
  // maps to 2. A null batch leaves hasBatch_ false, and the readers then fail or give nil or 0.
  parquetContext(const RecordBatch* batch, const std::vector<std::string>& colNames) : colNames_(colNames) {
    for (size_t i = 0; i < colNames.size(); i++) colNameMap_[colNames[i]] = int64_t(i);
    if (batch) {
      batch_ = batch;
      hasBatch_ = true;
      rows_ = batch->rows;
      cells_.resize(batch->columns.size());
      converted_.assign(batch->columns.size(), false);
    }
  }

  Result<std::vector<Value>> GetAllData() override {
    if (!hasBatch_) return fail("no record available");
    std::vector<Value> all;
    // Cells come out column after column: columns [1 2] and [3 4] give 1 2 3 4. The two calls of
    // column return the same cached vector, so the iterators belong together.
    for (size_t c = 0; c < cells_.size(); c++) all.insert(all.end(), column(c).begin(), column(c).end());
    return all;
  }
  Result<Value> GetCell(int64_t col, int64_t row) override {
    if (!hasBatch_) return fail("no record available");
    if (col < 0 || col >= int64_t(cells_.size())) return fail("column index %d out of range", col);
    const auto& c = column(size_t(col));
    // The row is tested against the column's own length as well, because a column may hold fewer
    // cells than the batch has rows.
    if (row < 0 || row >= rows_ || row >= int64_t(c.size())) return fail("row index %d out of range", row);
    return c[size_t(row)];
  }
  Result<Value> GetCellByName(std::string_view name, int64_t row) override {
    auto it = colNameMap_.find(std::string(name));
    if (it == colNameMap_.end()) return fail("column name '%s' not found", name);
    return GetCell(it->second, row);
  }
  // A bad index gives nil here without an error, whereas GetCell reports one.
  Value GetCol(int64_t col) override { return currentCell(col); }
  Result<Value> GetColByName(std::string_view name) override {
    auto it = colNameMap_.find(std::string(name));
    if (it == colNameMap_.end()) return fail("column name '%s' not found", name);
    if (it->second >= int64_t(colNames_.size())) return fail("column ['%s'] (index %d) out of range", name, it->second);
    return currentCell(it->second);
  }
  int64_t GetColCount() override { return hasBatch_ ? int64_t(cells_.size()) : 0; }
  Result<std::vector<Value>> GetColData(int64_t col) override {
    if (!hasBatch_) return fail("no record available");
    if (col < 0 || col >= int64_t(cells_.size())) return fail("column index %d out of range", col);
    return column(size_t(col));
  }
  Result<std::vector<Value>> GetColDataByName(std::string_view name) override {
    auto it = colNameMap_.find(std::string(name));
    if (it == colNameMap_.end()) return fail("column name '%s' not found", name);
    return GetColData(it->second);
  }
  Result<int64_t> GetColIndexByName(std::string_view name) override {
    auto it = colNameMap_.find(std::string(name));
    // The failed result carries -1 besides the error, so the value cannot be taken for column 0.
    if (it == colNameMap_.end()) return {-1, fail("column name '%s' not found", name)};
    return it->second;
  }
  Value GetCurrentRow() override {
    std::vector<Value> row;
    // Walks the names rather than the batch's columns, so the list has one entry per name, nil
    // where the batch has no such column. GetRowAt goes by the batch's columns instead.
    for (size_t c = 0; c < colNames_.size(); c++) row.push_back(currentCell(int64_t(c)));
    return ccl::makeList(std::move(row));
  }
  Result<Value> GetRowAt(int64_t row) override {
    if (!hasBatch_) return fail("no record available");
    if (row < 0 || row >= rows_) return fail("row index %d out of range", row);
    std::vector<Value> out;
    for (size_t c = 0; c < cells_.size(); c++) {
      const auto& col = column(c);
      out.push_back(size_t(row) < col.size() ? col[size_t(row)] : Value());
    }
    return ccl::makeList(std::move(out));
  }
  int64_t GetRowCount() override { return hasBatch_ ? rows_ : 0; }
  int64_t GetRowIndex() override { return rowIndex_; }
  Result<int64_t> GetRowIndexByName(std::string_view) override {
    return {-1, fail("row names are not supported in parquet context")};
  }
  // An empty optional means success and a text is the error. On failure the current row stays as
  // it was, and a batch without rows refuses even row 0.
  ccl::Status SetRowIndex(int64_t row) override {
    if (!hasBatch_) return std::string("no record available");
    if (row < 0 || row >= rows_) return govalue::fmt::sprintf("row index %d out of range", row);
    rowIndex_ = row;
    return std::nullopt;
  }
  std::optional<std::span<const Value>> viewColData(int64_t col) override {
    if (!hasBatch_ || col < 0 || col >= int64_t(cells_.size())) return std::nullopt;
    // The span points into the cached column, so nothing is copied. It holds as long as the
    // context lives, since a column is filled once and not changed afterwards.
    return std::span<const Value>(column(size_t(col)));
  }

 private:
  // The current row's cell, read from the columns on demand (nil where a column is shorter).
  Value currentCell(int64_t col) const {
    // Names and batch columns may differ in number, so the index must be within both.
    if (col < 0 || col >= int64_t(colNames_.size()) || size_t(col) >= cells_.size()) return Value();
    const auto& c = column(size_t(col));
    return rowIndex_ >= 0 && size_t(rowIndex_) < c.size() ? c[size_t(rowIndex_)] : Value();
  }

  // A column's cells (nil for nulls), converted from the batch the first time they are read.
  const std::vector<Value>& column(size_t c) const {
    // The cache is filled from const methods, which is why it is mutable. No lock guards it, so a
    // context belongs to one thread.
    if (!converted_[c]) {
      const pq::ColumnValues& col = batch_->columns[c];
      cells_[c].reserve(col.rows);
      for (size_t r = 0; r < col.rows; r++) cells_[c].push_back(cellOrNil(batch_->fields[c], col, r));
      converted_[c] = true;
    }
    return cells_[c];
  }

  const RecordBatch* batch_ = nullptr;
  mutable std::vector<bool> converted_;
  const std::vector<std::string>& colNames_;
  std::unordered_map<std::string, int64_t> colNameMap_;
  mutable std::vector<std::vector<Value>> cells_;
  bool hasBatch_ = false;
  int64_t rows_ = 0;
  int64_t rowIndex_ = 0;
};

// Decides whether a filter result keeps its row. Types are compared exactly: besides nil, only a
// false bool, an int64 zero and a float64 zero count as false. An empty string is true, and so is
// NaN, which the comparison with itself detects.
bool truthOf(const Value& v) {
  if (v.isNil()) return false;
  const govalue::Type* t = v.type();
  if (t == govalue::types::Bool()) return v.toBool();
  if (t == govalue::types::Int64()) return v.toInt() != 0;
  if (t == govalue::types::Float64()) return v.toFloat() != 0 || v.toFloat() != v.toFloat();
  return true;
}

Value wrapped(std::string_view format, const std::string& cause) {
  // The cause is turned into an error value because %w wraps an error, not a string. It is the
  // last argument, so %w must be the last verb of the format.
  return govalue::fmt::errorf(format, govalue::errors::New(cause));
}
template <class A>
Value wrapped(std::string_view format, const A& a, const std::string& cause) {
  return govalue::fmt::errorf(format, a, govalue::errors::New(cause));
}
template <class A, class B>
Value wrapped(std::string_view format, const A& a, const B& b, const std::string& cause) {
  return govalue::fmt::errorf(format, a, b, govalue::errors::New(cause));
}

// Whether a row group may hold a row for which the expression holds, judged by the column
// statistics alone. Only comparisons of a named numeric column without nulls against a number,
// joined by && and ||, are judged; anything else may match. The expression reads every row on
// its own then, so leaving out a row group changes no other row's result.
struct Bounds {
  double min, max;
};

// Gives the value range of a numeric column in one row group, or nothing when the statistics leave
// any doubt; mayMatch then keeps the group.
std::optional<Bounds> boundsOf(const pq::FileReader& r, int64_t group, std::string_view name) {
  int64_t leaf = r.findLeaf(name);
  if (leaf < 0) return std::nullopt;
  Field f = Field::of(r.leaves()[size_t(leaf)]);
  const auto& meta = r.metadata().rowGroups[size_t(group)].columns[size_t(leaf)].meta;
  // A missing null count is read as -1, so unknown is treated like "has nulls" and only a recorded
  // 0 passes.
  if (!meta || !meta->statistics || meta->statistics->nullCount.value_or(-1) != 0) return std::nullopt;
  const pq::Statistics& s = *meta->statistics;
  // minValue and maxValue are Parquet's newer fields; the older min and max serve as a fallback,
  // each chosen on its own.
  const std::optional<std::string>& lo = s.minValue ? s.minValue : s.min;
  const std::optional<std::string>& hi = s.maxValue ? s.maxValue : s.max;
  if (!lo || !hi) return std::nullopt;
  // Statistics are raw bytes, so the length must fit the type exactly before they are copied.
  // memcpy is used because the string's data need not be aligned for the number.
  auto decode = [&](const std::string& b) -> std::optional<double> {
    switch (f.kind) {
      case CellKind::Int32: { int32_t v; if (b.size() != 4) return std::nullopt; std::memcpy(&v, b.data(), 4); return double(v); }
      case CellKind::Int64: { int64_t v; if (b.size() != 8) return std::nullopt; std::memcpy(&v, b.data(), 8); return double(v); }
      case CellKind::Float32: { float v; if (b.size() != 4) return std::nullopt; std::memcpy(&v, b.data(), 4); return double(v); }
      case CellKind::Float64: { double v; if (b.size() != 8) return std::nullopt; std::memcpy(&v, b.data(), 8); return v; }
      default: return std::nullopt;
    }
  };
  auto a = decode(*lo), b = decode(*hi);
  // A NaN differs from itself and is caught that way. NaN bounds or a minimum above the maximum
  // say nothing about the cells, so they are discarded.
  if (!a || !b || *a != *a || *b != *b || *a > *b) return std::nullopt;
  return Bounds{*a, *b};
}

// Answering true is the cautious choice: it costs reading a group, while a wrong false would lose
// rows. With a column range of 10 to 20, x > 25 gives false and x > 15 gives true.
bool mayMatch(const ccl::Node* n, const pq::FileReader& r, int64_t group) {
  if (!n || n->kind != ccl::NodeKind::BinaryOp) return true;
  // For && one side that cannot match rules the group out; for || both sides must fail.
  if (n->text == "&&") return mayMatch(n->left.get(), r, group) && mayMatch(n->right.get(), r, group);
  if (n->text == "||") return mayMatch(n->left.get(), r, group) || mayMatch(n->right.get(), r, group);
  std::string op = n->text;
  const ccl::Node* col = n->left.get();
  const ccl::Node* num = n->right.get();
  // Puts the column on the left and mirrors the operator, so 5 < x is judged as x > 5. Changing
  // just the first character also turns <= into >= and leaves == alone.
  if (col && col->kind == ccl::NodeKind::Number) {
    std::swap(col, num);
    if (op[0] == '<') op[0] = '>';
    else if (op[0] == '>') op[0] = '<';
  }
  if (!col || !num || col->kind != ccl::NodeKind::ColName || num->kind != ccl::NodeKind::Number) return true;
  std::optional<Bounds> b = boundsOf(r, group, col->text);
  if (!b) return true;
  double c = num->number;
  // The less-than tests need the smallest value and the greater-than tests the largest. For a
  // range of 10 to 20, x < 10 rules the group out, but x <= 10 keeps it because a cell may be
  // exactly 10.
  if (op == "<") return b->min < c;
  if (op == "<=") return b->min <= c;
  if (op == ">") return b->max > c;
  if (op == ">=") return b->max >= c;
  if (op == "==") return b->min <= c && c <= b->max;
  // Operators not listed above, such as an inequality test, never rule a group out.
  return true;
}

// Whether the expression reads only the current row's named cells and constants: no row
// positions, row access, aggregates or calls, whose results depend on the batch a row falls in.
bool rowLocal(const ccl::Node* n) {
  if (!n) return true;
  switch (n->kind) {
    case ccl::NodeKind::ColName:
    case ccl::NodeKind::Number:
    case ccl::NodeKind::String:
    case ccl::NodeKind::Boolean:
    case ccl::NodeKind::Nil: return true;
    case ccl::NodeKind::BinaryOp:
      if (n->text == "." || n->text == ":" || n->text == "@") return false;
      return rowLocal(n->left.get()) && rowLocal(n->right.get());
    // A node kind not listed turns skipping off, which costs speed but leaves the result right.
    default: return false;
  }
}

std::vector<std::string> namesOf(const std::vector<Field>& fields) {
  std::vector<std::string> names;
  for (const Field& f : fields) names.push_back(f.name);
  return names;
}

// The field a rewritten column keeps: its own where values fit its type, text otherwise.
Field rewrittenField(const Field& f) {
  Field out = f;
  // Int96 timestamps are written back as 64-bit nanoseconds. The converted type is cleared because
  // Parquet's older annotations have none for nanoseconds; the cell kind stays Timestamp.
  if (f.kind == CellKind::Timestamp && f.physical == pq::PhysicalType::Int96) {
    out.physical = pq::PhysicalType::Int64;
    out.width = 0;
    out.logical = pq::LogicalType::timestamp(pq::TimeUnit::Nanos, true);
    out.converted.reset();
  } else if (f.kind == CellKind::Other) {
    // The kind changes along with the storage here, so that the values of such a column are built
    // as text.
    out.physical = pq::PhysicalType::ByteArray;
    out.width = 0;
    out.kind = CellKind::String;
    out.logical = pq::LogicalType::string();
    out.converted = pq::ConvertedType::Utf8;
  }
  return out;
}

// The statements of a rewrite over one batch: the value lists by name, then the batch rebuilt.
Value applyBatchCCL(const RecordBatch& batch, parquetContext& ctx, std::vector<std::string> names,
                    const std::vector<ccl::NodePtr>& statements, RecordBatch& rebuilt) {
  const int64_t n = batch.rows;
  std::vector<std::vector<Value>> lists;
  // These lists are copies, and the evaluator goes on reading ctx. A statement therefore sees the
  // cells as they were in the batch: after A = A + 1, a later use of A still gets the old value.
  // names is a copy too, so adding a column does not alter the list that ctx refers to.
  for (size_t i = 0; i < names.size(); i++) {
    Result<std::vector<Value>> col = ctx.GetColData(int64_t(i));
    if (!col.ok()) return govalue::errors::New(*col.error);
    lists.push_back(std::move(col.value));
  }
  ccl::Evaluator ev(ctx);
  // Evaluates one expression for the rows in order and returns nil on success. The first failing
  // row ends it, and evalError builds the message, since the wording depends on the statement.
  auto perRow = [&](const ccl::NodePtr& expr, std::vector<Value>& out, auto&& evalError) -> Value {
    out.reserve(size_t(n));
    for (int64_t k = 0; k < n; k++) {
      if (ccl::Status s = ctx.SetRowIndex(k)) return wrapped("failed to set row index %d: %w", k, *s);
      Result<Value> v = ev.evaluate(expr);
      if (!v.ok()) return evalError(k, *v.error);
      out.push_back(std::move(v.value));
    }
    return Value();
  };
  for (const ccl::NodePtr& st : statements) {
    if (st->kind == ccl::NodeKind::NewCol) {
      std::vector<Value> values;
      Value err = perRow(st->left, values, [&](int64_t k, const std::string& e) {
        return wrapped("error evaluating NEW column '%s' at row %d: %w", st->text, k, e);
      });
      if (!err.isNil()) return err;
      auto it = std::find(names.begin(), names.end(), st->text);
      // An existing name has its values replaced in place and so keeps its position and field; a
      // new name goes to the end.
      if (it != names.end()) {
        lists[size_t(it - names.begin())] = std::move(values);
      } else {
        names.push_back(st->text);
        lists.push_back(std::move(values));
      }
    } else if (st->kind == ccl::NodeKind::Assignment) {
      const std::string& target = st->text;
      int64_t pos = -1;
      // A quoted target is looked up purely by name: 'price' finds the column price. An unquoted
      // one is tried as a column index first and as a name only if that fails or lies past the
      // last column.
      if (target.size() >= 2 && target.front() == '\'' && target.back() == '\'') {
        auto it = std::find(names.begin(), names.end(), target.substr(1, target.size() - 2));
        if (it != names.end()) pos = it - names.begin();
      } else if (auto [p, ok] = moxela::internal::ParseColIndex(target); ok && p < int64_t(names.size())) {
        pos = p;
      } else {
        auto it = std::find(names.begin(), names.end(), target);
        if (it != names.end()) pos = it - names.begin();
      }
      std::vector<Value> values;
      // An expression that does not depend on the row is evaluated once and its value repeated for
      // all n rows.
      if (ccl::IsRowDependent(st->left)) {
        Value err = perRow(st->left, values, [&](int64_t k, const std::string& e) {
          return wrapped("error evaluating assignment to '%s' at row %d: %w", target, k, e);
        });
        if (!err.isNil()) return err;
      } else {
        // The evaluator needs a current row even for a constant, and setting row 0 fails on a
        // batch without rows.
        if (ccl::Status s = ctx.SetRowIndex(0)) return wrapped("failed to set row index to 0: %w", *s);
        Result<Value> v = ev.evaluate(st->left);
        if (!v.ok()) return wrapped("error evaluating assignment to '%s': %w", target, *v.error);
        values.assign(size_t(n), v.value);
      }
      if (pos >= 0) lists[size_t(pos)] = std::move(values);  // an unknown target changes nothing
    }
  }

  // buildArrowRecord: known names keep their field, new names get one from their values.
  rebuilt = RecordBatch();
  for (size_t i = 0; i < names.size(); i++) {
    // New names are only ever appended, so an index below the batch's field count is still the
    // original column.
    Field f = i < batch.fields.size() ? rewrittenField(batch.fields[i]) : Field::inferred(names[i], lists[i], true);
    // The column must be built first, because the next line moves the field away.
    rebuilt.columns.push_back(buildColumn(f, lists[i]));
    rebuilt.fields.push_back(std::move(f));
  }
  rebuilt.rows = rebuilt.columns.empty() ? 0 : int64_t(rebuilt.columns[0].rows);
  return Value();
}

}  // namespace

// Compiles the expression, leaves out row groups that the statistics rule out, then tests the
// remaining rows and gathers the cells of matching ones by column. Cancellation is checked once
// per batch.
std::pair<DataTableRef, Value> FilterWithCCL(std::string_view path, std::string_view expression,
                                             const StopCheck& stopped) {
  Result<ccl::NodePtr> expr = ccl::CompileExpression(expression);
  if (!expr.ok()) return {nullptr, wrapped("failed to compile CCL expression: %w", *expr.error)};
  auto [reader, err] = BatchReader::open(path, ReadOptions{}, 1000);
  if (!err.isNil()) return {nullptr, err};
  int64_t skippedRows = 0;
  // mayMatch judges the statistics only for expressions that look at a single row. The callback
  // returns true for a group to skip, hence the negation.
  if (rowLocal(expr.value.get()))
    skippedRows = reader->skipRowGroups([&](const pq::FileReader& r, int64_t g) { return !mayMatch(expr.value.get(), r, g); });

  std::vector<std::string> names;
  std::vector<std::vector<Value>> kept;
  bool sawBatch = false;
  if (skippedRows > 0) {  // the file has rows: the result has its columns even when none match
    names = namesOf(reader->fields());
    kept.resize(names.size());
    sawBatch = true;
  }
  RecordBatch batch;
  while (true) {
    if (stopped && stopped()) return {nullptr, cancelledError()};
    Value readErr;
    // next returns false both at the end of the file and on failure; readErr tells the two apart.
    if (!reader->next(batch, readErr)) {
      if (!readErr.isNil()) return {nullptr, readErr};
      break;
    }
    if (!sawBatch) {
      names = namesOf(batch.fields);
      kept.resize(names.size());
      sawBatch = true;
    }
    // The context caches the cells of one batch, so each batch gets a new one. names must be
    // filled before this point, because the context builds its lookup from it.
    parquetContext ctx(&batch, names);
    ccl::Evaluator ev(ctx);
    for (int64_t i = 0; i < batch.rows; i++) {
      // The index counts from 0 in each batch, so row numbers in the expression and in error texts
      // are those within the batch, not the file.
      if (ccl::Status s = ctx.SetRowIndex(i)) return {nullptr, wrapped("failed to set row index %d: %w", i, *s)};
      Result<Value> v = ev.evaluate(expr.value);
      if (!v.ok()) return {nullptr, wrapped("error evaluating CCL at row %d: %w", i, *v.error)};
      if (!truthOf(v.value)) continue;
      for (size_t c = 0; c < kept.size(); c++) kept[c].push_back(cellOrNil(batch.fields[c], batch.columns[c], size_t(i)));
    }
  }

  // If no batch was read and no rows were skipped, names is empty and the table has no columns.
  return {tableOfColumns(names, std::move(kept)), Value()};
}

// Rewrites a file through a script, batch by batch, into a temporary sibling that replaces the
// original at the very end. A failure or a cancellation before the commit returns with the
// original file not replaced.
Value ApplyCCL(std::string_view path, std::string_view script, const StopCheck& stopped) {
  Result<std::vector<ccl::NodePtr>> statements = ccl::CompileMultiline(script);
  if (!statements.ok()) return wrapped("failed to compile CCL script: %w", *statements.error);
  auto [tmp, tmpErr] = TempSibling::create(path);
  if (!tmpErr.isNil()) return govalue::fmt::errorf("failed to create temporary output file: %w", tmpErr);
  auto [reader, err] = BatchReader::open(path, ReadOptions{}, 1000);
  if (!err.isNil()) return err;

  std::unique_ptr<pq::FileWriter> writer;
  std::vector<Field> schema;
  std::vector<std::string> names;
  RecordBatch batch, rebuilt;
  while (true) {
    if (stopped && stopped()) return cancelledError();
    Value readErr;
    if (!reader->next(batch, readErr)) {
      if (!readErr.isNil()) return readErr;
      break;
    }
    if (names.empty()) names = namesOf(batch.fields);
    parquetContext ctx(&batch, names);
    if (Value e = applyBatchCCL(batch, ctx, names, statements.value, rebuilt); !e.isNil())
      return govalue::fmt::errorf("failed to apply CCL: %w", e);
    // The writer is created after the first batch is rebuilt, because columns added by the script
    // take their types from the values computed there.
    if (!writer) {
      schema = rebuilt.fields;
      std::vector<pq::WriteField> fields;
      for (const Field& f : schema) fields.push_back(f.writeField());
      writer = std::make_unique<pq::FileWriter>(tmp->fd(), std::move(fields), pq::WriterOptions{});
    }
    bool same = rebuilt.fields.size() == schema.size();
    // An added column has its field inferred anew for each batch, so a later batch may give it
    // another type. A file has one schema, so the columns must agree in number, order, name and
    // type, or the rewrite stops.
    for (size_t i = 0; same && i < schema.size(); i++) same = schema[i].sameType(rebuilt.fields[i]) && schema[i].name == rebuilt.fields[i].name;
    if (!same)
      return wrapped("failed to write batch: %w", std::string("parquet: the batch's schema differs from the file's first batch"));
    // Each batch becomes one row group of the output, so the grouping of the original file is not
    // kept.
    if (std::string e = writer->writeRowGroup(rebuilt.columns, 0, size_t(rebuilt.rows)); !e.empty())
      return wrapped("failed to write batch: %w", e);
  }
  if (!writer) return Value();  // no rows: the file stays as it was
  if (std::string e = writer->close(); !e.empty()) return wrapped("failed to close writer: %w", e);
  // The commit comes after the writer is closed, so that the file taking the original's place is
  // complete with its footer.
  if (Value e = tmp->commit(); !e.isNil()) return govalue::fmt::errorf("failed to replace original file: %w", e);
  return Value();
}

}  // namespace moxela::parquet
