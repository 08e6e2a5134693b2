// This file implements the registration of the built-in drivers.
#include "platform/sql/drivers.h"

#include <mutex>

namespace platform::sql {

void registerDrivers() {
  static std::once_flag once;
  std::call_once(once, [] {
    gointerp::sqldb::registerDriver("sqlite3", sqliteDriver());
    gointerp::sqldb::registerDriver("sqlite", sqliteDriver());
    gointerp::sqldb::registerDriver("postgres", postgresDriver());
    gointerp::sqldb::registerDriver("pgx", postgresDriver());
  });
}

}  // namespace platform::sql
