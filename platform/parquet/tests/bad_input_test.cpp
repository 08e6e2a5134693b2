// Damaged and hostile files: a clear error every time, never a crash or an unbounded allocation.
// Ends with a bounded random-mutation run over every fixture.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/parquet/encodings.h"
#include "platform/parquet/reader.h"
#include "platform/parquet/tests/file_support.h"
#include "platform/parquet/thrift_compact.h"
#include "platform/parquet/writer.h"

namespace platform::parquet {
namespace {

// Feeds broken input to the reader at three depths: whole files with damaged bytes, valid files
// whose footer states false sizes, and encoded values passed directly to the decoders. The
// file-level tests start from a small generated file and go through one helper that opens the
// bytes, reads each chunk and returns the first error text. Expected errors are matched by a
// fragment of their message, so rewording a message in the reader can break these tests. The
// random run only asks that reading comes back, with or without an error.
const std::string kData = "platform/parquet/tests/data/";

// Opens the bytes and reads every column chunk; the first error, or "" when all of it read.
std::string readEverything(std::string bytes) {
  std::string err;
  auto r = FileReader::openBytes(std::move(bytes), err);
  if (!r) return err;
  for (size_t g = 0; g < size_t(r->numRowGroups()); g++)
    for (size_t c = 0; c < r->leaves().size(); c++) {
      ColumnValues v;
      if (!r->readColumn(g, c, v, err)) return err;
    }
  return "";
}

// Overwrites four bytes in place, so `at + 4` must not pass the end of the string.
void putU32(std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

std::string smallFile() {
  TempFile f;
  ColumnValues c(PhysicalType::Int64);
  for (int i = 0; i < 100; i++) ColumnBuilder{c}.int64(i);
  FileWriter w(f.fd(), {{"x", PhysicalType::Int64, {}, {}, true}}, {});
  EXPECT_EQ(w.writeRowGroup(std::span<const ColumnValues>(&c, 1), 0, 100), "");
  EXPECT_EQ(w.close(), "");
  // Read back after close() and while the temporary file object still exists.
  return readFileBytes(f.path());
}

TEST(ParquetBadInput, ClearErrors) {
  const std::string good = smallFile();
  // Proves the undamaged file reads fully; otherwise the cases below could fail for a reason
  // unrelated to their damage.
  ASSERT_EQ(readEverything(good), "");
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  std::string badMagic = good;
  // Only the trailing magic changes, so this shows that a correct start of file is not enough.
  badMagic.replace(good.size() - 4, 4, "PAR2");
  std::string hugeFooter = good;
  // The footer length sits 8 bytes before the end. 0x7fffffff is far more than this small file
  // could hold.
  putU32(hugeFooter, good.size() - 8, 0x7fffffff);
  // Drops bytes from the middle but keeps the real length and magic at the end. Which check trips
  // depends on the sizes, so the case expects only the common prefix.
  std::string truncated = good.substr(0, good.size() / 2) + good.substr(good.size() - 8);
  Case cases[] = {
      {"empty", "", "file too small"},
      {"magic only", "PAR1PAR1", "file too small"},
      {"wrong magic", badMagic, "bad magic"},
      {"footer length beyond the file", hugeFooter, "footer length beyond the file"},
      {"truncated", truncated, "parquet: "},
      {"footer of garbage", std::string("PAR1") + std::string(40, '\xff') + "\x28\0\0\0PAR1", "thrift"},
  };
  // A plain literal ends at its first zero byte, so the length field is rebuilt here with an
  // explicit size of 4. 0x28 is 40, matching the forty filler bytes: the file has 52 bytes, 52 -
  // 12 = 40 passes the length check, and the footer decoder gets the garbage.
  cases[5].bytes = std::string("PAR1") + std::string(40, '\xff') + std::string("\x28\0\0\0", 4) + "PAR1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err = readEverything(c.bytes);
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }
}

TEST(ParquetBadInput, LyingDeclaredSizes) {
  // Rewrites the footer of a good file with one field changed.
  const std::string good = smallFile();
  uint32_t footerLen;
  std::memcpy(&footerLen, good.data() + good.size() - 8, 4);
  // Keeps all bytes before the footer, so the page data stays intact and its offsets remain valid.
  std::string body = good.substr(0, good.size() - 8 - footerLen);
  // Each call starts from fresh metadata, and the footer length is recomputed after the change.
  // The file is thus well formed apart from the one false field.
  auto with = [&](auto change) {
    std::string err;
    auto r = FileReader::openBytes(good, err);
    FileMetaData m = r->metadata();
    change(m);
    std::string footer = encodeFileMetaData(m);
    uint32_t n = uint32_t(footer.size());
    return readEverything(body + footer + std::string(reinterpret_cast<char*>(&n), 4) + "PAR1");
  };
  auto meta = [](FileMetaData& m) -> ColumnMetaData& { return *m.rowGroups[0].columns[0].meta; };
  EXPECT_NE(with([&](FileMetaData& m) { meta(m).dataPageOffset = 1 << 30; }).find("outside the file"), std::string::npos);
  // The offset is still good here, so this reaches the length half of the range check.
  EXPECT_NE(with([&](FileMetaData& m) { meta(m).totalCompressedSize = 1LL << 40; }).find("outside the file"), std::string::npos);
  EXPECT_NE(with([&](FileMetaData& m) { meta(m).dataPageOffset = -5; }).find("outside the file"), std::string::npos);
  // Exceeds the limit derived from the chunk's size, so it is refused before any page is decoded.
  EXPECT_NE(with([&](FileMetaData& m) { m.rowGroups[0].numRows = 1LL << 50; }).find("row count too large"), std::string::npos);
  // 200 rows is well below that limit, so decoding begins, delivers the 100 real rows and then
  // finds no more pages.
  EXPECT_NE(with([&](FileMetaData& m) { m.rowGroups[0].numRows = 200; }).find("ends before its rows"), std::string::npos);
  // Caught while opening, unlike the other changes here, which fail when the column is read.
  EXPECT_NE(with([&](FileMetaData& m) { m.rowGroups[0].columns.clear(); }).find("column count"), std::string::npos);
  EXPECT_NE(with([&](FileMetaData& m) { meta(m).codec = Codec::Lzo; }).find("unsupported compression codec LZO"), std::string::npos);
}

TEST(ParquetBadInput, EncodedDataOutOfBounds) {
  // Dictionary index beyond the dictionary.
  ColumnValues dict(PhysicalType::Int64);
  ColumnBuilder{dict}.int64(7);
  ColumnValues out(PhysicalType::Int64);
  uint32_t idx[] = {0, 3};
  // The first byte is the bit width of the indexes. Two bits can express 3, so the data itself is
  // well formed and only the lookup in the one-entry dictionary can fail.
  std::string data = std::string(1, char(2)) + encodeRle(idx, 2, 2);
  try {
    decodeValues(Encoding::RleDictionary, data, 2, out, &dict);
    FAIL() << "no error";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "dictionary index out of range");
  }
  // A dictionary repeating a long text more often than the bound allows.
  ColumnValues bigDict(PhysicalType::ByteArray);
  ColumnBuilder{bigDict}.binary(std::string(1 << 20, 'x'));
  ColumnValues texts(PhysicalType::ByteArray);
  std::vector<uint32_t> zeros(1000000, 0);
  std::string repeat = std::string(1, char(1)) + encodeRle(zeros.data(), zeros.size(), 1);  // a few bytes
  // Makes sure the input really is tiny, so the next check is about expansion: a million copies of
  // 1 MiB against a limit of 2^28 bytes, which 256 copies already fill.
  ASSERT_LT(repeat.size(), 8u);
  EXPECT_THROW(decodeValues(Encoding::RleDictionary, repeat, 1000000, texts, &bigDict, size_t(1) << 28), FormatError);
  // Bit widths above 32, and runs shorter than their count.
  EXPECT_THROW(decodeValues(Encoding::RleDictionary, std::string(1, char(33)) + "\x02\x01", 1, out, &dict), FormatError);
  EXPECT_THROW(RleDecoder("", 40), FormatError);
  uint32_t got[4];
  // Header 4 announces a repeated run of 4 / 2 = 2 values, but four are requested and no bytes
  // follow.
  EXPECT_THROW(RleDecoder(std::string("\x04\x01", 2), 1).decode(got, 4), FormatError);
  // Three bytes cannot hold one 8-byte integer.
  EXPECT_THROW(decodeValues(Encoding::Plain, "abc", 1, out, nullptr), FormatError);
  ColumnValues bin(PhysicalType::ByteArray);
  // The length prefix claims 2,147,483,647 bytes of text while a single byte is there.
  EXPECT_THROW(decodeValues(Encoding::Plain, std::string("\xff\xff\xff\x7f", 4) + "x", 1, bin, nullptr), FormatError);
  // A thrift list claiming more elements than bytes.
  thrift::Reader tr(std::string("\xf9\xff\xff\xff\xff\x0f", 6));
  EXPECT_THROW(tr.list(), FormatError);
}

// Random byte flips, truncations and insertions over every fixture: each must read or fail cleanly.
TEST(ParquetBadInput, RandomMutationsNeverCrash) {
  std::vector<std::string> seeds = {smallFile()};
  for (const char* f : {"pw_snappy_v2.parquet", "pw_delta.parquet", "hyparquet_writer.parquet", "pw_gzip_v1.parquet"})
    seeds.push_back(readFileBytes(kData + f));
  // The fixed seed makes every run apply the same edits, so a failure can be repeated.
  std::mt19937_64 rng(20261217);
  int failures = 0, runs = 0;
  for (int iter = 0; iter < 1500; iter++) {
    // Takes the seeds in turn; with five of them, each is mutated 300 times.
    std::string b = seeds[size_t(iter) % seeds.size()];
    int edits = 1 + int(rng() % 8);
    // Erasing can empty the string, and the modulo below needs a non-zero size.
    for (int e = 0; e < edits && !b.empty(); e++) {
      size_t at = rng() % b.size();
      // Mostly near the end, where the footer and page headers of the last chunks live.
      if (rng() % 2) at = b.size() - 1 - (rng() % std::min<size_t>(b.size(), 600));
      switch (rng() % 4) {
        case 0: b[at] = char(rng()); break;
        case 1: b[at] = char(uint8_t(b[at]) ^ (1u << (rng() % 8))); break;
        // Removes 1 to 16 bytes; erase stops at the end of the string if fewer are left.
        case 2: b.erase(at, 1 + rng() % 16); break;
        case 3: b.insert(at, std::string(1 + rng() % 4, char(rng()))); break;
      }
    }
    // An edit may be harmless or hit unused bytes, so a successful read is acceptable and merely
    // not counted.
    failures += !readEverything(b).empty();
    runs++;
  }
  EXPECT_EQ(runs, 1500);
  // If no mutation caused an error, the edits would not be reaching anything the reader checks.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace platform::parquet
