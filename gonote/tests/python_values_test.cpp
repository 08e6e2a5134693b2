// The values crossing between Go and Python cells, without Python: the driver's exported values
// as Go values, the Go values that may go to Python and their bindings document, the pickle
// seal and the payload.
#include "gonote/python_values.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gonote/python_cells.h"
#include "gointerp/bind/bind.h"
#include "gointerp/bind/values.h"
#include "govalue/fmt.h"
#include "govalue/json.h"
#include "govalue/map.h"
#include "moxela/bindings/convert.h"
#include "moxela/datalist.h"
#include "moxela/datatable.h"
#include "moxela/read.h"

namespace gonote {
namespace {

using govalue::Value;

// Checks the conversions in both directions between Go values and the JSON that Python cells
// exchange, with no Python running. Inputs are mostly written as JSON and parsed by FromJSON;
// convertPythonValue takes them in, serializeBindingsToJSON writes them out, and the results are
// compared as text, through Describe or as a whole document. A PickleSeal and an owner number
// accompany the serializing calls and matter for Python objects that carry a pickle. A fixture
// that does not parse is reported but does not end the test, so the later comparison still runs on
// the returned value.
Value FromJSON(std::string_view text) {
  govalue::json::UnmarshalResult r = govalue::json::Unmarshal(text);
  EXPECT_TRUE(r.ok()) << text << ": " << r.error;
  return r.value;
}

// A value as the tests compare it: lists and tables by their contents and names.
std::string Describe(const Value& v) {
  // Lists and tables are recognised before the general form at the end, so their contents and
  // names are compared and not whatever %v prints for them.
  if (moxela::DataList* l = moxela::bindings::listOf(v))
    return "list" + govalue::fmt::sprint(gointerp::bind::makeSlice(govalue::sliceOf(govalue::types::Any()), l->Data())) +
           " name=" + l->GetName();
  if (moxela::DataTable* t = moxela::bindings::tableOf(v)) {
    // Rows are printed one slice after another, so two rows give "[1 a][2 b]". Names end in a
    // comma instead of being joined by one, which keeps their count visible: two empty names give
    // ",,", no names give nothing.
    std::string rows;
    for (const auto& row : t->To2DSlice())
      rows += govalue::fmt::sprint(gointerp::bind::makeSlice(govalue::sliceOf(govalue::types::Any()), row));
    std::string cols, names;
    for (const auto& c : t->ColNames()) cols += c + ",";
    for (const auto& r : t->RowNames()) names += r + ",";
    return "table" + rows + " cols=" + cols + " rows=" + names;
  }
  // The type goes first because %v alone prints an int 3 and a float64 3 alike.
  return govalue::fmt::sprintf("%T %v", v, v);
}

TEST(PythonValues, ExportedValuesBecomeGoValues) {
  struct Case {
    const char* json;
    const char* want;  // "" when the value is not accepted
  };
  // Missing or null data gives an empty list or table, but data of the wrong kind is refused.
  // Nested list data is flattened: [[1, 2], [3]] becomes [1 2 3]. In the table with a null row,
  // the row becomes one nil cell, the blank column name becomes empty, the second name has no
  // column to go to, and the two rows get empty names. A pyrepr stays a plain map.
  const Case cases[] = {
      {"null", "<nil> <nil>"},
      {"3", "float64 3"},
      {R"([1, "a", null])", "[]interface {} [1 a <nil>]"},
      {R"({"__gonote_type__": "datalist", "data": [1, 2.5, "x"], "name": "prices"})", "list[1 2.5 x] name=prices"},
      {R"({"__gonote_type__": "datalist", "data": [[1, 2], [3]], "name": ""})", "list[1 2 3] name="},
      {R"({"__gonote_type__": "datalist"})", "list[] name="},
      {R"({"__gonote_type__": "datalist", "data": 5})", ""},
      {R"({"__gonote_type__": "datatable", "data": [[1, "a"], [2, "b"]], "columns": ["a", "b"], "index": [0, 1]})",
       "table[1 a][2 b] cols=a,b, rows=0,1,"},
      {R"({"__gonote_type__": "datatable", "data": [[1], null], "columns": [" ", ""], "index": []})",
       "table[1][<nil>] cols=, rows=,,"},
      {R"({"__gonote_type__": "datatable", "data": null})", "table cols= rows="},
      {R"({"__gonote_type__": "datatable", "data": [[1], 5]})", ""},
      {R"({"__gonote_type__": "datatable", "data": {"a": 1}})", ""},
      {R"({"__gonote_type__": "pyrepr", "repr": "<x>", "pytype": "X"})",
       "map[string]interface {} map[__gonote_type__:pyrepr pytype:X repr:<x>]"},
  };
  for (const Case& c : cases) {
    std::optional<Value> got = convertPythonValue(FromJSON(c.json));
    // A refused value gives "", which cannot be mistaken for an accepted null, since that one is
    // described as "<nil> <nil>".
    EXPECT_EQ(got ? Describe(*got) : "", c.want) << c.json;
  }
}

TEST(PythonValues, WhatMayGoToPython) {
  // JSON objects have string keys, so a map keyed by any is refused. The map in the table below
  // holds no entries: its type decides, not its contents.
  const govalue::Type* anyAny = govalue::mapOf(govalue::types::Any(), govalue::types::Any());
  Value fn = gointerp::bind::funcValue(govalue::funcOf({}, {}, false),
                                       [](std::span<const Value>) { return std::vector<Value>{}; });
  struct Case {
    const char* name;
    Value value;
    bool want;
  };
  // NaN passes although standard JSON has no such number, because the bindings document writes it
  // as a bare word.
  const Case cases[] = {
      {"nil", Value(), true},
      {"int", Value::Int(3), true},
      {"NaN", Value::Float64(std::nan("")), true},
      {"[]any", FromJSON(R"([1, "a"])"), true},
      {"map[string]any", FromJSON(R"({"a": [1]})"), true},
      {"list", moxela::dataListValue(moxela::NewDataList({Value::Int(1)})), true},
      {"table", moxela::dataTableValue(moxela::NewDataTable()), true},
      {"[][]any", gointerp::bind::makeSlice(govalue::sliceOf(govalue::sliceOf(govalue::types::Any())), {}), true},
      {"map[any]any", Value::ofObject(anyAny, new govalue::MapObj(anyAny)), false},
      {"func", fn, false},
  };
  for (const Case& c : cases) EXPECT_EQ(canPassToPython(c.value), c.want) << c.name;
}

TEST(PythonValues, StringSlices) {
  // Elements that are not strings take their Go text, so 2.5 becomes "2.5" and nil becomes "<nil>"
  // instead of failing the whole slice.
  EXPECT_EQ(coerceStringSlice(FromJSON(R"([1, "x", 2.5, null])")), (std::vector<std::string>{"1", "x", "2.5", "<nil>"}));
  // A single string is not taken for a slice of one, and nil below gives no result rather than an
  // empty slice.
  EXPECT_EQ(coerceStringSlice(Value::String("x")), std::nullopt);
  EXPECT_EQ(coerceStringSlice(Value()), std::nullopt);
}

TEST(PythonValues, BindingsDocument) {
  PickleSeal seal;
  EXPECT_EQ(serializeBindingsToJSON({}, seal, 1).value(), "{}");
  moxela::DataListRef list = moxela::NewDataList({Value::Int(1), Value::String("x")});
  list->SetName("p");
  // The bindings start with z on purpose: the document must come out sorted by name, whatever the
  // order given.
  std::vector<PythonBinding> bindings = {
      {"z", Value::String("<&> \"q\"\n")},
      {"a", Value::Float64(std::nan(""))},
      {"b", moxela::dataListValue(list)},
      {"c", FromJSON(R"({"y": [2.5, -1e21, null], "x": true})")},
      {"d", Value::Float64(2.0)},
      {"e", Value::Float64(-INFINITY)},
  };
  Result<std::string> doc = serializeBindingsToJSON(bindings, seal, 1);
  ASSERT_TRUE(doc) << doc.error().message();
  // NaN and -Infinity are bare words, which Python's json module reads. The float 2.0 is written
  // as 2, the characters <, & and > are escaped as Go's encoder does, and the nested map is sorted
  // too, x before y.
  EXPECT_EQ(doc.value(),
            R"({"a":NaN,"b":{"__gonote_type__":"datalist","data":[1,"x"],"name":"p"},)"
            R"("c":{"x":true,"y":[2.5,-1e+21,null]},"d":2,"e":-Infinity,"z":"\u003c\u0026\u003e \"q\"\n"})");

  // The second row is one cell short, so the second column ends in a nil, written as null.
  std::vector<std::vector<Value>> rows = {{Value::Int(1), Value::String("a")}, {Value::Int(2)}};
  std::vector<Value> rowValues;
  for (auto& r : rows) rowValues.push_back(gointerp::bind::makeSlice(govalue::sliceOf(govalue::types::Any()), r));
  moxela::ReadResult t =
      moxela::Slice2DToDataTable(gointerp::bind::makeSlice(govalue::sliceOf(govalue::sliceOf(govalue::types::Any())), rowValues));
  ASSERT_TRUE(t.first);
  std::vector<std::string> names = {"id", "code"};
  t.first->SetColNames(names);
  // The integer column goes packed, with its dtype beside it; the column holding a string and a
  // nil goes as plain values. The index has one empty name for each of the two rows.
  EXPECT_EQ(serializeBindingsToJSON({{"t", moxela::dataTableValue(t.first)}}, seal, 1).value(),
            R"({"t":{"__gonote_type__":"datatable","cols":[{"b64":"AQAAAAAAAAACAAAAAAAAAA==","dtype":"<i8"},{"values":["a",null]}],)"
            R"("columns":["id","code"],"index":["",""]}})");
}

TEST(PythonValues, TablesGoColumnByColumn) {
  PickleSeal seal;
  // A shorter column is padded with nil, so it goes as values.
  moxela::DataListRef a = moxela::NewDataList({Value::Int(1), Value::Int(2)});
  moxela::DataListRef b = moxela::NewDataList({Value::String("x")});
  EXPECT_EQ(serializeBindingsToJSON({{"t", moxela::dataTableValue(moxela::NewDataTable({a, b}))}}, seal, 1).value(),
            R"({"t":{"__gonote_type__":"datatable","cols":[{"b64":"AQAAAAAAAAACAAAAAAAAAA==","dtype":"<i8"},)"
            R"({"values":["x",null]}],"columns":["",""],"index":["",""]}})");
  // A table without rows goes as rows.
  EXPECT_EQ(serializeBindingsToJSON({{"t", moxela::dataTableValue(moxela::NewDataTable())}}, seal, 1).value(),
            R"({"t":{"__gonote_type__":"datatable","columns":[],"data":[],"index":[]}})");
  // A packed column from Python reads back as floats.
  std::optional<Value> back = convertPythonValue(FromJSON(
      R"({"__gonote_type__": "datatable", "cols": [{"b64": "AQAAAAAAAAACAAAAAAAAAA==", "dtype": "<i8"}, {"values": ["a", null]}],)"
      R"( "columns": ["id", "code"], "index": {"range": [0, 2, 1]}})"));
  ASSERT_TRUE(back);
  // The range [0, 2, 1] is start, stop and step with the stop left out, so the row names are 0 and
  // 1.
  EXPECT_EQ(Describe(*back), "table[1 a][2 <nil>] cols=id,code, rows=0,1,");
  // Four base64 characters hold at most three bytes, too few for one 8-byte integer, and the value
  // is refused.
  EXPECT_FALSE(convertPythonValue(FromJSON(R"({"__gonote_type__": "datatable", "cols": [{"b64": "AQ==", "dtype": "<i8"}]})")));
}

TEST(PythonValues, OnlySealedPicklesGoAsObjects) {
  PickleSeal seal;
  Value exported = FromJSON(R"({"__gonote_type__": "pyobject", "pickle": "gARLKi4=", "repr": "42", "pytype": "int"})");
  Value sealed = sealPythonObject(exported, seal, 7);
  // Serializes one binding under a given owner, so the cases below differ in just the value or the
  // owner.
  auto doc = [&](const Value& v, std::uint64_t owner) { return serializeBindingsToJSON({{"v", v}}, seal, owner).value(); };
  // The form an object falls back to when its seal does not hold: type and repr stay, the pickle
  // is dropped.
  const std::string asRepr = R"({"v":{"__gonote_type__":"pyrepr","pytype":"int","repr":"42"}})";
  EXPECT_NE(doc(sealed, 7).find(R"("pickle":"gARLKi4=")"), std::string::npos);
  EXPECT_EQ(doc(exported, 7), asRepr) << "never sealed";
  EXPECT_EQ(doc(sealed, 8), asRepr) << "another executor";
  // A seal constructed separately stands for the other process: what it seals does not hold under
  // the first one, even with the same owner.
  EXPECT_EQ(doc(sealPythonObject(exported, PickleSeal(), 7), 7), asRepr) << "another process";
  std::string tampered = govalue::json::Marshal(sealed).text;
  // Both pickles are eight characters long, so the JSON stays well formed and the rest of the
  // sealed value is unchanged. If the text were not found, replace would throw instead of letting
  // the test pass unnoticed.
  tampered.replace(tampered.find("gARLKi4="), 8, "gARLKy4=");
  EXPECT_EQ(doc(FromJSON(tampered), 7), asRepr) << "changed pickle";
}

TEST(PythonValues, Payload) {
  auto ok = NotebookPythonCells::decodePythonPayload(FromJSON(
      R"({"vars": {"b": 1, "a": "x"}, "error": "", "state": "c3Q=", "defs": [{"name": "f", "source": "def f(): pass"}]})"));
  ASSERT_TRUE(ok) << ok.error().message();
  ASSERT_EQ(ok.value().vars.size(), 2u);
  // The variables come out sorted by name: the text gives b first, yet a is at index 0.
  EXPECT_EQ(ok.value().vars[0].first, "a");
  EXPECT_EQ(ok.value().state, "c3Q=");
  EXPECT_EQ(ok.value().defs, (std::vector<PythonDef>{{"f", "def f(): pass"}}));
  auto bad = NotebookPythonCells::decodePythonPayload(FromJSON(R"({"error": 5})"));
  ASSERT_FALSE(bad);
  // The wording is that of Go's encoding/json, and it names the field that had the wrong type.
  EXPECT_EQ(bad.error().message(), "json: cannot unmarshal number into Go struct field pythonRunPayload.error of type string");
}

}  // namespace
}  // namespace gonote
