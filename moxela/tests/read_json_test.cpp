// Tests of ReadJSON and ReadJSON_File: the accepted shapes, column order, nil rows and the error texts.
#include <gtest/gtest.h>

#include <cmath>

#include "govalue/json.h"
#include "govalue/map.h"
#include "moxela/read.h"
#include "moxela/tests/read_test_support.h"

namespace moxela {
namespace {

using govalue::types::Any;
using testing::makeSlice;
using testing::TempDir;
using testing::typedTable;

// Folds both halves of the result into one text, so a table and an error can share one expected
// column. The error is looked at first because r.first may be null beside it.
std::string outcome(const ReadResult& r) {
  if (!r.second.isNil()) return "error: " + govalue::fmt::toString(r.second) + (r.first ? " (with a table)" : "");
  return typedTable(*r.first);
}

// Decodes a text to the value that JSON gives in memory. EXPECT_TRUE does not stop the test, so a
// bad text is reported and its value is still returned.
Value doc(std::string_view text) {
  auto r = govalue::json::Unmarshal(text);
  EXPECT_TRUE(r.ok()) << text;
  return r.value;
}

// Columns stand in the order in which their keys first appear, and a key missing from a row reads
// nil. An empty object after the first column exists adds a nil row, while one before any column
// leaves no trace: [{}, {"a": 1}] has one row and [{"a": 1}, {}] has two.
TEST(ReadJSON, TextShapes) {
  testing::PlainOutput plain;
  struct Case {
    std::string_view text;
    std::string want;
  } cases[] = {
      {R"([{"a": 1, "b": "x"}, {"b": "y", "c": true}])", "a=[f:1 <nil>] | b=[\"x\" \"y\"] | c=[<nil> bool:true]"},
      {R"({"a": 1})", "a=[f:1]"},
      {"null", ""},
      {"[]", ""},
      {"{}", ""},
      {R"([{}, {"a": 1}])", "a=[f:1]"},
      {R"([{"a": 1}, {}])", "a=[f:1 <nil>]"},
      {R"([{"a": 1}, null])", "a=[f:1 <nil>]"},
      {R"([{"a": [1, 2], "b": {"k": null}}])", "a=[[]interface {}:[1 2]] | b=[map[string]interface {}:map[k:<nil>]]"},
      {R"([{"A": 1, "a": 2}])", "A=[f:1] | a=[f:2]"},
      {"[1, 2]", "error: failed to unmarshal JSON: json: cannot unmarshal number into Go value of type map[string]interface {}"},
      {"5", "error: failed to unmarshal JSON: json: cannot unmarshal number into Go value of type []map[string]interface {}"},
      {"[{", "error: failed to unmarshal JSON: unexpected end of JSON input"},
  };
  // Each text goes in twice, as a string and as a []uint8 with the same bytes, and both must give
  // the same table or the same error.
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(ReadJSON(Value::String(c.text))), c.want) << c.text;
    std::vector<Value> bytes;
    for (char ch : c.text) bytes.push_back(Value::Uint8(uint8_t(ch)));
    EXPECT_EQ(outcome(ReadJSON(makeSlice(govalue::types::Uint8(), bytes))), c.want) << "bytes " << c.text;
  }
}

// ReadJSON has to give the same table for a text as for the objects decoded from it. The texts
// cover what two routes could treat differently: key order within a row, -0 and exponents, escapes
// with a lone surrogate, invalid UTF-8, repeated keys and null rows.
TEST(ReadJSON, TextReadsAsTheDecodedObjectsDo) {
  testing::PlainOutput plain;
  std::string_view texts[] = {
      R"([{"a": 1, "b": 2}, {"b": -0, "a": 1e2}])",
      "[\n\t{\"s\":\"tab\\tq\\\"\\u00e9\\ud83d\\ude00\\ud800x\"}\r\n]",
      "[{\"bad\": \"\xff\xfe\"}]",
      R"([{"a": 1, "a": "later", "b": [1, {"c": null}]}, null, {"b": {"x": [true]}}])",
      R"([{"n": 1E400}])",
      R"([{"n": 1.5}, 3])",
      R"([{}, {"k": 1}, {}])",
  };
  for (std::string_view text : texts) {
    auto decoded = govalue::json::Unmarshal(text);
    std::vector<Value> items;
    // items stays empty when decoding fails or the text is no array. That does no harm for texts
    // ReadJSON rejects, since the loop moves on before items is used.
    if (decoded.ok() && decoded.value.kind() == govalue::Kind::Slice)
      for (int64_t i = 0; i < decoded.value.len(); ++i) items.push_back(decoded.value.index(i));
    std::string viaText = outcome(ReadJSON(Value::String(text)));
    // A rejected text, such as the array whose second element is 3, has no table to compare. It
    // must at least fail for its type and not for its syntax.
    if (viaText.rfind("error", 0) == 0) {
      EXPECT_NE(viaText.find("cannot unmarshal"), std::string::npos) << text;
      continue;
    }
    EXPECT_EQ(viaText, outcome(ReadJSON(makeSlice(Any(), items)))) << text;
  }
  // The last value of a repeated key wins. This is checked by its own expected text because the
  // loop above would also pass if both routes kept the first value.
  EXPECT_EQ(outcome(ReadJSON(Value::String(R"([{"a": 1, "a": "later"}])"))), "a=[\"later\"]");
}

// Values that are not text take several routes, and the error prefix tells which one failed: one
// for an array element, one for the input as a whole, each with a marshal and an unmarshal step.
TEST(ReadJSON, InMemoryValues) {
  testing::PlainOutput plain;
  Value obj = doc(R"({"a": 1})");
  EXPECT_EQ(outcome(ReadJSON(obj)), "a=[f:1]");
  Value maps = makeSlice(govalue::json::anyMapType(), {doc(R"({"a": 1})"), doc(R"({"b": 2})")});
  EXPECT_EQ(outcome(ReadJSON(maps)), "a=[f:1 <nil>] | b=[<nil> f:2]");
  // A nil element is a row of nils, just as null is in a text.
  EXPECT_EQ(outcome(ReadJSON(makeSlice(Any(), {obj, Value()}))), "a=[f:1 <nil>]");
  EXPECT_EQ(outcome(ReadJSON(makeSlice(Any(), {obj, Value::Int(5)}))),
            "error: failed to unmarshal array element: json: cannot unmarshal number into Go value of type map[string]interface {}");
  // NaN fails while the element is being turned into JSON, whereas the 5 above becomes valid JSON
  // and fails when it is read back as an object.
  EXPECT_EQ(outcome(ReadJSON(makeSlice(Any(), {obj, Value::Float64(std::nan(""))}))),
            "error: failed to marshal array element: json: unsupported value: NaN");
  EXPECT_EQ(outcome(ReadJSON(Value())), "error: input data cannot be nil");

  // Records become objects keyed by their JSON field names, as elements of []any and as a typed list.
  const govalue::Type* rec = govalue::structOf({govalue::Field{"Name", govalue::types::String(), "", false, "json:\"name\""},
                                                govalue::Field{"Qty", govalue::types::Int(), "", false, ""}});
  // Builds a record by writing into the words of a fresh zero value: word 0 holds Name and word 1
  // holds Qty. The zero string is destroyed before toWords writes over it; the integer is simply
  // assigned.
  auto record = [&](std::string_view name, int64_t qty) {
    Value v = Value::zero(rec);
    govalue::Word* w = const_cast<govalue::Box*>(v.box())->data();
    govalue::destroyWords(govalue::types::String(), w);
    Value::String(name).toWords(govalue::types::String(), w);
    w[1].i = qty;
    return v;
  };
  // Qty is an int in the record but comes back as f:1, because the value passes through JSON,
  // whose numbers decode to floats. Without a tag the field keeps its own name.
  std::string want = "name=[\"x\" \"y\"] | Qty=[f:1 f:2]";
  EXPECT_EQ(outcome(ReadJSON(makeSlice(Any(), {record("x", 1), record("y", 2)}))), want);
  EXPECT_EQ(outcome(ReadJSON(makeSlice(rec, {record("x", 1), record("y", 2)}))), want);
  EXPECT_EQ(outcome(ReadJSON(record("x", 1))), "name=[\"x\"] | Qty=[f:1]");
  // A typed map goes through its JSON text as one object.
  const govalue::Type* intMap = govalue::mapOf(govalue::types::String(), govalue::types::Int());
  govalue::Ref<govalue::MapObj> m(new govalue::MapObj(intMap));
  // The keys go in as b, a and the columns come out as a, b, since the JSON text of a map has its
  // keys sorted. Each round destroys the key words it filled.
  for (auto [k, v] : {std::pair<const char*, int64_t>{"b", 2}, {"a", 1}}) {
    govalue::Word kw[1];
    Value::String(k).toWords(govalue::types::String(), kw);
    m->insert(kw)->i = v;
    govalue::destroyWords(govalue::types::String(), kw);
  }
  EXPECT_EQ(outcome(ReadJSON(Value::ofObject(intMap, m.get()))), "a=[f:1] | b=[f:2]");
  // A plain number marshals well, so the failure comes from reading 3 back as a list of objects.
  // The NaN below already fails in the first step.
  EXPECT_EQ(outcome(ReadJSON(Value::Int(3))),
            "error: failed to marshal/unmarshal input as JSON: json: cannot unmarshal number into Go value of type "
            "[]map[string]interface {}");
  EXPECT_EQ(outcome(ReadJSON(makeSlice(govalue::types::Float64(), {Value::Float64(std::nan(""))}))),
            "error: failed to marshal input: json: unsupported value: NaN");
}

// A file is stricter than a text: ReadJSON takes {"a": 1} as one row, while ReadJSON_File refuses
// a lone object. A null file gives an empty table and no error.
TEST(ReadJSON, FileHoldsAnArrayOfObjectsOnly) {
  testing::PlainOutput plain;
  TempDir dir;
  EXPECT_EQ(outcome(ReadJSON_File(dir.file("a.json", R"([{"x": "1"}, {"x": 2}])"))), "x=[\"1\" f:2]");
  EXPECT_EQ(outcome(ReadJSON_File(dir.file("n.json", "null"))), "");
  EXPECT_EQ(outcome(ReadJSON_File(dir.file("o.json", R"({"a": 1})"))),
            "error: failed to unmarshal JSON: json: cannot unmarshal object into Go value of type []map[string]interface {}");
  std::string missing = dir.path("none.json");
  // The path appears twice, once from the reader's own prefix and once from the error of opening
  // the file.
  EXPECT_EQ(outcome(ReadJSON_File(missing)),
            "error: failed to read file " + missing + ": open " + missing + ": no such file or directory");
}

}  // namespace
}  // namespace moxela
