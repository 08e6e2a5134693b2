// This file implements the connection pool and the driver registry.
#include "gointerp/stdlib/sqldb/database.h"

#include <algorithm>
#include <map>

namespace gointerp::sqldb {

namespace {

// Keeps a process-wide table of drivers by name, and for each Database a pool of its connections.
// acquire hands out a Lease holding an idle connection, or a newly opened one when none is idle,
// and releasing the Lease returns it through giveBack, which pools or destroys it. One mutex
// guards the pool's counters, limits and idle list; open_ counts idle and leased connections as
// well as those still being opened. Threads held back by the limit wait on freed_ and check the
// whole state again after each wake.
struct Registry {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<Driver>, std::less<>> drivers;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void registerDriver(std::string name, std::shared_ptr<Driver> driver) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  // emplace leaves an existing entry alone, so a second driver under the same name is dropped
  // silently.
  r.drivers.emplace(std::move(name), std::move(driver));
}

std::shared_ptr<Driver> findDriver(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  auto it = r.drivers.find(name);
  return it == r.drivers.end() ? nullptr : it->second;
}

std::vector<std::string> driverNames() {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  std::vector<std::string> names;
  for (const auto& [name, driver] : r.drivers) names.push_back(name);
  return names;
}

std::string dialectOfDriver(std::string_view driverName) {
  if (driverName == "postgres" || driverName == "pgx" || driverName == "postgresql") return "postgres";
  if (driverName == "mysql") return "mysql";
  return "sqlite";
}

Lease& Lease::operator=(Lease&& o) noexcept {
  if (this != &o) {
    // The lease's own connection goes back first; overwriting the members instead would leave it
    // counted in open_ for good.
    release();
    db_ = std::move(o.db_);
    conn_ = std::move(o.conn_);
  }
  return *this;
}

void Lease::release() {
  if (!db_) return;
  // Moving db_ out makes a second release a no-op, and the local reference keeps the Database
  // alive until giveBack returns.
  std::shared_ptr<Database> db = std::move(db_);
  db_.reset();
  db->giveBack(std::move(conn_));
}

std::shared_ptr<Database> Database::open(std::string_view driverName, std::string_view dataSourceName) {
  std::shared_ptr<Driver> driver = findDriver(driverName);
  if (!driver) throw Error("sql: unknown driver \"" + std::string(driverName) + "\" (forgotten import?)");
  return std::make_shared<Database>(std::string(driverName), std::move(driver), std::string(dataSourceName),
                                    dialectOfDriver(driverName));
}

Database::Database(std::string driverName, std::shared_ptr<Driver> driver, std::string dataSourceName,
                   std::string dialect)
    : driverName_(std::move(driverName)),
      driver_(std::move(driver)),
      dataSourceName_(std::move(dataSourceName)),
      dialect_(std::move(dialect)) {}

Lease Database::acquire() {
  std::unique_lock lock(mu_);
  bool waited = false;
  for (;;) {
    if (closed_) throw Error("sql: database is closed");
    if (!idle_.empty()) {
      std::unique_ptr<Conn> conn = std::move(idle_.back());
      idle_.pop_back();
      return Lease(shared_from_this(), std::move(conn));
    }
    if (maxOpen_ <= 0 || open_ < maxOpen_) break;
    if (!waited) ++waitCount_;
    // Counts a blocked caller once, however many times it wakes and waits again.
    waited = true;
    freed_.wait(lock);
  }
  // The slot is taken before the lock is dropped, so other threads can use the pool during a slow
  // open and still cannot exceed maxOpen_.
  ++open_;
  lock.unlock();
  try {
    return Lease(shared_from_this(), driver_->open(dataSourceName_));
  } catch (...) {
    // A failed open returns its slot and wakes one waiter, which may then try to open.
    lock.lock();
    --open_;
    freed_.notify_one();
    throw;
  }
}

void Database::giveBack(std::unique_ptr<Conn> conn) {
  // Declared outside the locked block so that the connection is destroyed after mu_ is released.
  std::unique_ptr<Conn> closing;
  {
    std::lock_guard lock(mu_);
    // A null connection comes from Lease::discard: it is already destroyed and only the count must
    // fall.
    if (!conn) {
      --open_;
    } else if (closed_ || int(idle_.size()) >= std::max(maxIdle_, 0) || (maxOpen_ > 0 && open_ > maxOpen_)) {
      closing = std::move(conn);
      --open_;
    } else {
      idle_.push_back(std::move(conn));
    }
  }
  freed_.notify_one();
}

void Database::setMaxOpen(int n) {
  std::lock_guard lock(mu_);
  maxOpen_ = std::max(n, 0);
  if (maxOpen_ > 0 && maxIdle_ > maxOpen_) maxIdle_ = maxOpen_;
  // A higher limit can admit several waiters at once. After a lower one, giveBack drops returned
  // connections while open_ exceeds it.
  freed_.notify_all();
}

void Database::setMaxIdle(int n) {
  // Declared before the lock, so it is destroyed after it and the connections close with mu_ free.
  std::vector<std::unique_ptr<Conn>> closing;
  std::lock_guard lock(mu_);
  maxIdle_ = std::max(n, 0);
  if (maxOpen_ > 0 && maxIdle_ > maxOpen_) maxIdle_ = maxOpen_;
  while (int(idle_.size()) > maxIdle_) {
    closing.push_back(std::move(idle_.back()));
    idle_.pop_back();
    --open_;
  }
}

DatabaseStats Database::stats() const {
  std::lock_guard lock(mu_);
  DatabaseStats s;
  s.maxOpen = maxOpen_;
  s.open = open_;
  s.idle = int(idle_.size());
  s.inUse = open_ - s.idle;
  s.waitCount = waitCount_;
  return s;
}

void Database::close() {
  std::vector<std::unique_ptr<Conn>> closing;
  std::lock_guard lock(mu_);
  closed_ = true;
  // Leased connections stay counted until giveBack sees closed_: with 3 open and 1 idle, 2 remain.
  open_ -= int(idle_.size());
  closing.swap(idle_);
  freed_.notify_all();
}

bool Database::closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

}  // namespace gointerp::sqldb
