// This file implements the PostgreSQL driver over libpq: text results read by type OID, COPY for bulk loads.
#include <libpq-fe.h>

#include <cmath>
#include <cstdlib>

#include <charconv>

#include "platform/sql/connection.h"

namespace platform::sql {

namespace {


// Type OIDs of the built-in types read into Go kinds.
enum : Oid {
  // PQftype reports these numbers for result columns. A type that is not listed still works:
  // cellValue hands its text through unchanged.
  kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
  kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083,
  kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700,
};

// Unlisted types, such as extension or user-defined ones, give an empty name, which Column allows
// for databaseType.
std::string typeName(Oid oid) {
  switch (oid) {
    case kBool: return "BOOL";
    case kBytea: return "BYTEA";
    case kInt8: return "INT8";
    case kInt2: return "INT2";
    case kInt4: return "INT4";
    case kText: return "TEXT";
    case kOid: return "OID";
    case kFloat4: return "FLOAT4";
    case kFloat8: return "FLOAT8";
    case kBpchar: return "BPCHAR";
    case kVarchar: return "VARCHAR";
    case kDate: return "DATE";
    case kTime: return "TIME";
    case kTimestamp: return "TIMESTAMP";
    case kTimestamptz: return "TIMESTAMPTZ";
    case kNumeric: return "NUMERIC";
    case 114: return "JSON";
    case 3802: return "JSONB";
    case 2950: return "UUID";
    default: return "";
  }
}

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

// "ERROR: message (SQLSTATE code)", or the connection's message when the result has none.
std::string errorText(PGconn* conn, const PGresult* r) {
  // Errors raised by the server carry a primary message field. Failures on the client side, such
  // as a lost connection, may have no such field or no result at all, so the text then comes from
  // the result's or the connection's own message, with trailing newlines and spaces cut off.
  const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  if (!primary) {
    std::string m = r ? PQresultErrorMessage(r) : "";
    if (m.empty()) m = PQerrorMessage(conn);
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    return m;
  }
  const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY);
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  std::string out = std::string(severity ? severity : "ERROR") + ": " + primary;
  if (state) out += std::string(" (SQLSTATE ") + state + ")";
  return out;
}

// The shortest text that reads back as the same double.
std::string floatText(double f) {
  // std::to_chars would write "nan" and "inf" here; these are the spellings that cellValue
  // compares against when it reads a float back.
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

// Doubling embedded quotes keeps the name one identifier: a"b becomes "a""b". Quoting also
// preserves upper case, and a dot is not treated as a separator, so s.t names a single table and
// not t in schema s.
std::string quoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out + "\"";
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// bytea's text output: "\x" and hex digits.
std::string decodeBytea(std::string_view s) {
  std::string out;
  // Text without the prefix is returned as it came. With it, each pair of digits gives one byte:
  // \x4a has size 4, reserves 1 byte and yields 4 * 16 + 10 = 74, the letter J.
  if (s.substr(0, 2) != "\\x") return std::string(s);
  out.reserve((s.size() - 2) / 2);
  for (size_t i = 2; i + 1 < s.size(); i += 2) out.push_back(char(hexDigit(s[i]) * 16 + hexDigit(s[i + 1])));
  return out;
}

// TIME is left Plain because it has no date; callers get it as ordinary text. The kind only marks
// the column, and cellValue still returns dates and timestamps as the database wrote them.
ColumnKind kindOf(Oid oid) {
  switch (oid) {
    case kBool: return ColumnKind::Bool;
    case kDate:
    case kTimestamp:
    case kTimestamptz: return ColumnKind::Time;
    default: return ColumnKind::Plain;
  }
}

Value textValue(Value::Kind kind, std::string text) {
  Value v;
  v.kind = kind;
  v.owned = std::move(text);
  return v;
}

Value cellValue(std::string_view s, Oid oid) {
  switch (oid) {
    case kBool: return Value::Bool(s == "t");
    case kInt8:
    case kInt4:
    case kInt2:
    // strtoll needs a terminated string, which a string_view does not promise, hence the copy. An
    // OID is an unsigned 32-bit number and fits in int64_t.
    case kOid: return Value::Int(std::strtoll(std::string(s).c_str(), nullptr, 10));
    case kFloat4:
    case kFloat8: {
      if (s == "NaN") return Value::Float(std::nan(""));
      if (s == "Infinity") return Value::Float(HUGE_VAL);
      if (s == "-Infinity") return Value::Float(-HUGE_VAL);
      return Value::Float(std::strtod(std::string(s).c_str(), nullptr));
    }
    case kBytea: return textValue(Value::Kind::Bytes, decodeBytea(s));
    // NUMERIC ends up here on purpose or not at no loss: as text it keeps every digit, where a
    // double would round.
    default: return textValue(Value::Kind::Text, std::string(s));
  }
}

// Walks a result that libpq has already received in full. Since the PGresult is owned here and
// does not depend on the connection's state, other statements may run on the connection while
// these rows are still being read.
class PostgresRows final : public Rows {
 public:
  explicit PostgresRows(ResultPtr r) : result_(std::move(r)) {
    int n = PQnfields(result_.get());
    for (int i = 0; i < n; ++i) {
      columns_.push_back(Column{PQfname(result_.get(), i), typeName(PQftype(result_.get(), i)), kindOf(PQftype(result_.get(), i))});
      oids_.push_back(PQftype(result_.get(), i));
    }
    rows_ = PQntuples(result_.get());
  }
  const std::vector<Column>& columns() const override { return columns_; }
  bool next(std::vector<Value>& row) override {
    if (next_ >= rows_) return false;
    row.resize(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
      // libpq returns an empty string for NULL as well, so the null flag has to be asked first to
      // tell the two apart.
      if (PQgetisnull(result_.get(), next_, int(i))) {
        row[i] = Value();
        continue;
      }
      std::string_view s(PQgetvalue(result_.get(), next_, int(i)), size_t(PQgetlength(result_.get(), next_, int(i))));
      row[i] = cellValue(s, oids_[i]);
    }
    ++next_;
    return true;
  }

 private:
  ResultPtr result_;
  std::vector<Column> columns_;
  // Parallel to columns_: oids_[i] selects how cellValue reads column i.
  std::vector<Oid> oids_;
  int rows_ = 0;
  int next_ = 0;
};

// Parameters in libpq's form: texts, with byte strings sent in binary.
struct Params {
  std::vector<std::string> texts;
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;

  explicit Params(std::span<const Value> args) {
    // All vectors get their final size before the loop because values holds pointers into texts.
    // Resizing texts later would leave those pointers dangling.
    texts.resize(args.size());
    values.resize(args.size());
    lengths.resize(args.size());
    formats.resize(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      const Value& d = args[i];
      switch (d.kind) {
        // Leaves values[i] a null pointer, which libpq sends as SQL NULL. An empty text still gets
        // a non-null pointer and so stays an empty string.
        case Value::Kind::Null: continue;
        case Value::Kind::Int: texts[i] = std::to_string(d.i); break;
        case Value::Kind::Float: texts[i] = floatText(d.f); break;
        case Value::Kind::Bool: texts[i] = d.b ? "true" : "false"; break;
        case Value::Kind::Text: texts[i] = std::string(d.view()); break;
        case Value::Kind::Bytes:
          texts[i] = std::string(d.view());
          // Format 1 means binary: the bytes go out unescaped and may contain zeros, with
          // lengths[i] giving their number. For format 0 libpq ignores the length and reads up to
          // the terminator.
          formats[i] = 1;
          break;
      }
      values[i] = texts[i].data();
      lengths[i] = int(texts[i].size());
    }
  }
};

// In COPY's text format a tab separates fields, a newline ends the row and a backslash starts an
// escape, so these characters must be escaped inside a value. It also means that each row takes
// exactly one line, which copyIn needs to turn a line number into a row.
void appendCopyText(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
}

// One field of COPY's text format.
void appendCopyField(std::string& out, const Value& d) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (d.kind) {
    // The null marker cannot be confused with a text of the same two characters, since
    // appendCopyText doubles the backslash of the latter.
    case Value::Kind::Null: out += "\\N"; break;
    case Value::Kind::Int: out += std::to_string(d.i); break;
    case Value::Kind::Float: out += floatText(d.f); break;
    case Value::Kind::Bool: out += d.b ? "t" : "f"; break;
    case Value::Kind::Text: appendCopyText(out, d.view()); break;
    case Value::Kind::Bytes:
      // Writes two backslashes and an x. COPY's unescaping removes one backslash, and bytea's
      // input then sees \x followed by hex digits; the byte 74 is sent as 4a.
      out += "\\\\x";
      for (unsigned char c : d.view()) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
      }
      break;
  }
}

// The 1-based line number of "COPY t, line N" in an error's context, or 0.
int64_t copyLine(const PGresult* r) {
  const char* ctx = r ? PQresultErrorField(r, PG_DIAG_CONTEXT) : nullptr;
  if (!ctx) return 0;
  std::string_view s(ctx);
  size_t at = s.find(", line ");
  if (at == std::string_view::npos) return 0;
  return std::strtoll(std::string(s.substr(at + 7)).c_str(), nullptr, 10);
}

// Owns the libpq connection and closes it on destruction. Ordinary statements go through run,
// which throws Error for a failed result, so callers of run only see successful ones.
class PostgresConn final : public Connection {
 public:
  explicit PostgresConn(PGconn* conn) : conn_(conn) {}
  ~PostgresConn() override { PQfinish(conn_); }
  std::string_view dialect() const override { return "postgres"; }

  ExecResult exec(std::string_view query, std::span<const Value> args) override {
    ResultPtr r = run(query, args);
    ExecResult out;
    const char* n = PQcmdTuples(r.get());
    // PQcmdTuples is an empty string for commands that count no rows, such as CREATE TABLE; those
    // report 0. When the text holds several statements, the count is that of the last one.
    out.rowsAffected = n && *n ? std::strtoll(n, nullptr, 10) : 0;
    return out;
  }

  std::unique_ptr<Rows> query(std::string_view query, std::span<const Value> args) override {
    return std::make_unique<PostgresRows>(run(query, args));
  }

  int prepare(std::string_view query) override {
    // Uses the unnamed statement, which the next prepare or parameterized query replaces, so
    // nothing needs to be freed on the server. The statement is parsed but not run; describing it
    // then tells how many parameters the server found.
    ResultPtr r(PQprepare(conn_, "", std::string(query).c_str(), 0, nullptr));
    check(r.get());
    ResultPtr d(PQdescribePrepared(conn_, ""));
    check(d.get());
    return PQnparams(d.get());
  }

  void begin() override { run("BEGIN", {}); }
  void commit() override {
    // The server answers COMMIT in a failed transaction with a rollback and no error, which would
    // look like success to run. The state is therefore checked first and the caller gets an
    // exception.
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
      run("ROLLBACK", {});
      throw Error("current transaction is aborted, commit rolled back");
    }
    run("COMMIT", {});
  }
  void rollback() override {
    // Outside a transaction this does nothing, so it may follow a commit that has already rolled
    // back.
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) run("ROLLBACK", {});
  }
  void ping() override { run("SELECT 1", {}); }

  bool copyIn(std::string_view table, std::span<const std::string> columns,
              const RowSource& rows) override {
    std::string stmt = "COPY " + quoteIdentifier(table) + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i) stmt += ',';
      stmt += quoteIdentifier(columns[i]);
    }
    stmt += ") FROM STDIN";
    ResultPtr start(PQexec(conn_, stmt.c_str()));
    // From here on the connection is in copy mode and accepts no other command until the copy is
    // ended below.
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) throw Error(errorText(conn_, start.get()));
    std::string buf;
    std::vector<Value> row;
    std::string failure;
    try {
      for (int64_t n = 0; rows(row); ++n) {
        for (size_t i = 0; i < row.size(); ++i) {
          if (i) buf.push_back('\t');
          appendCopyField(buf, row[i]);
        }
        buf.push_back('\n');
        // Sends in chunks of about 64 KiB (65536 bytes), so memory use does not grow with the
        // number of rows.
        if (buf.size() >= (1 << 16)) flushCopy(buf);
      }
      flushCopy(buf);
    } catch (const std::exception& e) {
      // The exception is held back, whether it came from the row source or from sending, because
      // the copy must first be ended to make the connection usable again.
      failure = e.what();
    }
    // A non-null message makes the server fail the COPY, so none of its rows are kept.
    if (PQputCopyEnd(conn_, failure.empty() ? nullptr : failure.c_str()) != 1) throw Error(PQerrorMessage(conn_));
    ResultPtr end(PQgetResult(conn_));
    // libpq requires reading results until it returns null before the next command can be sent.
    while (ResultPtr more{PQgetResult(conn_)}) {
    }
    // Our own failure takes precedence over the server's error, which would merely report that the
    // copy was cancelled.
    if (!failure.empty()) throw Error(failure);
    if (PQresultStatus(end.get()) != PGRES_COMMAND_OK) {
      int64_t line = copyLine(end.get());
      if (line > 0) throw RowError(line - 1, errorText(conn_, end.get()));
      throw Error(errorText(conn_, end.get()));
    }
    return true;
  }

 private:
  void flushCopy(std::string& buf) {
    if (buf.empty()) return;
    if (PQputCopyData(conn_, buf.data(), int(buf.size())) != 1) throw Error(PQerrorMessage(conn_));
    buf.clear();
  }

  void check(const PGresult* r) {
    // A null result counts as a fatal error in PQresultStatus, so it throws too. An empty query is
    // accepted as success.
    ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_EMPTY_QUERY) throw Error(errorText(conn_, r));
  }

  ResultPtr run(std::string_view query, std::span<const Value> args) {
    std::string text(query);
    ResultPtr r;
    if (args.empty()) {
      r.reset(PQexec(conn_, text.c_str()));  // may hold several statements
    } else {
      Params p(args);
      // Null parameter types let the server infer them from the query. The final 0 asks for text
      // results, the form cellValue reads. Unlike PQexec, this call accepts only one statement.
      r.reset(PQexecParams(conn_, text.c_str(), int(args.size()), nullptr, p.values.data(), p.lengths.data(),
                           p.formats.data(), 0));
    }
    if (!r) throw Error(PQerrorMessage(conn_));
    check(r.get());
    return r;
  }

  PGconn* conn_;
};

}  // namespace

std::unique_ptr<Connection> openPostgres(std::string_view dsn) {
  {
    PGconn* conn = PQconnectdb(std::string(dsn).c_str());
    if (!conn) throw Error("out of memory connecting to PostgreSQL");
    if (PQstatus(conn) != CONNECTION_OK) {
      // The message belongs to the connection, so it is copied before PQfinish. A failed
      // connection must still be finished.
      std::string m = PQerrorMessage(conn);
      while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
      PQfinish(conn);
      throw Error(m);
    }
    PQsetClientEncoding(conn, "UTF8");
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);  // notices are not errors
    return std::make_unique<PostgresConn>(conn);
  }
}

}  // namespace platform::sql
