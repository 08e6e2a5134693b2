// Displayed texts of number formats, against a committed table from an independent formatter.
#include "platform/xlsx/number_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace platform::xlsx {
namespace {

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> out;
  size_t p = 0;
  for (;;) {
    size_t q = line.find('\t', p);
    out.push_back(line.substr(p, q == std::string::npos ? std::string::npos : q - p));
    if (q == std::string::npos) return out;
    p = q + 1;
  }
}

TEST(NumberFormat, MatchesTheCommittedCaseTable) {
  std::ifstream in("platform/xlsx/tests/data/format_cases.tsv");
  ASSERT_TRUE(in);
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f = splitTabs(line);
    ASSERT_EQ(f.size(), 4u) << line;
    char* end = nullptr;
    double v = std::strtod(f[1].c_str(), &end);
    std::string got = *end ? formatText(f[0], f[1]) : formatNumber(f[0], v, f[2] == "1");
    EXPECT_EQ(got, f[3]) << "format " << f[0] << " value " << f[1];
    ++cases;
  }
  EXPECT_GT(cases, 500);
}

// Where the table's formatter departs from what a spreadsheet shows.
TEST(NumberFormat, SpreadsheetBehaviourBeyondTheTable) {
  struct Case {
    const char* code;
    double value;
    const char* expected;
  } cases[] = {
      {"000.00", 1, "001.00"},
      {"000-00-0000", 123456789, "123-45-6789"},
      {"# ?/?", 0.3, " 2/7"},  // the closest fraction with a one-digit denominator
      {"#", -0.5, "-1"},
      {"[h]:mm", -1, "-1"},  // negative times fall back to General
  };
  for (const Case& c : cases) EXPECT_EQ(formatNumber(c.code, c.value), c.expected) << c.code << " " << c.value;
}

TEST(NumberFormat, BuiltinIdsAndGeneral) {
  EXPECT_EQ(builtinFormatCode(14), "m/d/yy");
  EXPECT_EQ(builtinFormatCode(4), "#,##0.00");
  EXPECT_EQ(builtinFormatCode(999), "General");
  EXPECT_EQ(formatGeneral(1.0 / 3), "0.333333333");
  EXPECT_EQ(formatGeneral(-123456789012.0), "-1.23457E+11");
}

}  // namespace
}  // namespace platform::xlsx
