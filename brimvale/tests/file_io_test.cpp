// Tests of the workspace's disk helpers: base64, the chunked reader and its progress, streamed copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "brimvale/tests/test_support.h"
#include "brimvale/workspace/file_io.h"

namespace brimvale::workspace {
namespace {

// Covers base64 in both directions, a file reader that reports its progress, and a copy that
// refuses to overwrite its own source. The reader tests that expect success go through
// read_with_reports, which gathers the progress calls into a vector, so their number and values
// can be compared with what the file size calls for.
TEST(Base64, RoundTripsAndRefusesMalformedText) {
  // Lengths 0 to 3 cover each padding case. The last string needs its explicit length of 10,
  // because its leading NUL would otherwise end it at once.
  for (std::string bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                            std::string("\0\xff\x10 binary", 10)}) {
    auto decoded = base64_decode(base64_encode(bytes));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, bytes);
  }
  EXPECT_EQ(base64_encode("foob"), "Zm9vYg==");
  // In turn: a length that is no multiple of four, a character outside the alphabet, a lone digit
  // with too few bits for a byte, padding before the end, and a space.
  for (const char* bad : {"Zm9", "Zm9v!===", "Z===", "Zg==Zg==", "Zm 9v"}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

struct Report {
  std::int64_t read, total;
  bool operator==(const Report&) const = default;
};

// Reports may come from several threads, hence the lock. The callback refers to locals, so it must
// not run after the read returns. A failed read is recorded as a test failure and leaves `out`
// untouched.
std::vector<Report> read_with_reports(const std::filesystem::path& p, std::string* out = nullptr) {
  std::mutex m;
  std::vector<Report> reports;
  auto r = read_file_concurrently(p, [&](std::int64_t a, std::int64_t b) {
    std::lock_guard lock(m);
    reports.push_back({a, b});
  });
  EXPECT_TRUE(r.ok()) << r.error();
  if (out && r.ok()) *out = r.value();
  return reports;
}

TEST(ReadFileConcurrently, ReportsByFileSize) {
  testing::ScratchDir dir;
  const std::int64_t mib = 1024 * 1024;

  testing::write_filled(dir / "empty", 0);
  EXPECT_EQ(read_with_reports(dir / "empty"), (std::vector<Report>{{0, 0}}));

  testing::write_filled(dir / "three", 3 * mib);
  // A file this small gets one closing report and no opening one at 0.
  EXPECT_EQ(read_with_reports(dir / "three"), (std::vector<Report>{{3 * mib, 3 * mib}}));

  // 4 MiB: start, two chunks, final done.
  testing::write_filled(dir / "four", 4 * mib);
  auto four = read_with_reports(dir / "four");
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four.front(), (Report{0, 4 * mib}));
  EXPECT_EQ(four.back(), (Report{4 * mib, 4 * mib}));

  // 10 MiB in five chunks; the chunk reports carry growing totals ending at the size.
  std::string bytes(10 * mib, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  testing::write_text(dir / "ten", bytes);
  std::string got;
  auto ten = read_with_reports(dir / "ten", &got);
  // One opening report, five chunks of 2 MiB and one closing report make seven.
  ASSERT_EQ(ten.size(), 7u);
  EXPECT_EQ(ten.front(), (Report{0, 10 * mib}));
  EXPECT_EQ(ten.back(), (Report{10 * mib, 10 * mib}));
  std::vector<std::int64_t> chunk_totals;
  // Skips the first and last entries; the size itself still appears once, as the last chunk's
  // total.
  for (std::size_t i = 1; i + 1 < ten.size(); ++i) chunk_totals.push_back(ten[i].read);
  // Chunks can report out of order, so only the set of totals is fixed.
  std::sort(chunk_totals.begin(), chunk_totals.end());
  EXPECT_EQ(chunk_totals, (std::vector<std::int64_t>{2 * mib, 4 * mib, 6 * mib, 8 * mib, 10 * mib}));
  EXPECT_TRUE(got == bytes) << "chunks must land at their own offsets";
}

TEST(ReadFileConcurrently, MissingFileFails) {
  testing::ScratchDir dir;
  auto r = read_file_concurrently(dir / "absent", {});
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("No such file"), std::string::npos) << r.error();
}

TEST(StreamCopyFile, CopiesAndRefusesToCopyAFileOntoItself) {
  testing::ScratchDir dir;
  testing::write_text(dir / "src.bin", "payload");
  ASSERT_TRUE(stream_copy_file(dir / "src.bin", dir / "dst.bin").ok());
  EXPECT_EQ(testing::read_text(dir / "dst.bin"), "payload");

  // A hard link is the same file under another name, so comparing paths alone would not catch it.
  std::filesystem::create_hard_link(dir / "src.bin", dir / "link.bin");
  for (const char* same : {"src.bin", "link.bin"}) {
    Status s = stream_copy_file(dir / "src.bin", dir / same);
    EXPECT_FALSE(s.ok()) << same;
    EXPECT_EQ(testing::read_text(dir / "src.bin"), "payload") << "a copy onto itself must not empty the file";
  }
}

}  // namespace
}  // namespace brimvale::workspace
