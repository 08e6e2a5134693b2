// Files we write read back with the same values: every physical type, nulls, every codec,
// many row groups and pages, statistics.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/parquet/reader.h"
#include "platform/parquet/writer.h"
#include "platform/parquet/tests/file_support.h"

namespace platform::parquet {
namespace {

// Writes generated columns with FileWriter into a TempFile and reads them back with FileReader
// through the same descriptor. Each value is a formula of its row number, with i64 null at rows 3,
// 10, 17 and d null at rows 0, 5, 10, while sampleFields describes the same six columns in the
// same order. expectSame compares one row group with its stretch of the source columns. The writer
// has to be closed before the reader opens the file, because close writes the footer. Further
// tests cover statistics, the number of bytes read, a file without rows and the RLE encoding.
std::vector<ColumnValues> sampleColumns(size_t n) {
  ColumnValues b(PhysicalType::Boolean), i32(PhysicalType::Int32), i64(PhysicalType::Int64), f(PhysicalType::Float),
      d(PhysicalType::Double), s(PhysicalType::ByteArray);
  for (size_t r = 0; r < n; r++) {
    ColumnBuilder{b}.boolean(r % 3 == 0);
    ColumnBuilder{i32}.int32(int32_t(r) - 5);
    if (r % 7 == 3) ColumnBuilder{i64}.null();
    else ColumnBuilder{i64}.int64(int64_t(r) * 1000000007LL);
    ColumnBuilder{f}.float32(float(r) / 4);
    if (r % 5 == 0) ColumnBuilder{d}.null();
    else ColumnBuilder{d}.float64(double(r) * 1.5);
    ColumnBuilder{s}.binary("v" + std::to_string(r % 13));
  }
  return {b, i32, i64, f, d, s};
}

// Names, types and order follow sampleColumns, since writeRowGroup matches them by index. Only b
// is required, which covers pages written without definition levels.
std::vector<WriteField> sampleFields() {
  return {{"b", PhysicalType::Boolean, {}, {}, false},
          {"i32", PhysicalType::Int32, {}, {}, true},
          {"i64", PhysicalType::Int64, {}, {}, true},
          {"f", PhysicalType::Float, {}, {}, true},
          {"d", PhysicalType::Double, {}, {}, true},
          {"s", PhysicalType::ByteArray, LogicalType::string(), ConvertedType::Utf8, true}};
}

// Row r of b is compared with row from + r of a, so b can be one row group and a the whole column.
// A failed ASSERT leaves only this function, and the calling test goes on.
void expectSame(const ColumnValues& a, const ColumnValues& b, size_t from) {
  for (size_t r = 0; r < b.rows; r++) {
    SCOPED_TRACE(r);
    ASSERT_EQ(a.isNull(from + r), b.isNull(r));
    // The value slot of a null row carries no meaning, so it is not compared.
    if (b.isNull(r)) continue;
    switch (a.type) {
      case PhysicalType::Boolean: ASSERT_EQ(a.bools[from + r], b.bools[r]); break;
      case PhysicalType::Int32: ASSERT_EQ(a.i32[from + r], b.i32[r]); break;
      case PhysicalType::Int64: ASSERT_EQ(a.i64[from + r], b.i64[r]); break;
      case PhysicalType::Float: ASSERT_EQ(a.f32[from + r], b.f32[r]); break;
      case PhysicalType::Double: ASSERT_EQ(a.f64[from + r], b.f64[r]); break;
      default: ASSERT_EQ(a.binary(from + r), b.binary(r)); break;
    }
  }
}

TEST(ParquetRoundTrip, EveryCodecEveryType) {
  for (Codec codec : {Codec::Uncompressed, Codec::Snappy, Codec::Gzip, Codec::Zstd, Codec::Lz4Raw, Codec::Lz4,
                      Codec::Brotli}) {
    SCOPED_TRACE(std::string(codecName(codec)));
    auto cols = sampleColumns(2500);
    WriterOptions opt;
    opt.codec = codec;
    opt.pageBytes = 4096;  // many pages per chunk
    TempFile file;
    {
      FileWriter w(file.fd(), sampleFields(), opt);
      // Starts at 0, 1000 and 2000; std::min shortens the last group to 500 rows.
      for (size_t from = 0; from < 2500; from += 1000) ASSERT_EQ(w.writeRowGroup(cols, from, std::min<size_t>(1000, 2500 - from)), "");
      ASSERT_EQ(w.close(), "");
    }
    std::string err;
    auto r = FileReader::open(file.fd(), err);
    ASSERT_TRUE(r) << err;
    ASSERT_EQ(r->metadata().numRows, 2500);
    ASSERT_EQ(r->numRowGroups(), 3);
    ASSERT_EQ(r->leaves().size(), 6u);
    for (size_t g = 0; g < 3; g++)
      for (size_t c = 0; c < 6; c++) {
        ColumnValues got;
        ASSERT_TRUE(r->readColumn(g, c, got, err)) << err;
        ASSERT_EQ(got.rows, g < 2 ? 1000u : 500u);
        // Every group before the last has 1000 rows, so group g starts at source row g * 1000.
        expectSame(cols[c], got, g * 1000);
      }
  }
}

TEST(ParquetRoundTrip, StatisticsAndFooterFields) {
  auto cols = sampleColumns(100);
  TempFile file;
  WriterOptions opt;
  opt.createdBy = "go-moxela v0.2.13";
  opt.metadata = {{"k", "v"}};
  FileWriter w(file.fd(), sampleFields(), opt);
  ASSERT_EQ(w.writeRowGroup(cols, 0, 100), "");
  ASSERT_EQ(w.close(), "");
  std::string err;
  auto r = FileReader::open(file.fd(), err);
  ASSERT_TRUE(r) << err;
  const FileMetaData& m = r->metadata();
  EXPECT_EQ(m.createdBy, "go-moxela v0.2.13");
  // The options above leave formatVersion alone, so this checks its default.
  EXPECT_EQ(m.version, 2);
  ASSERT_EQ(m.keyValueMetadata.size(), 1u);
  const Statistics& s = *m.rowGroups[0].columns[2].meta->statistics;
  int64_t lo, hi;
  // The bounds are raw PLAIN bytes in a string; memcpy reads them without relying on alignment.
  memcpy(&lo, s.minValue->data(), 8);
  memcpy(&hi, s.maxValue->data(), 8);
  EXPECT_EQ(lo, 0);
  // Row 99 is not null (99 % 7 is 1), so it supplies the maximum.
  EXPECT_EQ(hi, 99LL * 1000000007LL);
  EXPECT_EQ(*s.nullCount, 14);  // rows 3, 10, ..., 94
  EXPECT_EQ(*m.rowGroups[0].columns[5].meta->statistics->minValue, "v0");
  // The values run from v0 to v12, but bounds follow byte order, where "v12" sorts before "v9".
  EXPECT_EQ(*m.rowGroups[0].columns[5].meta->statistics->maxValue, "v9");
  EXPECT_EQ(r->leaves()[5].element.logical.kind, LogicalType::Kind::String);
}

TEST(ParquetRoundTrip, OneColumnReadTouchesOnlyItsChunks) {
  auto cols = sampleColumns(3000);
  TempFile file;
  FileWriter w(file.fd(), sampleFields(), {});
  for (size_t from = 0; from < 3000; from += 1000) ASSERT_EQ(w.writeRowGroup(cols, from, 1000), "");
  ASSERT_EQ(w.close(), "");
  std::string err;
  auto r = FileReader::open(file.fd(), err);
  ASSERT_TRUE(r) << err;
  // Opening the file has already read the footer, so that count is taken off before the chunks are
  // compared.
  int64_t footer = r->bytesRead(), chunks = 0;
  for (size_t g = 0; g < 3; g++) {
    ColumnValues v;
    ASSERT_TRUE(r->readColumn(g, 4, v, err)) << err;
    chunks += r->metadata().rowGroups[g].columns[4].meta->totalCompressedSize;
  }
  // An exact match is possible because totalCompressedSize includes the page headers as well as
  // the bodies.
  EXPECT_EQ(r->bytesRead() - footer, chunks);
  EXPECT_LT(r->bytesRead(), int64_t(readFileBytes(file.path()).size()) / 3);
}

TEST(ParquetRoundTrip, EmptyFileHasSchemaAndNoRows) {
  TempFile file;
  FileWriter w(file.fd(), sampleFields(), {});
  // With no row group written, close itself has to put the leading magic before the footer.
  ASSERT_EQ(w.close(), "");
  std::string err;
  auto r = FileReader::open(file.fd(), err);
  ASSERT_TRUE(r) << err;
  EXPECT_EQ(r->numRowGroups(), 0);
  EXPECT_EQ(r->leaves().size(), 6u);
}

TEST(ParquetRoundTrip, RleHybridEncodesRunsAndMixes) {
  // 100 ones, 37 alternating values and 20 zeros make long runs with a mixed stretch between them,
  // and a single one ends the input. The 158 values are not a multiple of eight, the size of a
  // bit-packed group, so the incomplete end is tested too.
  std::vector<uint32_t> v;
  for (int i = 0; i < 100; i++) v.push_back(1);
  for (int i = 0; i < 37; i++) v.push_back(uint32_t(i % 2));
  for (int i = 0; i < 20; i++) v.push_back(0);
  v.push_back(1);
  std::string bytes = encodeRle(v.data(), v.size(), 1);
  std::vector<uint32_t> back(v.size());
  RleDecoder(bytes, 1).decode(back.data(), back.size());
  EXPECT_EQ(back, v);
}

}  // namespace
}  // namespace platform::parquet
