// The access layer with the built-in drivers: Go values through SQLite, statement caching, quoting, the pool.
#include <gtest/gtest.h>

#include "govalue/time_value.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/sqldb/database.h"
#include "moxela/internal/sql/drivers.h"

namespace {

using govalue::Value;
namespace sqldb = gointerp::sqldb;

// Drivers must be registered before open. In SQLite a ":memory:" database belongs to its
// connection, so a test has to keep one lease for its tables.
std::shared_ptr<sqldb::Database> memoryDb() {
  moxela::internal::sql::registerDrivers();
  return sqldb::Database::open("sqlite3", ":memory:");
}

// Drains the result into copies, because next() fills the same row object again on each call.
std::vector<std::vector<Value>> all(sqldb::Conn& c, std::string_view q, std::vector<Value> args = {}) {
  auto rows = c.query(q, args);
  std::vector<std::vector<Value>> out;
  std::vector<Value> row;
  while (rows->next(row)) out.push_back(row);
  return out;
}

TEST(SqlAccessSqlite, ValuesKeepTheirKinds) {
  auto db = memoryDb();
  sqldb::Lease c = db->acquire();
  c->exec("CREATE TABLE t (i INTEGER, f REAL, s TEXT, b BLOB, flag BOOLEAN, at TIMESTAMP, n TEXT)", {});
  // The 250 nanoseconds make the later Equal check fail if the fraction is lost on the way.
  auto at = govalue::gotime::Time::FromUnix(1700000000, 250, nullptr);
  std::vector<Value> args = {Value::Int(7),  Value::Float64(1.5), Value::String("x"), gointerp::bind::makeBytes("\x01\x02"),
                             Value::Bool(true), govalue::timeValue(at), Value()};
  sqldb::ExecResult r = c->exec("INSERT INTO t VALUES (?,?,?,?,?,?,?)", args);
  EXPECT_EQ(r.rowsAffected, 1);
  auto rows = all(*c, "SELECT * FROM t");
  ASSERT_EQ(rows.size(), 1u);
  const auto& row = rows[0];
  EXPECT_EQ(row[0].type(), govalue::types::Int64());
  EXPECT_EQ(row[0].toInt(), 7);
  EXPECT_EQ(row[1].toFloat(), 1.5);
  EXPECT_EQ(row[2].str(), "x");
  EXPECT_EQ(gointerp::bind::bytesOf(row[3]), "\x01\x02");
  // SQLite has no boolean storage class, so the Bool type has to come from the declared column
  // type.
  EXPECT_EQ(row[4].type(), govalue::types::Bool());
  EXPECT_TRUE(row[4].toBool());
  ASSERT_TRUE(govalue::isTime(row[5]));
  EXPECT_TRUE(govalue::timeOf(row[5]).Equal(at));
  EXPECT_TRUE(row[6].isNil());
}

TEST(SqlAccessSqlite, ErrorsAndArgumentCounts) {
  auto db = memoryDb();
  sqldb::Lease c = db->acquire();
  EXPECT_THROW(c->exec("CREATE TABLE", {}), sqldb::Error);
  c->exec("CREATE TABLE t (x)", {});
  // SQLite itself treats an unbound parameter as NULL; the argument count therefore has to be
  // checked before the statement runs. The test covers one too few here and one too many below.
  try {
    c->exec("INSERT INTO t VALUES (?)", {});
    FAIL();
  } catch (const sqldb::Error& e) {
    EXPECT_STREQ(e.what(), "sql: expected 1 arguments, got 0");
  }
  std::vector<Value> two = {Value::Int(1), Value::Int(2)};
  EXPECT_THROW(c->exec("INSERT INTO t VALUES (?)", two), sqldb::Error);
  EXPECT_EQ(c->prepare("SELECT ?, ?"), 2);
}

TEST(SqlAccessSqlite, RollbackUndoesAndStatementsRunInTurn) {
  auto db = memoryDb();
  sqldb::Lease c = db->acquire();
  // Three statements in one text: the single argument belongs to the placeholder in the last one.
  // Rows 1 and 2 stay, and row 3 goes with the rollback.
  c->exec("CREATE TABLE t (x); INSERT INTO t VALUES (1); INSERT INTO t VALUES (?)", std::vector<Value>{Value::Int(2)});
  c->begin();
  c->exec("INSERT INTO t VALUES (3)", {});
  c->rollback();
  EXPECT_EQ(all(*c, "SELECT x FROM t").size(), 2u);
}

TEST(SqlAccessSqlite, NestedQueriesOfOneTextDoNotShareAStatement) {
  auto db = memoryDb();
  sqldb::Lease c = db->acquire();
  c->exec("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2)", {});
  // This cursor stays open while the loop runs the same text again. A shared cached statement
  // would be reset by the inner query, and the outer loop would not see exactly two rows.
  auto outer = c->query("SELECT x FROM t ORDER BY x", {});
  std::vector<Value> row;
  int seen = 0;
  while (outer->next(row)) {
    EXPECT_EQ(all(*c, "SELECT x FROM t ORDER BY x").size(), 2u);
    ++seen;
  }
  EXPECT_EQ(seen, 2);
}

TEST(SqlAccessIdentifiers, QuotedPerDialect) {
  EXPECT_EQ(sqldb::quoteIdentifier("postgres", "a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(sqldb::quoteIdentifier("sqlite", "select"), "\"select\"");
  EXPECT_EQ(sqldb::quoteIdentifier("mysql", "a`b c"), "`a``b c`");
  // The explicit length keeps the NUL inside the name; a plain literal would end at "a". NUL and
  // invalid UTF-8 are refused, while quote characters are doubled.
  EXPECT_THROW(sqldb::quoteIdentifier("sqlite", std::string("a\0b", 3)), sqldb::Error);
  EXPECT_THROW(sqldb::quoteIdentifier("sqlite", "\xff"), sqldb::Error);
  EXPECT_EQ(sqldb::placeholder("postgres", 3), "$3");
  EXPECT_EQ(sqldb::placeholder("mysql", 3), "?");
}

TEST(SqlAccessDatabase, PoolLimitsAndClose) {
  auto db = memoryDb();
  db->setMaxOpen(1);
  {
    sqldb::Lease a = db->acquire();
    EXPECT_EQ(db->stats().inUse, 1);
  }
  // Leaving the inner scope returned the lease, so the single permitted connection is now idle
  // rather than in use.
  EXPECT_EQ(db->stats().idle, 1);
  db->close();
  EXPECT_THROW(db->acquire(), sqldb::Error);
  EXPECT_THROW(sqldb::Database::open("nosuch", ""), sqldb::Error);
}

}  // namespace
