// Tests of the SQLite connection: values, column kinds, errors, statements run in turn.
#include <gtest/gtest.h>

#include "platform/sql/connection.h"

namespace platform::sql {
namespace {

// Checks the SQLite connection on in-memory databases, a new one per test, so nothing has to be
// cleaned up between tests. They cover values and column kinds, argument counts, texts of several
// statements, rollback and nested queries. This helper reads a result to its end and is used where
// the number of rows matters.
std::vector<std::vector<Value>> all(Connection& c, std::string_view q, std::vector<Value> args = {}) {
  auto rows = c.query(q, args);
  std::vector<std::vector<Value>> out;
  std::vector<Value> row;
  while (rows->next(row)) out.push_back(row);
  return out;
}

TEST(SqliteConnection, ValuesAndColumnKinds) {
  auto c = openSqlite(":memory:");
  EXPECT_EQ(c->dialect(), "sqlite");
  c->exec("CREATE TABLE t (i INTEGER, f REAL, s TEXT, b BLOB, flag BOOLEAN, at TIMESTAMP, n TEXT)", {});
  std::vector<Value> args = {Value::Int(7),  Value::Float(1.5), Value::Text("x"), Value::Bytes(std::string_view("\0\2", 2)),
                             Value::Bool(true), Value::Text("2024-01-02 03:04:05+00:00"), Value()};
  ExecResult r = c->exec("INSERT INTO t VALUES (?,?,?,?,?,?,?)", args);
  EXPECT_EQ(r.rowsAffected, 1);
  EXPECT_EQ(r.lastInsertId, 1);
  auto rows = c->query("SELECT * FROM t", {});
  std::vector<ColumnKind> kinds;
  for (const Column& col : rows->columns()) kinds.push_back(col.kind);
  // SQLite has no storage type for booleans or times, so these kinds can only come from the
  // declared types BOOLEAN and TIMESTAMP.
  EXPECT_EQ(kinds, (std::vector<ColumnKind>{ColumnKind::Plain, ColumnKind::Plain, ColumnKind::Plain, ColumnKind::Plain,
                                           ColumnKind::Bool, ColumnKind::Time, ColumnKind::Plain}));
  EXPECT_EQ(rows->columns()[0].databaseType, "INTEGER");
  std::vector<Value> row;
  ASSERT_TRUE(rows->next(row));
  EXPECT_EQ(row[0].i, 7);
  EXPECT_EQ(row[1].f, 1.5);
  EXPECT_EQ(row[2].view(), "x");
  EXPECT_EQ(row[3].kind, Value::Kind::Bytes);
  EXPECT_EQ(row[3].view(), std::string_view("\0\2", 2));
  // The boolean is stored as the integer 1 and read as such; the column kind is what marks it as a
  // boolean.
  EXPECT_EQ(row[4].i, 1);
  EXPECT_EQ(row[5].view(), "2024-01-02 03:04:05+00:00");
  EXPECT_EQ(row[6].kind, Value::Kind::Null);
  EXPECT_FALSE(rows->next(row));
}

TEST(SqliteConnection, ErrorsAndArgumentCounts) {
  auto c = openSqlite(":memory:");
  EXPECT_THROW(c->exec("CREATE TABLE", {}), Error);
  c->exec("CREATE TABLE t (x)", {});
  try {
    // SQLite itself takes an unbound parameter as NULL and would insert the row, so the count has
    // to be checked before the statement runs.
    c->exec("INSERT INTO t VALUES (?)", {});
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "sql: expected 1 arguments, got 0");
  }
  std::vector<Value> two = {Value::Int(1), Value::Int(2)};
  EXPECT_THROW(c->exec("INSERT INTO t VALUES (?)", two), Error);
  EXPECT_EQ(c->prepare("SELECT ?, ?"), 2);
  EXPECT_FALSE(c->copyIn("t", {}, [](std::vector<Value>&) { return false; }));
}

TEST(SqliteConnection, StatementsRunInTurnAndRollbackUndoes) {
  auto c = openSqlite(":memory:");
  // The third statement can be compiled only once the first has made the table, so each is
  // prepared in its turn. The single argument belongs to the only `?`, in the third.
  c->exec("CREATE TABLE t (x); INSERT INTO t VALUES (1); INSERT INTO t VALUES (?)", std::vector<Value>{Value::Int(2)});
  c->begin();
  c->exec("INSERT INTO t VALUES (3)", {});
  // Rows 1 and 2 were inserted before `begin`, so only row 3 is undone.
  c->rollback();
  EXPECT_EQ(all(*c, "SELECT x FROM t").size(), 2u);
}

TEST(SqliteConnection, NestedQueriesOfOneTextDoNotShareAStatement) {
  auto c = openSqlite(":memory:");
  c->exec("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2)", {});
  auto outer = c->query("SELECT x FROM t ORDER BY x", {});
  std::vector<Value> row;
  int seen = 0;
  while (outer->next(row)) {
    // Same text as the outer query, which is still being read. With one statement for both, this
    // inner read would move the outer one's position and `seen` could miss 2.
    EXPECT_EQ(all(*c, "SELECT x FROM t ORDER BY x").size(), 2u);
    ++seen;
  }
  EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace platform::sql
