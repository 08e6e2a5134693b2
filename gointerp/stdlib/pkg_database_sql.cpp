// This file implements the natives of package database/sql over the shared SQL access layer.
#include <mutex>
#include <optional>

#include "govalue/native.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/sqldb/database.h"
#include "gointerp/stdlib/sqldb/script_handle.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;
namespace sqldb = gointerp::sqldb;

// A connection leased by a script (a Tx, a Conn, or a query in flight); the lock keeps
// goroutines sharing a Tx from using the connection at once.
struct LeasedConn {
  // A mutex cannot be moved, which is why handles hold a LeasedConn through a unique_ptr.
  std::mutex mu;
  // Tests false when no connection is held; onConn checks that before each use.
  sqldb::Lease lease;
};

// Member order matters: members are destroyed in reverse, so the rows go before the handle of the
// connection they read from.
struct OpenRows {
  Value conn;  // the LeasedConn the rows read from, kept until the rows go
  std::unique_ptr<sqldb::Rows> rows;
};

// Handles compare by identity.
const govalue::Type* handleTypeNamed(std::string name) {
  // Each call makes a distinct type, and unwrap compares type pointers, so connType and rowsType
  // each keep theirs in a static.
  return govalue::newNativeType(
      std::move(name), "database/sql", "sql", [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
}

const govalue::Type* connType() {
  static const govalue::Type* t = handleTypeNamed("conn");
  return t;
}

const govalue::Type* rowsType() {
  static const govalue::Type* t = handleTypeNamed("rows");
  return t;
}

template <class T>
Value wrap(const govalue::Type* t, T value) {
  // The value is moved into the object, which lets move-only types such as unique_ptr be wrapped.
  auto* obj = new govalue::NativeObj<T>(std::move(value));
  return Value::ofObject(t, obj);
}

template <class T>
T& unwrap(const Value& v, const govalue::Type* t, std::string_view what) {
  // The type test makes the cast below valid: a nil value, or a rows handle passed as a
  // connection, panics with a text such as "sql: invalid connection".
  if (v.type() != t || !v.object()) bind::panicText(std::string("sql: invalid ") + std::string(what));
  return static_cast<govalue::NativeObj<T>*>(v.object())->value;
}

sqldb::Database& databaseOf(const Value& h) {
  const std::shared_ptr<sqldb::Database>* db = sqldb::databaseOfHandle(h);
  // Covers both a value that yields no database pointer and a handle whose shared pointer is
  // empty.
  if (!db || !*db) bind::panicText("sql: invalid database handle");
  return **db;
}

// The reference points into the object behind the handle, so it must not outlive that handle.
LeasedConn& connOf(const Value& c) { return *unwrap<std::unique_ptr<LeasedConn>>(c, connType(), "connection"); }
OpenRows& rowsOf(const Value& r) { return unwrap<OpenRows>(r, rowsType(), "rows"); }

// Runs body on a leased connection under its lock; a failure's text is the result.
template <class F>
std::string onConn(const Value& c, F&& body) {
  LeasedConn& conn = connOf(c);
  std::lock_guard lock(conn.mu);
  // Tested under the lock, because another goroutine may release the connection at the same time.
  // The script gets an error text here, not a panic.
  if (!conn.lease) return "sql: connection is already closed";
  try {
    body(*conn.lease);
    // An empty text means success, and callers test for that. Only sqldb::Error is turned into
    // text; other exceptions pass through.
    return "";
  } catch (const sqldb::Error& e) {
    return e.what();
  }
}

void natives(bind::Registry& r) {
  r.fn("nativeOpen", [](std::string_view driver, std::string_view dsn) -> std::pair<Value, std::string> {
    try {
      return {sqldb::databaseHandle(sqldb::Database::open(driver, dsn)), ""};
    } catch (const sqldb::Error& e) {
      return {Value(), e.what()};
    }
  });
  r.fn("nativeDrivers", [] { return sqldb::driverNames(); });
  r.fn("nativeClose", [](const Value& h) { databaseOf(h).close(); });
  r.fn("nativeSetMaxOpen", [](const Value& h, int64_t n) { databaseOf(h).setMaxOpen(int(n)); });
  r.fn("nativeSetMaxIdle", [](const Value& h, int64_t n) { databaseOf(h).setMaxIdle(int(n)); });
  r.fn("nativeStats", [](const Value& h) {
    sqldb::DatabaseStats s = databaseOf(h).stats();
    return std::make_tuple(int64_t(s.maxOpen), int64_t(s.open), int64_t(s.inUse), int64_t(s.idle), s.waitCount);
  });
  r.fn("nativeAcquire", [](const Value& h) -> std::pair<Value, std::string> {
    try {
      auto conn = std::make_unique<LeasedConn>();
      // If acquire throws, the unique_ptr frees the unused LeasedConn and the script gets a nil
      // handle with the error text.
      conn->lease = databaseOf(h).acquire();
      return {wrap(connType(), std::move(conn)), ""};
    } catch (const sqldb::Error& e) {
      return {Value(), e.what()};
    }
  });
  r.fn("nativeRelease", [](const Value& c) {
    LeasedConn& conn = connOf(c);
    // Waits for an operation running in onConn to finish, so the connection is not given back in
    // the middle of it.
    std::lock_guard lock(conn.mu);
    conn.lease.release();
  });
  r.fn("nativeExec", [](const Value& c, std::string_view query, std::vector<Value> args) {
    sqldb::ExecResult res;
    // The lambda fills res by reference. If exec throws, res keeps its initial values and err
    // tells the script to ignore them.
    std::string err = onConn(c, [&](sqldb::Conn& conn) { res = conn.exec(query, args); });
    return std::make_tuple(res.lastInsertId, res.hasLastInsertId, res.rowsAffected, err);
  });
  r.fn("nativeQuery", [](const Value& c, std::string_view query, std::vector<Value> args) {
    std::unique_ptr<sqldb::Rows> rows;
    std::string err = onConn(c, [&](sqldb::Conn& conn) { rows = conn.query(query, args); });
    if (!err.empty()) return std::make_pair(Value(), err);
    // The connection handle is stored with the rows, so the LeasedConn lives at least as long as
    // they do.
    return std::make_pair(wrap(rowsType(), OpenRows{c, std::move(rows)}), err);
  });
  r.fn("nativeColumns", [](const Value& rv) {
    std::vector<std::string> names, types;
    OpenRows& rows = rowsOf(rv);
    // Rows closed by nativeCloseRows have a null pointer here and report no columns.
    if (rows.rows) {
      for (const sqldb::Column& col : rows.rows->columns()) {
        names.push_back(col.name);
        types.push_back(col.databaseType);
      }
    }
    return std::make_pair(names, types);
  });
  r.fn("nativeNext", [](const Value& rv) {
    OpenRows& rows = rowsOf(rv);
    std::vector<Value> row;
    bool ok = false;
    // Closed rows read as the end of the result: no row, false and no error text.
    if (!rows.rows) return std::make_tuple(row, ok, std::string());
    // The script tells three outcomes apart: true with a row, false with an empty text at the end,
    // and a non-empty text on failure.
    std::string err = onConn(rows.conn, [&](sqldb::Conn&) { ok = rows.rows->next(row); });
    return std::make_tuple(row, ok, err);
  });
  r.fn("nativeCloseRows", [](const Value& rv) {
    OpenRows& rows = rowsOf(rv);
    LeasedConn& conn = connOf(rows.conn);
    // Dropping the rows may use the connection, so it happens under the same lock as queries. A
    // second close resets a null pointer, which does nothing.
    std::lock_guard lock(conn.mu);
    rows.rows.reset();
  });
  r.fn("nativePrepare", [](const Value& c, std::string_view query) {
    // Stays -1 when the connection is closed or prepare fails, in which case err is not empty.
    int64_t n = -1;
    std::string err = onConn(c, [&](sqldb::Conn& conn) { n = conn.prepare(query); });
    return std::make_pair(n, err);
  });
  // Transaction control and ping have no result of their own, so the text from onConn is returned
  // as it is.
  r.fn("nativeBegin", [](const Value& c) { return onConn(c, [](sqldb::Conn& conn) { conn.begin(); }); });
  r.fn("nativeCommit", [](const Value& c) { return onConn(c, [](sqldb::Conn& conn) { conn.commit(); }); });
  r.fn("nativeRollback", [](const Value& c) { return onConn(c, [](sqldb::Conn& conn) { conn.rollback(); }); });
  r.fn("nativePing", [](const Value& c) { return onConn(c, [](sqldb::Conn& conn) { conn.ping(); }); });
}

}  // namespace

PackageSource databaseSqlPackage() { return embeddedPackage("database/sql", natives); }

}  // namespace gointerp::stdlib
