// The built-in SQL drivers: SQLite ("sqlite3", "sqlite") and PostgreSQL ("postgres", "pgx").
#pragma once

#include <memory>

#include "gointerp/stdlib/sqldb/driver.h"

namespace platform::sql {

// Registers the built-in drivers once; later calls do nothing.
void registerDrivers();

std::shared_ptr<gointerp::sqldb::Driver> sqliteDriver();
std::shared_ptr<gointerp::sqldb::Driver> postgresDriver();

}  // namespace platform::sql
