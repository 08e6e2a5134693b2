// The customer-analytics package: calendar time scales, RFM scores and the
// customer activity index, with week, month and year boundaries.
#include <map>
#include <string>
#include <vector>

#include "govalue/time_value.h"
#include "moxela/mkt/mkt.h"
#include "moxela/mkt/time_scale.h"
#include "moxela/tests/stats_test_support.h"

namespace moxela::mkt {
namespace {

using testing::L;
using Mkt = testing::PackageWarnings;
using Strings = std::vector<std::string>;
namespace gt = govalue::gotime;

// Checks the calendar time scales, then the two customer analyses, RFM and the customer activity
// index, that group dates by them. Fixed UTC times feed the scale functions directly, while the
// analyses get small transaction tables whose results are read back by customer. Expected figures
// are small enough to work out by hand from the rows. Reading the package's warnings also empties
// them, so a test must read them at the right point: what is left unread shows up in its next
// check.
Time at(int64_t y, int m, int d, int h = 0, int min = 0) { return gt::Date(y, gt::Month(m), d, h, min, 0, 0, gt::UTC()); }

// The layout is Go's reference date, so this prints year, month and day in the time's own
// location, not converted to UTC.
std::string day(const Time& t) { return t.Format("2006-01-02"); }

TEST(TimeScale, TruncateAndDifferences) {
  // Weeks start on Monday. 2024-06-09 is a Sunday, so it goes back six days to 06-03, while the
  // Monday after it maps to itself.
  EXPECT_EQ(day(truncateTime(at(2024, 6, 9), TimeScaleWeekly)), "2024-06-03");
  EXPECT_EQ(day(truncateTime(at(2024, 6, 10), TimeScaleWeekly)), "2024-06-10");
  // 2021-01-01 is a Friday, so its week starts in the previous year. Truncation must carry over
  // the month and year.
  EXPECT_EQ(day(truncateTime(at(2021, 1, 1), TimeScaleWeekly)), "2020-12-28");
  EXPECT_EQ(truncateTime(at(2024, 3, 2, 1, 30), TimeScaleHourly).Format("2006-01-02 15:04"), "2024-03-02 01:00");
  EXPECT_EQ(day(truncateTime(at(2024, 3, 17), TimeScaleMonthly)), "2024-03-01");
  EXPECT_EQ(day(truncateTime(at(2024, 3, 17), TimeScaleYearly)), "2024-01-01");
  // A point keeps its own location: a Tokyo Monday stays that Monday.
  const gt::Location* tokyo = gt::FixedZone("JST", 9 * 3600);
  // 01:00 in Tokyo is 16:00 on Sunday 06-09 in UTC. Truncating in UTC would give the week of
  // 06-03, so both the date and the +0900 offset are compared.
  Time monday = gt::Date(2024, gt::Month::June, 10, 1, 0, 0, 0, tokyo);
  EXPECT_EQ(truncateTime(monday, TimeScaleWeekly).Format("2006-01-02 -0700"), "2024-06-10 +0900");

  // The difference is signed, later minus earlier, and a row may put the times the other way round
  // to get a negative count.
  struct Case {
    Time later, earlier;
    std::string_view scale;
    int64_t want;
  };
  // What counts is the number of period boundaries between the two times, not the elapsed time. In
  // the first row 2 h 20 min pass, but 01:00 minus 23:00 gives 2 hours; in the second, two minutes
  // around midnight give 1 day. The last row crosses a year end but stays in one Monday-to-Sunday
  // week, so it gives 0.
  const Case cases[] = {
      {at(2024, 3, 2, 1, 30), at(2024, 3, 1, 23, 10), TimeScaleHourly, 2},
      {at(2024, 3, 2, 0, 1), at(2024, 3, 1, 23, 59), TimeScaleDaily, 1},
      {at(2024, 6, 10), at(2024, 6, 9), TimeScaleWeekly, 1},
      {at(2024, 1, 31), at(2023, 12, 1), TimeScaleMonthly, 1},
      {at(2024, 1, 1), at(2023, 12, 31), TimeScaleYearly, 1},
      {at(2023, 12, 31), at(2024, 1, 1), TimeScaleYearly, -1},
      {at(2024, 3, 2), at(2024, 3, 1), "Daily", 1},
      {at(2024, 3, 2, 0, 1), at(2024, 3, 1, 23, 59), "HOURLY", 1},  // any other text is daily
      {at(2025, 1, 5), at(2024, 12, 30), TimeScaleWeekly, 0},
  };
  // The scale and the later day in the message identify the failing row.
  for (const auto& c : cases)
    EXPECT_EQ(calculateTimeDifference(c.later, c.earlier, c.scale), c.want) << c.scale << " " << day(c.later);
  // Daylight saving does not shorten a calendar day.
  const gt::Location* ny = gt::LoadLocation("America/New_York").value;
  // Without time zone data there is no location to test with, so this part is skipped instead of
  // failing.
  if (ny) {
    // Clocks in New York went forward on 2024-03-10, so noon to noon here lasts 47 hours. Dividing
    // by 24 and rounding down would give 1 day instead of 2.
    Time before = gt::Date(2024, gt::Month::March, 9, 12, 0, 0, 0, ny), after = gt::Date(2024, gt::Month::March, 11, 12, 0, 0, 0, ny);
    EXPECT_EQ(dateDiffInDays(after, before), 2);
  }
}

TEST(TimeScale, TradingPeriods) {
  // The weekly form is calendar year, ISO week, ISO week year. The two years differ around New
  // Year: 2024-12-30 lies in week 1 of 2025, and 2021-01-01 in week 53 of 2020.
  EXPECT_EQ(formatTradingPeriod(at(2024, 12, 30), TimeScaleWeekly), "2024-W01-2025");
  EXPECT_EQ(formatTradingPeriod(at(2021, 1, 1), TimeScaleWeekly), "2021-W53-2020");
  EXPECT_EQ(formatTradingPeriod(at(2024, 6, 5), TimeScaleWeekly), "2024-W23-2024");
  EXPECT_EQ(formatTradingPeriod(at(2024, 3, 2, 1, 30), TimeScaleHourly), "2024-03-02-01");
  EXPECT_EQ(formatTradingPeriod(at(2024, 3, 2, 1, 30), TimeScaleDaily), "2024-03-02");
  EXPECT_EQ(formatTradingPeriod(at(2024, 3, 2, 1, 30), TimeScaleMonthly), "2024-03");
  EXPECT_EQ(formatTradingPeriod(at(2024, 3, 2, 1, 30), TimeScaleYearly), "2024");
  // An unknown scale falls back to the daily form, as it does for differences.
  EXPECT_EQ(formatTradingPeriod(at(2024, 3, 2, 1, 30), "weird"), "2024-03-02");
  // The width is a minimum: 7 gets a leading zero, while 12345 keeps its five digits at width 4.
  EXPECT_EQ(padInt(7, 2), "07");
  EXPECT_EQ(padInt(2025, 4), "2025");
  EXPECT_EQ(padInt(12345, 4), "12345");
  // The gaps are 0 and 3 days, and the zero gap is dropped. The result can therefore be shorter
  // than the number of dates minus one.
  EXPECT_EQ(calculateIntervals({at(2024, 1, 1), at(2024, 1, 1), at(2024, 1, 4)}, TimeScaleDaily),
            (std::vector<int64_t>{3}));
  // One date has no neighbour to measure against, so the result is empty.
  EXPECT_TRUE(calculateIntervals({at(2024, 1, 1)}, TimeScaleDaily).empty());
}

// Columns come out in a fixed order, so a test can address them as A, B and C or by the names set
// here. Without amounts the table has two columns, which is what the activity index tests use.
DataTableRef transactions(std::vector<Value> customers, std::vector<Value> dates, std::vector<Value> amounts = {}) {
  auto c = NewDataList(customers), d = NewDataList(dates);
  c->SetName("customer"), d->SetName("date");
  if (amounts.empty()) return NewDataTable({c, d});
  auto a = NewDataList(amounts);
  a->SetName("amount");
  return NewDataTable({c, d, a});
}

// CustomerID -> the row's other cells.
std::map<std::string, std::vector<Value>> byCustomer(const DataTableRef& t) {
  std::map<std::string, std::vector<Value>> out;
  // The first cell becomes the key and is cut off, so index 0 is the first column after
  // CustomerID: R_Score for RFM, MLE for the activity index. A repeated customer would overwrite
  // its earlier row, so the map's size counts distinct customers.
  for (const auto& row : t->To2DSlice()) out[std::string(row[0].str())] = std::vector<Value>(row.begin() + 1, row.end());
  return out;
}

// Dates are counted back from the current UTC day, which keeps the recencies at 0, 10, 20 and 30
// days whenever the test runs.
std::string daysAgo(int n) { return day(Time::Now().UTC().AddDate(0, 0, -n)); }

TEST_F(Mkt, RFMFrequencyAndMoney) {
  // Three rows of one customer, with amounts given as a float, an integer and a numeric text, must
  // come out as a single row.
  auto t = transactions(vals("a", "a", "a"), vals("2024-01-01", "2024-01-01", "2024-01-02"), vals(1.5, 2, "3.5"));
  RFMConfig cfg{.CustomerIDColIndex = "A", .TradingDayColIndex = "B", .AmountColIndex = "C", .NumGroups = 2};
  auto daily = RFM(t.get(), cfg);
  ASSERT_TRUE(daily);
  // The column order matters to the checks below, which pick scores by position: 0 is R, 1 is F, 2
  // is M and 3 is the total.
  EXPECT_EQ(daily->ColNames(), (Strings{"CustomerID", "R_Score", "F_Score", "M_Score", "RFM_Score"}));
  EXPECT_EQ(daily->Size(), (std::pair<int64_t, int64_t>{1, 5}));

  // Four customers with frequencies 1..4 and recencies 0, 10, 20, 30 days: thresholds 2.5 and 15.
  std::vector<Value> cs, ds, as;
  const char* names[] = {"w", "x", "y", "z"};
  // Customer i gets i + 1 purchases on different days. The last pass, k equal to i, is the latest
  // at 10 * i days ago, and each earlier one lies another 100 days back: y has 220, 120 and 20.
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k <= i; ++k) {
      cs.push_back(Value::String(names[i]));
      ds.push_back(Value::String(daysAgo(10 * i + (i - k) * 100)));
      // Each of the i + 1 purchases costs 10 * (i + 1), so y spends 3 * 30 = 90 and z 4 * 40 =
      // 160.
      as.push_back(Value::Int(10 * (i + 1)));
    }
  auto four = transactions(cs, ds, as);
  // This replaces the whole configuration, so the column letters set above are cleared and the
  // columns are found by name alone.
  cfg = {.CustomerIDColName = "customer", .TradingDayColName = "date", .AmountColName = "amount", .NumGroups = 2};
  auto r = byCustomer(RFM(four.get(), cfg));
  ASSERT_EQ(r.size(), 4u);
  // w: recency 0, F 1, M 10; x: recency 10, F 2, M 40; y: 20, 3, 90; z: 30, 4, 160.
  EXPECT_EQ(r["w"][0].toInt(), 2);
  // Recency scores run the other way from the rest: fewer days are better. 0 and 10 lie under the
  // threshold of 15 and score 2, while 20 and 30 score 1.
  EXPECT_EQ(r["x"][0].toInt(), 2);
  EXPECT_EQ(r["y"][0].toInt(), 1);
  EXPECT_EQ(r["z"][0].toInt(), 1);
  // Frequency scores rise with the count: 1 and 2 lie under 2.5 and score 1, while 3 and 4 score
  // 2.
  EXPECT_EQ(r["w"][1].toInt(), 1);
  EXPECT_EQ(r["x"][1].toInt(), 1);
  EXPECT_EQ(r["y"][1].toInt(), 2);
  EXPECT_EQ(r["z"][1].toInt(), 2);
  EXPECT_EQ(r["z"][2].toInt(), 2);
  // The total is the sum of the three scores, 4 for w, not their digits put side by side.
  EXPECT_EQ(r["w"][3].toInt(), 2 + 1 + 1);
  cfg.NumGroups = 3;
  // With three groups each score lies between 1 and 3, so the sum must lie between 3 and 9.
  // Checking the range avoids fixing where the thresholds fall.
  for (const auto& [name, cells] : byCustomer(RFM(four.get(), cfg))) {
    EXPECT_GE(cells[3].toInt(), 3) << name;
    EXPECT_LE(cells[3].toInt(), 9) << name;
  }
  EXPECT_TRUE(warnings("mkt").empty());
}

TEST_F(Mkt, RFMDailyAgainstMonthly) {
  auto t = transactions(vals("a", "a", "a", "b"), vals("2024-01-01", "2024-01-01", "2024-01-02", "2024-02-01"),
                        vals(1, 2, 3, 100));
  RFMConfig cfg{.CustomerIDColIndex = "A", .TradingDayColIndex = "B", .AmountColIndex = "C", .NumGroups = 2};
  // a has 2 daily periods against b's 1, but 1 monthly period like b.
  EXPECT_EQ(byCustomer(RFM(t.get(), cfg))["a"][1].toInt(), 2);
  // Both of a's dates fall in January, so it now ties with b at one period and drops to score 1.
  // With the scale unset, the run above counted days.
  cfg.TimeScale = std::string(TimeScaleMonthly);
  EXPECT_EQ(byCustomer(RFM(t.get(), cfg))["a"][1].toInt(), 1);
}

TEST_F(Mkt, RFMRowsSkippedAndRefusals) {
  // Each row has a different gap: empty customer, nil customer, empty date, nil date, and a date
  // with slashes. Empty texts are skipped silently, but a nil cell is read as the text "<nil>".
  // That makes a valid customer of the second row and an unparsable date, with a warning, of the
  // fourth.
  auto t = transactions({Value::String(""), Value(), Value::String("c"), Value::String("d"), Value::String("e")},
                        {Value::String("2024-01-01"), Value::String("2024-01-02"), Value::String(""), Value(),
                         Value::String("2024/01/05")},
                        vals(1, 2, 3, 4, 5));
  RFMConfig cfg{.CustomerIDColIndex = "A", .TradingDayColIndex = "B", .AmountColIndex = "C", .NumGroups = 2};
  auto r = byCustomer(RFM(t.get(), cfg));
  EXPECT_EQ(r.size(), 1u);
  EXPECT_TRUE(r.count("<nil>"));
  EXPECT_EQ(warnings("mkt"), (Strings{"RFM: Failed to parse date: <nil>, skipping the row",
                                      "RFM: Failed to parse date: 2024/01/05, skipping the row"}));

  auto none = transactions(vals("a"), vals("bad"), vals(1));
  auto empty = RFM(none.get(), cfg);
  ASSERT_TRUE(empty);
  // When no row survives, the result is a real table without rows or columns, not null. Null is
  // kept for refused settings.
  EXPECT_EQ(empty->Size(), (std::pair<int64_t, int64_t>{0, 0}));
  // Drops the warning about the bad date, so that the list compared below holds the refusals
  // alone.
  warnings("mkt");

  // Each copy loses one setting while the others stay valid, so each refusal has a single cause.
  RFMConfig noCustomer = cfg, noDate = cfg, noAmount = cfg, oneGroup = cfg;
  noCustomer.CustomerIDColIndex.clear();
  noDate.TradingDayColIndex.clear();
  noAmount.AmountColIndex.clear();
  oneGroup.NumGroups = 1;
  for (const auto* c : {&noCustomer, &noDate, &noAmount, &oneGroup}) EXPECT_FALSE(RFM(t.get(), *c));
  cfg.NumGroups = 0;
  EXPECT_FALSE(RFM(t.get(), cfg));
  // The messages follow the order of the calls: the four copies first, then the run with 0 groups.
  EXPECT_EQ(warnings("mkt"), (Strings{"RFM: CustomerIDColIndex or CustomerIDColName must be provided, returning nil",
                                      "RFM: TradingDayColIndex or TradingDayColName must be provided, returning nil",
                                      "RFM: AmountColIndex or AmountColName must be provided, returning nil",
                                      "RFM: NumGroups must be at least 2, returning nil",
                                      "RFM: NumGroups must be at least 2, returning nil"}));
}

TEST_F(Mkt, CustomerActivityIndex) {
  // A buys on days 1, 3 and 7, B on days 1, 11 and 21, and C on days 5 and 6. The rows are mixed,
  // so they have to be grouped by customer first.
  auto t = transactions(vals("A", "B", "C", "A", "C", "A", "B", "B"),
                        vals("2024-01-01", "2024-01-01", "2024-01-05", "2024-01-03", "2024-01-06", "2024-01-07",
                             "2024-01-11", "2024-01-21"));
  CAIConfig cfg{.CustomerIDColIndex = "A", .TradingDayColIndex = "B"};
  auto result = CustomerActivityIndex(t.get(), cfg);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ColNames(), (Strings{"CustomerID", "MLE", "WMLE", "CAI"}));
  auto r = byCustomer(result);
  // C is left out because it has two dates and the index needs at least three.
  ASSERT_EQ(r.size(), 2u);
  // A's intervals are 2, 4 and the 14 days from its last purchase to the end date 01-21, so MLE is
  // 20 / 3. WMLE weights them 1, 2 and 3: (2 + 8 + 42) / 6 = 52 / 6. CAI is (MLE - WMLE) / MLE *
  // 100 = -30, negative because the gaps grow.
  EXPECT_NEAR(r["A"][0].toFloat(), 20.0 / 3, 1e-12);
  EXPECT_NEAR(r["A"][1].toFloat(), 52.0 / 6, 1e-12);
  EXPECT_NEAR(r["A"][2].toFloat(), -30, 1e-9);
  // B's last purchase is on the end date, so no third interval arises. Two equal gaps of 10 make
  // both means 10 and the index 0.
  EXPECT_EQ(r["B"][0].toFloat(), 10);
  EXPECT_EQ(r["B"][1].toFloat(), 10);
  EXPECT_EQ(r["B"][2].toFloat(), 0);
  // The package variable runs the same operation.
  EXPECT_EQ(byCustomer(CAI(t.get(), cfg)).size(), 2u);

  // The end date is the last row's time of each customer, not its latest: here 2024-01-03.
  auto reordered = transactions(vals("A", "A", "A"), vals("2024-01-07", "2024-01-01", "2024-01-03"));
  // The purchases are put in time order before measuring. The end date lies before the last
  // purchase, and that backward step must not join the mean: (2 + 4 - 4) / 3 would not be 3.
  auto a = byCustomer(CustomerActivityIndex(reordered.get(), cfg));
  EXPECT_EQ(a["A"][0].toFloat(), 3);  // intervals 2 and 4

  // Same-day purchases count towards the three dates but not as an interval.
  auto sameDay = transactions(vals("A", "A", "A"), vals("2024-01-01", "2024-01-01", "2024-01-04"));
  // The intervals are 0 and 3. Three rows satisfy the minimum, and dropping the 0 keeps the mean
  // at 3 instead of 1.5.
  EXPECT_EQ(byCustomer(CustomerActivityIndex(sameDay.get(), cfg))["A"][0].toFloat(), 3);

  // Monthly scale across a month end: 2024-01-31, 02-01, 03-15 give intervals 1 and 1.
  auto monthly = transactions(vals("M", "M", "M"), vals("2024-01-31", "2024-02-01", "2024-03-15"));
  // One day apart across a month end counts as a full month, just like the 43 days that follow.
  cfg.TimeScale = std::string(TimeScaleMonthly);
  auto m = byCustomer(CustomerActivityIndex(monthly.get(), cfg));
  EXPECT_EQ(m["M"][0].toFloat(), 1);
  EXPECT_EQ(m["M"][2].toFloat(), 0);
  EXPECT_TRUE(warnings("mkt").empty());
}

TEST_F(Mkt, CustomerActivityIndexRowsSkippedAndRefusals) {
  auto when = govalue::timeValue(at(2024, 1, 2));
  // One usable row remains for A. The row with the empty customer is dropped without a warning, so
  // two warnings are expected from three dropped rows.
  auto t = transactions({Value::String("A"), Value::String("A"), Value::String(""), Value::String("A")},
                        {Value::String("2024-01-01"), when, Value::String("2024-01-09"), Value::String("x")});
  CAIConfig cfg{.CustomerIDColName = "customer", .TradingDayColName = "date"};
  auto r = CustomerActivityIndex(t.get(), cfg);
  ASSERT_TRUE(r);  // nobody has three dates: an empty table
  // An empty index result keeps its four columns, unlike the 0 by 0 table that RFM gives.
  EXPECT_EQ(r->Size(), (std::pair<int64_t, int64_t>{0, 4}));
  // Kept in a variable because reading empties the buffer and several checks need the texts.
  Strings w = warnings("mkt");
  ASSERT_EQ(w.size(), 2u);
  // The point in time reads as its default text form, which the date layout does not parse.
  EXPECT_EQ(w[0].rfind("CustomerActivityIndex: Failed to parse trading time '", 0), 0u) << w[0];
  // The time's own text stands between the quotes, so the fixed start and the fixed middle of the
  // message are checked separately.
  EXPECT_NE(w[0].find("' with format '2006-01-02': parsing time"), std::string::npos) << w[0];
  EXPECT_EQ(w[1].rfind("CustomerActivityIndex: Failed to parse trading time 'x'", 0), 0u) << w[1];

  // A missing column setting gives null, whereas unusable rows still gave a table.
  CAIConfig noCustomer{.TradingDayColIndex = "B"}, noDate{.CustomerIDColIndex = "A"};
  EXPECT_FALSE(CustomerActivityIndex(t.get(), noCustomer));
  EXPECT_FALSE(CustomerActivityIndex(t.get(), noDate));
  EXPECT_EQ(warnings("mkt"),
            (Strings{"CustomerActivityIndex: CustomerIDColIndex or CustomerIDColName must be provided, returning nil",
                     "CustomerActivityIndex: TradingDayColIndex or TradingDayColName must be provided, returning nil"}));
}

}  // namespace
}  // namespace moxela::mkt
