// Results decoded into lists and tables: the tagged shapes of frames and series, plain lists,
// lists of rows and lists of objects.
#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "moxela/py/py.h"
#include "moxela/py/values.h"
#include "moxela/read.h"

namespace moxela::py {
namespace {

using govalue::Kind;
using govalue::fmt::errorf;


// Compares the exact type, so a slice of strings or numbers is not a match. The callers rely on
// this to tell freely mixed lists from typed ones.
bool isAnySlice(const Value& v) { return v.type() == govalue::json::anySliceType(); }
bool isAnyMap(const Value& v) { return v.type() == govalue::json::anyMapType(); }

Value field(const Value& map, std::string_view key, bool* found) { return map.mapGet(Value::String(key), found); }

// The text of a payload key: the text itself, another value's default form, empty when absent.
std::string textField(const Value& map, std::string_view key) {
  bool found = false;
  Value v = field(map, key, &found);
  // A null counts as absent; a number such as 5 becomes "5".
  if (!found || v.isNil()) return "";
  return v.kind() == Kind::String ? v.toString() : govalue::fmt::sprint(v);
}

// Copies a one-dimensional list into separate values. Nil gives an empty list without an error;
// anything else that is not a slice of plain elements is refused.
std::pair<std::vector<Value>, Value> normalizeSliceAny(const Value& v) {
  std::vector<Value> out;
  if (v.isNil()) return {out, Value()};
  if (v.kind() == Kind::Slice) {
    Kind ek = v.type()->elem()->kind();
    // The range test relies on the numeric kinds standing together in the Kind order. Slices of
    // typed slices fall outside it and end in the error below.
    bool plain = isAnySlice(v) || ek == Kind::Bool || ek == Kind::String || (ek >= Kind::Int && ek <= Kind::Float64);
    if (plain) {
      for (int64_t i = 0; i < v.len(); ++i) out.push_back(v.index(i));
      return {out, Value()};
    }
  }
  return {out, errorf("expected array, got %T", v)};
}

// The outer list must be a list of mixed values, while its rows may also be typed lists. Nil as a
// whole gives no rows, and a nil row becomes an empty one.
std::pair<std::vector<Value>, Value> normalize2DSliceAny(const Value& v) {
  std::vector<Value> rows;
  if (v.isNil()) return {rows, Value()};
  if (!isAnySlice(v)) return {rows, errorf("expected 2D array, got %T", v)};
  rows.reserve(size_t(v.len()));
  for (int64_t i = 0; i < v.len(); ++i) {
    Value element = v.index(i);
    // A list of values is taken as it is; only other lists are copied out element by element.
    if (isAnySlice(element)) {
      rows.push_back(std::move(element));
      continue;
    }
    auto [row, err] = normalizeSliceAny(element);
    // The row number counts from zero: for [[1,2],"x"] the error begins with "row 1:". No rows are
    // returned with it.
    if (!err.isNil()) return {{}, errorf("row %d: %w", i, err)};
    rows.push_back(internal::anySlice(row));
  }
  return {rows, Value()};
}

// Serves the column and row names, which need not be text in the payload: 0 and 1 become "0" and
// "1", and a null becomes an empty name. Positions are kept, so each name still belongs to its
// column or row.
std::pair<std::vector<std::string>, Value> normalizeStringSlice(const Value& v) {
  std::vector<std::string> out;
  if (v.isNil()) return {out, Value()};
  if (v.kind() == Kind::Slice && (isAnySlice(v) || v.type()->elem()->kind() == Kind::String)) {
    for (int64_t i = 0; i < v.len(); ++i) {
      Value e = v.index(i);
      out.push_back(e.isNil() ? "" : e.kind() == Kind::String ? e.toString() : govalue::fmt::sprint(e));
    }
    return {out, Value()};
  }
  return {out, errorf("expected string array, got %T", v)};
}

// An empty name or an empty list skips its call and leaves the new list as NewDataList made it.
DataListRef newDataListFromSlice(const std::vector<Value>& values, const std::string& name) {
  DataListRef list = NewDataList();
  if (!name.empty()) list->SetName(name);
  if (!values.empty()) list->Append(values);
  return list;
}

// The column names matter here only when there are no rows: the table then has no cells to take
// its width from, so their number decides it.
std::pair<DataTableRef, Value> dataTableFromRows(const std::vector<Value>& rows, const std::vector<std::string>& columns) {
  if (!rows.empty()) {
    auto [table, err] = Slice2DToDataTable(internal::sliceOf(govalue::json::anySliceType(), rows));
    if (!err.isNil()) return {DataTableRef(), err};
    return {table, Value()};
  }
  // The columns get their names from the payload afterwards.
  std::vector<DataListRef> lists;
  // One empty list per name keeps the columns of a frame without rows, so that there is something
  // for the names to be set on.
  for (size_t i = 0; i < columns.size(); ++i) lists.push_back(NewDataList());
  DataTableRef table = NewDataTable();
  if (!lists.empty()) table->AppendCols(lists);
  return {table, Value()};
}

std::pair<DataTableRef, Value> dataTableFromPayload(const Value& map) {
  bool found = false;
  Value data = field(map, "data", &found);
  // A missing key is an error, while data that is present but null passes and gives a table
  // without rows.
  if (!found) return {DataTableRef(), govalue::errors::New("missing datatable payload data")};
  auto [rows, err] = normalize2DSliceAny(data);
  if (!err.isNil()) return {DataTableRef(), err};
  std::vector<std::string> columns, index;
  // Each lookup overwrites the same flag, so it has to be tested right after its own call, as
  // these conditions do.
  if (Value c = field(map, "columns", &found); found) {
    auto [names, cerr] = normalizeStringSlice(c);
    if (!cerr.isNil()) return {DataTableRef(), cerr};
    columns = std::move(names);
  }
  if (Value r = field(map, "index", &found); found) {
    auto [names, rerr] = normalizeStringSlice(r);
    if (!rerr.isNil()) return {DataTableRef(), rerr};
    index = std::move(names);
  }
  auto [table, terr] = dataTableFromRows(rows, columns);
  if (!terr.isNil()) return {DataTableRef(), terr};
  // Names are set only after the table has its columns and rows. Empty lists are skipped, which
  // leaves the names the table got when it was built.
  if (!columns.empty()) table->SetColNames(columns);
  if (!index.empty()) table->SetRowNames(index);
  if (Value n = field(map, "name", &found); found && !n.isNil()) table->SetName(textField(map, "name"));
  return {table, Value()};
}

// Returns an empty reference with an error, so callers never receive a table beside one.
std::pair<DataTableRef, Value> readJSON(const Value& v) {
  auto [table, err] = ReadJSON(v);
  if (!err.isNil()) return {DataTableRef(), err};
  return {table, Value()};
}

}  // namespace

std::pair<DataListRef, Value> decodeDataList(const Value& result) {
  // A null result gives no list at all, which callers can tell from the empty list that [] gives.
  if (result.isNil()) return {DataListRef(), Value()};
  if (isAnyMap(result)) {
    std::string type = textField(result, "_moxela_type");
    // An object without a tag is accepted as long as it has data; a tag for another shape, such as
    // "dataframe", is refused.
    if (!type.empty() && type != "datalist" && type != "series")
      return {DataListRef(), errorf("unsupported datalist payload type: %s", type)};
    bool found = false;
    Value data = field(result, "data", &found);
    if (!found) return {DataListRef(), govalue::errors::New("missing datalist payload data")};
    auto [values, err] = normalizeSliceAny(data);
    if (!err.isNil()) return {DataListRef(), err};
    return {newDataListFromSlice(values, textField(result, "name")), Value()};
  }
  auto [values, err] = normalizeSliceAny(result);
  // The message names the type of the whole result in place of the inner error about an expected
  // array.
  if (!err.isNil()) return {DataListRef(), errorf("unsupported datalist result: %T", result)};
  return {newDataListFromSlice(values, ""), Value()};
}

// Chooses the reading by shape: a tagged object or one with a "data" key is a payload, another
// object goes to the JSON reader, and an array is read as objects or as rows depending on its
// first element.
std::pair<DataTableRef, Value> decodeDataTable(const Value& result) {
  if (result.isNil()) return {DataTableRef(), Value()};
  if (isAnyMap(result)) {
    std::string type = textField(result, "_moxela_type");
    if (!type.empty()) {
      // The tag is decisive: a tagged object without data fails in dataTableFromPayload and is not
      // tried as plain JSON.
      if (type != "datatable" && type != "dataframe")
        return {DataTableRef(), errorf("unsupported datatable payload type: %s", type)};
      return dataTableFromPayload(result);
    }
    bool found = false;
    field(result, "data", &found);
    if (found) return dataTableFromPayload(result);
    return readJSON(result);
  }
  if (!isAnySlice(result)) return {DataTableRef(), errorf("unsupported datatable result: %T", result)};
  // An empty array gives an empty table, unlike a null result, and must be handled before the
  // first element is looked at.
  if (result.len() == 0) return {NewDataTable(), Value()};
  // The first element decides for the whole array, and the loop then checks that the others agree.
  // In the opposite case, rows first and an object later, normalize2DSliceAny reports the odd row.
  if (isAnyMap(result.index(0))) {
    for (int64_t i = 0; i < result.len(); ++i)
      if (!isAnyMap(result.index(i))) return {DataTableRef(), errorf("row %d is not an object, got %T", i, result.index(i))};
    return readJSON(result);
  }
  auto [rows, err] = normalize2DSliceAny(result);
  if (!err.isNil()) return {DataTableRef(), err};
  // A plain array carries no names, so none are passed on.
  return dataTableFromRows(rows, {});
}

}  // namespace moxela::py
