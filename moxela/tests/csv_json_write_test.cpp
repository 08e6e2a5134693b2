// Tests of ToCSV, ToJSON, ToJSON_Bytes and ToJSON_String: bytes written, keys, number forms and failures.
#include <gtest/gtest.h>

#include <cmath>

#include "govalue/errors.h"
#include "moxela/read.h"
#include "moxela/tests/read_test_support.h"

namespace moxela {
namespace {

using testing::col;
using testing::TempDir;

// A nil error becomes "", so comparing with "" checks for success and prints the message when
// there is one.
std::string errText(const Value& e) { return e.isNil() ? "" : govalue::fmt::toString(e); }

TEST(ToCSV, FlagsRowNamesAndQuoting) {
  TempDir dir;
  // Column y is one cell shorter than x, so the second row ends in an empty field.
  DataTableRef t = NewDataTable({col("x", vals(1, 2)), col("y", vals("a"))});
  t->SetRowNameByIndex(0, "r1");
  std::string p = dir.path("t.csv");
  // The flags stand for row names, column names and the byte order mark, in that order. With row
  // names on, the header starts with an empty field, and the unnamed second row does too, giving
  // ",2,".
  ASSERT_EQ(errText(t->ToCSV(p, true, true, true)), "");
  EXPECT_EQ(TempDir::read(p), "\xEF\xBB\xBF,x,y\nr1,1,a\n,2,\n");

  DataTableRef cells = NewDataTable(
      {col("", {Value::Float64(1e6), Value::Float64(0.1), Value::String("a,b"), Value::String("say \"hi\""),
                Value::String("two\nlines"), Value::String(" lead"), Value(), Value::Bool(true), Value::Int64(-7)})});
  // The unnamed column gives an empty header line. Commas, quotes, line breaks and a leading space
  // each force quoting, while nil is written as an empty field. The float 1e6 appears as 1e+06
  // here, although ToJSON writes it as 1000000.
  ASSERT_EQ(errText(cells->ToCSV(p, false, true, false)), "");
  EXPECT_EQ(TempDir::read(p), "\n1e+06\n0.1\n\"a,b\"\n\"say \"\"hi\"\"\"\n\"two\nlines\"\n\" lead\"\n\ntrue\n-7\n");

  DataTableRef empty = NewDataTable();
  ASSERT_EQ(errText(empty->ToCSV(p, false, false, false)), "");
  EXPECT_EQ(TempDir::read(p), "");
  // What is written reads back to the same table.
  DataTableRef back = ReadCSV_File(p = dir.file("rt.csv", ""), false, false, std::vector<std::string>{"utf-8"}).first;
  // ASSERT stops the test before a null table would be dereferenced below.
  ASSERT_TRUE(back);
  EXPECT_EQ(back->NumCols(), 0);
}

TEST(ToCSV, WriteFailuresAreReturned) {
  TempDir dir;
  DataTableRef t = NewDataTable({col("x", vals(1))});
  std::string bad = dir.path("no/such/dir.csv");
  EXPECT_EQ(errText(t->ToCSV(bad, false, false, false)), "open " + bad + ": no such file or directory");
  // The device takes nothing: the mark fails at once; records fail when the 4096-byte buffer fills.
  EXPECT_EQ(errText(t->ToCSV("/dev/full", false, false, true)), "write /dev/full: no space left on device");
  // Each record "abc" takes 4 bytes with its line feed, so 3000 of them make 12000 bytes and
  // overflow the buffer well before the end.
  std::vector<Value> many(3000, Value::String("abc"));
  DataTableRef big = NewDataTable({col("x", many)});
  EXPECT_EQ(errText(big->ToCSV("/dev/full", false, false, false)), "write /dev/full: no space left on device");
  // A small table is written only by the closing flush; its failure is not lost.
  EXPECT_EQ(errText(t->ToCSV("/dev/full", false, false, false)), "write /dev/full: no space left on device");
}

TEST(ToJSON, LayoutKeysAndNumberForms) {
  testing::PlainOutput plain;
  DataTableRef t = NewDataTable({col("b", {Value::Float64(1e6), Value::Float64(0.1)}),
                                 col("", {Value::String("<&>"), Value::Bool(false)}),
                                 col("a", {Value::Int(3)})});
  // Keys are sorted by byte value, so "B" comes before "a" and "b" whatever the column order. The
  // unnamed second column takes its position letter B as key, and the short column a gives null in
  // the second row.
  EXPECT_EQ(t->ToJSON_String(true),
            "[\n  {\n    \"B\": \"\\u003c\\u0026\\u003e\",\n    \"a\": 3,\n    \"b\": 1000000\n  },\n"
            "  {\n    \"B\": false,\n    \"a\": null,\n    \"b\": 0.1\n  }\n]");
  // With false, the names are ignored and all columns are keyed by position letter, A to C.
  EXPECT_EQ(t->ToJSON_String(false),
            "[\n  {\n    \"A\": 1000000,\n    \"B\": \"\\u003c\\u0026\\u003e\",\n    \"C\": 3\n  },\n"
            "  {\n    \"A\": 0.1,\n    \"B\": false,\n    \"C\": null\n  }\n]");
  EXPECT_EQ(NewDataTable()->ToJSON_String(true), "[]");
  // Nested values follow the indentation of their depth.
  DataTableRef nested = NewDataTable({col("n", {Value::Float64(1e21), Value::Float64(1e-7)})});
  ReadResult fromJSON = ReadJSON(Value::String(R"([{"m": {"k": [1, "x"]}}])"));
  EXPECT_EQ(fromJSON.first->ToJSON_String(true),
            "[\n  {\n    \"m\": {\n      \"k\": [\n        1,\n        \"x\"\n      ]\n    }\n  }\n]");
  // Very large and very small numbers switch to exponent form, and the exponent is written without
  // padding: 1e-7, not 1e-07.
  EXPECT_EQ(nested->ToJSON_String(true), "[\n  {\n    \"n\": 1e+21\n  },\n  {\n    \"n\": 1e-7\n  }\n]");
}

TEST(ToJSON, NaNRefusedWithoutTouchingTheFile) {
  testing::PlainOutput plain;
  TempDir dir;
  // The old content shows whether a failed call has already truncated the file. It survives only
  // if encoding finishes before the file is opened for writing.
  std::string p = dir.file("keep.json", "old");
  DataTableRef t = NewDataTable({col("x", {Value::Float64(std::nan(""))})});
  EXPECT_EQ(errText(t->ToJSON(p, true)), "json: unsupported value: NaN");
  EXPECT_EQ(TempDir::read(p), "old");
  // These two forms return only text, so a failure shows as an empty result and the reason has to
  // be read from Err().
  EXPECT_EQ(t->ToJSON_String(true), "");
  EXPECT_EQ(t->ToJSON_Bytes(true), "");
  ASSERT_TRUE(t->Err());
  EXPECT_EQ(t->Err()->FuncName, "ToJSON_Byte");
  EXPECT_EQ(t->Err()->Message, "json: unsupported value: NaN");

  DataTableRef ok = NewDataTable({col("x", vals(1))});
  // The same path is written again, this time successfully: the old content is replaced
  // completely, with no line feed after the closing bracket.
  ASSERT_EQ(errText(ok->ToJSON(p, true)), "");
  EXPECT_EQ(TempDir::read(p), "[\n  {\n    \"x\": 1\n  }\n]");
  EXPECT_EQ(errText(ok->ToJSON(dir.path("no/dir.json"), true)),
            "open " + dir.path("no/dir.json") + ": no such file or directory");
}

}  // namespace
}  // namespace moxela
