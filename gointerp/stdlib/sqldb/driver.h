// The SQL access layer shared by scripts (database/sql) and the library: drivers, connections, results.
//
// Values cross as Go values of the driver value kinds: nil, int64, float64, bool, string,
// []byte and time.Time. Drivers take any argument of those kinds (and of other integer,
// float and text kinds, converted as database/sql converts them).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/value.h"

namespace gointerp::sqldb {

// A failure reported by the database or the driver; what() is the message scripts see.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Column {
  std::string name;
  std::string databaseType;  // upper case, as Go drivers report it ("INTEGER", "TEXT", "INT8"); may be empty
  bool nullableKnown = false;
  bool nullable = true;
};

// The rows of one query. next() fills one value per column and answers false after the last row.
class Rows {
 public:
  virtual ~Rows() = default;
  virtual const std::vector<Column>& columns() const = 0;
  virtual bool next(std::vector<govalue::Value>& row) = 0;  // throws Error
};

struct ExecResult {
  int64_t lastInsertId = 0;
  bool hasLastInsertId = false;
  int64_t rowsAffected = 0;
};

// Supplies rows for a bulk load: fills one value per column, false after the last row.
using RowSource = std::function<bool(std::vector<govalue::Value>& row)>;

// One connection. Not safe for concurrent use: a Database hands each connection to one user at a time.
class Conn {
 public:
  virtual ~Conn() = default;
  // "sqlite", "postgres", ...: the statement dialect.
  virtual std::string_view dialect() const = 0;
  virtual ExecResult exec(std::string_view query, std::span<const govalue::Value> args) = 0;
  virtual std::unique_ptr<Rows> query(std::string_view query, std::span<const govalue::Value> args) = 0;
  // Checks the statement; returns the number of parameters it takes (-1 when unknown).
  virtual int prepare(std::string_view query) = 0;
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual void ping() = 0;
  // Appends the rows to a table's columns in one stream, inside the current transaction.
  // Returns false, having done nothing, when the driver has no such path. A failure names
  // the 0-based index of the row that failed when the database reports it.
  virtual bool copyIn(std::string_view table, std::span<const std::string> columns, const RowSource& rows) {
    return false;
  }
};

// The failure of one row of a bulk load.
class RowError : public Error {
 public:
  RowError(int64_t row, const std::string& message) : Error(message), row_(row) {}
  int64_t row() const { return row_; }

 private:
  int64_t row_;
};

class Driver {
 public:
  virtual ~Driver() = default;
  virtual std::unique_ptr<Conn> open(std::string_view dataSourceName) = 0;  // throws Error
};

// The registry of drivers by name ("sqlite3", "postgres", ...); names register once.
void registerDriver(std::string name, std::shared_ptr<Driver> driver);
std::shared_ptr<Driver> findDriver(std::string_view name);
std::vector<std::string> driverNames();  // sorted

// The dialect's quoted identifier: back-quotes for "mysql", double quotes otherwise, the quote
// character doubled inside. Throws Error for a name no quoting makes safe (a NUL byte, invalid UTF-8).
std::string quoteIdentifier(std::string_view dialect, std::string_view name);
// The n-th (1-based) parameter placeholder: "$n" for "postgres", "?" otherwise.
std::string placeholder(std::string_view dialect, int n);

}  // namespace gointerp::sqldb
