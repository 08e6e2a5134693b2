// Tests of the list statistics, transforms, sorting and the value helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "govalue/fmt.h"
#include "govalue/time_value.h"
#include "moxela/error_buffer.h"
#include "moxela/internal/sort.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/tests/test_support.h"
#include "moxela/utils.h"

namespace moxela {
namespace {

using testing::kNaN;
using testing::lastWarning;

TEST(Statistics, TableOfResults) {
  // Quartiles interpolate at position (n + 1) * q / 4: for 1 2 3 4 the first lies at 1.25, giving
  // 1.25, and the third at 3.75. MAD averages distances from the median: around 3 they are 2, 1,
  // 0, 1, 97, and 101 / 5 = 20.2. The weighted mean is (1 + 2 + 6) / 4 = 2.25. GMean skips 0 and
  // -1 and takes the root of 2 * 8.
  const testing::ListNumberCase cases[] = {
      {vals(1, "a", 2), [](DataList& l) { return l.Sum(); }, 3, "Element a cannot be converted to float64, skipping."},
      {vals(1, 2, 3, 4), [](DataList& l) { return l.Quartile(1); }, 1.25, ""},
      {vals(1, 2, 3, 4), [](DataList& l) { return l.Quartile(3); }, 3.75, ""},
      {vals(1, 2, 3, 4), [](DataList& l) { return l.IQR(); }, 2.5, ""},
      {vals(7), [](DataList& l) { return l.Quartile(1); }, 7, ""},
      {vals(1, 2, 3, 4), [](DataList& l) { return l.Percentile(50); }, 2.5, ""},
      {vals(1, 2, 3, 4), [](DataList& l) { return l.Percentile(100); }, 4, ""},
      {vals(3, 1, 2), [](DataList& l) { return l.Median(); }, 2, ""},
      {vals(4, 1, 3, 2), [](DataList& l) { return l.Median(); }, 2.5, ""},
      {vals(2, 8, 0, -1), [](DataList& l) { return l.GMean(); }, 4, "Non-positive value encountered, skipping"},
      {vals(1, 2, 3, 4, 100), [](DataList& l) { return l.MAD(); }, 20.2, ""},
      {vals(3, 9, 1), [](DataList& l) { return l.Range(); }, 8, ""},
      {vals(1.0), [](DataList& l) { return l.VarP(); }, 0, ""},
      {vals(1, 2, 3), [](DataList& l) { return l.WeightedMean(dataListValue(NewDataList(vals(1, 1, 2)))); }, 2.25, ""},
      {vals(1, 2, 3, 4), [](DataList& l) { return l.Quartile(4); }, NAN, "Invalid quartile value"},
      {vals(1, 2), [](DataList& l) { return l.Percentile(NAN); }, NAN, "Invalid percentile value"},
      {vals(1.0), [](DataList& l) { return l.Stdev(); }, NAN, "Variance calculation failed"},
      {vals("a", "b"), [](DataList& l) { return l.Mean(); }, NAN, "No elements could be converted to float64"},
      {vals(1, 2, 3), [](DataList& l) { return l.WeightedMean(dataListValue(NewDataList(vals(0, 0, 0)))); }, NAN,
       "Total weight is zero, returning NaN"},
      {vals(1, 2, 3), [](DataList& l) { return l.WeightedMean(dataListValue(NewDataList(vals(1, 1)))); }, NAN,
       "Weights length does not match data length"},
  };
  testing::ExpectListNumbers(cases);
  // Max depends on where the NaN stands. In front it is kept, because no later number compares
  // greater than it; further back it does not replace the current maximum.
  auto maxNaN = NewDataList({kNaN, Value::Int(1), Value::Int(2)});
  EXPECT_TRUE(std::isnan(maxNaN->Max()));
  EXPECT_EQ(NewDataList({Value::Int(1), kNaN, Value::Int(2)})->Max(), 2);
}

TEST(Statistics, GMeanDoesNotOverflow) {
  // Multiplying 400 such values would overflow to infinity, and the tiny ones below would
  // underflow to zero, so a plain product followed by a root cannot pass. The tolerance is one
  // part in 10^12.
  std::vector<Value> big(400, Value::Float64(1e300));
  EXPECT_NEAR(NewDataList(big)->GMean(), 1e300, 1e288);
  std::vector<Value> tiny(400, Value::Float64(1e-300));
  EXPECT_NEAR(NewDataList(tiny)->GMean(), 1e-300, 1e-312);
}

TEST(Statistics, ModeAndDifference) {
  auto m = NewDataList(vals(1, 2, 2, 3, 3))->Mode();
  ASSERT_TRUE(m);
  // The order of tied modes is not part of the result, so they are sorted before comparing.
  std::sort(m->begin(), m->end());
  EXPECT_EQ(*m, (std::vector<double>{2, 3}));
  // A single distinct value counts as "all the same frequency", so the answer is no mode rather
  // than 5.
  auto same = NewDataList(vals(5, 5));
  EXPECT_FALSE(same->Mode());
  EXPECT_EQ(lastWarning(*same), "All elements have the same frequency. No mode exists, returning nil");
  // The integer 2 and the float 2.0 count as one value, which gives it two occurrences against one
  // for 3.
  EXPECT_EQ(*NewDataList(vals(2, 2.0, 3))->Mode(), std::vector<double>{2});
  // Numeric strings are converted before subtracting, so "3" - "1" is 2; "x" below cannot be
  // converted and ends the whole call without a result.
  auto d = NewDataList(vals("1", "3"))->Difference();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Get(0).toFloat(), 2);
  auto bad = NewDataList(vals(1, "x"));
  EXPECT_FALSE(bad->Difference());
  EXPECT_EQ(lastWarning(*bad), "Data types cannot be compared");
}

TEST(Transforms, ResultsOfTheEdgeCases) {
  auto show = [](const DataListRef& l) {
    std::string out;
    for (const Value& v : l->Data()) out += (out.empty() ? "" : " ") + govalue::fmt::toString(v);
    return out;
  };
  // The mean is 22 and the sample deviation about 43.6, so 100 is the one value more than one
  // deviation away.
  EXPECT_EQ(show(NewDataList(vals(1, 2, 3, 4, 100))->ClearOutliers(1)), "1 2 3 4");
  EXPECT_EQ(show(NewDataList(vals(1, "3", 5))->Normalize()), "0 0.5 1");
  // The deviation is 1 only when divided by n - 1; dividing by n would give about -1.22 and 1.22
  // at the ends.
  EXPECT_EQ(show(NewDataList(vals(1, 2, 3))->Standardize()), "-1 0 1");
  EXPECT_EQ(show(NewDataList({Value::Int(1), kNaN, Value::Int(3)})->FillNaNWithMean()), "1 2 3");
  EXPECT_EQ(show(NewDataList(vals(1.0, 2.0, 3.0, 4.0))->MovingAverage(2)), "1.5 2.5 3.5");
  // Weights are applied oldest first and divided by their sum: (1 * 1 + 2 * 3) / 4 = 1.75, then (2
  // * 1 + 3 * 3) / 4 = 2.75.
  EXPECT_EQ(show(NewDataList(vals(1.0, 2.0, 3.0))->WeightedMovingAverage(2, dataListValue(NewDataList(vals(1.0, 3.0))))),
            "1.75 2.75");
  // Starts from the first value, then mixes: 0.5 * 3 + 0.5 * 1 = 2, and 0.5 * 5 + 0.5 * 2 = 3.5.
  EXPECT_EQ(show(NewDataList(vals(1, 3, 5))->ExponentialSmoothing(0.5)), "1 2 3.5");
  // The output is level plus trend, with the trend starting at 0. For 2 the level is 1.5 and the
  // trend 0.25, giving 1.75; for 3 the level is 0.5 * 3 + 0.5 * 1.75 = 2.375 and the trend 0.5625,
  // giving 2.9375.
  EXPECT_EQ(show(NewDataList(vals(1, 2, 3))->DoubleExponentialSmoothing(0.5, 0.5)), "1 1.75 2.9375");
  // Tied values share the mean of their places: both 20s stand at 2 and 3 and get 2.5.
  EXPECT_EQ(show(NewDataList(vals(10, 20, 20, 30))->Rank()), "1 2.5 2.5 4");
  // NaNs rank ahead of numbers in their list order, and they are not averaged because a NaN does
  // not equal another NaN.
  EXPECT_EQ(show(NewDataList({kNaN, Value::Int(5), kNaN})->Rank()), "1 3 2");
  EXPECT_EQ(show(NewDataList({Value::String("hello WORLD"), Value::Int(5)})->Capitalize()), "Hello World 5");
  auto bad = NewDataList(vals(1.0, 2.0));
  // A window longer than the list gives no result, just a warning.
  EXPECT_FALSE(bad->MovingAverage(3));
  EXPECT_EQ(lastWarning(*bad), "Invalid window size");
  auto fill = NewDataList({Value::Int(1), Value()});
  // A nil cannot be filled and the call fails, yet the integer before it has already become a
  // float64 in the list: a failed call can leave it changed.
  EXPECT_FALSE(fill->FillNaNWithMean());
  EXPECT_EQ(fill->Get(0).type(), govalue::types::Float64());
  // Index 1 is the window of 3 and 5, whose sample deviation is the root of 2.
  EXPECT_NEAR(NewDataList(vals(1, 3, 5))->MovingStdev(2)->Get(1).toFloat(), std::sqrt(2.0), 1e-15);
}

TEST(Sort, MixedKindsAscendingDescendingAndArguments) {
  auto show = [](const DataListRef& l) {
    std::string out;
    for (const Value& v : l->Data()) out += (out.empty() ? "" : " ") + govalue::fmt::toString(v);
    return out;
  };
  // Sort reorders the list it is called on, so each check needs a new one.
  auto mk = [] { return NewDataList({Value::Int(3), Value::String("b"), Value::Int(1), Value(), Value::String("a")}); };
  EXPECT_EQ(show(mk()->Sort()), "<nil> 1 3 a b");
  // The argument means ascending, so false reverses the order, including nil, which moves from
  // first to last.
  bool desc[] = {false};
  EXPECT_EQ(show(mk()->Sort(desc)), "b a 3 1 <nil>");
  bool two[] = {true, true};
  auto l = mk();
  // With more than one argument the list comes back in its old order, with a warning.
  EXPECT_EQ(show(l->Sort(two)), "3 b 1 <nil> a");
  EXPECT_EQ(lastWarning(*l), "Too many arguments, returning");
}

TEST(Sort, StableAcrossChunksAndThresholds) {
  EXPECT_EQ(internal::getOptimalWorkers(10000, 64), 6);
  // The worker count goes by size band and does not grow steadily: 49999 elements get 13 and 50000
  // get 12. Both sides of a band edge are therefore checked, and the last case shows that the
  // count can exceed the 8 processors given.
  EXPECT_EQ(internal::getOptimalWorkers(49999, 64), 13);
  EXPECT_EQ(internal::getOptimalWorkers(50000, 64), 12);
  EXPECT_EQ(internal::getOptimalWorkers(199999, 64), 21);
  EXPECT_EQ(internal::getOptimalWorkers(200000, 8), 16);
  for (size_t n : {size_t(0), size_t(1), size_t(4909), size_t(4910), size_t(100003)}) {
    for (int procs : {1, 3, 16}) {
      std::vector<std::pair<int, int>> v(n);
      // Keys repeat after 97 elements, so larger inputs have many ties. The second field is the
      // start position, which must rise within a tie if the sort is stable.
      for (size_t i = 0; i < n; ++i) v[i] = {int((i * 7919) % 97), int(i)};
      // Subtracting is a valid comparison here because the keys lie between 0 and 96 and the
      // difference cannot overflow.
      internal::ParallelSortStableFunc(std::span<std::pair<int, int>>(v),
                                       [](auto& a, auto& b) { return a.first - b.first; }, procs);
      for (size_t i = 1; i < n; ++i) {
        ASSERT_LE(v[i - 1].first, v[i].first);
        if (v[i - 1].first == v[i].first) ASSERT_LT(v[i - 1].second, v[i].second);
      }
    }
  }
}

TEST(Sort, NaNEqualComparatorMatchesTheSequentialAlgorithm) {
  // With NaN equal to every number the order is algorithm-defined: the float
  // fast path and the general path must move elements identically.
  std::vector<Value> data;
  // Every fifth element is NaN, which spreads them over the whole input.
  for (int i = 0; i < 7000; ++i) data.push_back(i % 5 == 0 ? kNaN : Value::Float64(double((i * 31) % 101)));
  auto fast = NewDataList(data);
  fast->Sort();
  std::vector<Value> general = data;
  // The same data goes through the general comparator, in which NaN equals every number, as the
  // reference for the list's own sort.
  internal::ParallelSortStableFunc(std::span<Value>(general), internal::CompareAny);
  auto got = fast->Data();
  for (size_t i = 0; i < got.size(); ++i) {
    double a = got[i].toFloat(), b = general[i].toFloat();
    // NaN does not equal itself, so a pair of NaNs has to be accepted explicitly.
    ASSERT_TRUE((std::isnan(a) && std::isnan(b)) || a == b) << i;
  }
}

TEST(ValueHelpers, FormatValueTable) {
  // Whole floats print without a fraction as long as they fit a 64-bit integer: 1e15 does, but
  // 9.3e18 is above the limit of about 9.22e18 and turns to exponent form. 0.99999 rounds to 1 at
  // the digits shown, and negative zero loses its sign. A string is cut at its first newline.
  struct Case {
    Value v;
    std::string want;
  } cases[] = {
      {Value(), "nil"},
      {Value::Float64(12345.678), "1.2346e+04"},
      {Value::Float64(0.5), "0.5"},
      {Value::Float64(2.0), "2"},
      {Value::Float64(-0.0), "0"},
      {Value::Float64(1e15), "1000000000000000"},
      {Value::Float64(1e20), "1.0000e+20"},
      {Value::Float64(9.3e18), "9.3000e+18"},
      {Value::Float64(0.99999), "1"},
      {Value::Float32(0.1f), "0.1"},
      {Value::Float64(INFINITY), "+Inf"},
      {Value::String("ab\ncd"), "'ab...'"},
      {Value::Int8(-4), "-4"},
  };
  for (auto& c : cases) EXPECT_EQ(internal::FormatValue(c.v), c.want) << c.want;
}

TEST(ValueHelpers, ColumnLettersCompareAnyAndDates) {
  // Letters count from 0 without regard to case: A is 0, Z is 25, AA is 26. AAA is 702, after 26
  // single letters and 676 pairs.
  EXPECT_EQ(ParseColIndex("aa"), std::make_pair(int64_t(26), true));
  EXPECT_EQ(ParseColIndex("A1"), std::make_pair(int64_t(-1), false));
  EXPECT_EQ(ParseColIndex(""), std::make_pair(int64_t(-1), false));
  // Fifteen letters exceed the 64-bit range, so the result must be a refusal and not a wrapped
  // number.
  EXPECT_EQ(ParseColIndex("ZZZZZZZZZZZZZZZ").second, false);
  EXPECT_EQ(CalcColIndex(27), std::make_pair(std::string("AB"), true));
  EXPECT_EQ(CalcColIndex(702).first, "AAA");
  EXPECT_EQ(CalcColIndex(-1).second, false);
  // The result is not limited to -1, 0 and 1, so callers should go by its sign.
  EXPECT_EQ(internal::CompareAny(Value(), Value::String("x")), -3);
  EXPECT_EQ(internal::CompareAny(Value::Int(2), Value::Float64(2.0)), 0);
  EXPECT_EQ(internal::CompareAny(Value::Bool(false), Value::Bool(true)), -1);
  EXPECT_EQ(internal::CompareAny(kNaN, Value::Int(5)), 0);
  const char* layout = "2006-01-02 15:04:05";
  // The size of the number decides its unit: 45000 is read as a spreadsheet-style day count, while
  // larger values are read as Unix seconds, milliseconds or nanoseconds. The next checks give one
  // instant in all three units and expect the same text.
  EXPECT_EQ(internal::convertTimestampToString(45000, layout), "2023-03-15 00:00:00");
  EXPECT_EQ(internal::convertTimestampToString(1700000000, layout),
            internal::convertTimestampToString(1700000000000LL, layout));
  EXPECT_EQ(internal::convertTimestampToString(1700000000, layout),
            internal::convertTimestampToString(1700000000000000000LL, layout));
  EXPECT_EQ(internal::ConvertToDateString(Value::Float64(45000.5), layout), "2023-03-15 12:00:00");
  // 0.1 of a day is 8640 s; truncating the binary fraction would give 02:23:59.
  EXPECT_EQ(internal::ConvertToDateString(Value::Float64(45000.1), layout), "2023-03-15 02:24:00");
  // A value outside the accepted day range is not turned into a date and comes back as its number.
  EXPECT_EQ(internal::ConvertToDateString(Value::Float64(100000.0), layout), "100000");
  EXPECT_TRUE(internal::TryParseTime("2024-05-01").second);
  EXPECT_FALSE(internal::TryParseTime("2024/05/01").second);
  EXPECT_EQ(internal::ConvertDateFormat("YYYY-MM-DD HH:mm:ss"), "2006-01-02 15:04:05");
  // Case decides the meaning: M is the month, 1 in Go's reference time, and m the minute, 4.
  EXPECT_EQ(internal::ConvertDateFormat("Mm"), "14");
  // The dots count towards the width: five letters and three dots make 8. A width of 2 has no room
  // for them, so the text is just cut. Width is measured in display columns, so two of the wide
  // characters take 4 and the dots bring it to 7.
  EXPECT_EQ(internal::TruncateString("hello world", 8), "hello...");
  EXPECT_EQ(internal::TruncateString("hello", 2), "he");
  EXPECT_EQ(internal::TruncateString("漢字漢字漢字", 7), "漢字...");
}

TEST(ValueHelpers, RationalsAndNumericTests) {
  EXPECT_EQ(PowRat(mpq_class(2, 3), 5), mpq_class(32, 243));
  EXPECT_EQ(PowRat(mpq_class(7), -2), mpq_class(1));
  EXPECT_EQ(SqrtRat(mpq_class(4)), mpq_class(2));
  // The root of 2 is not rational, so the result is approximate; squaring it in exact rationals
  // tests the error without adding rounding of its own. The bound is 2^-60.
  mpq_class r = SqrtRat(mpq_class(2));
  mpq_class diff = r * r - 2;
  EXPECT_LT(abs(diff), mpq_class(1, 1) / mpq_class(mpz_class(1) << 60));
  EXPECT_EQ(SqrtRat(mpq_class(-1)), mpq_class(0));  // a warning, not a crash
  // A type defined on float64 counts as numeric by its kind, but the strict conversion refuses it
  // since its type is not float64 itself.
  const govalue::Type* named = govalue::newNamed("Celsius", "main", "main", govalue::types::Float64());
  Value c = Value::ofFloat(named, 1.5);
  EXPECT_TRUE(IsNumeric(c));
  EXPECT_FALSE(ToFloat64Safe()(c).second);
  // An element that is not converted becomes 0 and keeps its place, so positions still match the
  // input.
  EXPECT_EQ(SliceToF64(vals(1, 2.5, int64_t(3))), (std::vector<double>{1, 2.5, 0}));
}

TEST(ErrorBuffer, OrderModesAndSearches) {
  // Warnings reach the buffer through a queue. Draining it before the clear keeps late entries of
  // earlier tests out, and draining again after logging makes the three new ones visible.
  internal::waitErrorQueueDrained();
  ClearErrors();
  LogWarning("pkgA", "f", "A");
  LogWarning("DataList", "g", "B");
  LogWarning("pkgA", "h", "C");
  internal::waitErrorQueueDrained();
  // A leaves from the front and C from the back, so B is the one entry left.
  EXPECT_EQ(PopError(ErrPoppingModeFIFO).second, "A");
  EXPECT_EQ(PopError(ErrPoppingModeLIFO).second, "C");
  EXPECT_EQ(GetErrorCount(), 1);
  // An unknown mode removes nothing: B is still there for the search by function name below. The
  // level returned differs between the two functions, Debug here and Info in the search by
  // package.
  EXPECT_EQ(PopError(ErrPoppingMode(2)).first, LogLevelDebug);
  EXPECT_EQ(PopErrorByPackageName("DataList", ErrPoppingMode(2)).first, LogLevelInfo);
  EXPECT_EQ(PopErrorByFuncName("DataList", "g", ErrPoppingModeLIFO).second, "B");
  // On an empty buffer a pop gives level Info with an empty message, while a peek gives a null
  // pointer.
  EXPECT_EQ(PopError(ErrPoppingModeFIFO), std::make_pair(LogLevelInfo, std::string()));
  EXPECT_EQ(PeekError(ErrPoppingModeFIFO), nullptr);
  // Enough entries to show that the queue neither drops nor reorders messages: the last index must
  // hold the last number.
  for (int i = 0; i < 2000; ++i) LogWarning("bulk", "w", "%d", i);
  internal::waitErrorQueueDrained();
  auto all = GetAllErrors();
  ASSERT_EQ(all.size(), 2000u);
  EXPECT_EQ(all[1999].Message, "1999");
  // Reading all errors left them in place, so popping still returns 2000, and after that the
  // buffer is empty.
  EXPECT_EQ(PopAllErrors().size(), 2000u);
  EXPECT_FALSE(HasError());
  // A level outside the known values still has to format, so it prints as UNKNOWN.
  ErrorInfo odd{LogLevel(7), "p", "f", "m", {}};
  EXPECT_EQ(odd.Error(), "[UNKNOWN] p.f: m");
}

}  // namespace
}  // namespace moxela
