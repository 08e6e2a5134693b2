// The statements of the SQL export and import for the dialects "mysql", "postgres" and "sqlite"
// (every other dialect name is served by the "sqlite" forms). Identifiers are quoted for the
// dialect and values travel as parameters in the dialect's placeholder style.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "govalue/value.h"

namespace moxela::internal::sql {

using ColumnDef = std::pair<std::string, std::string>;  // name, SQL type text

// The column type of a value, as the export infers it for the dialect.
std::string inferType(std::string_view dialect, const govalue::Value& v);

// Does the table exist: one parameter (the table name), one count.
std::string existenceQuery(std::string_view dialect);
// The table's column names: the query and whether it takes the table name as its parameter
// (PRAGMA table_info carries the name in the text; the name is its second result column).
struct ColumnNamesQuery {
  std::string text;
  bool tableAsParameter;
  int nameColumn;
};
ColumnNamesQuery columnNamesQuery(std::string_view dialect, std::string_view table);

std::string dropStatement(std::string_view dialect, std::string_view table);
std::string createStatement(std::string_view dialect, std::string_view table, const std::vector<ColumnDef>& columns);
std::string addColumnStatement(std::string_view dialect, std::string_view table, std::string_view column,
                               std::string_view type);
std::string insertStatement(std::string_view dialect, std::string_view table, const std::vector<std::string>& columns);

struct SelectParts {
  std::string whereClause;
  std::string orderBy;
  int64_t limit = 0;
  int64_t offset = 0;
};
// SELECT * FROM the table with the caller's clauses; an OFFSET without a LIMIT takes the
// dialect's form ("LIMIT -1" for SQLite, the largest row count for MySQL, none for PostgreSQL).
std::string selectStatement(std::string_view dialect, std::string_view table, const SelectParts& parts);

}  // namespace moxela::internal::sql
