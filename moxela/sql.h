// SQL export and import of tables: the options of ToSQL and ReadSQL, and ReadSQL.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "govalue/value.h"
#include "moxela/datatable.h"

namespace gointerp::sqldb {
class Database;
}

namespace moxela {

enum SQLActionIfTableExists : int64_t {
  SQLActionIfTableExistsFail = 0,
  SQLActionIfTableExistsReplace = 1,
  SQLActionIfTableExistsAppend = 2,
};

struct ToSQLOptions {
  int64_t IfExists = SQLActionIfTableExistsFail;  // any other value: insert without changing the table
  bool RowNames = false;                          // also write each row's name into "row_name"
  std::map<std::string, std::string> ColumnTypes; // when not empty, exactly these columns and types
};

struct ReadSQLOptions {
  std::string RowNameColumn = "row_name";  // the result column whose values become row names
  std::string Query;                       // a complete query; when set, the fields below are not used
  int64_t Limit = 0;                       // used when above 0
  int64_t Offset = 0;                      // used when above 0
  std::string WhereClause;                 // the caller's SQL after WHERE
  std::string OrderBy;                     // the caller's SQL after ORDER BY
};

// Reads a table (or the options' query) into a new table; (table, nil) or (null, error).
std::pair<DataTableRef, govalue::Value> ReadSQL(gointerp::sqldb::Database* db, std::string_view table,
                                                std::span<const ReadSQLOptions> options = {});

}  // namespace moxela
