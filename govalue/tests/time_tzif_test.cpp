// TZif reading on small hand-made files: versions 1 to 3, the footer rule, malformed data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "govalue/time.h"

namespace govalue::gotime {
namespace {

// Writes small TZif files into strings and checks what LoadLocationFromTZData makes of them, so no
// zone files are needed on disk. A TZifBlock holds the tables of one data block; PutBlock turns it
// into bytes and MakeTZif joins header, one or two blocks and the footer. The tests then look up
// instants on either side of the changes, or damage a table or a byte and expect the load to fail.
// The last test hands footer rules straight to EvaluateTZRule without a file around them.
struct ZoneType {
  int32_t offset;
  bool dst;
  // A byte offset into abbrevs, not the number of the name: in "EST\0EDT\0" the name EDT is at 4.
  uint8_t abbrev_index;
};

struct TZifBlock {
  // Runs parallel to indexes: at times[i] the zone becomes types[indexes[i]]. Keep both the same
  // length, since PutBlock writes one count, taken from times.
  std::vector<int64_t> times;
  std::vector<uint8_t> indexes;
  std::vector<ZoneType> types;
  std::string abbrevs;  // NUL-separated
};

void Put32(std::string& out, uint32_t v) {
  // Most significant byte first, as TZif stores numbers: 0x0102 becomes 00 00 01 02.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

// The six counts come first because a reader needs them to find where each table starts and ends.
// With wide set, change times take eight bytes instead of four; the other tables keep their size.
void PutBlock(std::string& out, const TZifBlock& b, bool wide) {
  Put32(out, 0);  // UT/local indicators
  Put32(out, 0);  // standard/wall indicators
  Put32(out, 0);  // leap seconds
  Put32(out, static_cast<uint32_t>(b.times.size()));
  Put32(out, static_cast<uint32_t>(b.types.size()));
  Put32(out, static_cast<uint32_t>(b.abbrevs.size()));
  for (int64_t t : b.times) {
    // The high half goes first. Going through uint64_t keeps the bit pattern of times before 1970,
    // so -1 is written as eight FF bytes.
    if (wide) Put32(out, static_cast<uint32_t>(static_cast<uint64_t>(t) >> 32));
    Put32(out, static_cast<uint32_t>(t));
  }
  for (uint8_t i : b.indexes) out.push_back(static_cast<char>(i));
  for (const ZoneType& z : b.types) {
    // The unsigned cast keeps the two's complement form: -18000 is written as FF FF B9 B0.
    Put32(out, static_cast<uint32_t>(z.offset));
    out.push_back(z.dst ? 1 : 0);
    out.push_back(static_cast<char>(z.abbrev_index));
  }
  out += b.abbrevs;
}

// version 0 writes a version 1 file; '2' and '3' write the 32-bit block, then the 64-bit one
// and the footer.
std::string MakeTZif(char version, const TZifBlock& legacy, const TZifBlock& block, const std::string& footer) {
  std::string out = "TZif";
  out.push_back(version);
  // Fifteen reserved bytes after the magic and the version; with the six counts from PutBlock the
  // header is 44 bytes long.
  out.append(15, '\0');
  PutBlock(out, legacy, false);
  // For version 0 the block and footer arguments are ignored, so callers pass {} and "".
  if (version == 0) return out;
  out += "TZif";
  out.push_back(version);
  out.append(15, '\0');
  PutBlock(out, block, true);
  out += "\n" + footer + "\n";
  return out;
}

// Eastern time with two changes in 2001; the second type is daylight time.
const TZifBlock kEastern{{1000000000, 1010000000}, {1, 0}, {{-18000, false, 0}, {-14400, true, 4}}, std::string("EST\0EDT\0", 8)};
// A decoy 32-bit block: readers of later versions must skip it.
const TZifBlock kDecoy{{}, {}, {{3600, false, 0}}, std::string("XXX\0", 4)};

TEST(TimeTZif, Version1UsesThe32BitBlock) {
  auto loaded = LoadLocationFromTZData("Test/V1", MakeTZif(0, kEastern, {}, ""));
  ASSERT_TRUE(loaded.ok()) << *loaded.error;
  const Location* loc = loaded.value;
  EXPECT_EQ(loc->String(), "Test/V1");
  struct Case {
    int64_t at;
    std::string_view name;
    int offset;
    int64_t start, end;
  };
  // The instants sit on both sides of each change, because a span includes its start and excludes
  // its end. 4000000000 does not fit a signed 32-bit time, and without a footer the last zone
  // still covers it up to kOmega.
  const Case cases[] = {
      // Before the first change: the first standard-time type.
      {999999999, "EST", -18000, kAlpha, 1000000000},
      {1000000000, "EDT", -14400, 1000000000, 1010000000},
      {1009999999, "EDT", -14400, 1000000000, 1010000000},
      {1010000000, "EST", -18000, 1010000000, kOmega},
      {4000000000, "EST", -18000, 1010000000, kOmega},
  };
  for (const Case& c : cases) {
    ZoneSpan span = loc->Lookup(c.at);
    EXPECT_EQ(span.name, c.name) << c.at;
    EXPECT_EQ(span.offset, c.offset) << c.at;
    EXPECT_EQ(span.start, c.start) << c.at;
    EXPECT_EQ(span.end, c.end) << c.at;
  }
}

// Before the first change: zone 0 when no change uses it; otherwise, when the first change
// goes to daylight time, the nearest standard zone listed before that one.
TEST(TimeTZif, ZoneBeforeTheFirstChange) {
  // The explicit length keeps the NULs; without it the string would end after AAA. The names start
  // at 0, 4 and 8.
  const std::string abbrevs("AAA\0BBB\0CCC\0", 12);
  struct Case {
    TZifBlock block;
    std::string_view expected;
  };
  // In the first row zone 0 is in use and the first change goes to daylight zone 2, so the search
  // steps back to zone 1, BBB. In the second the first change goes to a standard zone, which
  // leaves the first standard zone, AAA. In the third no change uses zone 0, so it wins although
  // it is daylight time. In the fourth nothing is listed before daylight zone 0, so the first
  // standard zone is taken, BBB.
  const Case cases[] = {
      {{{1000, 2000}, {2, 0}, {{0, false, 0}, {3600, false, 4}, {7200, true, 8}}, abbrevs}, "BBB"},
      {{{1000, 2000}, {1, 0}, {{0, false, 0}, {3600, false, 4}, {7200, true, 8}}, abbrevs}, "AAA"},
      {{{1000}, {1}, {{7200, true, 8}, {3600, false, 4}}, abbrevs}, "CCC"},
      {{{1000, 2000}, {0, 1}, {{7200, true, 8}, {3600, true, 0}, {0, false, 4}}, abbrevs}, "BBB"},
  };
  for (const Case& c : cases) {
    auto loaded = LoadLocationFromTZData("Test/First", MakeTZif(0, c.block, {}, ""));
    ASSERT_TRUE(loaded.ok()) << *loaded.error;
    EXPECT_EQ(loaded.value->Lookup(999).name, c.expected);
  }
}

TEST(TimeTZif, LaterVersionsUseThe64BitBlockAndTheFooterRule) {
  for (char version : {'2', '3'}) {
    auto loaded = LoadLocationFromTZData("Test/V2", MakeTZif(version, kDecoy, kEastern, "EST5EDT,M3.2.0,M11.1.0"));
    ASSERT_TRUE(loaded.ok()) << *loaded.error;
    const Location* loc = loaded.value;
    // Had the decoy block been read, the name here would be XXX.
    EXPECT_EQ(loc->Lookup(1000000000).name, "EDT");
    // 2030: past the table, so the rule gives daylight time from March 10 to November 3.
    Time july = Date(2030, Month::July, 1, 12, 0, 0, 0, loc);
    EXPECT_EQ(july.Format("2006-01-02 15:04 -0700 MST"), "2030-07-01 12:00 -0400 EDT");
    EXPECT_TRUE(july.IsDST());
    // A rule's change time, 02:00 by default, is wall time in the zone being left: 02:00 EST is
    // 07:00 UTC in March, and 02:00 EDT is 06:00 UTC in November.
    EXPECT_EQ(july.ZoneBounds().start.UTC().Format(RFC3339), "2030-03-10T07:00:00Z");
    EXPECT_EQ(july.ZoneBounds().end.UTC().Format(RFC3339), "2030-11-03T06:00:00Z");
    EXPECT_EQ(Date(2030, Month::December, 1, 12, 0, 0, 0, loc).Format("-0700 MST"), "-0500 EST");
  }
}

TEST(TimeTZif, FooterWithoutDaylightTimeExtendsTheLastZone) {
  auto loaded = LoadLocationFromTZData("Test/Fixed", MakeTZif('2', kDecoy, kEastern, "<+0530>-5:30"));
  ASSERT_TRUE(loaded.ok());
  ZoneSpan span = loaded.value->Lookup(2000000000);
  // The footer's zone replaces the table's EST after the last change. Offsets in rules count
  // westward, so -5:30 means 5 * 3600 + 30 * 60 = 19800 seconds east.
  EXPECT_EQ(span.name, "+0530");
  EXPECT_EQ(span.offset, 19800);
  EXPECT_EQ(span.start, 1010000000);
  EXPECT_EQ(span.end, kOmega);
}

// A footer that does not parse is not a load error; the zone of the last change, EST, then holds
// for later instants.
TEST(TimeTZif, UnreadableFooterFallsBackToTheLastZone) {
  auto loaded = LoadLocationFromTZData("Test/BadRule", MakeTZif('2', kDecoy, kEastern, "E5EDT,M3.2.0"));
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value->Lookup(2000000000).name, "EST");
}

TEST(TimeTZif, MalformedFilesAreRejected) {
  const std::string good = MakeTZif('2', kDecoy, kEastern, "EST5EDT,M3.2.0,M11.1.0");
  // Index of the newline that ends the 64-bit block. A cut there would leave both blocks whole, so
  // the loop below stops short of it.
  const size_t footer_start = good.rfind("\nEST5EDT");
  // Every cut before the footer loses data.
  for (size_t cut = 0; cut < footer_start; cut += 7) {
    auto loaded = LoadLocationFromTZData("Cut", good.substr(0, cut));
    ASSERT_FALSE(loaded.ok()) << "cut at " << cut;
    EXPECT_EQ(*loaded.error, "malformed time zone information");
  }
  TZifBlock bad_abbrev = kEastern;
  // The names take 8 bytes, so 8 is the first offset past their end.
  bad_abbrev.types[1].abbrev_index = 8;
  TZifBlock bad_index = kEastern;
  // Two types exist, so 2 is the first index without one.
  bad_index.indexes[0] = 2;
  TZifBlock no_zones{{}, {}, {}, ""};
  for (const TZifBlock& block : {bad_abbrev, bad_index, no_zones}) {
    EXPECT_FALSE(LoadLocationFromTZData("Bad", MakeTZif(0, block, {}, "")).ok());
  }
  std::string bad_version = good;
  // Byte 4 is the version, right behind the four magic bytes; the second header keeps its '2'.
  bad_version[4] = '4';
  EXPECT_FALSE(LoadLocationFromTZData("Bad", bad_version).ok());
}

// Rules as the footers of real files write them, evaluated on their own.
TEST(TimeTZif, RuleEvaluation) {
  struct Case {
    std::string_view rule;
    int64_t at;  // Unix seconds
    std::string_view name;
    int offset;
    bool dst;
  };
  // A daylight name without its own offset is one hour ahead of standard time: EST5EDT gives
  // -18000 + 3600 = -14400. J60 is always March 1, since J days skip February 29, while a plain 59
  // counts from zero and is March 1 only in common years such as 2030.
  const Case cases[] = {
      {"EST5EDT,M3.2.0,M11.1.0", 1909000000, "EDT", -14400, true},              // 2030-06-30
      {"EST5EDT", 1909000000, "EDT", -14400, true},                             // default US rule
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1900000000, "CET", 3600, false},           // 2030-03-17
      {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", 1909000000, "-02", -7200, true},     // Nuuk, negative times
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1909000000, "AEST", 36000, false},       // southern winter
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1893456000, "AEDT", 39600, true},        // southern summer
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 1893456000, "+11", 39600, true},  // Lord Howe
      {"XXX3YYY,J60/25,300", 1897344000, "XXX", -10800, false},               // 2030-02-15
      {"XXX3YYY,59,300", 1900000000, "YYY", -7200, true},                      // 2030-03-17
  };
  for (const Case& c : cases) {
    auto span = EvaluateTZRule(c.rule, 0, c.at);
    ASSERT_TRUE(span.has_value()) << c.rule;
    EXPECT_EQ(span->name, c.name) << c.rule;
    EXPECT_EQ(span->offset, c.offset) << c.rule;
    EXPECT_EQ(span->is_dst, c.dst) << c.rule;
    EXPECT_LE(span->start, c.at) << c.rule;
    EXPECT_GT(span->end, c.at) << c.rule;
  }
  // These cover an empty rule, a name that is too short, a missing offset, a month rule without
  // its weekday, month 13, a wrong separator, trailing text and an unclosed quoted name. None may
  // yield a partial result.
  for (std::string_view bad : {"", "E5", "EST", "EST5EDT,M3.2", "EST5EDT,M13.1.0,M11.1.0", "EST5EDT;M3.2.0",
                               "EST5EDT,M3.2.0,M11.1.0x", "<EST5"}) {
    EXPECT_FALSE(EvaluateTZRule(bad, 0, 1900000000).has_value()) << bad;
  }
}

}  // namespace
}  // namespace govalue::gotime
