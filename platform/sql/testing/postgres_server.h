// A private PostgreSQL server for tests: a fresh cluster in a temporary folder, reached
// through a Unix socket in that folder, stopped and removed when the object goes.
#pragma once

#include <memory>
#include <string>

namespace platform::sql::testing {

class PostgresServer {
 public:
  // Starts a server, or returns null and says why in `whyNot` (no PostgreSQL installed, ...).
  static std::unique_ptr<PostgresServer> start(std::string& whyNot);
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // A libpq connection string for the server's "postgres" database.
  std::string dataSourceName() const;

 private:
  explicit PostgresServer(std::string dir) : dir_(std::move(dir)) {}
  std::string dir_;
};

// One server for the whole test program, started on first use and stopped at exit; null, with
// the reason in `whyNot`, when it cannot start.
PostgresServer* sharedPostgresServer(std::string& whyNot);

}  // namespace platform::sql::testing
