// The time layer beside Go's time package (time_go.go): formatting, parsing, zone lookups and
// durations, a million calls per task.
#include <memory>

#include "bench/peer/peer_task.h"
#include "govalue/time.h"

namespace gt = govalue::gotime;

namespace {

constexpr int kCalls = 1'000'000;

const gt::Location* NewYork() { return gt::LoadLocation("America/New_York").value; }
gt::Time July4th() { return gt::Date(2024, gt::Month::July, 4, 15, 4, 5, 123456789, NewYork()); }

// A task that calls `once(i)` kCalls times; the last call's text is the result.
bench::peer::TaskMaker calls(std::function<std::string(int)> once) {
  return [once](const std::string&) {
    auto last = std::make_shared<std::string>();
    return bench::peer::Work{[=] {
                               for (int i = 0; i < kCalls; ++i) *last = once(i);
                             },
                             [=] { return *last; }};
  };
}

// Current dates sit past many zone files' tables, where the footer rule is evaluated.
std::string date_in_zone(int years, int i) {
  return std::to_string(gt::Date(2024 + years, gt::Month::March, 1 + i % 28, 12, 0, 0, 0, NewYork()).UnixNano());
}

}  // namespace

int main(int argc, char** argv) {
  const gt::Time t = July4th();
  return bench::peer::run_tasks(
      argc, argv,
      {{"format_rfc3339nano",
        calls([t](int) {
          std::string out;
          t.AppendFormat(out, gt::RFC3339Nano);
          return out;
        })},
       {"time_string", calls([t](int) { return t.String(); })},
       {"parse_rfc3339",
        calls([](int) {
          return std::to_string(gt::Parse(gt::RFC3339, "2024-07-04T15:04:05.123456789-04:00").value.UnixNano());
        })},
       {"parse_date_only",
        calls([](int) { return std::to_string(gt::Parse(gt::DateOnly, "2024-07-04").value.UnixNano()); })},
       {"date_in_zone_2024", calls([](int i) { return date_in_zone(0, i); })},
       {"date_in_zone_2124", calls([](int i) { return date_in_zone(100, i); })},
       {"fields",
        calls([t](int) {
          auto d = t.Date();
          auto w = t.ISOWeek();
          auto c = t.Clock();
          return std::to_string(d.year) + " " + std::to_string(w.week) + " " + std::to_string(c.hour);
        })},
       {"duration_string", calls([](int) { return (3723 * gt::Second + 500 * gt::Millisecond).String(); })},
       {"parse_duration", calls([](int) { return std::to_string(gt::ParseDuration("1h2m3.5s").value.Nanoseconds()); })},
       // The clock's value differs between the sides: only the cost is compared.
       {"now", calls([](int) {
          gt::Time now = gt::Time::Now();
          return std::string(now.UnixNano() > 0 ? "read" : "none");
        })}});
}
