// This file implements the dialect forms of the SQL export and import statements.
#include "moxela/internal/sql/statements.h"

#include "govalue/type.h"
#include "gointerp/stdlib/sqldb/driver.h"

namespace moxela::internal::sql {

namespace {

using gointerp::sqldb::placeholder;
using gointerp::sqldb::quoteIdentifier;

// The match is exact and case-sensitive: "MySQL" would get the SQLite forms.
bool isMySQL(std::string_view d) { return d == "mysql"; }
bool isPostgres(std::string_view d) { return d == "postgres"; }

}  // namespace

// Types are compared by identity, so a named type or another width such as int32 or float32
// matches none of the cases and gets TEXT.
std::string inferType(std::string_view dialect, const govalue::Value& v) {
  const govalue::Type* t = v.type();
  if (t == govalue::types::Bool()) return "BOOLEAN";
  if (t == govalue::types::Int() || t == govalue::types::Int64()) return isMySQL(dialect) ? "BIGINT" : "INTEGER";
  if (t == govalue::types::Float64()) {
    if (isMySQL(dialect)) return "DOUBLE";
    // REAL has only four bytes in PostgreSQL but eight in SQLite, so each name here keeps the full
    // float64.
    return isPostgres(dialect) ? "DOUBLE PRECISION" : "REAL";
  }
  if (t == govalue::types::String()) return isMySQL(dialect) ? "VARCHAR(255)" : "TEXT";
  return "TEXT";
}

// The information_schema covers more than the current database or schema, so both of those forms
// filter on it; otherwise a table of the same name elsewhere would be counted.
std::string existenceQuery(std::string_view dialect) {
  if (isMySQL(dialect)) {
    return "SELECT COUNT(*) FROM information_schema.tables WHERE table_name = ? AND table_schema = (SELECT DATABASE())";
  }
  if (isPostgres(dialect)) {
    return "SELECT COUNT(*) FROM information_schema.tables WHERE table_name = " + placeholder(dialect, 1) +
           " AND table_schema = current_schema()";
  }
  // The type filter keeps indexes and views of that name out of the count.
  return "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?";
}

ColumnNamesQuery columnNamesQuery(std::string_view dialect, std::string_view table) {
  if (isMySQL(dialect)) {
    return {"SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ? AND TABLE_SCHEMA = (SELECT DATABASE());",
            true, 0};
  }
  if (isPostgres(dialect)) {
    return {"SELECT column_name FROM information_schema.columns WHERE table_name = " + placeholder(dialect, 1) +
                " AND table_schema = current_schema();",
            true, 0};
  }
  return {"PRAGMA table_info(" + quoteIdentifier(dialect, table) + ");", false, 1};
}

std::string dropStatement(std::string_view dialect, std::string_view table) {
  return "DROP TABLE IF EXISTS " + quoteIdentifier(dialect, table) + ";";
}

// Names are quoted but the type text goes in as given, so it must already be valid SQL, such as a
// result of inferType. A table that exists keeps its old columns.
std::string createStatement(std::string_view dialect, std::string_view table, const std::vector<ColumnDef>& columns) {
  std::string out = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(dialect, table) + " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ", ";
    out += quoteIdentifier(dialect, columns[i].first) + " " + columns[i].second;
  }
  return out + ");";
}

std::string addColumnStatement(std::string_view dialect, std::string_view table, std::string_view column,
                               std::string_view type) {
  return "ALTER TABLE " + quoteIdentifier(dialect, table) + " ADD COLUMN " + quoteIdentifier(dialect, column) + " " +
         std::string(type) + ";";
}

// Placeholders follow the order of columns, so the arguments must be bound in that same order.
std::string insertStatement(std::string_view dialect, std::string_view table, const std::vector<std::string>& columns) {
  std::string out = "INSERT INTO " + quoteIdentifier(dialect, table) + " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ',';
    out += quoteIdentifier(dialect, columns[i]);
  }
  out += ") VALUES (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ',';
    // Placeholders are numbered from 1, the loop from 0.
    out += placeholder(dialect, int(i) + 1);
  }
  return out + ")";
}

// The where and order texts are inserted as given and must come without their keywords. A limit or
// offset of zero or less means none: limit 0 with offset 20 ends in "LIMIT -1 OFFSET 20" for
// SQLite and in just "OFFSET 20" for PostgreSQL.
std::string selectStatement(std::string_view dialect, std::string_view table, const SelectParts& parts) {
  std::string out = "SELECT * FROM " + quoteIdentifier(dialect, table);
  if (!parts.whereClause.empty()) out += " WHERE " + parts.whereClause;
  if (!parts.orderBy.empty()) out += " ORDER BY " + parts.orderBy;
  if (parts.limit > 0) {
    out += " LIMIT " + std::to_string(parts.limit);
  } else if (parts.offset > 0 && !isPostgres(dialect)) {
    // Both need a LIMIT before an OFFSET: the form each documents for "no limit".
    out += isMySQL(dialect) ? " LIMIT 18446744073709551615" : " LIMIT -1";
  }
  if (parts.offset > 0) out += " OFFSET " + std::to_string(parts.offset);
  return out;
}

}  // namespace moxela::internal::sql
