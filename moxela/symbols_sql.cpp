// This file implements the natives of ToSQL and ReadSQL for scripts: options read from their records,
// the database reached through the script's *sql.DB.
#include "govalue/errors.h"
#include "govalue/map.h"
#include "gointerp/bind/bind.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/sqldb/script_handle.h"
#include "moxela/bindings/convert.h"
#include "moxela/sql.h"
#include "moxela/symbols_natives.h"

namespace moxela {

namespace {

// Lets scripts save a table to a database and read one back. Both natives first turn away
// databases whose driver the script wrote, then fetch the library's database behind the script's
// handle, convert the option records into native structs and call ToSQL or ReadSQL. Failures found
// here come back as error values, not as exceptions. The conversion copies maps and fields, a nil
// map giving an empty one.
std::map<std::string, std::string> stringMap(const Value& m) {
  std::map<std::string, std::string> out;
  if (m.isNilLike()) return out;
  govalue::MapObj* obj = m.mapObj();
  const govalue::Type* keyType = m.type()->underlying()->key();
  const govalue::Type* valType = m.type()->underlying()->elem();
  // Positions are slots, not entries, so one for which entry returns false is skipped.
  for (size_t pos = 0; pos < obj->positions(); ++pos) {
    const govalue::Word* key = nullptr;
    govalue::Word* val = nullptr;
    if (!obj->entry(pos, &key, &val)) continue;
    out[Value::fromWords(keyType, key).toString()] = Value::fromWords(valType, val).toString();
  }
  return out;
}

std::vector<ToSQLOptions> toSQLOptions(const Value& list) {
  std::vector<ToSQLOptions> out;
  for (const Value& o : gointerp::bind::elementsOf(list)) {
    ToSQLOptions opts;
    // Fields are found by name, so these strings must match the field names of the script's
    // record.
    opts.IfExists = o.fieldByName("IfExists").toInt();
    opts.RowNames = o.fieldByName("RowNames").toBool();
    opts.ColumnTypes = stringMap(o.fieldByName("ColumnTypes"));
    out.push_back(std::move(opts));
  }
  return out;
}

std::vector<ReadSQLOptions> readSQLOptions(const Value& list) {
  std::vector<ReadSQLOptions> out;
  for (const Value& o : gointerp::bind::elementsOf(list)) {
    ReadSQLOptions opts;
    opts.RowNameColumn = o.fieldByName("RowNameColumn").toString();
    opts.Query = o.fieldByName("Query").toString();
    opts.Limit = o.fieldByName("Limit").toInt();
    opts.Offset = o.fieldByName("Offset").toInt();
    opts.WhereClause = o.fieldByName("WhereClause").toString();
    opts.OrderBy = o.fieldByName("OrderBy").toString();
    out.push_back(std::move(opts));
  }
  return out;
}

// A database of a driver written by the script has no database of the library behind it.
constexpr std::string_view kNotBuiltIn = "the database's driver is not built in (sqlite3, sqlite, postgres, pgx)";

}  // namespace

void sqlNatives(gointerp::bind::Registry& r) {
  r.fn("dtToSQL", [](DataTable* t, const Value& db, std::string_view table, const Value& options) -> Value {
    // The table arrives as a pointer and may be null, so this comes before any use of it.
    if (!t) return govalue::errors::New("dt is nil");
    if (gointerp::sqldb::isScriptDriverDB(db)) {
      return govalue::errors::New("failed to save data to DB: " + std::string(kNotBuiltIn));
    }
    // The local shared_ptr keeps the database alive while ToSQL works with the raw pointer.
    std::shared_ptr<gointerp::sqldb::Database> database = gointerp::sqldb::databaseOfScriptDB(db);
    return t->ToSQL(database.get(), table, toSQLOptions(options));
  });
  r.fn("readSQL", [](const Value& db, std::string_view table, const Value& options) {
    if (gointerp::sqldb::isScriptDriverDB(db)) {
      Value err = govalue::errors::New("error executing query: " + std::string(kNotBuiltIn));
      // An error travels with an empty table handle, in the same pair type that a ReadSQL result
      // is returned as.
      return std::pair<DataTableRef, Value>{DataTableRef(), err};
    }
    std::shared_ptr<gointerp::sqldb::Database> database = gointerp::sqldb::databaseOfScriptDB(db);
    return ReadSQL(database.get(), table, readSQLOptions(options));
  });
}

}  // namespace moxela
