// Tests of the PostgreSQL driver against a private server started for them.
#include <gtest/gtest.h>

#include "platform/sql/connection.h"
#include "platform/sql/testing/postgres_server.h"

namespace platform::sql {
namespace {

// Sends values, bulk copies and failing statements over a live connection and checks what comes
// back. The server is shared by the whole test program while each test opens its own connection,
// so a table `t` made by one test is still there for the next and is dropped first. When no server
// can be started, the tests are skipped.
class PostgresDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    auto* server = testing::sharedPostgresServer(whyNot);
    // The skip returns from SetUp with `conn_` still null; GoogleTest then leaves out the test
    // body, which uses `conn_` unchecked.
    if (!server) GTEST_SKIP() << "no PostgreSQL server: " << whyNot;
    conn_ = openPostgres(server->dataSourceName());
    conn_->exec("DROP TABLE IF EXISTS t", {});
  }

  std::vector<std::vector<Value>> all(std::string_view q, std::vector<Value> args = {}) {
    auto rows = conn_->query(q, args);
    std::vector<std::vector<Value>> out;
    std::vector<Value> row;
    while (rows->next(row)) out.push_back(row);
    return out;
  }

  std::unique_ptr<Connection> conn_;
};

TEST_F(PostgresDriver, ValuesAndColumnKinds) {
  conn_->exec("CREATE TABLE t (i BIGINT, f DOUBLE PRECISION, s TEXT, b BYTEA, flag BOOLEAN, at TIMESTAMPTZ, n TEXT)", {});
  // The length 2 is given because the first byte is zero, where a plain C string would end.
  std::vector<Value> args = {Value::Int(-7), Value::Float(0.1), Value::Text("tab\there"),
                             Value::Bytes(std::string_view("\0\xff", 2)), Value::Bool(true),
                             Value::Text("2024-01-02 03:04:05.5+00:00"), Value()};
  EXPECT_EQ(conn_->exec("INSERT INTO t VALUES ($1,$2,$3,$4,$5,$6,$7)", args).rowsAffected, 1);
  auto rows = conn_->query("SELECT * FROM t", {});
  EXPECT_EQ(rows->columns()[0].databaseType, "INT8");
  EXPECT_EQ(rows->columns()[2].databaseType, "TEXT");
  EXPECT_EQ(rows->columns()[5].kind, ColumnKind::Time);
  std::vector<Value> row;
  ASSERT_TRUE(rows->next(row));
  EXPECT_EQ(row[0].kind, Value::Kind::Int);
  EXPECT_EQ(row[0].i, -7);
  EXPECT_EQ(row[1].f, 0.1);
  EXPECT_EQ(row[2].view(), "tab\there");
  EXPECT_EQ(row[3].kind, Value::Kind::Bytes);
  EXPECT_EQ(row[3].view(), std::string_view("\0\xff", 2));
  EXPECT_EQ(row[4].kind, Value::Kind::Bool);
  EXPECT_TRUE(row[4].b);
  // A TIMESTAMPTZ holds an instant, not the text it came from: the server writes it anew, so
  // "+00:00" returns as "+00".
  EXPECT_EQ(row[5].view(), "2024-01-02 03:04:05.5+00");
  EXPECT_EQ(row[6].kind, Value::Kind::Null);
}

TEST_F(PostgresDriver, ErrorsCarryTheServersMessage) {
  try {
    conn_->exec("SELECT * FROM missing_table", {});
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "ERROR: relation \"missing_table\" does not exist (SQLSTATE 42P01)");
  }
  // The connection must still work after the error. The casts give the server the parameter types,
  // without which it could not choose a `+`.
  EXPECT_EQ(conn_->prepare("SELECT $1::int + $2::int"), 2);
}

TEST_F(PostgresDriver, CopyLoadsRowsAndNamesTheRowThatFailed) {
  conn_->exec("CREATE TABLE t (id INTEGER NOT NULL, note TEXT)", {});
  std::vector<std::vector<Value>> data = {{Value::Int(1), Value::Text("a\\b\nc")}, {Value::Int(2), Value()}};
  size_t next = 0;
  std::vector<std::string> cols = {"id", "note"};
  conn_->begin();
  EXPECT_TRUE(conn_->copyIn("t", cols, [&](std::vector<Value>& row) {
    if (next == data.size()) return false;
    row = data[next++];
    return true;
  }));
  conn_->commit();
  auto rows = all("SELECT id, note FROM t ORDER BY id");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1].view(), "a\\b\nc");
  EXPECT_EQ(rows[1][1].kind, Value::Kind::Null);

  data = {{Value::Int(3), Value::Text("x")}, {Value(), Value::Text("y")}};
  // `next` is 2 after the first copy, which is also the new size: without the reset the source
  // would end at once and no row could fail.
  next = 0;
  conn_->begin();
  try {
    conn_->copyIn("t", cols, [&](std::vector<Value>& row) {
      if (next == data.size()) return false;
      row = data[next++];
      return true;
    });
    FAIL();
  } catch (const RowError& e) {
    // Rows count from 0: row 0 is (3, "x"), row 1 has the null that NOT NULL refuses.
    EXPECT_EQ(e.row(), 1);
  }
  conn_->rollback();
  EXPECT_EQ(all("SELECT id FROM t").size(), 2u);
}

TEST_F(PostgresDriver, CommitOfAFailedTransactionFails) {
  conn_->begin();
  EXPECT_THROW(conn_->exec("SELECT * FROM missing_table", {}), Error);
  // PostgreSQL answers COMMIT in a failed transaction with a rollback and no error, so the driver
  // itself has to turn that into an exception.
  EXPECT_THROW(conn_->commit(), Error);
  conn_->exec("SELECT 1", {});
}

}  // namespace
}  // namespace platform::sql
