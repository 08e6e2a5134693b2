// This file implements ReadJSON and ReadJSON_File: JSON objects become rows, their keys columns.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "govalue/errors.h"
#include "govalue/json.h"
#include "govalue/map.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/internal/json_records.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/read.h"

namespace moxela {

using internal::Errorf;

namespace {

using govalue::Kind;
using govalue::Type;

// The word Go's decoder uses for a JSON value in a type error.
std::string_view jsonKindWord(const Value& v) {
  switch (v.kind()) {
    case Kind::Float64: return "number";
    case Kind::String: return "string";
    case Kind::Bool: return "bool";
    case Kind::Slice: return "array";
    default: return "object";
  }
}

std::string typeError(const Value& v, std::string_view goType) {
  return "json: cannot unmarshal " + std::string(jsonKindWord(v)) + " into Go value of type " + std::string(goType);
}

constexpr std::string_view kObjectType = "map[string]interface {}";
constexpr std::string_view kArrayType = "[]map[string]interface {}";

// A decoded document read as Go reads it into []map[string]any (asArray) or map[string]any:
// the objects, or the first error. A JSON null inside an array or as the object is an object without keys.
struct Objects {
  std::vector<Value> maps;
  std::string error;
};

Objects asObjects(const govalue::json::UnmarshalResult& doc, bool asArray) {
  Objects out;
  if (!doc.ok()) {
    out.error = doc.error;
    return out;
  }
  const Value& v = doc.value;
  if (asArray) {
    if (v.isNil()) return out;
    if (v.kind() != Kind::Slice) {
      out.error = typeError(v, kArrayType);
      return out;
    }
    for (int64_t i = 0; i < v.len(); ++i) {
      Value e = v.index(i);
      if (!e.isNil() && e.kind() != Kind::Map) {
        if (out.error.empty()) out.error = typeError(e, kObjectType);
        continue;
      }
      out.maps.push_back(e);
    }
    if (!out.error.empty()) out.maps.clear();
    return out;
  }
  if (!v.isNil() && v.kind() != Kind::Map) {
    out.error = typeError(v, kObjectType);
    return out;
  }
  out.maps.push_back(v);
  return out;
}

// The objects of a JSON text: an array of objects, else one object; the array attempt's error otherwise.
Objects objectsOfText(std::string_view text) {
  auto doc = govalue::json::Unmarshal(text);
  Objects arr = asObjects(doc, true);
  if (arr.error.empty()) return arr;
  Objects one = asObjects(doc, false);
  if (one.error.empty()) return one;
  return arr;
}

bool isAnyMap(const Type* t) { return t == govalue::json::anyMapType(); }

// The entries of a map from text to values of any kind, in the map's own order; none for nil.
RowValueMap entriesOf(const Value& m) {
  RowValueMap out;
  if (m.isNilLike()) return out;
  govalue::MapObj* mo = m.mapObj();
  const Type* mt = m.type()->underlying();
  out.reserve(mo->size());
  for (size_t pos = 0; pos < mo->positions(); ++pos) {
    const govalue::Word* k;
    govalue::Word* val;
    if (!mo->entry(pos, &k, &val)) continue;
    out.emplace_back(Value::fromWords(mt->key(), k).toString(), Value::fromWords(mt->elem(), val));
  }
  return out;
}

std::string bytesOf(const Value& v) {
  std::string out;
  out.reserve(size_t(v.len()));
  for (int64_t i = 0; i < v.len(); ++i) out.push_back(char(v.index(i).toUint()));
  return out;
}

ReadResult tableOfRows(std::vector<RowValueMap>& rows) {
  DataTableRef table = NewDataTable();
  for (RowValueMap& row : rows) table->AppendRowsByColName(std::span<const RowValueMap>(&row, 1));
  return {table, Value()};
}

// The common document, an array of flat objects, straight into the table: in pieces side by side into
// columns, or row by row while debug logging wants a line for each cell. None when the text is not such
// a document; the general decoder then decides.
std::optional<ReadResult> tableOfRecords(std::string_view text) {
  if (Config().GetLogLevel() <= LogLevelDebug) {
    auto rows = internal::scanRecordRows(text);
    if (!rows) return std::nullopt;
    return tableOfRows(*rows);
  }
  auto records = internal::scanRecordColumns(text);
  if (!records) return std::nullopt;
  DataTableRef table = NewDataTable();
  table->atomicDo([&](DataTable& t) {
    for (size_t j = 0; j < records->names.size(); ++j) {
      DataListRef list = NewDataList();
      list->assign(std::move(records->columns[j]));
      list->setName(records->names[j]);
      t.columns().push_back(list);
    }
    t.updateTimestamp();
  });
  return ReadResult{table, Value()};
}

ReadResult tableOf(const std::vector<Value>& maps) {
  DataTableRef table = NewDataTable();
  for (const Value& m : maps) {
    RowValueMap row = entriesOf(m);
    table->AppendRowsByColName(std::span<const RowValueMap>(&row, 1));
  }
  return {table, Value()};
}

}  // namespace

ReadResult ReadJSON(const Value& data) {
  if (data.isNil()) return {DataTableRef(), govalue::errors::New("input data cannot be nil")};
  const Type* t = data.type();
  const Type* u = t->underlying();
  bool isBytes = u->kind() == Kind::Slice && u->elem()->kind() == Kind::Uint8;
  if (u->kind() == Kind::String || isBytes) {
    std::string text = isBytes ? bytesOf(data) : data.toString();
    if (auto table = tableOfRecords(text)) return *table;
    Objects objs = objectsOfText(text);
    if (!objs.error.empty())
      return {DataTableRef(), Errorf("failed to unmarshal JSON: %w", govalue::errors::New(objs.error))};
    return tableOf(objs.maps);
  }
  if (isAnyMap(t)) return tableOf({data});
  if (t->kind() == Kind::Slice && isAnyMap(t->elem())) {
    std::vector<Value> maps;
    for (int64_t i = 0; i < data.len(); ++i) maps.push_back(data.index(i));
    return tableOf(maps);
  }
  if (t->kind() == Kind::Slice && t->elem()->isEmptyInterface()) {
    std::vector<Value> maps;
    for (int64_t i = 0; i < data.len(); ++i) {
      Value e = data.index(i);
      if (!e.isNil() && isAnyMap(e.type())) {
        maps.push_back(e);
        continue;
      }
      auto text = govalue::json::Marshal(e);
      if (!text.ok())
        return {DataTableRef(), Errorf("failed to marshal array element: %w", govalue::errors::New(text.error))};
      Objects one = asObjects(govalue::json::Unmarshal(text.text), false);
      if (!one.error.empty())
        return {DataTableRef(), Errorf("failed to unmarshal array element: %w", govalue::errors::New(one.error))};
      maps.push_back(one.maps[0]);
    }
    return tableOf(maps);
  }
  auto text = govalue::json::Marshal(data);
  if (!text.ok()) return {DataTableRef(), Errorf("failed to marshal input: %w", govalue::errors::New(text.error))};
  Objects objs = objectsOfText(text.text);
  if (!objs.error.empty())
    return {DataTableRef(), Errorf("failed to marshal/unmarshal input as JSON: %w", govalue::errors::New(objs.error))};
  return tableOf(objs.maps);
}

ReadResult ReadJSON_File(std::string_view path) {
  auto [file, openErr] = internal::csv::openFile(path);
  if (!file.valid()) return {DataTableRef(), Errorf("failed to read file %s: %w", path, openErr)};
  std::string text;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(file.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return {DataTableRef(), Errorf("failed to read file %s: %w", path, internal::csv::pathError("read", path, errno))};
    if (n == 0) break;
    text.append(buf, size_t(n));
  }
  if (auto table = tableOfRecords(text)) return *table;
  Objects objs = asObjects(govalue::json::Unmarshal(text), true);
  if (!objs.error.empty())
    return {DataTableRef(), Errorf("failed to unmarshal JSON: %w", govalue::errors::New(objs.error))};
  return tableOf(objs.maps);
}

}  // namespace moxela
