// SQL export (ToSQL) and import (ReadSQL) of a table of SQL_ROWS rows (default one million) and five
// columns (integer, two floats, text, boolean) on SQLite and PostgreSQL: the numbers that
// bench/sql_compare.sh puts beside pandas' to_sql and read_sql. SQLITE_BENCH_DIR holds the SQLite file;
// PostgreSQL is reached through SQL_BENCH_PG (a libpq connection string), or skipped without it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "govalue/fmt.h"
#include "gointerp/stdlib/sqldb/database.h"
#include "moxela/init.h"
#include "moxela/sql.h"
#include "moxela/internal/sql/drivers.h"

namespace {

// Times one whole-table write and one whole-table read through database handles picked by driver
// name. Both paths get their handle from open, and a null handle, which a postgres run without a
// connection string gives, becomes a skipped benchmark. The exports build their rows in memory
// first and write them to a table named bench. The imports build nothing: they read the bench
// table that an export left in the same database, so an export has to come first, in this process
// or an earlier one.
int64_t rowCount() {
  const char* r = std::getenv("SQL_ROWS");
  // Text that does not start with a number converts to 0, which gives an empty table.
  return r ? std::atoll(r) : 1000000;
}

// The same values bench/sql_pandas.py makes.
moxela::DataTableRef sampleTable() {
  int64_t n = rowCount();
  std::vector<moxela::Value> id, x, s, b, y;
  // Row 1003, for example, gets id 1003, x 501.5, s "name3", b false (1003 % 3 is 1) and y 33 / 7.
  // The text column holds at most 1000 distinct values.
  for (int64_t i = 0; i < n; ++i) {
    id.push_back(moxela::Value::Int64(i));
    x.push_back(moxela::Value::Float64(double(i) * 0.5));
    s.push_back(moxela::Value::String("name" + std::to_string(i % 1000)));
    b.push_back(moxela::Value::Bool(i % 3 == 0));
    y.push_back(moxela::Value::Float64(double(i % 97) / 7.0));
  }
  std::vector<moxela::DataListRef> cols;
  const char* names[] = {"id", "x", "s", "b", "y"};
  // Same order as names, since the loop pairs the two arrays by index; a new column needs an entry
  // in both and a higher loop bound.
  std::vector<moxela::Value>* data[] = {&id, &x, &s, &b, &y};
  for (int i = 0; i < 5; ++i) {
    cols.push_back(moxela::NewDataList(*data[i]));
    cols.back()->SetName(names[i]);
  }
  return moxela::NewDataTable(cols);
}

std::shared_ptr<gointerp::sqldb::Database> open(const std::string& driver) {
  moxela::EnsureStarted();
  moxela::internal::sql::registerDrivers();
  if (driver == "postgres") {
    const char* dsn = std::getenv("SQL_BENCH_PG");
    // An empty variable counts as unset, and the null result makes the caller skip.
    return dsn && *dsn ? gointerp::sqldb::Database::open("postgres", dsn) : nullptr;
  }
  const char* dir = std::getenv("SQLITE_BENCH_DIR");
  // The fixed file name lets an import find what an export wrote, even from another process.
  return gointerp::sqldb::Database::open("sqlite3", std::string(dir ? dir : "/tmp") + "/moxela-bench.db");
}

void exportTo(benchmark::State& state, const std::string& driver) {
  auto db = open(driver);
  if (!db) {
    state.SkipWithError("SQL_BENCH_PG not set");
    return;
  }
  moxela::DataTableRef t = sampleTable();
  moxela::ToSQLOptions o;
  // Replacing the table lets the export run again on a database that still holds bench from an
  // earlier run.
  o.IfExists = moxela::SQLActionIfTableExistsReplace;
  if (driver == "postgres") o.ColumnTypes = {{"id", "BIGINT"}, {"x", "DOUBLE PRECISION"}, {"s", "TEXT"}, {"b", "BOOLEAN"}, {"y", "DOUBLE PRECISION"}};
  for (auto _ : state) {
    // The table was built above the loop, so making the rows is not part of the measured time.
    moxela::Value err = t->ToSQL(db.get(), "bench", std::span<const moxela::ToSQLOptions>(&o, 1));
    if (!err.isNil()) {
      state.SkipWithError(govalue::fmt::toString(err).c_str());
      return;
    }
  }
  state.counters["rows"] = double(rowCount());
}

void importFrom(benchmark::State& state, const std::string& driver) {
  auto db = open(driver);
  if (!db) {
    state.SkipWithError("SQL_BENCH_PG not set");
    return;
  }
  moxela::DataTableRef t;
  for (auto _ : state) {
    auto [table, err] = moxela::ReadSQL(db.get(), "bench");
    if (!table) {
      state.SkipWithError(govalue::fmt::toString(err).c_str());
      return;
    }
    // Keeps the table past the loop, where the row counter reports the rows really read rather
    // than the number asked for.
    t = table;
  }
  state.counters["rows"] = double(t->NumRows());
}

void BM_ExportSQLite(benchmark::State& state) { exportTo(state, "sqlite"); }
void BM_ImportSQLite(benchmark::State& state) { importFrom(state, "sqlite"); }
void BM_ExportPostgres(benchmark::State& state) { exportTo(state, "postgres"); }
void BM_ImportPostgres(benchmark::State& state) { importFrom(state, "postgres"); }

// Benchmarks run in the order they are registered, so each export stays ahead of its import.
BENCHMARK(BM_ExportSQLite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportSQLite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportPostgres)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportPostgres)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
