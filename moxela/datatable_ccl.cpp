// This file implements the four calculation commands of DataTable.
#include "moxela/datatable_ccl.h"

#include <chrono>
#include <stdexcept>

#include "govalue/methods.h"
#include "govalue/time_value.h"
#include "moxela/internal/ccl/ccl_compiler.h"
#include "moxela/internal/ccl/ccl_rows.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"

namespace moxela {

namespace ccl = internal::ccl;
using ccl::Result;
using internal::core::ValueStore;

// Unnamed columns are left out. If two columns share a name, the later index overwrites the
// earlier one.
ccl::ColumnNameMap cclColumnNameMap(const DataTable& table) {
  ccl::ColumnNameMap names;
  const auto& cols = table.columns();
  for (size_t i = 0; i < cols.size(); ++i)
    if (!cols[i]->name().empty()) names[cols[i]->name()] = int64_t(i);
  return names;
}

// With copy set, the snapshot takes over its own copies of the stores; otherwise it is built
// directly on the table's stores. Callers ask for the copy when isPure does not accept the
// expression.
ccl::dataTableContext cclTableContext(const DataTable& table, std::shared_ptr<const ccl::ColumnNameMap> names,
                                      bool copy) {
  ccl::ColumnSnapshot snapshot;
  if (copy) {
    std::vector<internal::core::ValueStore> stores;
    stores.reserve(table.columns().size());
    for (const auto& c : table.columns()) stores.push_back(c->store());
    snapshot = ccl::ColumnSnapshot::holding(std::move(stores));
  } else {
    for (const auto& c : table.columns()) snapshot.columns.emplace_back(c->store());
  }
  return ccl::dataTableContext(std::move(snapshot), table.rowNameIndex(), std::move(names));
}

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot distort the figure. The result is a
// duration value that the %v in messages can format.
Value elapsedSince(Clock::time_point start) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  return govalue::durationValue(govalue::gotime::Duration(ns));
}

// The values of a bound expression for `rows` rows: per row when it depends
// on the row, else once, a list of exactly `rows` values spreading over the
// rows (any length when `spreadAnyList`).
Result<ValueStore> valuesOf(const ccl::NodePtr& expr, ccl::dataTableContext& ctx, int64_t rows, bool spreadAnyList) {
  if (ccl::IsRowDependent(expr)) return ccl::evaluateRows(expr, ctx, rows);
  // The result is the same for every row, so a single evaluation placed on row 0 is enough, even
  // when the table has no rows.
  ctx.placeOnRow(0);
  Result<Value> v = ccl::evaluateWithContext(expr, ctx);
  if (!v.ok()) return ccl::Failure{*v.error};
  // With 3 rows, a list of 3 fills one cell per row. A list of 2 is repeated whole in each of the
  // 3 cells, unless spreadAnyList is set, in which case it becomes a column of 2 cells.
  if (ccl::isList(v.value) && (spreadAnyList || v.value.len() == rows)) return ValueStore(ccl::listItems(v.value));
  auto n = size_t(std::max<int64_t>(rows, 0));
  // Types whose payload is a plain word can be repeated as raw words without building n Values.
  // Reference payloads are kept off this path and are copied as Values below.
  const govalue::Type* t = v.value.type();
  if (n > 0 && ValueStore::compactable(t) && !govalue::payloadIsRef(t))
    return ValueStore::adoptWords(t, std::vector<govalue::Word>(n, v.value.word()));  // a number or flag repeated
  return ValueStore(std::vector<Value>(n, v.value));
}

// Runs a command's work; a fault inside becomes the warning "Panic recovered".
template <class F>
void guarded(DataTable& t, std::string_view fn, F&& work) {
  // This runs inside the atomicDo callback, so the listed faults end here as warnings and don't
  // leave it; other exception types still pass through. Nothing is rolled back: changes made by
  // work before the fault remain.
  try {
    work();
  } catch (const govalue::GoPanic& p) {
    t.warnf(fn, "Panic recovered: %v", p.value());
  } catch (const std::logic_error& x) {
    t.warnf(fn, "Panic recovered: %v", std::string(x.what()));
  } catch (const std::runtime_error& x) {
    t.warnf(fn, "Panic recovered: %v", std::string(x.what()));
  } catch (const govalue::UncomparableError& x) {
    t.warnf(fn, "Panic recovered: %v", std::string(x.what()));
  }
}

// Appends a computed column as AppendCols adopts a list: a unique name, and
// every column padded with nil to the longest.
void appendColumn(DataTable& t, std::string_view name, ValueStore values) {
  DataListRef col = NewDataList();
  col->store() = std::move(values);
  // The name is settled before the column joins the table, so the column cannot clash with itself.
  col->setName(t.safeColName(name));
  t.columns().push_back(std::move(col));
  // Measured after the push, so padding works both ways: in a table of 3 rows, a list of 5
  // stretches the old columns to 5, while a list of 2 is itself padded to 3.
  size_t longest = size_t(t.maxColLength());
  for (auto& c : t.columns())
    if (c->store().size() < longest) c->values().resize(longest);
  t.updateTimestamp();
}

// Swaps the contents of the existing column object, which keeps its name and position. The index
// must already be checked. Unlike appendColumn, it pads nothing, so the column takes the length of
// the new values.
void replaceColumn(DataTable& t, size_t index, ValueStore values) {
  DataList& col = *t.columns()[index];
  col.store() = std::move(values);
  col.updateTimestamp();
  t.updateTimestamp();
}

}  // namespace

// Compiles first, so a syntax error returns before the table is entered. Errors go back to the
// caller, which turns them into warnings. The callers here already run inside atomicDo on the same
// table, so atomicDo has to allow nesting.
Result<ValueStore> applyCCLOnDataTable(DataTable& table, std::string_view expression) {
  Result<ccl::NodePtr> compiled = ccl::CompileExpression(expression);
  if (!compiled.ok()) return ccl::Failure{*compiled.error};
  Result<ValueStore> out;
  table.atomicDo([&](DataTable& t) {
    int64_t rows = t.maxColLength();
    // Names are collected in the same atomicDo as binding and evaluation, so the bound positions
    // match the columns being read.
    auto names = std::make_shared<const ccl::ColumnNameMap>(cclColumnNameMap(t));
    Result<ccl::NodePtr> bound = ccl::Bind(compiled.value, *names);
    if (!bound.ok()) {
      out = ccl::Failure{*bound.error};
      return;
    }
    bool copy = !ccl::isPure(bound.value, *ccl::currentRegistries());
    ccl::dataTableContext ctx = cclTableContext(t, names, copy);
    out = valuesOf(bound.value, ctx, rows, false);
  });
  return out;
}

DataTableRef DataTable::AddColUsingCCL(std::string_view newColName, std::string_view expression) {
  constexpr std::string_view fn = "AddColUsingCCL";
  atomicDo([&](DataTable& t) {
    guarded(t, fn, [&] {
      auto start = Clock::now();
      LogDebug("DataTable", fn, "Starting CCL evaluation for %s: %s", newColName, expression);
      // The values are complete before the table is touched, so a failed expression adds no
      // column.
      Result<ValueStore> values = applyCCLOnDataTable(t, expression);
      if (!values.ok()) {
        t.warnf(fn, "Failed to apply CCL on DataTable after %v: %v", elapsedSince(start), *values.error);
        return;
      }
      LogDebug("DataTable", fn, "CCL evaluation completed in %v", elapsedSince(start));
      appendColumn(t, newColName, std::move(values.value));
    });
  });
  return self();
}

namespace {

// The replacement comes after the evaluation, so an expression may read the very column it edits
// and sees its old values. The caller finds the index in the same atomicDo, which keeps it valid
// here.
void editColumn(DataTable& t, std::string_view fn, size_t index, std::string_view expression,
                Clock::time_point start) {
  Result<ValueStore> values = applyCCLOnDataTable(t, expression);
  if (!values.ok()) {
    t.warnf(fn, "Failed to apply CCL on DataTable after %v: %v", elapsedSince(start), *values.error);
    return;
  }
  LogDebug("DataTable", fn, "CCL evaluation completed in %v", elapsedSince(start));
  replaceColumn(t, index, std::move(values.value));
}

}  // namespace

DataTableRef DataTable::EditColByIndexUsingCCL(std::string_view letters, std::string_view expression) {
  constexpr std::string_view fn = "EditColByIndexUsingCCL";
  atomicDo([&](DataTable& t) {
    guarded(t, fn, [&] {
      auto start = Clock::now();
      LogDebug("DataTable", fn, "Starting CCL evaluation for column %s: %s", letters, expression);
      auto [pos, ok] = internal::ParseColIndex(letters);
      // The position is only looked at once parsing has succeeded. The upper bound matters because
      // replaceColumn indexes without a check.
      if (!ok || pos >= int64_t(t.columns().size())) {
        t.warnf(fn, "Column index '%s' out of range", letters);
        return;
      }
      editColumn(t, fn, size_t(pos), expression, start);
    });
  });
  return self();
}

DataTableRef DataTable::EditColByNameUsingCCL(std::string_view name, std::string_view expression) {
  constexpr std::string_view fn = "EditColByNameUsingCCL";
  atomicDo([&](DataTable& t) {
    guarded(t, fn, [&] {
      auto start = Clock::now();
      LogDebug("DataTable", fn, "Starting CCL evaluation for column '%s': %s", name, expression);
      const auto& cols = t.columns();
      // The first column with exactly this name is edited, whereas a name inside the expression
      // resolves through cclColumnNameMap, where the last one counts.
      auto it = std::find_if(cols.begin(), cols.end(), [&](const DataListRef& c) { return c->name() == name; });
      if (it == cols.end()) {
        t.warnf(fn, "Column '%s' not found", name);
        return;
      }
      editColumn(t, fn, size_t(it - cols.begin()), expression, start);
    });
  });
  return self();
}

namespace {

// The state ExecuteCCL carries from statement to statement.
struct ScriptState {
  // Fixed when the script starts. If a NEW list of 5 stretches a table of 3 rows, a later constant
  // still yields 3 values, and appendColumn pads them with nil to 5.
  int64_t rows = 0;
  // Shared with each statement's context and updated in place between statements.
  std::shared_ptr<ccl::ColumnNameMap> names;
};

// The column an assignment target names, or -1.
int64_t assignmentTarget(const DataTable& t, const ScriptState& s, const std::string& target, std::string& shown) {
  shown = target;
  // A quoted target is looked up by name only. The size test rejects a lone quote, which would be
  // its own front and back. The quotes are dropped from the text shown in errors.
  if (target.size() >= 2 && target.front() == '\'' && target.back() == '\'') {
    shown = target.substr(1, target.size() - 2);
    auto it = s.names->find(shown);
    return it == s.names->end() ? -1 : it->second;
  }
  // Unquoted, a position within the table wins over a name, so a column whose name also reads as
  // such a position must be quoted to be reached by name.
  if (auto [pos, ok] = internal::ParseColIndex(target); ok && pos < int64_t(t.columns().size())) return pos;
  auto it = s.names->find(target);
  return it == s.names->end() ? -1 : it->second;
}

// Binding, context and evaluation shared by assignments and NEW.
Result<ValueStore> statementValues(DataTable& t, const ScriptState& s, const ccl::NodePtr& statement) {
  Result<ccl::NodePtr> bound = ccl::Bind(statement, *s.names);
  if (!bound.ok()) return ccl::Failure{*bound.error};
  bool copy = !ccl::isPure(bound.value, *ccl::currentRegistries());
  ccl::dataTableContext ctx = cclTableContext(t, s.names, copy);
  // Binding covers the whole statement, but only its left child, the expression, is evaluated.
  // Passing true lets a list of any length become the column.
  return valuesOf(bound.value->left, ctx, s.rows, true);
}

ccl::Status executeAssignment(DataTable& t, const ScriptState& s, const ccl::NodePtr& statement) {
  std::string shown;
  int64_t target = assignmentTarget(t, s, statement->text, shown);
  // Checked before evaluation, so a missing target runs no expression. The upper bound also covers
  // positions from the name map, whose entries are never removed.
  if (target < 0 || target >= int64_t(t.columns().size()))
    return govalue::fmt::sprintf("assignment target column '%s' does not exist", shown);
  Result<ValueStore> values = statementValues(t, s, statement);
  if (!values.ok()) return values.error;
  replaceColumn(t, size_t(target), std::move(values.value));
  return std::nullopt;
}

// Adds a column even when the name is taken, because appendColumn passes it through safeColName.
// Later statements find it under the name that results.
ccl::Status executeNewColumn(DataTable& t, const ScriptState& s, const ccl::NodePtr& statement) {
  Result<ValueStore> values = statementValues(t, s, statement);
  if (!values.ok()) return values.error;
  appendColumn(t, statement->text, std::move(values.value));
  return std::nullopt;
}

}  // namespace

DataTableRef DataTable::ExecuteCCL(std::string_view script) {
  constexpr std::string_view fn = "ExecuteCCL";
  atomicDo([&](DataTable& t) {
    guarded(t, fn, [&] {
      auto start = Clock::now();
      LogDebug("DataTable", fn, "Starting CCL execution: %s", script);
      // The whole script is compiled before any statement runs, so a syntax error in the last one
      // leaves the table unchanged. A failure during execution stops the script but keeps what
      // earlier statements did.
      Result<std::vector<ccl::NodePtr>> statements = ccl::CompileMultiline(script);
      if (!statements.ok()) {
        t.warnf(fn, "Failed to parse CCL statements: %v", *statements.error);
        return;
      }
      ScriptState s;
      s.rows = t.maxColLength();
      s.names = std::make_shared<ccl::ColumnNameMap>(cclColumnNameMap(t));
      for (const auto& st : statements.value) {
        ccl::Status failure;
        // Assignments and NEW are the only kinds acted on; a statement of another kind is passed
        // over without evaluation and leaves failure empty.
        if (st->kind == ccl::NodeKind::Assignment) failure = executeAssignment(t, s, st);
        else if (st->kind == ccl::NodeKind::NewCol) failure = executeNewColumn(t, s, st);
        if (failure) {
          t.warnf(fn, "Failed to execute CCL statement: %v", *failure);
          return;
        }
        // Later statements see new and changed columns; names are never removed.
        for (const auto& [name, pos] : cclColumnNameMap(t)) (*s.names)[name] = pos;
      }
      LogDebug("DataTable", fn, "CCL execution completed in %v", elapsedSince(start));
    });
  });
  return self();
}

}  // namespace moxela
