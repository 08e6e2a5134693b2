// This file implements the database handle shared by database/sql and the library.
#include "gointerp/stdlib/sqldb/script_handle.h"

#include "govalue/native.h"

namespace gointerp::sqldb {

namespace {

using Held = std::shared_ptr<Database>;

// The one static type marks a value as a handle. Equality and hash use the object's address, so
// two handles made for the same Database are still different values.
const govalue::Type* handleType() {
  static const govalue::Type* t = govalue::newNativeType(
      "handle", "database/sql", "sql", [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
  return t;
}

}  // namespace

govalue::Value databaseHandle(std::shared_ptr<Database> db) {
  auto* obj = new govalue::NativeObj<Held>(std::move(db));
  return govalue::Value::ofObject(handleType(), obj);
}

const std::shared_ptr<Database>* databaseOfHandle(const govalue::Value& h) {
  // The type must match before the static_cast below, which checks nothing itself.
  if (h.type() != handleType() || !h.object()) return nullptr;
  // The result points into the handle's object and is valid only as long as that object lives;
  // databaseOfScriptDB copies the shared_ptr for this reason.
  return &static_cast<const govalue::NativeObj<Held>*>(h.object())->value;
}

bool isScriptDriverDB(const govalue::Value& dbPointer) {
  if (dbPointer.isNilLike() || dbPointer.kind() != govalue::Kind::Pointer) return false;
  govalue::Value record = dbPointer.deref();
  return record.kind() == govalue::Kind::Struct && record.fieldByName("h").isNilLike();
}

std::shared_ptr<Database> databaseOfScriptDB(const govalue::Value& dbPointer) {
  if (dbPointer.isNilLike() || dbPointer.kind() != govalue::Kind::Pointer) return nullptr;
  govalue::Value record = dbPointer.deref();
  if (record.kind() != govalue::Kind::Struct) return nullptr;
  const std::shared_ptr<Database>* db = databaseOfHandle(record.fieldByName("h"));
  // Covers both a field that is no handle and a handle holding a null Database.
  if (!db || !*db) return nullptr;
  return *db;
}

}  // namespace gointerp::sqldb
