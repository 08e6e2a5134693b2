// ToSQL and ReadSQL on SQLite and on a private PostgreSQL server, and the MySQL statements as text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "govalue/time_value.h"
#include "gointerp/stdlib/sqldb/database.h"
#include "moxela/internal/sql/statements.h"
#include "moxela/sql.h"
#include "moxela/tests/datatable_test_support.h"
#include "moxela/internal/sql/drivers.h"
#include "platform/sql/testing/postgres_server.h"

namespace moxela::testing {
namespace {

namespace sqldb = gointerp::sqldb;
using govalue::gotime::Time;

// ------------------------------------------------------------------ real databases

class SqlOnDatabase : public ::testing::TestWithParam<std::string> {
 protected:
  // Gives the test an empty database in either dialect. A skip leaves db_ null, so TearDown has to
  // cope with a fixture that was only partly set up.
  void SetUp() override {
    moxela::internal::sql::registerDrivers();
    if (GetParam() == "postgres") {
      std::string whyNot;
      auto* server = platform::sql::testing::sharedPostgresServer(whyNot);
      if (!server) GTEST_SKIP() << "no PostgreSQL server: " << whyNot;
      db_ = sqldb::Database::open("postgres", server->dataSourceName());
      // The server is shared between tests, so tables left by an earlier one are dropped with the
      // whole schema. exec() goes through db_, which must be open by now.
      exec("DROP SCHEMA public CASCADE; CREATE SCHEMA public;");
    } else {
      // The process id keeps test processes running at the same time out of each other's files.
      // TearDown removes the directory, so the next test in this process starts with a new file.
      dir_ = std::filesystem::temp_directory_path() / ("moxela-sql-" + std::to_string(getpid()));
      std::filesystem::create_directories(dir_);
      db_ = sqldb::Database::open("sqlite3", (dir_ / "test.db").string());
    }
  }
  void TearDown() override {
    // The database is closed before its file is deleted. db_ is null after a skip, and dir_ is
    // empty on PostgreSQL.
    if (db_) db_->close();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  bool postgres() const { return GetParam() == "postgres"; }
  // The lease is a temporary that ends with the statement, so the connection is back in the pool
  // before the next call.
  void exec(std::string_view q) { db_->acquire()->exec(q, {}); }
  std::vector<std::vector<Value>> rows(std::string_view q, std::vector<Value> args = {}) {
    // Declared before the result, the lease is destroyed after it, so the connection is not given
    // back while rows are still open on it.
    sqldb::Lease c = db_->acquire();
    auto r = c->query(q, args);
    std::vector<std::vector<Value>> out;
    std::vector<Value> row;
    while (r->next(row)) out.push_back(row);
    return out;
  }
  int64_t count(std::string_view table) {
    // The test parameter doubles as the dialect name for quoting.
    return rows("SELECT COUNT(*) FROM " + sqldb::quoteIdentifier(GetParam(), table))[0][0].toInt();
  }
  // "name type" of each column, in table order, types as the database reports them.
  std::vector<std::string> columnTypes(std::string_view table) {
    std::vector<std::string> out;
    auto rs = postgres() ? rows("SELECT column_name, data_type FROM information_schema.columns WHERE table_name = $1 "
                                "ORDER BY ordinal_position",
                                {Value::String(table)})
                         : rows("SELECT name, type FROM pragma_table_info(?)", {Value::String(table)});
    for (const auto& r : rs) out.push_back(r[0].toString() + " " + r[1].toString());
    return out;
  }
  // The options are a local copy, so the one-element span stays valid for the whole call.
  Value toSQL(DataTableRef t, std::string_view table, ToSQLOptions o = {}) {
    return t->ToSQL(db_.get(), table, std::span<const ToSQLOptions>(&o, 1));
  }
  // Success reads as "<nil>", so a test can compare the text directly and a failure prints the
  // real message.
  std::string text(const Value& err) { return err.isNil() ? "<nil>" : govalue::fmt::toString(err); }
  // Without options this calls ReadSQL with two arguments, which exercises its defaults. An error
  // is recorded as a test failure but does not stop the test, since the function still has to
  // return a table.
  DataTableRef read(std::string_view table, std::optional<ReadSQLOptions> o = std::nullopt) {
    auto [t, err] = o ? ReadSQL(db_.get(), table, std::span<const ReadSQLOptions>(&*o, 1)) : ReadSQL(db_.get(), table);
    EXPECT_TRUE(err.isNil()) << text(err);
    return t;
  }

  std::shared_ptr<sqldb::Database> db_;
  std::filesystem::path dir_;
};

// Two unnamed rows; the nil in the second row of y checks that a missing value can be inserted.
DataTableRef sample() {
  return NewDataTable({named("x", {Value::Float64(1.5), Value::Float64(-2)}), named("y", {Value::String("a"), Value()}),
                       named("n", {Value::Int64(1), Value::Int64(2)})});
}

TEST_P(SqlOnDatabase, CreateInfersColumnTypesFromTheFirstRow) {
  DataTableRef t = NewDataTable({named("x", {Value::Float64(1.5)}), named("y", {Value::String("a")}),
                                 named("i", {Value::Int(3)}), named("b", {Value::Bool(true)}),
                                 named("w", {Value::Int32(3)}), named("z", {Value()})});
  EXPECT_EQ(text(toSQL(t, "t")), "<nil>");
  // Int maps to an integer column, while Int32 and nil both fall back to text. There is one row,
  // so nothing later could correct the choice.
  std::vector<std::string> want = postgres() ? std::vector<std::string>{"x double precision", "y text", "i integer", "b boolean", "w text", "z text"}
                                             : std::vector<std::string>{"x REAL", "y TEXT", "i INTEGER", "b BOOLEAN", "w TEXT", "z TEXT"};
  EXPECT_EQ(columnTypes("t"), want);
}

TEST_P(SqlOnDatabase, FailReplaceAndRowNames) {
  DataTableRef t = sample();
  t->SetRowNameByIndex(0, "first");
  EXPECT_EQ(text(toSQL(t, "t")), "<nil>");
  // The default action refuses an existing table. The count of 2 below shows that the refused call
  // added no rows.
  EXPECT_EQ(text(toSQL(t, "t")), "failed to save data to DB: table t already exists");
  EXPECT_EQ(count("t"), 2);
  // The options are the action, whether to write row names, and the column types. Row names become
  // a leading row_name column in the replaced table.
  EXPECT_EQ(text(toSQL(t, "t", {SQLActionIfTableExistsReplace, true, {}})), "<nil>");
  EXPECT_EQ(columnTypes("t").front(), postgres() ? "row_name text" : "row_name TEXT");
  // Sorting by x descending puts 1.5, the row named "first", ahead of -2, the row without a name.
  auto rs = rows("SELECT row_name FROM t ORDER BY x DESC");
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(rs[0][0].str(), "first");
  EXPECT_TRUE(rs[1][0].isNil());  // a row without a name inserts no value for it
  // Read with default options, row_name turns back into row names and is absent from the column
  // list.
  DataTableRef back = read("t");
  EXPECT_EQ(back->ColNames(), (std::vector<std::string>{"x", "y", "n"}));
  EXPECT_EQ(back->GetRowNameByIndex(0), (std::pair<std::string, bool>{"first", true}));
}

TEST_P(SqlOnDatabase, AppendAddsMissingColumnsComparingNamesWithoutCase) {
  exec("CREATE TABLE t (\"X\" DOUBLE PRECISION)");
  DataTableRef t = NewDataTable({named("x", {Value::Float64(1)}), named("extra", {Value::String("e")})});
  t->SetRowNameByIndex(0, "r");
  // "x" matches the existing "X", so only row_name and extra are added, in that order. PostgreSQL
  // would not find a quoted "x" in this table, so success there also shows that the insert uses
  // the table's own spelling.
  EXPECT_EQ(text(toSQL(t, "t", {SQLActionIfTableExistsAppend, true, {}})), "<nil>");
  std::vector<std::string> names;
  for (const std::string& c : columnTypes("t")) names.push_back(c.substr(0, c.find(' ')));
  EXPECT_EQ(names, (std::vector<std::string>{"X", "row_name", "extra"}));
  EXPECT_EQ(count("t"), 1);
}

TEST_P(SqlOnDatabase, GivenColumnTypesAreTheOnlyColumns) {
  DataTableRef t = sample();
  ToSQLOptions o;
  // A new table gets x alone, but the rows still carry y and n, so the first insert fails.
  o.ColumnTypes = {{"x", "DOUBLE PRECISION"}};
  Value err = toSQL(t, "t", o);
  EXPECT_EQ(text(err).rfind("failed to save data to DB: insert of row", 0), 0u) << text(err);
  EXPECT_EQ(rows(postgres() ? "SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 't'"
                            : "SELECT COUNT(*) FROM sqlite_master WHERE name = 't'")[0][0].toInt(),
            0);  // the create was rolled back with the failed insert
  // The failed call left no table, so append creates it again. This time the columns missing from
  // ColumnTypes are added, x first and then y and n, which gives three.
  o.IfExists = SQLActionIfTableExistsAppend;
  EXPECT_EQ(text(toSQL(t, "t", o)), "<nil>");
  EXPECT_EQ(columnTypes("t").size(), 3u);
}

TEST_P(SqlOnDatabase, AFailingInsertLeavesNothingBehindAndNamesTheRow) {
  exec("CREATE TABLE t (x DOUBLE PRECISION NOT NULL, y TEXT)");
  exec("INSERT INTO t VALUES (0, 'kept')");
  // The third row has no x and breaks NOT NULL. Rows are numbered from 0, hence "row 2" in the
  // message; rows 0 and 1 were accepted before it and must be undone, leaving just the 'kept' row.
  DataTableRef t = NewDataTable({named("x", {Value::Float64(1), Value::Float64(2), Value()}),
                                 named("y", {Value::String("a"), Value::String("b"), Value::String("c")})});
  Value err = toSQL(t, "t", {SQLActionIfTableExistsAppend, false, {}});
  EXPECT_NE(text(err).find("failed to save data to DB: insert of row 2 failed: "), std::string::npos) << text(err);
  EXPECT_EQ(count("t"), 1);
}

TEST_P(SqlOnDatabase, NamesWithQuotesSpacesAndKeywords) {
  // A keyword, a space and both quote characters: the name has to survive the create, the insert
  // and the read, each of which quotes it separately.
  DataTableRef t = NewDataTable({named("select", {Value::Int64(1)}), named("a b", {Value::String("x")}),
                                 named("q\"uo`te", {Value::Float64(2.5)})});
  EXPECT_EQ(text(toSQL(t, "we\"ird table")), "<nil>");
  DataTableRef back = read("we\"ird table");
  EXPECT_EQ(back->ColNames(), (std::vector<std::string>{"select", "a b", "q\"uo`te"}));
  EXPECT_EQ(colText(*back, 2), "[2.5]");
  // A name with a NUL cannot be quoted in any dialect. ToSQL reports this as an error value,
  // although quoteIdentifier itself throws.
  DataTableRef bad = NewDataTable({named(std::string("a\0b", 3), {Value::Int64(1)})});
  Value err = toSQL(bad, "t2");
  EXPECT_NE(text(err).find("cannot be quoted"), std::string::npos) << text(err);
}

TEST_P(SqlOnDatabase, EveryKindRoundTrips) {
  // A text of one mebibyte shows that long values are not cut, and the tab, newline and backslash
  // at its end that they are not escaped or trimmed.
  std::string longText(1 << 20, 'w');
  longText += "\t\n\\ end";
  DataTableRef t = NewDataTable({named("i", {Value::Int64(-5), Value::Int64(int64_t(1) << 40), Value()}),
                                 named("f", {Value::Float64(0.1), Value(), Value::Float64(-1e300)}),
                                 named("s", {Value::String(longText), Value::String(""), Value()}),
                                 named("b", {Value::Bool(true), Value::Bool(false), Value()})});
  t->SetRowNameByIndex(0, "a");
  t->SetRowNameByIndex(2, "c");
  ToSQLOptions o;
  o.RowNames = true;
  // PostgreSQL's INTEGER is 32 bits: the wide value needs BIGINT there.
  if (postgres()) o.ColumnTypes = {{"i", "BIGINT"}, {"f", "DOUBLE PRECISION"}, {"s", "TEXT"}, {"b", "BOOLEAN"}};
  EXPECT_EQ(text(toSQL(t, "t", o)), "<nil>");
  // SQLite sorts NULL first by default and PostgreSQL last. The extra "IS NULL" key puts the
  // unnamed row last in both, so the source rows come back in the order 0, 2, 1.
  DataTableRef back = read("t", ReadSQLOptions{"row_name", "", 0, 0, "", "row_name IS NULL, row_name"});
  EXPECT_EQ(back->ColNames(), (std::vector<std::string>{"i", "f", "s", "b"}));
  // 1099511627776 is 2^40, from source row 1, which has no name and so comes last.
  EXPECT_EQ(colText(*back, 0), "[-5 <nil> 1099511627776]");
  EXPECT_EQ(colText(*back, 1), "[0.1 -1e+300 <nil>]");
  EXPECT_EQ(colText(*back, 3), "[true <nil> false]");
  back->atomicDo([&](DataTable& bt) {
    EXPECT_EQ(bt.columns()[0]->values()[0].type(), govalue::types::Int64());
    // Compared in full here rather than through colText, as the value is over a million characters
    // long.
    EXPECT_EQ(bt.columns()[2]->values()[0].str(), longText);
  });
  // The unnamed row was stored as NULL and comes back as an empty name.
  EXPECT_EQ(back->RowNames(), (std::vector<std::string>{"a", "c", ""}));
}

TEST_P(SqlOnDatabase, TimesKeepTheirInstantInATimeColumnAndBecomeTextOtherwise) {
  // The fraction is 123456 whole microseconds, the finest step a PostgreSQL timestamp holds; a
  // smaller remainder would be lost and Equal would fail.
  Time at = Time::FromUnix(1700000000, 123456000, nullptr);
  DataTableRef t = NewDataTable({named("at", {govalue::timeValue(at)}), named("plain", {govalue::timeValue(at)})});
  ToSQLOptions o;
  o.ColumnTypes = {{"at", postgres() ? "TIMESTAMPTZ" : "TIMESTAMP"}, {"plain", "TEXT"}};
  EXPECT_EQ(text(toSQL(t, "t", o)), "<nil>");
  DataTableRef back = read("t");
  back->atomicDo([&](DataTable& bt) {
    // ASSERT returns from the lambda and not from the test, so it guards just the timeOf call and
    // the checks inside this block.
    ASSERT_TRUE(govalue::isTime(bt.columns()[0]->values()[0]));
    EXPECT_TRUE(govalue::timeOf(bt.columns()[0]->values()[0]).Equal(at));
    // Only the kind is checked, because the text form of a time is not fixed here.
    EXPECT_EQ(bt.columns()[1]->values()[0].kind(), govalue::Kind::String);
  });
}

TEST_P(SqlOnDatabase, ReadOptions) {
  // The uppercase name is quoted to keep its case on PostgreSQL; the reads below ask for
  // "row_name" and must still find it.
  exec("CREATE TABLE t (\"ROW_NAME\" TEXT, v INTEGER)");
  exec("INSERT INTO t VALUES ('a', 1), ('b', 2), ('c', 3), (NULL, 4)");
  // The two numbers are limit and offset, and a limit of 0 means no limit. "v > 1" leaves 2, 3, 4;
  // skipping one leaves 3 and 4, the last with a NULL name.
  DataTableRef t = read("t", ReadSQLOptions{"row_name", "", 0, 1, "v > 1", "v"});
  EXPECT_EQ(colText(*t, 0), "[3 4]");
  EXPECT_EQ(t->RowNames(), (std::vector<std::string>{"c", ""}));
  // A limit of 2 on the descending order 4, 3, 2, 1 keeps 4 and 3.
  EXPECT_EQ(colText(*read("t", ReadSQLOptions{"row_name", "", 2, 0, "", "v DESC"}), 0), "[4 3]");
  DataTableRef plain = read("t", ReadSQLOptions{"", "", 0, 0, "", ""});
  EXPECT_EQ(plain->ColNames(), (std::vector<std::string>{"ROW_NAME", "v"}));
  EXPECT_EQ(columnForms(*plain), "gc");  // a column of one type is held compactly
  // A query of its own replaces the table, so the missing table name does no harm. The second
  // column called x is renamed to x_1, which keeps the column names distinct.
  DataTableRef dup = read("no such table", ReadSQLOptions{"row_name", "SELECT v AS x, v AS x FROM t WHERE v = 1", 0, 0, "", ""});
  EXPECT_EQ(dup->ColNames(), (std::vector<std::string>{"x", "x_1"}));
  // A result without rows gives a table of size 0 by 0, although the query does have a column v.
  DataTableRef none = read("t", ReadSQLOptions{"row_name", "", 0, 0, "v > 100", ""});
  EXPECT_EQ(none->Size(), (std::pair<int64_t, int64_t>{0, 0}));
  // Here there are four rows, but their one column is taken as row names. With no data column
  // left, the size is again 0 by 0.
  DataTableRef onlyNames = read("t", ReadSQLOptions{"row_name", "SELECT \"ROW_NAME\" FROM t", 0, 0, "", ""});
  EXPECT_EQ(onlyNames->Size(), (std::pair<int64_t, int64_t>{0, 0}));

  // A missing table is reported by name, whereas a bad condition on an existing table comes back
  // as the database's own error behind a fixed prefix.
  auto [missing, err] = ReadSQL(db_.get(), "missing");
  EXPECT_EQ(text(err), "table missing does not exist");
  auto [bad, qerr] = ReadSQL(db_.get(), "t", std::vector<ReadSQLOptions>{{"row_name", "", 0, 0, "no_such_column = 1", ""}});
  EXPECT_EQ(text(qerr).rfind("error executing query: ", 0), 0u) << text(qerr);
  // A null database is answered with an error value, so no connection is attempted.
  auto [nothing, nerr] = ReadSQL(nullptr, "t");
  EXPECT_EQ(text(nerr), "db cannot be nil");
}

// The generator uses the parameter itself as the test name suffix, so it must consist of
// characters that a test name allows.
INSTANTIATE_TEST_SUITE_P(Databases, SqlOnDatabase, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// ------------------------------------------------------------------ MySQL as text

// A connection that records the statements and answers like an empty MySQL schema.
class RecordingConn final : public sqldb::Conn {
 public:
  // The log is held by reference and belongs to the driver, which must therefore outlive the
  // connection.
  explicit RecordingConn(std::vector<std::string>& log) : log_(log) {}
  std::string_view dialect() const override { return "mysql"; }
  sqldb::ExecResult exec(std::string_view q, std::span<const Value> args) override {
    // The number of arguments is kept in brackets and their values are not, so the expected text
    // shows just that placeholders and arguments agree.
    log_.push_back(std::string(q) + " [" + std::to_string(args.size()) + "]");
    return {};
  }
  std::unique_ptr<sqldb::Rows> query(std::string_view q, std::span<const Value> args) override {
    log_.push_back(std::string(q) + " [" + std::to_string(args.size()) + "]");
    // Answers any query with a single row holding 0. Read as a count of matching tables, it means
    // that the table does not exist and must be created.
    struct Zero final : sqldb::Rows {
      std::vector<sqldb::Column> cols{{"count", "", false, true}};
      bool done = false;
      const std::vector<sqldb::Column>& columns() const override { return cols; }
      bool next(std::vector<Value>& row) override {
        // The flag ends the result after one row; without it a caller looping on next() would not
        // stop.
        if (done) return false;
        done = true;
        row = {Value::Int64(0)};
        return true;
      }
    };
    return std::make_unique<Zero>();
  }
  int prepare(std::string_view) override { return -1; }
  void begin() override { log_.push_back("BEGIN"); }
  void commit() override { log_.push_back("COMMIT"); }
  void rollback() override { log_.push_back("ROLLBACK"); }
  void ping() override {}

 private:
  std::vector<std::string>& log_;
};

class RecordingDriver final : public sqldb::Driver {
 public:
  std::vector<std::string> log;
  // Connections opened by one driver write to the same log, so the order of statements is kept
  // even if the pool opens more than one.
  std::unique_ptr<sqldb::Conn> open(std::string_view) override { return std::make_unique<RecordingConn>(log); }
};

TEST(SqlMySQL, ExportStatementsAsText) {
  auto driver = std::make_shared<RecordingDriver>();
  // The database is built directly around the driver, so nothing has to be registered and no
  // server is contacted.
  auto db = std::make_shared<sqldb::Database>("mysql", driver, "", "mysql");
  // y`q and n are one row shorter than x. The second row still binds a value for them.
  DataTableRef t = NewDataTable({named("x", {Value::Float64(1.5), Value::Float64(2)}), named("y`q", {Value::String("a")}),
                                 named("n", {Value::Int(1)})});
  t->SetRowNameByIndex(1, "second");
  ToSQLOptions o;
  o.RowNames = true;
  EXPECT_TRUE(t->ToSQL(db.get(), "my table", std::span<const ToSQLOptions>(&o, 1)).isNil());
  // Row 0 has no name, so its insert leaves out row_name and binds 3 values; row 1 is named and
  // binds 4. The existence check and the create both run inside the transaction, and the backtick
  // in y`q is doubled wherever the name appears.
  EXPECT_EQ(driver->log, (std::vector<std::string>{
                             "BEGIN",
                             "SELECT COUNT(*) FROM information_schema.tables WHERE table_name = ? AND table_schema = "
                             "(SELECT DATABASE()) [1]",
                             "CREATE TABLE IF NOT EXISTS `my table` (`row_name` TEXT, `x` DOUBLE, `y``q` VARCHAR(255), "
                             "`n` BIGINT); [0]",
                             "INSERT INTO `my table` (`x`,`y``q`,`n`) VALUES (?,?,?) [3]",
                             "INSERT INTO `my table` (`row_name`,`x`,`y``q`,`n`) VALUES (?,?,?,?) [4]",
                             "COMMIT",
                         }));
}

TEST(SqlStatements, DialectForms) {
  namespace s = internal::sql;
  EXPECT_EQ(s::columnNamesQuery("mysql", "t").text,
            "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = ? AND TABLE_SCHEMA = (SELECT DATABASE());");
  EXPECT_EQ(s::columnNamesQuery("sqlite", "a\"b").text, "PRAGMA table_info(\"a\"\"b\");");
  EXPECT_EQ(s::addColumnStatement("mysql", "t", "c", "TEXT"), "ALTER TABLE `t` ADD COLUMN `c` TEXT;");
  EXPECT_EQ(s::dropStatement("postgres", "t"), "DROP TABLE IF EXISTS \"t\";");
  EXPECT_EQ(s::insertStatement("postgres", "t", {"a", "b"}), "INSERT INTO \"t\" (\"a\",\"b\") VALUES ($1,$2)");
  // An unknown dialect still gets a type for a float. An unsigned value falls back to TEXT on
  // PostgreSQL.
  EXPECT_EQ(s::inferType("other", Value::Float64(1)), "REAL");
  EXPECT_EQ(s::inferType("mysql", Value::Int64(1)), "BIGINT");
  EXPECT_EQ(s::inferType("postgres", Value::Uint(1)), "TEXT");
  struct Case {
    std::string dialect;
    s::SelectParts parts;
    std::string want;
  };
  // SQLite and MySQL accept OFFSET only after a LIMIT, so a missing limit is written as -1 and as
  // the largest unsigned 64-bit number, 18446744073709551615. PostgreSQL takes OFFSET alone. A
  // limit or offset of zero or less counts as not given: limit -3 with offset 20 still writes the
  // MySQL maximum.
  for (const Case& c : std::vector<Case>{
           {"sqlite", {"a > 1", "a", 10, 20}, "SELECT * FROM \"t\" WHERE a > 1 ORDER BY a LIMIT 10 OFFSET 20"},
           {"sqlite", {"", "", 0, 20}, "SELECT * FROM \"t\" LIMIT -1 OFFSET 20"},
           {"mysql", {"", "", -3, 20}, "SELECT * FROM `t` LIMIT 18446744073709551615 OFFSET 20"},
           {"postgres", {"", "", 0, 20}, "SELECT * FROM \"t\" OFFSET 20"},
           {"postgres", {"", "", -1, -1}, "SELECT * FROM \"t\""},
       }) {
    EXPECT_EQ(s::selectStatement(c.dialect, "t", c.parts), c.want) << c.dialect;
  }
}

}  // namespace
}  // namespace moxela::testing
