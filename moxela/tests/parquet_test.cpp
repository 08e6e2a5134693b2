// The parquet package from C++: reading other writers' files, the column conversions, Write's
// types, row groups and safe replacement, the filter and the rewrite.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

#include "govalue/methods.h"
#include "moxela/bindings/symbols.h"
#include "moxela/parquet/internal.h"
#include "moxela/parquet/parquet.h"
#include "moxela/tests/read_test_support.h"

namespace moxela::parquet {
namespace {

using moxela::testing::col;
using moxela::testing::TempDir;
using moxela::testing::typed;
using moxela::testing::typedTable;

// Runs the parquet package against a prebuilt file and against files the tests write into a
// temporary directory, then compares cells, metadata and error texts. Most calls return a pair
// whose second half is the error, which errText turns into "" on success. Tables are compared as
// text that carries the kind of a value, so the number 8 and the text "8" differ. writeRows gives
// the filter, rewrite and stream tests a table whose cells follow from the row number. The fixture
// must keep its 3000 rows in three row groups, because the tests name exact cells and groups.
const std::string kFixture = std::string(BRIMVALE_SOURCE_DIR) + "/platform/parquet/tests/data/pw_snappy_v1.parquet";

// Comparing this text with "" instead of testing isNil makes a failed assertion print the error's
// message.
std::string errText(const Value& e) { return e.isNil() ? "" : govalue::fmt::toString(e); }

// Columns by letter: the fixture's names are id, f, s, ts, tsms, d, small, b, cat (A to I).
std::string cell(DataTable& t, std::string_view letter, int64_t row) { return typed(t.GetCol(letter)->Get(row)); }

TEST(ParquetRead, OtherWritersFileCellsByType) {
  auto [t, err] = Read(kFixture, {});
  ASSERT_EQ(errText(err), "");
  EXPECT_EQ(t->Size(), std::make_pair(int64_t(3000), int64_t(9)));
  // Row 0: s and small are null; row 58: small holds 8.
  EXPECT_EQ(cell(*t, "A", 57), "int64:57");
  EXPECT_EQ(cell(*t, "B", 57), "f:28.5");
  EXPECT_EQ(cell(*t, "C", 0), "\"\"");  // a null in a text column reads as the empty text
  EXPECT_EQ(cell(*t, "C", 57), "\"s7\"");
  EXPECT_EQ(cell(*t, "G", 0), "<nil>");  // 16-bit integers are not a typed row: nil and text
  EXPECT_EQ(cell(*t, "G", 58), "\"8\"");
  // A date column reads as text in year-month-day form, not as a time.
  EXPECT_EQ(cell(*t, "F", 1), "\"2022-01-09\"");
  EXPECT_EQ(cell(*t, "H", 1), "bool:false");
  // The fraction is a single nanosecond, so a conversion that rounds to microseconds would fail
  // here.
  EXPECT_EQ(cell(*t, "D", 1), "time.Time:2023-11-14 22:13:21.000000001 +0000 UTC");
  // A time zone other than UTC: the instant expressed in UTC.
  EXPECT_EQ(cell(*t, "E", 2), "time.Time:2023-11-14 22:13:20.002 +0000 UTC");
}

TEST(ParquetRead, ColumnsRowGroupsAndErrors) {
  ReadOptions o;
  // The repeated "f" counts once, which leaves two columns, and the request's order wins over the
  // file's: A is f and B is id.
  o.Columns = {"f", "id", "f"};
  // Groups are read in the order listed, so rows 0 to 999 come from group 2 and rows 1000 to 1999
  // from group 0. That is why id 0 is expected at row 1000.
  o.RowGroups = {2, 0};
  auto [t, err] = Read(kFixture, o);
  ASSERT_EQ(errText(err), "");
  EXPECT_EQ(t->Size(), std::make_pair(int64_t(2000), int64_t(2)));
  EXPECT_EQ(cell(*t, "A", 0), "f:1000");
  EXPECT_EQ(cell(*t, "B", 1000), "int64:0");
  struct Case {
    ReadOptions o;
    std::string error;
  } cases[] = {
      {{{"x"}, {}}, "column x not found"},
      {{{}, {3}}, "parquet: row group 3 out of range (the file has 3 row groups)"},
      {{{}, {-1}}, "parquet: row group -1 out of range (the file has 3 row groups)"},
  };
  for (const Case& c : cases) EXPECT_EQ(errText(Read(kFixture, c.o).second), c.error);
  // The group list works as in Read: one of the three groups gives 1000 values, and the list takes
  // the column's name.
  auto [l, lerr] = ReadColumn(kFixture, "cat", {1});
  ASSERT_EQ(errText(lerr), "");
  EXPECT_EQ(l->Len(), 1000);
  EXPECT_EQ(l->GetName(), "cat");
  EXPECT_EQ(errText(Read("/nonexistent/x.parquet", {}).second), "open /nonexistent/x.parquet: no such file or directory");
  // The third argument is asked whether to stop; answering true ends the read with this error even
  // though the file is readable.
  EXPECT_EQ(errText(Read(kFixture, {}, [] { return true; }).second), "context canceled");
}

TEST(ParquetRead, NestedColumnsAreListedAndRefused) {
  const std::string nested = std::string(BRIMVALE_SOURCE_DIR) + "/platform/parquet/tests/data/nested_columns.parquet";
  // Inspect accepts a file that Read refuses, so a caller can list the columns first and then pick
  // the flat ones.
  auto [info, err] = Inspect(nested);
  ASSERT_EQ(errText(err), "");
  std::vector<std::string> leaves;
  for (const ColumnInfo& c : info.Columns) leaves.push_back(c.Name + "/" + c.Repetition);
  // Name holds the last part of the path only: tags.list.element appears as "element" and point.x
  // as "x". The errors below use the full dotted path.
  EXPECT_EQ(leaves, (std::vector<std::string>{"id/optional", "element/optional", "x/optional", "y/optional"}));
  EXPECT_EQ(errText(Read(nested, {}).second),
            "parquet: column tags.list.element is nested; nested columns cannot be read");
  EXPECT_EQ(errText(Read(nested, {{"point.x"}, {}}).second), "parquet: column point.x is nested; nested columns cannot be read");
  // Selecting just the flat column makes the same file readable, since the refusal concerns the
  // requested columns.
  auto [t, ok] = Read(nested, {{"id"}, {}});
  ASSERT_EQ(errText(ok), "");
  EXPECT_EQ(typedTable(*t), "id=[int64:1 int64:2 int64:3]");
}

TEST(ParquetWrite, FieldTypesFromTheFirstValue) {
  TempDir dir;
  std::string p = dir.path("t.parquet");
  // The first value that is not nil decides a column's type and the later ones are converted to
  // it. In n that is 3, so "4" is stored as an integer; in u it is 7, so 2.9 is cut to 2. A column
  // without values becomes text.
  auto t = NewDataTable({col("n", {Value(), Value::Int(3), Value::String("4")}),
                         col("f", {Value::Float32(1.5f), Value::Int(2), Value()}),
                         col("none", {Value(), Value(), Value()}),
                         col("u", {Value::Uint8(7), Value::Float64(2.9), Value()}),
                         col("b", {Value::Bool(true), Value::String("false"), Value::String("")})});
  ASSERT_EQ(errText(Write(*t, p)), "");
  auto [info, err] = Inspect(p);
  ASSERT_EQ(errText(err), "");
  EXPECT_EQ(info.CreatedBy, "go-moxela v0.2.13");
  EXPECT_EQ(info.Version, "v2.6");
  std::vector<std::string> types;
  for (const ColumnInfo& c : info.Columns) types.push_back(c.PhysicalType + "/" + c.Repetition);
  EXPECT_EQ(types, (std::vector<std::string>{"INT64/optional", "DOUBLE/optional", "BYTE_ARRAY/optional",
                                              "INT64/optional", "BOOLEAN/optional"}));
  auto [back, rerr] = Read(p, {});
  ASSERT_EQ(errText(rerr), "");
  // Nil does not survive the round trip in these columns: it comes back as 0, the empty text or
  // false. In b the text "false" reads as true because it is not empty, while "" reads as false.
  EXPECT_EQ(typedTable(*back),
            "n=[int64:0 int64:3 int64:4] | f=[f:1.5 f:2 f:0] | none=[\"\" \"\" \"\"] | u=[int64:7 int64:2 int64:0] | "
            "b=[bool:true bool:true bool:false]");
}

TEST(ParquetWrite, FailedConversionLeavesNoFile) {
  TempDir dir;
  std::string p = dir.path("t.parquet");
  // The 1 makes this an integer column, and "x" cannot be converted to it. The failure arrives as
  // a GoPanic, not as a returned error.
  auto t = NewDataTable({col("n", {Value::Int(1), Value::String("x")})});
  EXPECT_THROW(Write(*t, p), govalue::GoPanic);
  EXPECT_FALSE(std::filesystem::exists(p));
  EXPECT_FALSE(std::filesystem::exists(p + ".tmp"));
}

TEST(ParquetWrite, ExistingTemporaryNameIsNeverClobbered) {
  TempDir dir;
  std::string p = dir.path("t.parquet");
  // This name is the obvious choice for a temporary file, so a writer that took it without looking
  // would destroy the content.
  dir.file("t.parquet.tmp", "someone else's");
  dir.file("t.parquet", "old");
  ASSERT_EQ(errText(Write(*NewDataTable({col("a", {Value::Int(1)})}), p)), "");
  EXPECT_EQ(TempDir::read(p + ".tmp"), "someone else's");
  // Two entries are the target and the foreign file; a third would be a temporary file left behind
  // by Write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("")), {}), 2);
  EXPECT_EQ(Inspect(p).first.NumRows, 1);
  // The rewrite too: its temporary file takes another name and leaves the first alone.
  ASSERT_EQ(errText(ApplyCCL(p, "A = 5")), "");
  EXPECT_EQ(TempDir::read(p + ".tmp"), "someone else's");
  EXPECT_EQ(typedTable(*Read(p, {}).first), "a=[int64:5]");
}

TEST(ParquetWrite, RowGroupsOfAtMostOneMebirow) {
  TempDir dir;
  std::string p = dir.path("big.parquet");
  std::vector<Value> v(2500000, Value::Int(1));
  ASSERT_EQ(errText(Write(*NewDataTable({col("x", v)}), p)), "");
  auto [info, err] = Inspect(p);
  ASSERT_EQ(info.RowGroups.size(), 3u);
  EXPECT_EQ(info.RowGroups[0].NumRows, 1048576);
  EXPECT_EQ(info.RowGroups[1].NumRows, 1048576);
  // The last group takes the remainder: 2500000 - 2 * 1048576 = 402848 rows.
  EXPECT_EQ(info.RowGroups[2].NumRows, 2500000 - 2 * 1048576);
  EXPECT_GT(info.RowGroups[0].TotalCompressedSize, 0);
}

// Row k holds whether k is odd, k itself, k * 0.25 and "r" followed by k; row 3 is true, 3, 0.75,
// "r3". The write is checked with EXPECT because ASSERT needs a function that returns void.
std::string writeRows(TempDir& dir, int n) {
  std::vector<Value> b, i, f, s;
  for (int k = 0; k < n; k++) {
    b.push_back(Value::Bool(k % 2));
    i.push_back(Value::Int(k));
    f.push_back(Value::Float64(k * 0.25));
    s.push_back(Value::String("r" + std::to_string(k)));
  }
  std::string p = dir.path("rows.parquet");
  EXPECT_EQ(errText(Write(*NewDataTable({col("b", b), col("i", i), col("f", f), col("s", s)}), p)), "");
  return p;
}

TEST(ParquetCCL, FilterTruthAndEmptyFiles) {
  TempDir dir;
  std::string p = writeRows(dir, 2500);
  // The row counts follow from writeRows: 2490 to 2499 are 10 rows and half of 2500 are odd. "#"
  // starts again at 0 in each batch, so "# < 5" keeps 5 rows in each of three batches, 15 in all.
  // A text that is not empty counts as true and NIL as false.
  struct Case {
    const char* expr;
    int64_t rows;
  } cases[] = {{"['i'] >= 2490", 10}, {"# < 5", 15}, {"'text'", 2500}, {"NIL", 0}, {"['b']", 1250}};
  for (const Case& c : cases) {
    auto [t, err] = FilterWithCCL(p, c.expr);
    ASSERT_EQ(errText(err), "") << c.expr;
    EXPECT_EQ(t->Size(), std::make_pair(c.rows, int64_t(4))) << c.expr;
  }
  std::string empty = dir.path("empty.parquet");
  ASSERT_EQ(errText(Write(*NewDataTable({col("a", {})}), empty)), "");
  auto [t, err] = FilterWithCCL(empty, "true");
  ASSERT_EQ(errText(err), "");
  // The file has column a but no rows, and the filtered table then has no columns either.
  EXPECT_EQ(t->NumCols(), 0);
  EXPECT_EQ(errText(FilterWithCCL(p, "['nope'] > 1").second),
            "error evaluating CCL at row 0: column name 'nope' not found");
}

TEST(ParquetCCL, FilterSkippingRowGroupsKeepsTheSameRows) {
  TempDir dir;
  std::string p = writeRows(dir, 2500);
  ASSERT_EQ(errText(ApplyCCL(p, "")), "");  // three row groups with statistics
  ASSERT_EQ(Inspect(p).first.RowGroups.size(), 3u);
  // Each pair: a comparison the statistics can judge, and one they cannot, with the same rows.
  struct Case {
    const char* judged;
    // Arithmetic that leaves the value unchanged, such as + 0 or * 1, stands between the column
    // and the comparison.
    const char* unjudged;
    int64_t rows;
  } cases[] = {
      {"['i'] >= 2490", "['i'] + 0 >= 2490", 10},
      {"2490 <= ['i']", "2490 <= ['i'] * 1", 10},
      {"['i'] < 3 || ['i'] > 2497", "['i'] - 0 < 3 || ['i'] > 2497", 5},
      {"['i'] == 1500 && ['f'] > 0", "['i'] == 1500 && ['f'] * 1 > 0", 1},
      {"['f'] < 0", "['f'] * 1 < 0", 0},
  };
  for (const Case& c : cases) {
    auto [a, aerr] = FilterWithCCL(p, c.judged);
    auto [b, berr] = FilterWithCCL(p, c.unjudged);
    ASSERT_EQ(errText(aerr) + errText(berr), "") << c.judged;
    EXPECT_EQ(a->Size().first, c.rows) << c.judged;
    // Comparing whole tables, not just counts, shows up a row group that was skipped although it
    // held matching rows.
    EXPECT_EQ(typedTable(*a), typedTable(*b)) << c.judged;
  }
  // Row positions depend on the batches: «#» is never judged by statistics.
  EXPECT_EQ(FilterWithCCL(p, "# < 5 && ['i'] >= 1500").first->Size().first, 5);
}

TEST(ParquetCCL, RewriteKeepsValuesAndFailsCleanly) {
  TempDir dir;
  std::string p = writeRows(dir, 2500);
  auto before = typedTable(*Read(p, {}).first);
  ASSERT_EQ(errText(ApplyCCL(p, "")), "");
  EXPECT_EQ(typedTable(*Read(p, {}).first), before);
  auto info = Inspect(p).first;
  ASSERT_EQ(info.RowGroups.size(), 3u);
  // The rewrite regroups the rows by thousands: 2500 gives 1000, 1000 and 500.
  EXPECT_EQ(info.RowGroups[2].NumRows, 500);

  std::string bytes = TempDir::read(p);
  // The script must fail after the first batch has passed. UNKNOWNFN is reached once i exceeds
  // 1200, first at i = 1201, which is row 201 of the batch that starts at 1000; the row in the
  // message counts within the batch.
  std::string err = errText(ApplyCCL(p, "NEW('q') = 10 / (['i'] - 1500)\nNEW('z') = IF(['i'] > 1200, UNKNOWNFN(1), 0)"));
  EXPECT_NE(err.find("failed to apply CCL: error evaluating NEW column 'z' at row 201"), std::string::npos) << err;
  // A failure in a later batch must leave the target untouched, byte for byte.
  EXPECT_EQ(TempDir::read(p), bytes);
  EXPECT_FALSE(std::filesystem::exists(p + ".tmp"));

  std::string empty = dir.path("empty.parquet");
  ASSERT_EQ(errText(Write(*NewDataTable({col("a", {})}), empty)), "");
  std::string emptyBytes = TempDir::read(empty);
  // Without rows the script changes nothing, not even the columns: b is not added.
  ASSERT_EQ(errText(ApplyCCL(empty, "NEW('b') = 1")), "");
  EXPECT_EQ(TempDir::read(empty), emptyBytes);
  // rfind with start 0 can match only at the beginning, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(errText(ApplyCCL(p, "A = ")).rfind("failed to compile CCL script: ", 0), 0u);
}

TEST(ParquetStream, BatchesSpanRowGroups) {
  TempDir dir;
  std::string p = writeRows(dir, 2500);
  auto [r, err] = internal::BatchReader::open(p, {}, 600);
  ASSERT_EQ(errText(err), "");
  std::vector<int64_t> sizes;
  internal::RecordBatch b;
  Value e;
  while (r->next(b, e)) sizes.push_back(b.rows);
  // The loop ends when next returns false, so the error is looked at afterwards to tell a normal
  // end from a failure.
  EXPECT_EQ(errText(e), "");
  EXPECT_EQ(sizes, (std::vector<int64_t>{600, 600, 600, 600, 100}));
  // A negative size is refused on opening, before a batch is requested.
  EXPECT_EQ(errText(internal::BatchReader::open(p, {}, -1).second), "parquet: batch size -1 is negative");
}

TEST(ParquetSymbols, TheTableHoldsSevenFunctionsAndFiveTypes) {
  const auto& all = bindings::SymbolNames();
  auto it = std::find_if(all.begin(), all.end(), [](const bindings::PackageInfo& p) { return p.name == "parquet"; });
  // The iterator is dereferenced next, so a missing package has to stop the test here.
  ASSERT_NE(it, all.end());
  std::vector<std::string> names = it->names;
  // Sorting a copy makes the check independent of the order in which the symbols are listed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ApplyCCL", "ColumnInfo", "FileInfo", "FilterWithCCL", "Inspect", "Read",
                                             "ReadColumn", "ReadColumnOptions", "ReadOptions", "RowGroupInfo", "Stream",
                                             "Write"}));
}

}  // namespace
}  // namespace moxela::parquet
