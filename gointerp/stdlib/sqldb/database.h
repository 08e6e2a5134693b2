// Database: a pool of connections to one data source, as sql.DB keeps it.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "gointerp/stdlib/sqldb/driver.h"

namespace gointerp::sqldb {

class Database;

// A connection taken from a pool; going out of scope gives it back (or closes it when it
// broke or the pool is full or closed).
class Lease {
 public:
  Lease() = default;
  Lease(std::shared_ptr<Database> db, std::unique_ptr<Conn> conn) : db_(std::move(db)), conn_(std::move(conn)) {}
  Lease(Lease&&) noexcept = default;
  Lease& operator=(Lease&& o) noexcept;
  ~Lease() { release(); }
  Conn& operator*() const { return *conn_; }
  Conn* operator->() const { return conn_.get(); }
  explicit operator bool() const { return conn_ != nullptr; }
  // Gives the connection back now.
  void release();
  // Closes the connection instead of pooling it (its state is unknown after a failure).
  void discard() { conn_.reset(); release(); }

 private:
  std::shared_ptr<Database> db_;
  std::unique_ptr<Conn> conn_;
};

struct DatabaseStats {
  int maxOpen = 0;
  int open = 0;
  int inUse = 0;
  int idle = 0;
  int64_t waitCount = 0;
};

class Database : public std::enable_shared_from_this<Database> {
 public:
  // Opens no connection yet; an unknown driver throws Error with Go's text.
  static std::shared_ptr<Database> open(std::string_view driverName, std::string_view dataSourceName);

  Database(std::string driverName, std::shared_ptr<Driver> driver, std::string dataSourceName, std::string dialect);
  const std::string& driverName() const { return driverName_; }
  // The statement dialect: "sqlite", "postgres" or "mysql", from the driver's name.
  const std::string& dialect() const { return dialect_; }

  // A connection, opening one when none is idle; waits while maxOpen are in use.
  Lease acquire();
  void setMaxOpen(int n);
  void setMaxIdle(int n);
  DatabaseStats stats() const;
  // Closes the idle connections; those in use close when given back. Later use fails.
  void close();
  bool closed() const;

 private:
  friend class Lease;
  void giveBack(std::unique_ptr<Conn> conn);

  const std::string driverName_;
  const std::shared_ptr<Driver> driver_;
  const std::string dataSourceName_;
  const std::string dialect_;

  mutable std::mutex mu_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Conn>> idle_;  // guarded by mu_
  int open_ = 0;                             // guarded by mu_
  int maxOpen_ = 0;                          // 0: no limit
  int maxIdle_ = 2;
  int64_t waitCount_ = 0;
  bool closed_ = false;
};

// The dialect of a driver name: "postgres" for postgres/pgx, "mysql" for mysql, else "sqlite".
std::string dialectOfDriver(std::string_view driverName);

}  // namespace gointerp::sqldb
