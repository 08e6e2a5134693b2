// This file implements the SQLite driver over libsqlite3: cached statements, Go's value kinds.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <list>
#include <unordered_map>
#include <unordered_set>

#include "platform/sql/connection.h"

namespace platform::sql {

namespace {


// The cast matters: std::toupper is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// True for empty text as well, which is how exec notices the end of a script and statement sees
// that nothing follows. A semicolon is not blank.
bool isBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

class SqliteConn;

// Booleans and times are known by their declared column type.
ColumnKind kindOf(const char* decl) {
  // Expressions such as count(*) have no declared type and stay Plain. The match is on the whole
  // name in any case: "datetime" is Time, "TIMESTAMP(6)" is Plain.
  if (!decl) return ColumnKind::Plain;
  std::string d = upper(decl);
  if (d == "BOOLEAN" || d == "BOOL") return ColumnKind::Bool;
  if (d == "DATE" || d == "DATETIME" || d == "TIMESTAMP") return ColumnKind::Time;
  return ColumnKind::Plain;
}

// Steps the statement as rows are asked for, so the query runs during next and not before. The
// connection must outlive this object, which uses its handle and its busy set.
class SqliteRows final : public Rows {
 public:
  // Owns the statement when it was not cached (owned); otherwise resets it when done.
  SqliteRows(sqlite3* db, sqlite3_stmt* stmt, StmtPtr owned, std::unordered_set<sqlite3_stmt*>& busy)
      : db_(db), stmt_(stmt), owned_(std::move(owned)), busy_(busy) {
    // Marks the cached statement as in use, so that running the same text again while these rows
    // are open gets a separate statement instead of disturbing this one.
    if (!owned_) busy_.insert(stmt_);
    int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
      const char* decl = sqlite3_column_decltype(stmt_, i);
      columns_.push_back(Column{sqlite3_column_name(stmt_, i), decl ? upper(decl) : "", kindOf(decl)});
    }
  }
  ~SqliteRows() override {
    if (!owned_) {
      // Ends the read, lets go of the bound values and returns the statement to the cache for
      // reuse. An uncached statement is simply finalized by owned_.
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
      busy_.erase(stmt_);
    }
  }
  const std::vector<Column>& columns() const override { return columns_; }

  bool next(std::vector<Value>& row) override {
    // Stepping a finished statement again would restart the query in SQLite, so the end is
    // remembered. An error sets the flag too: after the exception, next returns false.
    if (done_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
      done_ = true;
      return false;
    }
    if (rc != SQLITE_ROW) {
      done_ = true;
      throw Error(sqlite3_errmsg(db_));
    }
    row.resize(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) row[i] = cell(int(i));
    return true;
  }

 private:
  Value cell(int i) const {
    // SQLite types each value and not the column, so one column may yield different kinds from row
    // to row. A BOOLEAN column arrives as Int; its ColumnKind tells the caller how to read it.
    switch (sqlite3_column_type(stmt_, i)) {
      case SQLITE_NULL:
        return Value();
      case SQLITE_INTEGER:
        return Value::Int(sqlite3_column_int64(stmt_, i));
      case SQLITE_FLOAT:
        return Value::Float(sqlite3_column_double(stmt_, i));
      case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt_, i);
        Value v;
        v.kind = Value::Kind::Bytes;
        v.owned.assign(static_cast<const char*>(p), size_t(sqlite3_column_bytes(stmt_, i)));
        return v;
      }
      default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        Value v;
        v.kind = Value::Kind::Text;
        // The length is asked after sqlite3_column_text, which may convert the value, so that it
        // counts the UTF-8 bytes. Passing it explicitly keeps zero bytes inside the text.
        v.owned.assign(p ? p : "", size_t(sqlite3_column_bytes(stmt_, i)));
        return v;
      }
    }
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  StmtPtr owned_;
  std::vector<Column> columns_;
  std::unordered_set<sqlite3_stmt*>& busy_;  // the connection's statements held by open rows
  bool done_ = false;
};

class SqliteConn final : public Connection {
 public:
  explicit SqliteConn(sqlite3* db) : db_(db) {}
  ~SqliteConn() override {
    // Finalizes the cached statements first; sqlite3_close_v2 keeps the database open for as long
    // as any statement remains.
    cache_.clear();
    order_.clear();
    sqlite3_close_v2(db_);
  }
  std::string_view dialect() const override { return "sqlite"; }

  ExecResult exec(std::string_view query, std::span<const Value> args) override {
    // Counts arguments across the whole script. With "INSERT INTO t VALUES (?, ?); DELETE FROM u
    // WHERE id = ?" the first statement takes arguments 0 and 1, and the second takes argument 2.
    size_t used = 0;
    std::string_view rest = query;
    int changesBefore = sqlite3_total_changes(db_);
    // Several statements run in turn, each taking its parameters from the arguments left.
    while (!isBlank(rest)) {
      std::string_view tail;
      auto [stmt, owned] = statement(rest, tail);
      if (!stmt) break;  // a comment or blank statement
      bindArgs(stmt, args, used);
      int rc;
      // Rows that a statement returns are discarded, but it must be stepped to the end to take
      // full effect.
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
      // Copied before the reset, since later SQLite calls may overwrite the message. The throw
      // waits until the statement is reset, because a cached one will be used again.
      std::string message = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
      if (!message.empty()) throw Error(message);
      rest = tail;
    }
    if (used < args.size()) {
      throw Error("sql: expected " + std::to_string(used) + " arguments, got " + std::to_string(args.size()));
    }
    ExecResult r;
    r.lastInsertId = sqlite3_last_insert_rowid(db_);
    r.hasLastInsertId = true;
    // The difference of the running totals sums over all statements of the script and includes
    // changes made by triggers: an update of 3 rows and a delete of 2 give 5.
    r.rowsAffected = sqlite3_total_changes(db_) - changesBefore;
    return r;
  }

  std::unique_ptr<Rows> query(std::string_view query, std::span<const Value> args) override {
    std::string_view tail;
    auto [stmt, owned] = statement(query, tail);
    if (!stmt) throw Error("sql: no statement in query");
    size_t used = 0;
    try {
      bindArgs(stmt, args, used);
      if (used < args.size()) {
        throw Error("sql: expected " + std::to_string(used) + " arguments, got " + std::to_string(args.size()));
      }
    } catch (...) {
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
      throw;
    }
    // Nothing has been executed yet. Errors while running appear in Rows::next, and a statement
    // that writes has no effect until it is stepped.
    return std::make_unique<SqliteRows>(db_, stmt, std::move(owned), busy_);
  }

  int prepare(std::string_view query) override {
    std::string_view tail;
    auto [stmt, owned] = statement(query, tail);
    // A complete single statement stays in the cache, so a later exec or query with the same text
    // skips the parsing.
    return stmt ? sqlite3_bind_parameter_count(stmt) : 0;
  }

  void begin() override { exec("BEGIN", {}); }
  void commit() override { exec("COMMIT", {}); }
  void rollback() override {
    // Autocommit is on when no transaction is open. SQLite can roll back by itself after some
    // errors, and a ROLLBACK would then fail.
    if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK", {});
  }
  void ping() override {}

 private:
  // The first statement of text, from the cache when it is the whole text; tail is what follows.
  std::pair<sqlite3_stmt*, StmtPtr> statement(std::string_view text, std::string_view& tail) {
    std::string key(text);
    if (auto it = cache_.find(key); it != cache_.end() && !busy_.count(it->second.stmt.get())) {
      // Moves the entry to the front without copying; splice keeps the iterator stored in age
      // valid.
      order_.splice(order_.begin(), order_, it->second.age);
      tail = {};
      // A null second member means the cache owns the statement; otherwise the caller does and
      // must keep it for as long as it uses the first.
      return {it->second.stmt.get(), nullptr};
    }
    sqlite3_stmt* raw = nullptr;
    const char* end = nullptr;
    if (sqlite3_prepare_v2(db_, text.data(), int(text.size()), &raw, &end) != SQLITE_OK) {
      sqlite3_finalize(raw);
      throw Error(sqlite3_errmsg(db_));
    }
    StmtPtr stmt(raw);
    tail = text.substr(size_t(end - text.data()));
    if (!stmt) return {nullptr, nullptr};
    // Not cached when more statements follow, or when the cached twin is held by open rows; the
    // caller then becomes the owner.
    if (!isBlank(tail) || cache_.count(key)) return {raw, std::move(stmt)};
    tail = {};
    if (cache_.size() >= kCacheSize) {
      cache_.erase(order_.back());
      order_.pop_back();
    }
    order_.push_front(key);
    cache_.emplace(std::move(key), Cached{std::move(stmt), order_.begin()});
    return {raw, nullptr};
  }

  void bindArgs(sqlite3_stmt* stmt, std::span<const Value> args, size_t& used) {
    int n = sqlite3_bind_parameter_count(stmt);
    // Checked before anything is bound, so a shortage leaves the statement's bindings untouched.
    if (used + size_t(n) > args.size()) {
      throw Error("sql: expected " + std::to_string(used + size_t(n)) + " arguments, got " +
                  std::to_string(args.size()));
    }
    // Parameters count from 1, arguments from 0. If used is 2 on entry, parameter 1 takes args[2];
    // on return used points past the last argument taken.
    for (int i = 1; i <= n; ++i, ++used) {
      const Value& d = args[used];
      std::string_view text = d.view();
      int rc = SQLITE_OK;
      switch (d.kind) {
        case Value::Kind::Null: rc = sqlite3_bind_null(stmt, i); break;
        case Value::Kind::Int: rc = sqlite3_bind_int64(stmt, i, d.i); break;
        case Value::Kind::Float: rc = sqlite3_bind_double(stmt, i, d.f); break;
        case Value::Kind::Bool: rc = sqlite3_bind_int64(stmt, i, d.b ? 1 : 0); break;
        case Value::Kind::Text:
          // SQLITE_TRANSIENT makes SQLite copy the bytes. That is needed because query returns
          // before the first step, when the caller's views may already be gone.
          rc = sqlite3_bind_text64(stmt, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
          break;
        case Value::Kind::Bytes: rc = sqlite3_bind_blob64(stmt, i, text.data(), text.size(), SQLITE_TRANSIENT); break;
      }
      if (rc != SQLITE_OK) throw Error(sqlite3_errmsg(db_));
    }
  }

  static constexpr size_t kCacheSize = 64;
  struct Cached {
    StmtPtr stmt;
    std::list<std::string>::iterator age;
  };
  sqlite3* db_;
  std::list<std::string> order_;  // most recently used first
  std::unordered_map<std::string, Cached> cache_;
  std::unordered_set<sqlite3_stmt*> busy_;
};

}  // namespace

std::unique_ptr<Connection> openSqlite(std::string_view dsn) {
  {
    std::string name(dsn);
    // Options after '?' belong to a URI; a plain path ends there.
    if (name.rfind("file:", 0) != 0) name = name.substr(0, name.find('?'));
    sqlite3* db = nullptr;
    // NOMUTEX drops SQLite's locking per connection, which relies on the rule that a Connection is
    // not used concurrently.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still yields a handle, which holds the message and must be closed.
      // It is null when memory ran out, and closing null does nothing.
      std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      sqlite3_close_v2(db);
      throw Error(message);
    }
    // Waits up to 5 seconds for another connection's lock before reporting that the database is
    // busy.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 0);
    return std::make_unique<SqliteConn>(db);
  }
}

}  // namespace platform::sql
