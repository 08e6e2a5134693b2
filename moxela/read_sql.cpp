// This file implements ReadSQL: a database table, or a query's result, read into a new table.
#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/sqldb/database.h"
#include "moxela/internal/core/store_builder.h"
#include "moxela/internal/sql/statements.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/sql.h"

namespace moxela {

namespace {

namespace sqldb = gointerp::sqldb;
using internal::Errorf;

// Case is folded byte by byte, so "ID" matches "id".
bool equalFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Looks through named types at both levels, so a type defined as []byte counts as a byte string
// too.
bool isByteString(const Value& v) {
  const govalue::Type* t = v.type();
  return t && t->underlying()->kind() == govalue::Kind::Slice &&
         t->underlying()->elem()->underlying()->kind() == govalue::Kind::Uint8;
}

// A byte string from the database becomes text; everything else stays as the driver gave it.
Value cellOf(const Value& v) { return isByteString(v) ? Value::String(gointerp::bind::bytesOf(v)) : v; }

// The message is the prefix followed by the database's text, and the database error stays inside
// as the wrapped cause.
Value wrapped(std::string_view prefix, const sqldb::Error& e) {
  Value inner = govalue::errors::New(e.what());
  return govalue::errors::Wrap(std::string(prefix) + e.what(), std::span<const Value>(&inner, 1));
}

}  // namespace

std::pair<DataTableRef, Value> ReadSQL(sqldb::Database* db, std::string_view table,
                                       std::span<const ReadSQLOptions> options) {
  if (!db) return {DataTableRef(), govalue::errors::New("db cannot be nil")};
  // Only the first element of options has an effect; the rest are ignored.
  ReadSQLOptions opts = options.empty() ? ReadSQLOptions{} : options[0];
  sqldb::Lease conn;
  try {
    conn = db->acquire();
  } catch (const sqldb::Error& e) {
    return {DataTableRef(), wrapped("error executing query: ", e)};
  }
  const std::string dialect(conn->dialect());
  std::string query = opts.Query;
  // A query given by the caller runs as it stands: the table name, WhereClause, OrderBy, Limit and
  // Offset are used only when the statement is built here.
  if (query.empty()) {
    try {
      Value name = Value::String(table);
      // These rows belong to the try block, so they are destroyed before the main query runs on
      // the same connection.
      auto rows = conn->query(internal::sql::existenceQuery(dialect), std::span<const Value>(&name, 1));
      std::vector<Value> row;
      // The table exists when the first cell of the first row is a number above zero. No row at
      // all also counts as not found.
      bool found = rows->next(row) && !row.empty() && internal::builtinNumberAsFloat(row[0]) > 0;
      if (!found) return {DataTableRef(), Errorf("table %s does not exist", Value::String(table))};
      query = internal::sql::selectStatement(dialect, table, {opts.WhereClause, opts.OrderBy, opts.Limit, opts.Offset});
    } catch (const sqldb::Error& e) {
      return {DataTableRef(), wrapped("error checking existence of table " + std::string(table) + ": ", e)};
    }
  }
  LogDebug("core", "ReadSQL", "Executing SQL query: %s", Value::String(query));

  std::unique_ptr<sqldb::Rows> rows;
  try {
    rows = conn->query(query, {});
  } catch (const sqldb::Error& e) {
    return {DataTableRef(), wrapped("error executing query: ", e)};
  }
  // This reference points into rows and must not be used after rows.reset() below; the names
  // needed later are copied into listNames for that reason.
  const std::vector<sqldb::Column>& columns = rows->columns();
  // Stays -1 when no column matches, and then no row names are set. Among several matches the
  // first wins, and the others remain ordinary columns.
  int rowNameColumn = -1;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (equalFoldASCII(columns[i].name, opts.RowNameColumn)) {
      rowNameColumn = int(i);
      break;
    }
  }
  // A column whose cells share one type is held compactly.
  std::vector<internal::core::StoreBuilder> cells;
  // Maps each builder to its column in the result. With columns id, name, age and name as the row
  // name column, it holds 0 and 2, so cells[1] is filled from row[2].
  std::vector<size_t> listColumn;
  std::vector<std::string> listNames;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (int(i) == rowNameColumn) continue;
    cells.emplace_back();
    listColumn.push_back(i);
    listNames.push_back(columns[i].name);
  }
  std::vector<std::pair<int64_t, std::string>> names;
  std::vector<Value> row;
  try {
    for (int64_t k = 0; rows->next(row); ++k) {
      // A NULL name adds no entry, but k still counts the row: names a, NULL, c are kept as (0, a)
      // and (2, c), so later names stay on their own rows.
      if (rowNameColumn >= 0 && !row[size_t(rowNameColumn)].isNil()) {
        const Value& v = row[size_t(rowNameColumn)];
        names.emplace_back(k, isByteString(v) ? gointerp::bind::bytesOf(v) : govalue::fmt::toString(v));
      }
      for (size_t j = 0; j < cells.size(); ++j) cells[j].add(cellOf(row[listColumn[j]]));
    }
  } catch (const sqldb::Error& e) {
    // A failure part way through discards the rows already read; the caller gets no partial table.
    return {DataTableRef(), wrapped("error iterating over rows: ", e)};
  }
  // The rows are closed before their connection is given back, so the next user of the connection
  // doesn't meet an open result.
  rows.reset();
  conn.release();

  std::vector<DataListRef> filled;
  for (size_t j = 0; j < cells.size(); ++j) {
    DataListRef l = NewDataList(cells[j].finish());
    // A result without rows leaves the builders empty, so the table comes back without columns,
    // and the check on filled below then skips the row names.
    if (l->store().empty()) continue;
    l->setName(std::move(listNames[j]));
    filled.push_back(std::move(l));
  }
  DataTableRef out = NewDataTable();
  out->AppendCols(filled);
  if (rowNameColumn >= 0 && !filled.empty()) {
    out->AtomicDo([&](DataTable& t) {
      DataTable::RowNameHints hints;
      for (const auto& [r, name] : names) {
        // Empty names are passed over like NULL ones, leaving those rows unnamed.
        if (name.empty()) continue;
        std::string unique = t.safeRowName(name, &hints);
        if (!t.ensureRowNames().Set(r, unique).first.empty()) hints.clear();
      }
      t.updateTimestamp();
    });
  }
  return {out, Value()};
}

}  // namespace moxela
