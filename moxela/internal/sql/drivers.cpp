// This file implements the built-in drivers: the platform's connections seen through the access
// layer, arguments reduced to driver values and results read back as Go values (times by their column).
#include "moxela/internal/sql/drivers.h"

#include <mutex>
#include <optional>

#include "govalue/time_value.h"
#include "gointerp/stdlib/sqldb/database.h"
#include "gointerp/stdlib/sqldb/values.h"
#include "platform/sql/connection.h"

namespace moxela::internal::sql {

namespace {

namespace sqldb = gointerp::sqldb;
namespace psql = platform::sql;
using govalue::Value;

// Arguments as the platform takes them; texts view the arguments or the owned time texts.
struct Args {
  // Filled in step with values, one entry per argument, and kept as long as the values that were
  // built from it.
  std::vector<sqldb::DriverValue> reduced;
  std::vector<std::string> times;
  std::vector<psql::Value> values;

  explicit Args(std::span<const Value> args) {
    reduced.reserve(args.size());
    // The values view these strings, so the vector must not regrow: moving a short string would
    // leave an earlier view dangling. One slot per argument is enough even when each one is a
    // time.
    times.reserve(args.size());
    values.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      // Positions are passed one-based, so args[0] goes in as argument 1.
      const sqldb::DriverValue& d = reduced.emplace_back(sqldb::driverValue(args[i], int(i) + 1));
      switch (d.kind) {
        case sqldb::ValueKind::Null: values.emplace_back(); break;
        case sqldb::ValueKind::Int: values.push_back(psql::Value::Int(d.i)); break;
        case sqldb::ValueKind::Float: values.push_back(psql::Value::Float(d.f)); break;
        case sqldb::ValueKind::Bool: values.push_back(psql::Value::Bool(d.b)); break;
        case sqldb::ValueKind::Text: values.push_back(psql::Value::Text(d.text)); break;
        case sqldb::ValueKind::Bytes: values.push_back(psql::Value::Bytes(d.bytes)); break;
        // A time travels as text. The text is stored in times first, because the value only views
        // it.
        case sqldb::ValueKind::Time: values.push_back(psql::Value::Text(times.emplace_back(sqldb::timeText(d.time)))); break;
      }
    }
  }
};

// Turns one platform value into a Go value. The stored kind decides first; the column kind then
// settles integers and texts that stand for something else, so an integer 1 becomes true in a Bool
// column and stays 1 in an ordinary one.
Value goValue(const psql::Value& v, psql::ColumnKind kind) {
  switch (v.kind) {
    case psql::Value::Kind::Null: return Value();
    case psql::Value::Kind::Int:
      if (kind == psql::ColumnKind::Bool) return Value::Bool(v.i != 0);
      // An integer in a Time column counts whole seconds since the Unix epoch.
      if (kind == psql::ColumnKind::Time) return govalue::timeValue(govalue::gotime::Time::FromUnix(v.i, 0, nullptr));
      return Value::Int64(v.i);
    case psql::Value::Kind::Float: return Value::Float64(v.f);
    case psql::Value::Kind::Bool: return Value::Bool(v.b);
    case psql::Value::Kind::Bytes: return sqldb::bytesValue(v.view());
    case psql::Value::Kind::Text:
      if (kind == psql::ColumnKind::Time) {
        govalue::gotime::Time t;
        if (sqldb::parseTimeText(v.view(), t)) return govalue::timeValue(t);
      }
      // A text in a Time column that does not parse also ends here and reaches the caller as a
      // plain string instead of failing the row.
      return Value::String(v.view());
  }
  return Value();
}

// Runs f and rethrows the platform's exceptions as the access layer's. The row error has its own
// handler, placed first, so that its row number is carried over; exceptions of other types pass
// through unchanged. The trailing return type lets it wrap void calls as well.
template <class F>
auto translated(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const psql::RowError& e) {
    throw sqldb::RowError(e.row(), e.what());
  } catch (const psql::Error& e) {
    throw sqldb::Error(e.what());
  }
}

class BridgedRows final : public sqldb::Rows {
 public:
  explicit BridgedRows(std::unique_ptr<psql::Rows> rows) : rows_(std::move(rows)) {
    for (const psql::Column& c : rows_->columns()) columns_.push_back(sqldb::Column{c.name, c.databaseType, false, true});
  }
  const std::vector<sqldb::Column>& columns() const override { return columns_; }
  // Reads into raw_, which is reused from row to row, and converts each value by the column at the
  // same index. At the end of the rows it returns false and leaves row as it was.
  bool next(std::vector<Value>& row) override {
    if (!translated([&] { return rows_->next(raw_); })) return false;
    const auto& cols = rows_->columns();
    row.resize(raw_.size());
    for (size_t i = 0; i < raw_.size(); ++i) row[i] = goValue(raw_[i], cols[i].kind);
    return true;
  }

 private:
  std::unique_ptr<psql::Rows> rows_;
  std::vector<sqldb::Column> columns_;
  std::vector<psql::Value> raw_;
};

class BridgedConn final : public sqldb::Conn {
 public:
  explicit BridgedConn(std::unique_ptr<psql::Connection> conn) : conn_(std::move(conn)) {}
  std::string_view dialect() const override { return conn_->dialect(); }
  sqldb::ExecResult exec(std::string_view query, std::span<const Value> args) override {
    // The local Args owns what a.values views, so it has to outlive the exec call.
    Args a(args);
    psql::ExecResult r = translated([&] { return conn_->exec(query, a.values); });
    return {r.lastInsertId, r.hasLastInsertId, r.rowsAffected};
  }
  std::unique_ptr<sqldb::Rows> query(std::string_view query, std::span<const Value> args) override {
    // These arguments end with this function while the returned rows live on, so the platform must
    // be done with the values when its query returns.
    Args a(args);
    return std::make_unique<BridgedRows>(translated([&] { return conn_->query(query, a.values); }));
  }
  int prepare(std::string_view query) override { return translated([&] { return conn_->prepare(query); }); }
  void begin() override { translated([&] { conn_->begin(); }); }
  void commit() override { translated([&] { conn_->commit(); }); }
  void rollback() override { translated([&] { conn_->rollback(); }); }
  void ping() override { translated([&] { conn_->ping(); }); }
  // The platform pulls the rows: each call of the inner function fetches one row, reduces it and
  // hands it over, and false from the source ends the copy.
  bool copyIn(std::string_view table, std::span<const std::string> columns, const sqldb::RowSource& rows) override {
    std::vector<Value> row;
    // Kept outside the callback because the values handed out view into it after the callback has
    // returned.
    std::optional<Args> current;
    return translated([&] {
      return conn_->copyIn(table, columns, [&](std::vector<psql::Value>& out) {
        if (!rows(row)) return false;
        // Replacing the Args destroys the texts of the row before, so a row's values hold only
        // until the next one is asked for.
        current.emplace(row);
        out = current->values;
        return true;
      });
    });
  }

 private:
  std::unique_ptr<psql::Connection> conn_;
};

// One class serves both databases; they differ only in the function that opens the connection.
class BuiltinDriver final : public sqldb::Driver {
 public:
  using Opener = std::unique_ptr<psql::Connection> (*)(std::string_view);
  explicit BuiltinDriver(Opener open) : open_(open) {}
  std::unique_ptr<sqldb::Conn> open(std::string_view dsn) override {
    return std::make_unique<BridgedConn>(translated([&] { return open_(dsn); }));
  }

 private:
  Opener open_;
};

}  // namespace

void registerDrivers() {
  static std::once_flag once;
  // Concurrent first callers wait here until the drivers are registered. Each driver object is
  // shared by its two names.
  std::call_once(once, [] {
    auto sqlite = std::make_shared<BuiltinDriver>(&psql::openSqlite);
    auto postgres = std::make_shared<BuiltinDriver>(&psql::openPostgres);
    sqldb::registerDriver("sqlite3", sqlite);
    sqldb::registerDriver("sqlite", sqlite);
    sqldb::registerDriver("postgres", postgres);
    sqldb::registerDriver("pgx", postgres);
  });
}

}  // namespace moxela::internal::sql
