// Tests of the PostgreSQL driver against a private server started for them.
#include <gtest/gtest.h>

#include "govalue/time_value.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/sqldb/database.h"
#include "platform/sql/drivers.h"
#include "platform/sql/testing/postgres_server.h"

namespace {

using govalue::Value;
namespace sqldb = gointerp::sqldb;

// Runs the PostgreSQL driver through the `sqldb` layer, with interpreter values going in and
// coming out. SetUp registers the drivers, opens a database on the shared test server and leases
// one connection, through which the tests run their statements. Table `t` lives in that shared
// server, so it is dropped before each test. Without a server the tests are skipped.
class PostgresDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs again for each test in the same process, so repeated registration has to be harmless.
    platform::sql::registerDrivers();
    std::string whyNot;
    auto* server = platform::sql::testing::sharedPostgresServer(whyNot);
    if (!server) GTEST_SKIP() << "no PostgreSQL server: " << whyNot;
    db_ = sqldb::Database::open("postgres", server->dataSourceName());
    conn_ = db_->acquire();
    conn_->exec("DROP TABLE IF EXISTS t", {});
  }

  std::vector<std::vector<Value>> all(std::string_view q, std::vector<Value> args = {}) {
    auto rows = conn_->query(q, args);
    std::vector<std::vector<Value>> out;
    std::vector<Value> row;
    while (rows->next(row)) out.push_back(row);
    return out;
  }

  // Declared before `conn_`, so that it is destroyed after it: the lease ends while the fixture
  // still holds its database.
  std::shared_ptr<sqldb::Database> db_;
  sqldb::Lease conn_;
};

TEST_F(PostgresDriver, ValuesKeepTheirKinds) {
  conn_->exec("CREATE TABLE t (i BIGINT, f DOUBLE PRECISION, s TEXT, b BYTEA, flag BOOLEAN, at TIMESTAMPTZ, n TEXT)", {});
  // The fraction is whole microseconds (123456000 ns = 123456 us), the finest step a TIMESTAMPTZ
  // keeps; a finer one would be rounded and the comparison below would fail.
  auto at = govalue::gotime::Time::FromUnix(1700000000, 123456000, nullptr);
  std::vector<Value> args = {Value::Int(-7), Value::Float64(0.1), Value::String("tab\there"),
                             gointerp::bind::makeBytes(std::string("\0\xff", 2)), Value::Bool(true),
                             govalue::timeValue(at), Value()};
  EXPECT_EQ(conn_->exec("INSERT INTO t VALUES ($1,$2,$3,$4,$5,$6,$7)", args).rowsAffected, 1);
  auto rows = all("SELECT * FROM t");
  ASSERT_EQ(rows.size(), 1u);
  const auto& row = rows[0];
  EXPECT_EQ(row[0].type(), govalue::types::Int64());
  EXPECT_EQ(row[0].toInt(), -7);
  EXPECT_EQ(row[1].toFloat(), 0.1);
  EXPECT_EQ(row[2].str(), "tab\there");
  EXPECT_EQ(gointerp::bind::bytesOf(row[3]), std::string("\0\xff", 2));
  EXPECT_TRUE(row[4].toBool());
  ASSERT_TRUE(govalue::isTime(row[5]));
  // Compares times instead of text, so the test does not depend on how the server writes an
  // offset.
  EXPECT_TRUE(govalue::timeOf(row[5]).Equal(at));
  EXPECT_TRUE(row[6].isNil());
  // `all` gives back only the values, so the column types need a query that is kept open.
  auto q = conn_->query("SELECT i, s FROM t", {});
  EXPECT_EQ(q->columns()[0].databaseType, "INT8");
  EXPECT_EQ(q->columns()[1].databaseType, "TEXT");
}

TEST_F(PostgresDriver, ErrorsCarryTheServersMessage) {
  try {
    conn_->exec("SELECT * FROM missing_table", {});
    // Reached only when no exception came, which would otherwise let the test pass unnoticed.
    FAIL();
  } catch (const sqldb::Error& e) {
    EXPECT_EQ(std::string(e.what()), "ERROR: relation \"missing_table\" does not exist (SQLSTATE 42P01)");
  }
  EXPECT_EQ(conn_->prepare("SELECT $1::int + $2::int"), 2);
}

TEST_F(PostgresDriver, CopyLoadsRowsAndNamesTheRowThatFailed) {
  conn_->exec("CREATE TABLE t (id INTEGER NOT NULL, note TEXT)", {});
  // Backslash and newline have a meaning of their own in COPY's text format, so they must arrive
  // as data; the second row checks that a null stays a null.
  std::vector<std::vector<Value>> data = {{Value::Int(1), Value::String("a\\b\nc")}, {Value::Int(2), Value()}};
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
  EXPECT_EQ(rows[0][1].str(), "a\\b\nc");
  EXPECT_TRUE(rows[1][1].isNil());

  data = {{Value::Int(3), Value::String("x")}, {Value(), Value::String("y")}};
  next = 0;
  conn_->begin();
  try {
    conn_->copyIn("t", cols, [&](std::vector<Value>& row) {
      if (next == data.size()) return false;
      row = data[next++];
      return true;
    });
    FAIL();
  } catch (const sqldb::RowError& e) {
    // The index is zero-based and counts within this copy: the null id is in the second row, so 1.
    EXPECT_EQ(e.row(), 1);
  }
  // A failed copy leaves the transaction aborted, and the server refuses queries until it ends.
  // The count stays 2 because row 3 went with it.
  conn_->rollback();
  EXPECT_EQ(all("SELECT id FROM t").size(), 2u);
}

TEST_F(PostgresDriver, CommitOfAFailedTransactionFails) {
  conn_->begin();
  EXPECT_THROW(conn_->exec("SELECT * FROM missing_table", {}), sqldb::Error);
  EXPECT_THROW(conn_->commit(), sqldb::Error);
  // Would throw if the failed commit had left the connection inside the aborted transaction.
  conn_->exec("SELECT 1", {});
}

}  // namespace
