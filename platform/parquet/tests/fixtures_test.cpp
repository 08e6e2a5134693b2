// Files written by other Parquet writers (oracle/gen.mjs): every codec, v1 and v2 data pages,
// dictionary, PLAIN and DELTA encodings, nulls, timestamps, many row groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/parquet/reader.h"
#include "platform/parquet/tests/file_support.h"

namespace platform::parquet {
namespace {

namespace fs = std::filesystem;
// Checks the reader against files whose 3000 rows follow fixed formulas of the row number, so
// expected values are computed instead of stored. readAll joins the row groups of each leaf column
// into one ColumnValues keyed by path, and the test then compares row i with the formula for i.
// The data path is relative, so the test has to run from the directory that contains platform/.
const std::string kData = "platform/parquet/tests/data/";
const char* kWords[] = {"north", "south", "east", "west"};

// Every column of the whole file, row groups joined.
std::map<std::string, ColumnValues> readAll(const FileReader& r) {
  std::map<std::string, ColumnValues> cols;
  for (size_t c = 0; c < r.leaves().size(); c++) {
    ColumnValues all(*r.leaves()[c].element.type, r.leaves()[c].element.typeLength);
    for (size_t g = 0; g < size_t(r.numRowGroups()); g++) {
      ColumnValues part;
      std::string err;
      // EXPECT rather than ASSERT: the ASSERT macros return without a value, which a function
      // returning a map can't do.
      EXPECT_TRUE(r.readColumn(g, c, part, err)) << r.leaves()[c].path << ": " << err;
      all.appendFrom(part, 0, part.rows);
    }
    cols.emplace(r.leaves()[c].path, std::move(all));
  }
  return cols;
}

TEST(ParquetFixtures, EveryOracleFileReadsTheSameRows) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kData)) {
    // nested_columns is not held to the row formulas below.
    if (entry.path().extension() != ".parquet" || entry.path().stem() == "nested_columns") continue;
    files++;
    SCOPED_TRACE(entry.path().filename().string());
    std::string err;
    auto r = FileReader::openBytes(readFileBytes(entry.path().string()), err);
    ASSERT_TRUE(r) << err;
    ASSERT_EQ(r->metadata().numRows, 3000);
    auto cols = readAll(*r);
    const ColumnValues& id = cols.at("id");
    const ColumnValues& f = cols.at("f");
    const ColumnValues& s = cols.at("s");
    const ColumnValues& b = cols.at("b");
    const ColumnValues& cat = cols.at("cat");
    ASSERT_EQ(id.rows, 3000u);
    for (size_t i = 0; i < 3000; i++) {
      SCOPED_TRACE(i);
      ASSERT_EQ(id.i64[i], int64_t(i));
      ASSERT_EQ(f.f64[i], double(i) * 0.5);
      ASSERT_EQ(s.isNull(i), i % 4 == 0);
      // Row 13 holds "s3" and row 12 is null, so a value shifted by a miscounted null shows up at
      // once.
      if (i % 4) ASSERT_EQ(s.binary(i), "s" + std::to_string(i % 10));
      ASSERT_EQ(bool(b.bools[i]), i % 2 == 0);
      ASSERT_EQ(cat.binary(i), kWords[i % 4]);
    }
    if (!cols.count("ts")) continue;  // the parquet-wasm files have the time and small columns
    const ColumnValues& ts = cols.at("ts");
    const ColumnValues& tsms = cols.at("tsms");
    const ColumnValues& d = cols.at("d");
    const ColumnValues& small = cols.at("small");
    for (size_t i = 0; i < 3000; i++) {
      SCOPED_TRACE(i);
      // Each step is one second plus one nanosecond, so a loss of precision in the low digits
      // changes the value.
      ASSERT_EQ(ts.i64[i], 1700000000000000000LL + int64_t(i) * 1000000001LL);
      ASSERT_EQ(tsms.i64[i], 1700000000000LL + int64_t(i));
      ASSERT_EQ(d.i32[i], int32_t(19000 + i % 400));
      ASSERT_EQ(small.isNull(i), i % 3 == 0);
      // Row 1 gives -49 and row 100 gives -50, so negative values are covered too.
      if (i % 3) ASSERT_EQ(small.i32[i], int32_t(i % 100) - 50);
    }
    const auto& leaves = r->leaves();
    // The result of findLeaf is used directly as an index, so the name must be a column of this
    // file.
    auto leaf = [&](std::string_view name) { return leaves[size_t(r->findLeaf(name))].element.logical; };
    EXPECT_EQ(leaf("ts").kind, LogicalType::Kind::Timestamp);
    EXPECT_EQ(leaf("ts").unit, TimeUnit::Nanos);
    EXPECT_EQ(leaf("tsms").unit, TimeUnit::Millis);
    EXPECT_EQ(leaf("d").kind, LogicalType::Kind::Date);
    EXPECT_EQ(leaf("small").kind, LogicalType::Kind::Integer);
    EXPECT_EQ(leaf("small").bitWidth, 16);
  }
  // Without a lower bound, a directory with no matching files would pass with nothing compared.
  EXPECT_GE(files, 12);
}

}  // namespace
}  // namespace platform::parquet
