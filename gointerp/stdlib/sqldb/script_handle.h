// The handle a script's *sql.DB holds: how the library reaches the Database behind it.
#pragma once

#include <memory>

#include "gointerp/stdlib/sqldb/database.h"

namespace gointerp::sqldb {

// The value stored in the DB record's handle field.
govalue::Value databaseHandle(std::shared_ptr<Database> db);
// The Database of a handle value, or null when it is none.
const std::shared_ptr<Database>* databaseOfHandle(const govalue::Value& h);
// The Database behind a script's *sql.DB, or null for a nil one.
std::shared_ptr<Database> databaseOfScriptDB(const govalue::Value& dbPointer);
// Whether a script's *sql.DB is one of a driver the script registered (no Database behind it).
bool isScriptDriverDB(const govalue::Value& dbPointer);

}  // namespace gointerp::sqldb
