// Files we write, read back by two other Parquet readers (hyparquet and parquet-wasm, through
// oracle/check.mjs): every codec, nulls, strings, timestamps, several row groups and pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "platform/parquet/tests/file_support.h"
#include "platform/parquet/writer.h"

namespace platform::parquet {
namespace {

namespace fs = std::filesystem;
// Writes the same 2500 rows once per codec and has a node script read all the files back. rows
// builds the columns together with a digest, the text the script is expected to print for them,
// and run captures the script's output. The test then looks for the row count, the agreement flag
// and the digest in each output line. Paths are relative to the directory that contains platform/.
const fs::path kOracle = "platform/parquet/oracle";
constexpr int64_t kBaseMillis = 1700000000000;

// Formats in UTC with three millisecond digits: 1700000000001 becomes 2023-11-14T22:13:20.001Z.
// The remainder is used as it is, so ms must not be negative.
std::string isoMillis(int64_t ms) {
  std::time_t secs = std::time_t(ms / 1000);
  std::tm t{};
  gmtime_r(&secs, &t);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &t);
  char out[48];
  snprintf(out, sizeof out, "%s.%03dZ", buf, int(ms % 1000));
  return out;
}

// Row k: n = k (null every 7th), f = k / 2, s = "r" k % 9 (null every 5th), ok = k odd,
// when = base + k ms (nanosecond unit); and the same row as the oracles print it.
std::vector<ColumnValues> rows(size_t n, std::string& digest) {
  ColumnValues a(PhysicalType::Int64), f(PhysicalType::Double), s(PhysicalType::ByteArray), b(PhysicalType::Boolean),
      t(PhysicalType::Int64);
  for (size_t k = 0; k < n; k++) {
    std::string line;
    // Each branch adds to the column and to the text together, so the two can't drift apart.
    if (k % 7 == 3) ColumnBuilder{a}.null(), line += "null";
    else ColumnBuilder{a}.int64(int64_t(k)), line += std::to_string(k);
    ColumnBuilder{f}.float64(double(k) / 2);
    // Integer division plus an optional ".5" avoids trailing zeros: k = 7 gives 3.5 and k = 8
    // gives 4.
    line += "," + std::to_string(k / 2) + (k % 2 ? ".5" : "");
    if (k % 5 == 0) ColumnBuilder{s}.null(), line += ",null";
    else ColumnBuilder{s}.binary("r" + std::to_string(k % 9)), line += ",r" + std::to_string(k % 9);
    ColumnBuilder{b}.boolean(k % 2), line += k % 2 ? ",true" : ",false";
    // Milliseconds to nanoseconds; about 1.7e18, which still fits in an int64.
    ColumnBuilder{t}.int64((kBaseMillis + int64_t(k)) * 1000000);
    line += "," + isoMillis(kBaseMillis + int64_t(k));
    digest += (k ? ";" : "") + line;
  }
  // This order must match the fields list in the test, because the writer pairs columns and fields
  // by index.
  return {a, f, s, b, t};
}

std::string run(const std::string& command) {
  // The deleter closes the pipe and drops the exit status, so a failing script is noticed only
  // through its output.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buf[65536];
  while (size_t n = fread(buf, 1, sizeof buf, p.get())) out.append(buf, n);
  return out;
}

TEST(ParquetOracles, OtherReadersReadWhatWeWrite) {
  if (!fs::exists(kOracle / "node_modules/hyparquet") || std::system("node --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "node or the oracle packages are missing: run scripts/setup.sh";
  std::string digest;
  auto cols = rows(2500, digest);
  std::vector<WriteField> fields = {{"n", PhysicalType::Int64, {}, {}, true},
                                    {"f", PhysicalType::Double, {}, {}, false},
                                    {"s", PhysicalType::ByteArray, LogicalType::string(), ConvertedType::Utf8, true},
                                    {"ok", PhysicalType::Boolean, {}, {}, true},
                                    {"when", PhysicalType::Int64, LogicalType::timestamp(TimeUnit::Nanos, true), {}, true}};
  // Keeps every TempFile alive until the script has run, since its destructor deletes the file.
  std::vector<std::unique_ptr<TempFile>> files;
  std::string args;
  for (Codec c : {Codec::Uncompressed, Codec::Snappy, Codec::Gzip, Codec::Zstd, Codec::Lz4Raw, Codec::Brotli}) {
    files.push_back(std::make_unique<TempFile>());
    WriterOptions opt;
    opt.codec = c;
    opt.pageBytes = 8192;
    FileWriter w(files.back()->fd(), fields, opt);
    // Row groups of 1000, 1000 and 500 rows.
    for (size_t from = 0; from < 2500; from += 1000) ASSERT_EQ(w.writeRowGroup(cols, from, std::min<size_t>(1000, 2500 - from)), "");
    ASSERT_EQ(w.close(), "");
    args += " " + files.back()->path();
  }
  // Standard error is merged in so that a script error appears in the failure message of the line
  // count.
  std::string out = run("node " + (kOracle / "check.mjs").string() + args + " 2>&1");
  size_t lines = 0;
  // Takes only text that ends in a newline; an unfinished last line is not counted.
  for (size_t at = 0, next; (next = out.find('\n', at)) != std::string::npos; at = next + 1) {
    std::string line = out.substr(at, next - at);
    SCOPED_TRACE(line.substr(0, 200));
    lines++;
    EXPECT_NE(line.find("\"rows\":2500"), std::string::npos);
    EXPECT_NE(line.find("\"same\":true"), std::string::npos);
    // The digest can be searched for as it stands because it has no character that JSON would
    // escape.
    EXPECT_NE(line.find("\"hyparquet\":\"" + digest + "\""), std::string::npos);
  }
  // If the script stops early the loop checks few lines or none, so the count has to match as
  // well.
  EXPECT_EQ(lines, files.size()) << out.substr(0, 2000);
}

}  // namespace
}  // namespace platform::parquet
