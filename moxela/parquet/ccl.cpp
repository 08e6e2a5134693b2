// This file implements the calculation language over record batches: the batch context, the
// filter (FilterWithCCL) and the rewrite (ApplyCCL).
#include <fcntl.h>
#include <unistd.h>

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
  parquetContext(const RecordBatch* batch, const std::vector<std::string>& colNames) : colNames_(colNames) {
    for (size_t i = 0; i < colNames.size(); i++) colNameMap_[colNames[i]] = int64_t(i);
    if (batch) {
      hasBatch_ = true;
      rows_ = batch->rows;
      cells_.resize(batch->columns.size());
      for (size_t c = 0; c < batch->columns.size(); c++) {
        const pq::ColumnValues& col = batch->columns[c];
        cells_[c].reserve(col.rows);
        for (size_t r = 0; r < col.rows; r++) cells_[c].push_back(cellOrNil(batch->fields[c], col, r));
      }
    }
  }

  Result<std::vector<Value>> GetAllData() override {
    if (!hasBatch_) return fail("no record available");
    std::vector<Value> all;
    for (const auto& c : cells_) all.insert(all.end(), c.begin(), c.end());
    return all;
  }
  Result<Value> GetCell(int64_t col, int64_t row) override {
    if (!hasBatch_) return fail("no record available");
    if (col < 0 || col >= int64_t(cells_.size())) return fail("column index %d out of range", col);
    if (row < 0 || row >= rows_ || row >= int64_t(cells_[size_t(col)].size())) return fail("row index %d out of range", row);
    return cells_[size_t(col)][size_t(row)];
  }
  Result<Value> GetCellByName(std::string_view name, int64_t row) override {
    auto it = colNameMap_.find(std::string(name));
    if (it == colNameMap_.end()) return fail("column name '%s' not found", name);
    return GetCell(it->second, row);
  }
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
    return cells_[size_t(col)];
  }
  Result<std::vector<Value>> GetColDataByName(std::string_view name) override {
    auto it = colNameMap_.find(std::string(name));
    if (it == colNameMap_.end()) return fail("column name '%s' not found", name);
    return GetColData(it->second);
  }
  Result<int64_t> GetColIndexByName(std::string_view name) override {
    auto it = colNameMap_.find(std::string(name));
    if (it == colNameMap_.end()) return {-1, fail("column name '%s' not found", name)};
    return it->second;
  }
  Value GetCurrentRow() override {
    std::vector<Value> row;
    for (size_t c = 0; c < colNames_.size(); c++) row.push_back(currentCell(int64_t(c)));
    return ccl::makeList(std::move(row));
  }
  Result<Value> GetRowAt(int64_t row) override {
    if (!hasBatch_) return fail("no record available");
    if (row < 0 || row >= rows_) return fail("row index %d out of range", row);
    std::vector<Value> out;
    for (const auto& c : cells_) out.push_back(size_t(row) < c.size() ? c[size_t(row)] : Value());
    return ccl::makeList(std::move(out));
  }
  int64_t GetRowCount() override { return hasBatch_ ? rows_ : 0; }
  int64_t GetRowIndex() override { return rowIndex_; }
  Result<int64_t> GetRowIndexByName(std::string_view) override {
    return {-1, fail("row names are not supported in parquet context")};
  }
  ccl::Status SetRowIndex(int64_t row) override {
    if (!hasBatch_) return std::string("no record available");
    if (row < 0 || row >= rows_) return govalue::fmt::sprintf("row index %d out of range", row);
    rowIndex_ = row;
    return std::nullopt;
  }
  std::optional<std::span<const Value>> viewColData(int64_t col) override {
    if (!hasBatch_ || col < 0 || col >= int64_t(cells_.size())) return std::nullopt;
    return std::span<const Value>(cells_[size_t(col)]);
  }

 private:
  // The current row's cell, read from the columns on demand (nil where a column is shorter).
  Value currentCell(int64_t col) const {
    if (col < 0 || col >= int64_t(colNames_.size()) || size_t(col) >= cells_.size()) return Value();
    const auto& c = cells_[size_t(col)];
    return rowIndex_ >= 0 && size_t(rowIndex_) < c.size() ? c[size_t(rowIndex_)] : Value();
  }

  const std::vector<std::string>& colNames_;
  std::unordered_map<std::string, int64_t> colNameMap_;
  std::vector<std::vector<Value>> cells_;
  bool hasBatch_ = false;
  int64_t rows_ = 0;
  int64_t rowIndex_ = 0;
};

bool truthOf(const Value& v) {
  if (v.isNil()) return false;
  const govalue::Type* t = v.type();
  if (t == govalue::types::Bool()) return v.toBool();
  if (t == govalue::types::Int64()) return v.toInt() != 0;
  if (t == govalue::types::Float64()) return v.toFloat() != 0 || v.toFloat() != v.toFloat();
  return true;
}

Value wrapped(std::string_view format, const std::string& cause) {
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

std::vector<std::string> namesOf(const std::vector<Field>& fields) {
  std::vector<std::string> names;
  for (const Field& f : fields) names.push_back(f.name);
  return names;
}

// The field a rewritten column keeps: its own where values fit its type, text otherwise.
Field rewrittenField(const Field& f) {
  Field out = f;
  if (f.kind == CellKind::Timestamp && f.physical == pq::PhysicalType::Int96) {
    out.physical = pq::PhysicalType::Int64;
    out.width = 0;
    out.logical = pq::LogicalType::timestamp(pq::TimeUnit::Nanos, true);
    out.converted.reset();
  } else if (f.kind == CellKind::Other) {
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
  for (size_t i = 0; i < names.size(); i++) {
    Result<std::vector<Value>> col = ctx.GetColData(int64_t(i));
    if (!col.ok()) return govalue::errors::New(*col.error);
    lists.push_back(std::move(col.value));
  }
  ccl::Evaluator ev(ctx);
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
      if (it != names.end()) {
        lists[size_t(it - names.begin())] = std::move(values);
      } else {
        names.push_back(st->text);
        lists.push_back(std::move(values));
      }
    } else if (st->kind == ccl::NodeKind::Assignment) {
      const std::string& target = st->text;
      int64_t pos = -1;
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
      if (ccl::IsRowDependent(st->left)) {
        Value err = perRow(st->left, values, [&](int64_t k, const std::string& e) {
          return wrapped("error evaluating assignment to '%s' at row %d: %w", target, k, e);
        });
        if (!err.isNil()) return err;
      } else {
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
    Field f = i < batch.fields.size() ? rewrittenField(batch.fields[i]) : Field::inferred(names[i], lists[i], true);
    rebuilt.columns.push_back(buildColumn(f, lists[i]));
    rebuilt.fields.push_back(std::move(f));
  }
  rebuilt.rows = rebuilt.columns.empty() ? 0 : int64_t(rebuilt.columns[0].rows);
  return Value();
}

}  // namespace

std::pair<DataTableRef, Value> FilterWithCCL(std::string_view path, std::string_view expression,
                                             const StopCheck& stopped) {
  Result<ccl::NodePtr> expr = ccl::CompileExpression(expression);
  if (!expr.ok()) return {nullptr, wrapped("failed to compile CCL expression: %w", *expr.error)};
  auto [reader, err] = BatchReader::open(path, ReadOptions{}, 1000);
  if (!err.isNil()) return {nullptr, err};

  std::vector<std::string> names;
  std::vector<std::vector<Value>> kept;
  bool sawBatch = false;
  RecordBatch batch;
  while (true) {
    if (stopped && stopped()) return {nullptr, cancelledError()};
    Value readErr;
    if (!reader->next(batch, readErr)) {
      if (!readErr.isNil()) return {nullptr, readErr};
      break;
    }
    if (!sawBatch) {
      names = namesOf(batch.fields);
      kept.resize(names.size());
      sawBatch = true;
    }
    parquetContext ctx(&batch, names);
    ccl::Evaluator ev(ctx);
    for (int64_t i = 0; i < batch.rows; i++) {
      if (ccl::Status s = ctx.SetRowIndex(i)) return {nullptr, wrapped("failed to set row index %d: %w", i, *s)};
      Result<Value> v = ev.evaluate(expr.value);
      if (!v.ok()) return {nullptr, wrapped("error evaluating CCL at row %d: %w", i, *v.error)};
      if (!truthOf(v.value)) continue;
      for (size_t c = 0; c < kept.size(); c++) kept[c].push_back(ctx.GetCell(int64_t(c), i).value);
    }
  }

  DataTableRef t = NewDataTable();
  std::vector<DataListRef> lists;
  for (size_t c = 0; c < names.size(); c++) {
    DataListRef l = NewDataList();
    l->values() = std::move(kept[c]);
    l->setName(names[c]);
    lists.push_back(l);
  }
  if (!lists.empty()) t->AppendCols(lists);
  return {t, Value()};
}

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
    if (!writer) {
      schema = rebuilt.fields;
      std::vector<pq::WriteField> fields;
      for (const Field& f : schema) fields.push_back(f.writeField());
      writer = std::make_unique<pq::FileWriter>(tmp->fd(), std::move(fields), pq::WriterOptions{});
    }
    bool same = rebuilt.fields.size() == schema.size();
    for (size_t i = 0; same && i < schema.size(); i++) same = schema[i].sameType(rebuilt.fields[i]) && schema[i].name == rebuilt.fields[i].name;
    if (!same)
      return wrapped("failed to write batch: %w", std::string("parquet: the batch's schema differs from the file's first batch"));
    if (std::string e = writer->writeRowGroup(rebuilt.columns, 0, size_t(rebuilt.rows)); !e.empty())
      return wrapped("failed to write batch: %w", e);
  }
  if (!writer) return Value();  // no rows: the file stays as it was
  if (std::string e = writer->close(); !e.empty()) return wrapped("failed to close writer: %w", e);
  if (Value e = tmp->commit(); !e.isNil()) return govalue::fmt::errorf("failed to replace original file: %w", e);
  return Value();
}

}  // namespace moxela::parquet
