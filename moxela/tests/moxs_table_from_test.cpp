// Tests of the table shorthand's constructor: every source kind, refusals, file sources, column letters.
#include "moxela/utils.h"
#include "moxs_test_support.h"

namespace moxela::testing {
namespace {

using moxs::Name;
using moxs::tableOf;
namespace dt = moxs::dt;

// Checks how the table shorthand's constructor turns a source into a table. Helpers build the
// sources as dynamic Go values: slices, maps, lists, and records for CSV, JSON and Excel input.
// Most tests put them into rows of cases, and a shared fixture runs each through From and Of and
// compares the table's text and the log. Sources with failure messages that vary, and the copying
// of lists, are checked by hand. The last test covers the conversion from column numbers to
// letters.
const govalue::Type* anyT() { return govalue::types::Any(); }
Value anys(std::vector<Value> vs) { return makeSlice(anyT(), vs); }
// The element type is written out, so the value is a slice of slices even when no rows are given;
// the refusal of empty input relies on that.
Value table2D(std::vector<Value> rows) { return makeSlice(govalue::sliceOf(anyT()), rows); }

// A record of the type with its fields.
Value record(const govalue::Type* t, std::vector<Value> fields) { return moxs::makeRecord(t, fields); }

// The library's list interface as DLs names it.
const govalue::Type* listInterface() {
  // Built once, so repeated calls return the same type object.
  static const govalue::Type* t = govalue::newNamed("IDataList", "moxela", "moxela", govalue::interfaceOf({}));
  return t;
}

// The label in "what" is used in failure messages alone, so a failing case can be found in its
// list.
struct FromCase {
  std::string what;
  Value source;
  std::string want;                 // tableText of the result
  std::vector<std::string> logged;  // error-buffer records
};

class TableFromTest : public ShorthandTest {
 protected:
  // The log is compared for From. Of must give the same table from the same source, which also
  // shows that the first call did not use the source up.
  void expectCases(const std::vector<FromCase>& cases) {
    for (const auto& c : cases) {
      EXPECT_EQ(tableText(tableOf(dt::From(c.source))), c.want) << c.what;
      EXPECT_EQ(logged(), c.logged) << c.what;
      EXPECT_EQ(tableText(tableOf(dt::Of(c.source))), c.want) << c.what;
      // Discards what Of logged; a refused source would otherwise leave its record for the next
      // case.
      logged();
    }
  }
};

const std::string kRefusedMap = "[FATAL] DT.From: got unexpected type map[interface {}]interface {}";

TEST_F(TableFromTest, ListsAndTwoDimensionalLists) {
  DataListRef x1 = col("x", vals(1, 2)), x2 = col("x", vals(3)), plain = col("", vals(5));
  // The typed string slices show that two-dimensional input is not limited to slices of any.
  Value strings2D = makeSlice(govalue::sliceOf(govalue::types::String()),
                              {makeSlice(govalue::types::String(), vals("a", "b"))});
  // Inner slices are rows, so (1, a) and (2, b) become the columns 1, 2 and a, b. Nil gives no
  // table silently, but two-dimensional input without rows or with an empty first row is refused
  // with a record. A repeated name gets a suffix, and the shorter list is filled with nil.
  expectCases({
      {"nil", Value(), "no table", {}},
      {"2D any", table2D({anys(vals(1, "a")), anys(vals(2, "b"))}), "=[int:1 int:2] | =[\"a\" \"b\"]", {}},
      {"2D string", strings2D, "=[\"a\"] | =[\"b\"]", {}},
      {"2D without rows", table2D({}), "no table", {"[FATAL] DT.From: input data cannot be empty"}},
      {"2D empty first row", table2D({anys({})}), "no table", {"[FATAL] DT.From: first row cannot be empty"}},
      {"list", dataListValue(x1), "x=[int:1 int:2]", {}},
      {"list shorthand", moxs::newListShorthand(plain), "=[int:5]", {}},
      {"lists named alike", makeSlice(dataListType(), {dataListValue(x1), dataListValue(x2)}),
       "x=[int:1 int:2] | x_1=[int:3 <nil>]", {}},
      {"unnamed lists", makeSlice(dataListType(), {dataListValue(plain), dataListValue(plain)}),
       "=[int:5] | =[int:5]", {}},
  });
}

TEST_F(TableFromTest, RefusedKinds) {
  // A finished table is refused here, although UseDT accepts one.
  Value table = dataTableValue(NewDataTable({col("", vals(1))}));
  Value shorthandValue = moxs::makeRecord(moxs::dlType(), std::vector<Value>{dataListValue(col("", vals(1)))});
  // The slice is empty, yet the message names its type: the kind is refused before the contents
  // matter.
  Value lists2D = makeSlice(govalue::sliceOf(dataListType()), {});
  Value textMap = makeMap(govalue::mapOf(govalue::types::String(), govalue::types::String()), {});
  expectCases({
      {"1D list", anys(vals(1, 2)), "no table", {"[FATAL] DT.From: got unexpected type []interface {}"}},
      {"table", table, "no table", {"[FATAL] DT.From: got unexpected type *moxela.DataTable"}},
      {"shorthand value", shorthandValue, "no table", {"[FATAL] DT.From: got unexpected type moxs.dl"}},
      {"2D of lists", lists2D, "no table", {"[FATAL] DT.From: got unexpected type [][]*moxela.DataList"}},
      {"map of texts", textMap, "no table", {"[FATAL] DT.From: got unexpected type map[string]string"}},
  });
}

TEST_F(TableFromTest, RowAndColumnMaps) {
  Value i = Value::Int(0), j = Value::Int(1);
  // The keys of one map must be of one kind: int positions, letters in either case, or name
  // markers. A mixed map or an int64 key is refused, but the result is an empty table, not a
  // missing one. In a list of rows the refused row is left out and the others stay. Key -1 adds a
  // column but stores no value. For a column map, name markers become row names.
  expectCases({
      {"int keys", row({{i, vals(1)[0]}, {j, vals(2)[0]}}), "=[int:1] | =[int:2]", {}},
      {"letter keys", row({{Value::String("A"), Value::Int(1)}, {Value::String("B"), Value::Int(2)}}),
       "=[int:1] | =[int:2]", {}},
      {"lower-case letters", row({{Value::String("b"), Value::Int(2)}, {Value::String("a"), Value::Int(1)}}),
       "=[int:1] | =[int:2]", {}},
      {"name key", row({{Name("price"), Value::Float64(1.5)}}), "price=[f:1.5]", {}},
      {"mixed keys", row({{i, Value::Int(1)}, {Value::String("B"), Value::Int(2)}}), "", {kRefusedMap}},
      {"int64 key", row({{Value::Int64(0), Value::Int(1)}}), "", {kRefusedMap}},
      {"empty row", row({}), "", {}},
      {"negative key", row({{Value::Int(-1), Value::Int(5)}}), "=[<nil>]", {}},
      {"rows by name",
       makeSlice(moxs::RowType(), {row({{Name("a"), Value::Int(1)}}), row({{Name("b"), Value::Int(2)}})}),
       "a=[int:1 <nil>] | b=[<nil> int:2]", {}},
      {"rows, one refused",
       makeSlice(moxs::RowType(), {row({{i, Value::Int(1)}, {Name("b"), Value::Int(2)}}), row({{i, Value::Int(3)}})}),
       "=[int:3]", {kRefusedMap}},
      {"col by position", colMap({{i, Value::Int(7)}, {j, Value::Int(8)}, {Value::Int(2), Value::Int(9)}}),
       "=[int:7 int:8 int:9]", {}},
      {"col by row name", colMap({{Name("x"), Value::Int(1)}, {Name("y"), Value::Int(2)}}),
       "=[int:1 int:2] / rows: x,y", {}},
      {"cols", makeSlice(moxs::ColType(), {colMap({{i, Value::Int(1)}, {j, Value::Int(2)}}), colMap({{i, Value::Int(3)}})}),
       "=[int:1 int:2] | =[int:3 <nil>]", {}},
      {"text map", makeMap(govalue::mapOf(govalue::types::String(), anyT()), {{Value::String("A"), Value::Int(1)},
                                                                               {Value::String("B"), Value::Int(2)}}),
       "=[int:1] | =[int:2]", {}},
      {"int map", makeMap(govalue::mapOf(govalue::types::Int(), anyT()), {{j, Value::Int(2)}, {i, Value::Int(1)}}),
       "=[int:1] | =[int:2]", {}},
  });
}

TEST_F(TableFromTest, DLsCopyTheValues) {
  DataListRef source = col("v", vals(1, 2));
  // The slice mixes a plain list and a list shorthand, and both must be accepted as elements.
  Value dls = makeSlice(listInterface(), {dataListValue(source), moxs::newListShorthand(col("", vals(3)))});
  DataTableRef copied = tableOf(dt::From(dls));
  // The source changes after the table is built. The table must still show 1, so the values were
  // copied and not shared.
  source->Update(0, Value::Int(9));
  EXPECT_EQ(tableText(copied), "v=[int:1 int:2] | =[int:3 <nil>]");
  EXPECT_TRUE(logged().empty());
}

TEST_F(TableFromTest, FileSources) {
  // The directory object must outlive the reads, since the sources carry paths and the files are
  // opened inside From.
  TempDir dir;
  std::string csvPath = dir.file("t.csv", "n,v\nx,1\ny,2\n");
  std::string jsonPath = dir.file("t.json", R"([{"n":"file"}])");
  // The options go by position: first whether the first column gives row names, then whether the
  // first row gives column names.
  auto csvOpts = [](bool rowNames, bool colNames) {
    return record(moxs::CSV_inOptsType(), {Value::Bool(rowNames), Value::Bool(colNames)});
  };
  auto csv = [](std::string path, std::string text, Value opts) {
    return record(moxs::CSVType(), {Value::String(path), Value::String(text), opts});
  };
  auto json = [](std::string path, std::string bytes) {
    // The text is turned into a byte slice because the record's second field holds bytes, not a
    // string.
    return record(moxs::JSONType(), {Value::String(path),
                                     makeSlice(govalue::types::Uint8(), [&] {
                                       std::vector<Value> bs;
                                       // Going through unsigned char keeps bytes above 127
                                       // positive where plain char is signed.
                                       for (unsigned char b : bytes) bs.push_back(Value::Uint8(b));
                                       return bs;
                                     }())});
  };
  Value missing = csv(dir.path("none.csv"), "", csvOpts(false, false));
  // When both a path and inline contents are given, the file wins; the inline contents differ, so
  // a mix-up would show. CSV numbers arrive as floats. A single JSON object counts as one row.
  expectCases({
      {"csv file over text", csv(csvPath, "a\n", csvOpts(true, true)), "v=[f:1 f:2] / rows: x,y", {}},
      {"csv text", csv("", "1,a\n2,b\n", csvOpts(false, false)), "=[f:1 f:2] | =[\"a\" \"b\"]", {}},
      {"json file over bytes", json(jsonPath, R"([{"n":"bytes"}])"), "n=[\"file\"]", {}},
      {"json bytes", json("", R"({"n":"bytes"})"), "n=[\"bytes\"]", {}},
  });
  EXPECT_EQ(tableText(tableOf(dt::From(missing))), "no table");
  auto failed = logged();
  ASSERT_EQ(failed.size(), 1u);
  // Just the start is compared, because the rest describes the failed file access.
  EXPECT_EQ(failed[0].rfind("[FATAL] DT.From: ", 0), 0u) << failed[0];
}

TEST_F(TableFromTest, ExcelSourceReportsItsFailures) {
  // The record gets a path and a sheet but no options, which is enough to reach the path check.
  Value noPath = record(moxs::ExcelType(), {Value::String(""), Value::String("Sheet1")});
  EXPECT_EQ(tableText(tableOf(dt::From(noPath))), "no table");
  auto got = logged();
  // An empty path is reported, and the attempt to open it then fails with a record of its own.
  // That is why "file : " has nothing between the words and the colon.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "[FATAL] DT.From: Excel FilePath cannot be empty");
  EXPECT_EQ(got[1].rfind("[FATAL] DT.From: failed to open Excel file : ", 0), 0u) << got[1];
}

TEST_F(TableFromTest, ExcelSourceReadsTheSheet) {
  auto excel = [](std::string sheet, bool rowNames, bool colNames) {
    // The path is relative, so the test has to run from the directory that contains moxela.
    return record(moxs::ExcelType(), {Value::String("moxela/tests/data/excel_reader.xlsx"), Value::String(sheet),
                                      record(moxs::Excel_inOptsType(), {Value::Bool(rowNames), Value::Bool(colNames)})});
  };
  // Cells come back as the text a sheet displays, so a number may read "1,234.50". A repeated
  // heading gets a suffix, and an empty heading leaves the column unnamed.
  expectCases({
      {"names from both", excel("both", true, true), "x=[\"1\" \"3\"] | y=[\"2\" \"4\"] / rows: r1,r2", {}},
      {"displayed numbers", excel("dup", false, true), "k=[\"1\"] | k_1=[\"1,234.50\"] | =[\"x\"] | z=[\"y\"]", {}},
  });
}

TEST(ShorthandColumnLetters, NumberToColIndex) {
  // Letters have no zero digit, so Z at 25 is followed by AA at 26. One- and two-letter names
  // cover 26 + 676 = 702 columns, which puts ZZ at 701 and AAA at 702. Negative numbers give an
  // empty text and are left out of the round trip below, which goes up to 18277, the last
  // three-letter name.
  std::vector<std::pair<int64_t, std::string>> cases = {{0, "A"},   {25, "Z"},   {26, "AA"},  {27, "AB"},
                                                        {51, "AZ"}, {52, "BA"},  {701, "ZZ"}, {702, "AAA"},
                                                        {-1, ""},   {-26, ""}};
  for (const auto& [n, want] : cases) EXPECT_EQ(moxs::numberToColIndex(n), want) << n;
  // The inverse of the library's letter parser.
  for (int64_t n : {0, 25, 26, 701, 702, 18277}) EXPECT_EQ(ParseColIndex(moxs::numberToColIndex(n)).first, n);
}

}  // namespace
}  // namespace moxela::testing
