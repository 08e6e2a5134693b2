// This file implements ToSQL: a table's rows written into a database table in one transaction.
#include <algorithm>
#include <map>

#include "govalue/errors.h"
#include "gointerp/stdlib/sqldb/database.h"
#include "moxela/internal/sql/statements.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/sql.h"

namespace moxela {

namespace {

namespace sqldb = gointerp::sqldb;
namespace stmt = internal::sql;

constexpr std::string_view kRowName = "row_name";

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The row records as the export sees them, taken in one serialised read of the table:
// each row maps "row_name" (when asked and the row has a name), then every column name, to its value.
struct RowRecords {
  std::vector<std::string> columnKeys;       // the column names, each once, in first-seen order
  std::vector<std::vector<Value>> columns;   // the values of each key (the last column of that name)
  std::vector<std::string> rowNames;         // per row; empty: no "row_name" entry
  bool rowNameEntry = false;                 // rows may carry a "row_name" entry of their own
  int64_t rows = 0;

  // The keys and values of row r's record.
  void record(int64_t r, std::vector<std::string>& keys, std::vector<Value>& values) const {
    keys.clear();
    values.clear();
    if (rowNameEntry && !rowNames[size_t(r)].empty()) {
      keys.emplace_back(kRowName);
      values.push_back(Value::String(rowNames[size_t(r)]));
    }
    for (size_t k = 0; k < columnKeys.size(); ++k) {
      keys.push_back(columnKeys[k]);
      values.push_back(size_t(r) < columns[k].size() ? columns[k][size_t(r)] : Value());
    }
  }
  bool hasRowName(int64_t r) const { return rowNameEntry && !rowNames[size_t(r)].empty(); }
};

RowRecords readRecords(DataTable& table, bool withRowNames) {
  RowRecords out;
  table.AtomicDo([&](DataTable& t) {
    out.rows = t.maxColLength();
    std::map<std::string, size_t, std::less<>> keyIndex;
    for (const DataListRef& col : t.columns()) {
      auto [it, added] = keyIndex.emplace(col->name(), out.columnKeys.size());
      if (added) {
        out.columnKeys.push_back(col->name());
        out.columns.emplace_back();
      }
      out.columns[it->second] = col->values();  // a later column of the same name replaces an earlier one
    }
    // A column named "row_name" replaces the row's name in the record.
    out.rowNameEntry = withRowNames && !keyIndex.count(kRowName);
    if (out.rowNameEntry) {
      out.rowNames.resize(size_t(out.rows));
      for (int64_t r = 0; r < out.rows; ++r) {
        auto [name, found] = t.getRowNameByIndex(r);
        if (found) out.rowNames[size_t(r)] = std::move(name);
      }
    }
  });
  return out;
}

// The export's steps on one connection inside its transaction; failures throw sqldb::Error.
class Exporter {
 public:
  Exporter(sqldb::Conn& conn, std::string_view dialect, std::string_view table, const ToSQLOptions& options,
           const RowRecords& records)
      : conn_(conn), dialect_(dialect), table_(table), options_(options), records_(records) {}

  void run() {
    std::vector<stmt::ColumnDef> types = columnTypes();
    bool exists = tableExists();
    if (exists && options_.IfExists == SQLActionIfTableExistsFail) {
      throw sqldb::Error("table " + table_ + " already exists");
    }
    if (exists && options_.IfExists == SQLActionIfTableExistsReplace) {
      conn_.exec(stmt::dropStatement(dialect_, table_), {});
      exists = false;
    }
    const bool append = options_.IfExists == SQLActionIfTableExistsAppend;
    if (!exists) {
      if (options_.RowNames) {
        auto it = std::find_if(types.begin(), types.end(), [](const auto& d) { return d.first == kRowName; });
        if (it != types.end()) {
          it->second = "TEXT";
        } else {
          types.insert(types.begin(), {std::string(kRowName), "TEXT"});
        }
      }
      conn_.exec(stmt::createStatement(dialect_, table_, types), {});
      if (append) {
        for (const auto& [name, type] : types) known_.emplace(lower(name), name);
      }
    } else if (append) {
      readColumnNames();
      if (options_.RowNames && !known_.count(std::string(kRowName))) addColumn(std::string(kRowName), "TEXT");
      for (const auto& [name, type] : types) {
        if (!known_.count(lower(name))) addColumn(name, type);
      }
    }
    insertRows(append);
  }

 private:
  std::vector<stmt::ColumnDef> columnTypes() const {
    std::vector<stmt::ColumnDef> out;
    if (!options_.ColumnTypes.empty()) {
      // Exactly the given entries: those naming a column in the table's order first.
      for (const std::string& key : records_.columnKeys) {
        if (auto it = options_.ColumnTypes.find(key); it != options_.ColumnTypes.end()) out.emplace_back(key, it->second);
      }
      for (const auto& [name, type] : options_.ColumnTypes) {
        if (std::find(records_.columnKeys.begin(), records_.columnKeys.end(), name) == records_.columnKeys.end()) {
          out.emplace_back(name, type);
        }
      }
      return out;
    }
    std::vector<std::string> keys;
    std::vector<Value> values;
    records_.record(0, keys, values);
    for (size_t i = 0; i < keys.size(); ++i) out.emplace_back(keys[i], stmt::inferType(dialect_, values[i]));
    return out;
  }

  bool tableExists() {
    // A failing query counts as absence.
    try {
      Value name = Value::String(table_);
      auto rows = conn_.query(stmt::existenceQuery(dialect_), std::span<const Value>(&name, 1));
      std::vector<Value> row;
      if (!rows->next(row) || row.empty()) return false;
      return internal::builtinNumberAsFloat(row[0]) > 0 || (row[0].kind() == govalue::Kind::String && row[0].str() != "0");
    } catch (const sqldb::Error&) {
      return false;
    }
  }

  void readColumnNames() {
    known_.clear();
    stmt::ColumnNamesQuery q = stmt::columnNamesQuery(dialect_, table_);
    Value name = Value::String(table_);
    try {
      auto rows = conn_.query(q.text, q.tableAsParameter ? std::span<const Value>(&name, 1) : std::span<const Value>());
      std::vector<Value> row;
      while (rows->next(row)) {
        // Rows whose name is not text are skipped.
        if (size_t(q.nameColumn) < row.size() && row[size_t(q.nameColumn)].kind() == govalue::Kind::String) {
          known_.emplace(lower(row[size_t(q.nameColumn)].str()), row[size_t(q.nameColumn)].toString());
        }
      }
    } catch (const sqldb::Error&) {
      // A failing query gives no names.
    }
  }

  void addColumn(const std::string& name, std::string_view type) {
    conn_.exec(stmt::addColumnStatement(dialect_, table_, name, type), {});
    known_.emplace(lower(name), name);
    LogInfo("DataTable", "ToSQL", "Added column %s to table %s", Value::String(name), Value::String(table_));
  }

  // Adds the record's keys the table lacks, typed by this record's values.
  void addMissingKeys(const std::vector<std::string>& keys, const std::vector<Value>& values) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (!known_.count(lower(keys[i]))) addColumn(keys[i], stmt::inferType(dialect_, values[i]));
    }
  }

  void insertRows(bool append) {
    std::vector<std::string> keys;
    std::vector<Value> values;
    int64_t r = 0;
    while (r < records_.rows) {
      // Consecutive rows whose records have the same keys share one statement.
      bool named = records_.hasRowName(r);
      int64_t end = r + 1;
      while (end < records_.rows && records_.hasRowName(end) == named) ++end;
      records_.record(r, keys, values);
      if (append) {
        addMissingKeys(keys, values);
        useTableNames(keys);
      }
      if (dialect_ == "postgres" && copyRun(keys, r, end)) {
        r = end;
        continue;
      }
      std::string insert = stmt::insertStatement(dialect_, table_, keys);
      std::vector<std::string> ignored;
      for (; r < end; ++r) {
        records_.record(r, ignored, values);
        try {
          conn_.exec(insert, values);
        } catch (const sqldb::Error& e) {
          throw sqldb::Error(rowFailure(r, e.what()));
        }
      }
    }
  }

  // Streams rows [begin, end) through the driver's bulk path; false when it has none.
  bool copyRun(const std::vector<std::string>& keys, int64_t begin, int64_t end) {
    int64_t next = begin;
    std::vector<std::string> ignored;
    try {
      return conn_.copyIn(table_, keys, [&](std::vector<Value>& row) {
        if (next == end) return false;
        records_.record(next++, ignored, row);
        return true;
      });
    } catch (const sqldb::RowError& e) {
      throw sqldb::Error(rowFailure(begin + e.row(), e.what()));
    } catch (const sqldb::Error& e) {
      throw sqldb::Error("insert of rows " + std::to_string(begin) + " to " + std::to_string(end - 1) + " failed: " + e.what());
    }
  }

  std::string rowFailure(int64_t r, std::string_view why) const {
    std::string out = "insert of row " + std::to_string(r);
    if (records_.hasRowName(r)) out += " (\"" + records_.rowNames[size_t(r)] + "\")";
    return out + " failed: " + std::string(why);
  }

  sqldb::Conn& conn_;
  const std::string dialect_;
  const std::string table_;
  const ToSQLOptions& options_;
  const RowRecords& records_;
  // While appending: the table's column names by their lower case. A key matching one of them
  // without regard to case writes into that column (quoted names keep their case in PostgreSQL).
  std::map<std::string, std::string> known_;

  void useTableNames(std::vector<std::string>& keys) const {
    for (std::string& k : keys) {
      auto it = known_.find(lower(k));
      if (it != known_.end()) k = it->second;
    }
  }
};

Value saveFailure(std::string_view why) {
  Value inner = govalue::errors::New(why);
  return govalue::errors::Wrap("failed to save data to DB: " + std::string(why), std::span<const Value>(&inner, 1));
}

}  // namespace

Value DataTable::ToSQL(sqldb::Database* db, std::string_view table, std::span<const ToSQLOptions> options) {
  ToSQLOptions opts = options.empty() ? ToSQLOptions{} : options[0];
  RowRecords records = readRecords(*this, opts.RowNames);
  if (records.rows == 0) return govalue::errors::New("data is empty");
  if (!db) return saveFailure("db cannot be nil");
  sqldb::Lease conn;
  try {
    conn = db->acquire();
    conn->begin();
  } catch (const sqldb::Error& e) {
    return saveFailure(e.what());
  }
  try {
    Exporter(*conn, conn->dialect(), table, opts, records).run();
    conn->commit();
    return Value();
  } catch (const sqldb::Error& e) {
    try {
      conn->rollback();
    } catch (const sqldb::Error&) {
      conn.discard();  // its state is unknown: never give it back to the pool
    }
    return saveFailure(e.what());
  }
}

}  // namespace moxela
