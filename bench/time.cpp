// Benchmarks of the time layer: formatting, parsing, zone lookups, durations.
#include <benchmark/benchmark.h>

#include "govalue/time.h"

namespace gt = govalue::gotime;

namespace {

// Times single operations on instants and durations, each in its own loop with fixed inputs,
// except for the date benchmark, which moves through the days of a month, and the one that reads
// the clock. The benchmarks that need a zone fetch New York by name before their loop, so the
// lookup by name is not measured. Results go through DoNotOptimize, which keeps the compiler from
// dropping the work.
const gt::Location* NewYork() { return gt::LoadLocation("America/New_York").value; }

void BM_FormatRFC3339Nano(benchmark::State& state) {
  // New York is four hours behind UTC in July, so the text made here ends in .123456789-04:00.
  gt::Time t = gt::Date(2024, gt::Month::July, 4, 15, 4, 5, 123456789, NewYork());
  std::string out;
  for (auto _ : state) {
    out.clear();
    t.AppendFormat(out, gt::RFC3339Nano);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FormatRFC3339Nano);

void BM_TimeString(benchmark::State& state) {
  gt::Time t = gt::Date(2024, gt::Month::July, 4, 15, 4, 5, 123456789, NewYork());
  for (auto _ : state) benchmark::DoNotOptimize(t.String());
}
BENCHMARK(BM_TimeString);

void BM_ParseRFC3339(benchmark::State& state) {
  // The layout names no fraction of a second; by Go's rules the parser still accepts one after the
  // seconds.
  for (auto _ : state) benchmark::DoNotOptimize(gt::Parse(gt::RFC3339, "2024-07-04T15:04:05.123456789-04:00"));
}
BENCHMARK(BM_ParseRFC3339);

void BM_ParseDateOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gt::Parse(gt::DateOnly, "2024-07-04"));
}
BENCHMARK(BM_ParseDateOnly);

// Current dates sit past many zone files' tables, where the footer rule is evaluated.
void BM_DateInZone(benchmark::State& state) {
  const gt::Location* loc = NewYork();
  int64_t day = 0;
  for (auto _ : state) {
    // The day runs from 1 to 28 and starts over, so the date is always valid, and it crosses the
    // March change to daylight saving time, which falls on the 10th in 2024.
    benchmark::DoNotOptimize(gt::Date(2024 + state.range(0), gt::Month::March, 1 + day++ % 28, 12, 0, 0, 0, loc));
  }
}
// The argument is added to the year, giving 2024 and 2124.
BENCHMARK(BM_DateInZone)->Arg(0)->Arg(100);

void BM_Fields(benchmark::State& state) {
  gt::Time t = gt::Date(2024, gt::Month::July, 4, 15, 4, 5, 0, NewYork());
  for (auto _ : state) {
    auto d = t.Date();
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(t.ISOWeek());
    benchmark::DoNotOptimize(t.Clock());
  }
}
BENCHMARK(BM_Fields);

void BM_DurationString(benchmark::State& state) {
  // 3723 seconds are 1h2m3s, so with the half second this is the 1h2m3.5s that BM_ParseDuration
  // reads.
  gt::Duration d = 3723 * gt::Second + 500 * gt::Millisecond;
  for (auto _ : state) benchmark::DoNotOptimize(d.String());
}
BENCHMARK(BM_DurationString);

void BM_ParseDuration(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gt::ParseDuration("1h2m3.5s"));
}
BENCHMARK(BM_ParseDuration);

void BM_Now(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(gt::Time::Now());
}
BENCHMARK(BM_Now);

}  // namespace
