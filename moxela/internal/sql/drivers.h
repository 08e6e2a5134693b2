// The built-in database drivers of the access layer: SQLite ("sqlite3", "sqlite") and PostgreSQL
// ("postgres", "pgx") on the platform's connections, with Go's value kinds.
#pragma once

namespace moxela::internal::sql {

// Registers the built-in drivers once; later calls do nothing.
void registerDrivers();

}  // namespace moxela::internal::sql
