// SQL export (ToSQL) and import (ReadSQL) of a table of SQL_ROWS rows (default one million) and five
// columns (integer, two floats, text, boolean) on SQLite and PostgreSQL, beside pandas' to_sql and
// read_sql (sql_pandas.py). The input table "bench_input" is written once by sql_pandas.py gen into
// the SQLite file of the data folder and, when SQL_BENCH_PG names a server, into PostgreSQL.
// Results: rows and column sums of the table read, or of the table written read back.
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "bench/peer/peer_task.h"
#include "gointerp/stdlib/sqldb/database.h"
#include "govalue/fmt.h"
#include "moxela/init.h"
#include "moxela/internal/sql/drivers.h"
#include "moxela/sql.h"

namespace {

std::shared_ptr<gointerp::sqldb::Database> open(const std::string& driver, const std::string& data) {
  moxela::EnsureStarted();
  moxela::internal::sql::registerDrivers();
  if (driver == "postgres") {
    const char* dsn = std::getenv("SQL_BENCH_PG");
    if (!dsn || !*dsn) throw std::runtime_error("SQL_BENCH_PG not set");
    return gointerp::sqldb::Database::open("postgres", dsn);
  }
  return gointerp::sqldb::Database::open("sqlite3", data + "/bench.db");
}

moxela::DataTableRef read(gointerp::sqldb::Database* db, const std::string& table) {
  auto [t, err] = moxela::ReadSQL(db, table);
  if (!t) throw std::runtime_error(govalue::fmt::toString(err));
  return t;
}

double sum(const moxela::DataTableRef& t, const char* column) {
  double total = 0;
  for (double v : t->GetColByName(column)->ToF64Slice()) total += v;
  return total;
}

// Rows, then the sums of id and x, the count of true b (a boolean, or 0/1 where SQLite keeps
// integers), and the sum of y.
std::string checks(const moxela::DataTableRef& t) {
  int64_t trues = 0;
  for (const std::string& b : t->GetColByName("b")->ToStringSlice()) trues += b == "true" || b == "1";
  using bench::peer::number_text;
  return std::to_string(t->NumRows()) + " " + number_text(sum(t, "id")) + " " + number_text(sum(t, "x")) + " " +
         std::to_string(trues) + " " + number_text(sum(t, "y"));
}

bench::peer::TaskMaker import_from(std::string driver) {
  return [driver](const std::string& data) {
    auto db = open(driver, data);
    auto last = std::make_shared<moxela::DataTableRef>();
    return bench::peer::Work{[=] { *last = read(db.get(), "bench_input"); }, [=] { return checks(*last); }};
  };
}

bench::peer::TaskMaker export_to(std::string driver) {
  return [driver](const std::string& data) {
    auto db = open(driver, data);
    moxela::DataTableRef t = read(db.get(), "bench_input");
    moxela::ToSQLOptions o;
    o.IfExists = moxela::SQLActionIfTableExistsReplace;
    if (driver == "postgres")
      o.ColumnTypes = {{"id", "BIGINT"}, {"x", "DOUBLE PRECISION"}, {"s", "TEXT"}, {"b", "BOOLEAN"}, {"y", "DOUBLE PRECISION"}};
    return bench::peer::Work{[=] {
                               auto err = t->ToSQL(db.get(), "bench_ours", std::span<const moxela::ToSQLOptions>(&o, 1));
                               if (!err.isNil()) throw std::runtime_error(govalue::fmt::toString(err));
                             },
                             [=] { return checks(read(db.get(), "bench_ours")); }};
  };
}

}  // namespace

int main(int argc, char** argv) {
  return bench::peer::run_tasks(argc, argv,
                                {{"export_sqlite", export_to("sqlite")},
                                 {"import_sqlite", import_from("sqlite")},
                                 {"export_postgres", export_to("postgres")},
                                 {"import_postgres", import_from("postgres")}});
}
