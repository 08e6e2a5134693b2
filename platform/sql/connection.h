// SQLite and PostgreSQL behind one connection interface, on plain values.
//
// Times travel as text: arguments in "2006-01-02 15:04:05.999999999-07:00" form, results as the
// database writes them, with the column marked as a time column so the caller can read them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sql {

// A failure reported by the database or the client library; what() is its message.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The failure of one row of a bulk load.
class RowError : public Error {
 public:
  RowError(int64_t row, const std::string& message) : Error(message), row_(row) {}
  int64_t row() const { return row_; }

 private:
  int64_t row_;
};

struct Value {
  enum class Kind { Null, Int, Float, Bool, Text, Bytes };
  Kind kind = Kind::Null;
  int64_t i = 0;
  double f = 0;
  bool b = false;
  std::string_view text;  // Text and Bytes of arguments: a view the caller keeps alive
  std::string owned;      // Text and Bytes of results

  std::string_view view() const { return owned.empty() ? text : std::string_view(owned); }

  static Value Int(int64_t v) { return {Kind::Int, v}; }
  static Value Float(double v) { return {Kind::Float, 0, v}; }
  static Value Bool(bool v) { return {Kind::Bool, 0, 0, v}; }
  static Value Text(std::string_view s) { return {Kind::Text, 0, 0, false, s}; }
  static Value Bytes(std::string_view s) { return {Kind::Bytes, 0, 0, false, s}; }
};

// How the driver's results of a column should be read.
enum class ColumnKind { Plain, Bool, Time };

struct Column {
  std::string name;
  std::string databaseType;  // upper case ("INTEGER", "TEXT", "INT8"); may be empty
  ColumnKind kind = ColumnKind::Plain;
};

class Rows {
 public:
  virtual ~Rows() = default;
  virtual const std::vector<Column>& columns() const = 0;
  // Fills one value per column (texts owned by the values); false after the last row.
  virtual bool next(std::vector<Value>& row) = 0;
};

struct ExecResult {
  int64_t lastInsertId = 0;
  bool hasLastInsertId = false;
  int64_t rowsAffected = 0;
};

// Supplies rows for a bulk load: fills one value per column, false after the last row.
using RowSource = std::function<bool(std::vector<Value>& row)>;

// One connection; not safe for concurrent use.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual std::string_view dialect() const = 0;  // "sqlite", "postgres"
  virtual ExecResult exec(std::string_view query, std::span<const Value> args) = 0;
  virtual std::unique_ptr<Rows> query(std::string_view query, std::span<const Value> args) = 0;
  // Checks the statement; returns the number of parameters it takes.
  virtual int prepare(std::string_view query) = 0;
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual void ping() = 0;
  // Appends the rows to a table's columns in one stream inside the current transaction; false,
  // having done nothing, when the database has no such path. Names are quoted here.
  virtual bool copyIn(std::string_view table, std::span<const std::string> columns, const RowSource& rows) {
    return false;
  }
};

// A file path, ":memory:" or a "file:" URI.
std::unique_ptr<Connection> openSqlite(std::string_view dataSourceName);
// A libpq connection string or URI.
std::unique_ptr<Connection> openPostgres(std::string_view dataSourceName);

}  // namespace platform::sql
