// This file implements package time: Time as the value model's native type, durations, zones and sleeping.
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "govalue/memory.h"
#include "govalue/time.h"
#include "govalue/time_value.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/sleep.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {

namespace {

namespace gt = govalue::gotime;
using govalue::Value;

// Locations by id: 0 UTC, 1 Local, then loaded and fixed zones (never freed, as in Go).
class Locations {
 public:
  // A function-local static is built once, on first use, even when threads race. The ids are
  // therefore shared by the whole process.
  static Locations& get() {
    static Locations l;
    return l;
  }
  // Gives a location its id, adding it on first sight. A null location counts as UTC, and the two
  // built-in ones are answered without taking the lock.
  int64_t idOf(const gt::Location* loc) {
    if (!loc || loc == gt::UTC()) return 0;
    if (loc == gt::Local()) return 1;
    std::lock_guard<std::mutex> lock(mu_);
    // Locations are matched by pointer, not by name, so two separate objects for the same zone get
    // two ids.
    for (size_t i = 0; i < locs_.size(); ++i) {
      if (locs_[i] == loc) return int64_t(i) + 2;
    }
    locs_.push_back(loc);
    // After the push the new index is size - 1, and ids start at 2, so the id is size + 1: the
    // first zone added has size 1 and id 2.
    return int64_t(locs_.size()) + 1;
  }
  const gt::Location* at(int64_t id) {
    if (id == 0) return gt::UTC();
    if (id == 1) return gt::Local();
    std::lock_guard<std::mutex> lock(mu_);
    // The unsigned cast turns a negative difference into a huge index, so id -1 fails the same
    // bound check as an id not yet handed out, and both yield UTC.
    size_t i = size_t(id - 2);
    return i < locs_.size() ? locs_[i] : gt::UTC();
  }

 private:
  std::mutex mu_;
  std::deque<const gt::Location*> locs_;
};

// T unwraps a Go value to the native time and V wraps one again; the natives below use this pair
// for their receivers and results.
const gt::Time& T(const Value& v) { return govalue::timeOf(v); }
Value V(const gt::Time& t) { return govalue::timeValue(t); }

// While alive, the current goroutine (if any) sleeps but will wake by itself: not a deadlock while it waits.
class SelfWaking {
 public:
  // The goroutine is null when the calling thread runs none; then there is no runtime to notify
  // and both the constructor and the destructor do nothing.
  SelfWaking() : g_(vm::Goroutine::current()) {
    if (g_) g_->runtime().externalWaker(1);
  }
  ~SelfWaking() {
    if (g_) g_->runtime().externalWaker(-1);
  }
  // A copy would run the destructor twice for one increment and leave the runtime's count of
  // external wakers too low.
  SelfWaking(const SelfWaking&) = delete;
  SelfWaking& operator=(const SelfWaking&) = delete;
  vm::Goroutine* goroutine() const { return g_; }

 private:
  vm::Goroutine* g_;
};

}  // namespace

// Sleeps in short steps so that a stop of the evaluation or of the timer is noticed soon.
bool sleepUnless(int64_t ns, const Value& statePtr) {
  // The word is 0 while the wait is still pending. claimState changes it from another thread,
  // hence the atomic access.
  std::atomic_ref<int64_t> state(govalue::pointerTarget(statePtr.object())->i);
  // A negative duration counts as zero, so the loop still checks the state and the stop once
  // before it returns. The steady clock keeps changes of the wall time from moving the deadline.
  auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(std::max<int64_t>(ns, 0));
  // Held for the whole loop and released on every way out, including an exception from checkStop.
  SelfWaking waking;
  vm::Goroutine* g = waking.goroutine();
  for (;;) {
    if (state.load() != 0) return false;
    if (g) g->checkStop();
    auto now = std::chrono::steady_clock::now();
    // The state is read again because it may have been claimed since the top of the loop. A true
    // result leaves the word at 0, so a caller that must win against others still has to claim it.
    if (now >= end) return state.load() == 0;
    // The last step is cut to the time left: a wait of 12 ms sleeps about 5, 5 and 2 ms.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(5)));
  }
}

// Moves the word from 0 to v in one atomic step. When several threads compete with nonzero values,
// one gets true and the others get false and leave the word as it is.
bool claimState(const Value& statePtr, int64_t v) {
  std::atomic_ref<int64_t> s(govalue::pointerTarget(statePtr.object())->i);
  int64_t expected = 0;
  return s.compare_exchange_strong(expected, v);
}

namespace {

void sleepFor(int64_t ns) {
  // Zero and negative durations only offer the processor to other threads; they set no deadline
  // and register no waker.
  if (ns <= 0) {
    std::this_thread::yield();
    return;
  }
  // The deadline is fixed once, so steps that oversleep do not add up over a long sleep.
  auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ns);
  SelfWaking waking;
  vm::Goroutine* g = waking.goroutine();
  for (;;) {
    if (g) g->checkStop();
    auto now = std::chrono::steady_clock::now();
    if (now >= end) return;
    // Steps of at most 10 ms bring the loop back to checkStop often; a 25 ms sleep takes about 10,
    // 10 and 5 ms.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(10)));
  }
}

void natives(bind::Registry& r) {
  // The lambdas below outlive this call. Capturing L by reference is valid because it refers to
  // the static object in Locations::get.
  auto& L = Locations::get();
  r.fn("durationString", [](int64_t d) { return gt::Duration(d).String(); });
  // Durations cross the binding as plain nanosecond counts and become gt::Duration only inside the
  // natives.
  r.fn("durationRound", [](int64_t d, int64_t m) { return gt::Duration(d).Round(gt::Duration(m)).Nanoseconds(); });
  r.fn("monthString", [](int64_t m) { return gt::String(gt::Month(m)); });
  r.fn("weekdayString", [](int64_t d) { return gt::String(gt::Weekday(d)); });
  r.fn("locName", [&L](int64_t id) { return L.at(id)->String(); });
  r.fn("loadLocation", [&L](std::string_view name) {
    auto res = gt::LoadLocation(name);
    // A failure returns id 0, which is also the id of UTC, so the id alone does not tell the two
    // apart; the second result carries the error text.
    if (!res.ok()) return std::pair<int64_t, std::string>{0, *res.error};
    return std::pair<int64_t, std::string>{L.idOf(res.value), ""};
  });
  r.fn("fixedZone", [&L](std::string_view name, int64_t off) { return L.idOf(gt::FixedZone(name, int(off))); });
  r.fn("now", [] { return V(gt::Time::Now()); });
  r.fn("unix", [](int64_t s, int64_t ns) { return V(gt::Unix(s, ns)); });
  r.fn("unixMilli", [](int64_t ms) { return V(gt::UnixMilli(ms)); });
  r.fn("unixMicro", [](int64_t us) { return V(gt::UnixMicro(us)); });
  r.fn("date", [&L](int64_t y, int64_t mo, int64_t d, int64_t h, int64_t mi, int64_t s, int64_t ns, int64_t loc) {
    return V(gt::Date(y, gt::Month(mo), d, h, mi, s, ns, L.at(loc)));
  });
  r.fn("parse", [&L](std::string_view layout, std::string_view value, int64_t loc, bool inLoc) {
    using R = std::tuple<Value, bool, std::string, std::string, std::string, std::string, std::string>;
    // The loc id matters only when inLoc is true; otherwise gt::Parse chooses the location without
    // it.
    auto res = inLoc ? gt::ParseInLocation(layout, value, L.at(loc)) : gt::Parse(layout, value);
    if (!res.ok()) {
      // The parts of a parse error are returned as separate strings behind a true flag, with a
      // default-constructed time in first place. The order here must match the order in which the
      // Go side receives the results.
      const gt::ParseError& e = *res.error;
      return R{V(gt::Time()), true, e.layout, e.value, e.layout_elem, e.value_elem, e.message};
    }
    return R{V(res.value), false, "", "", "", "", ""};
  });
  r.fn("loadLocationFromTZData", [&L](std::string_view name, bind::Bytes data) {
    auto res = gt::LoadLocationFromTZData(name, data.data);
    if (!res.ok()) return std::pair<int64_t, std::string>{0, *res.error};
    return std::pair<int64_t, std::string>{L.idOf(res.value), ""};
  });
  r.fn("tIsDST", [](const Value& t) { return T(t).IsDST(); });
  r.fn("tZoneBounds", [](const Value& t) {
    // Looks up the zone span that covers this instant. A start of kAlpha or an end of kOmega marks
    // an open side, and the two flags report whether each bound is real.
    gt::ZoneSpan z = T(t).Location()->Lookup(T(t).UnixSec());
    return std::tuple<int64_t, int64_t, bool, bool>{z.start, z.end, z.start != gt::kAlpha, z.end != gt::kOmega};
  });
  r.fn("tAbs", [](const Value& t) { return std::pair<int64_t, int64_t>{T(t).Sec(), T(t).Nsec()}; });
  r.fn("fromAbs", [](int64_t sec, int64_t nsec, int64_t offset, bool utc) {
    // Seconds from January 1 of year 1 to the Unix epoch.
    constexpr int64_t kAbsToUnix = -62135596800;
    // Shifts the count from year 1 to the Unix epoch: sec = 62135596800 gives 0, and one day
    // later, 62135683200, gives 86400.
    const int64_t unixSec = sec + kAbsToUnix;
    const gt::Location* loc = gt::UTC();
    if (!utc) {
      // Local is kept only if its offset at this very instant equals the one asked for. With a
      // local zone at 3600 in winter and 7200 in summer, a summer instant with offset 3600 gets a
      // fixed zone instead, so its clock reading stays as requested.
      loc = gt::Local()->Lookup(unixSec).offset == offset ? gt::Local() : gt::FixedZone("", int(offset));
    }
    return V(gt::Time::FromUnix(unixSec, int32_t(nsec), loc));
  });
  r.fn("parseDuration", [](std::string_view s) {
    auto res = gt::ParseDuration(s);
    if (!res.ok()) return std::pair<int64_t, std::string>{0, *res.error};
    return std::pair<int64_t, std::string>{res.value.Nanoseconds(), ""};
  });
  r.fn("tYear", [](const Value& t) { return T(t).Year(); });
  r.fn("tMonth", [](const Value& t) { return int64_t(T(t).Month()); });
  r.fn("tDay", [](const Value& t) { return int64_t(T(t).Day()); });
  r.fn("tHour", [](const Value& t) { return int64_t(T(t).Hour()); });
  r.fn("tMinute", [](const Value& t) { return int64_t(T(t).Minute()); });
  r.fn("tSecond", [](const Value& t) { return int64_t(T(t).Second()); });
  r.fn("tNanosecond", [](const Value& t) { return int64_t(T(t).Nanosecond()); });
  r.fn("tYearDay", [](const Value& t) { return int64_t(T(t).YearDay()); });
  r.fn("tWeekday", [](const Value& t) { return int64_t(T(t).Weekday()); });
  r.fn("tISOWeek", [](const Value& t) {
    gt::YearWeek w = T(t).ISOWeek();
    return std::tuple<int64_t, int64_t>{w.year, w.week};
  });
  r.fn("tUnix", [](const Value& t) { return T(t).Unix(); });
  r.fn("tUnixMilli", [](const Value& t) { return T(t).UnixMilli(); });
  r.fn("tUnixMicro", [](const Value& t) { return T(t).UnixMicro(); });
  r.fn("tUnixNano", [](const Value& t) { return T(t).UnixNano(); });
  r.fn("tIsZero", [](const Value& t) { return T(t).IsZero(); });
  r.fn("tCompare", [](const Value& t, const Value& u) { return int64_t(T(t).Compare(T(u))); });
  r.fn("tEqual", [](const Value& t, const Value& u) { return T(t).Equal(T(u)); });
  r.fn("tAdd", [](const Value& t, int64_t d) { return V(T(t).Add(gt::Duration(d))); });
  r.fn("tSub", [](const Value& t, const Value& u) { return T(t).Sub(T(u)).Nanoseconds(); });
  r.fn("tAddDate", [](const Value& t, int64_t y, int64_t m, int64_t d) { return V(T(t).AddDate(y, m, d)); });
  r.fn("tTruncate", [](const Value& t, int64_t d) { return V(T(t).Truncate(gt::Duration(d))); });
  r.fn("tRound", [](const Value& t, int64_t d) { return V(T(t).Round(gt::Duration(d))); });
  r.fn("tIn", [&L](const Value& t, int64_t loc) { return V(T(t).In(L.at(loc))); });
  r.fn("tUTC", [](const Value& t) { return V(T(t).UTC()); });
  r.fn("tLocal", [](const Value& t) { return V(T(t).Local()); });
  // Not a pure read: a location that has no id yet, such as one a parse produced, is added to the
  // table here. The id can then be passed to tIn or date.
  r.fn("tLocation", [&L](const Value& t) { return L.idOf(T(t).Location()); });
  r.fn("tZone", [](const Value& t) {
    gt::ZoneInfo z = T(t).Zone();
    return std::pair<std::string, int64_t>{z.name, z.offset};
  });
  r.fn("tFormat", [](const Value& t, std::string_view layout) { return T(t).Format(layout); });
  r.fn("tString", [](const Value& t) { return T(t).String(); });
  r.fn("sleep", [](int64_t d) { sleepFor(d); });
  // sleepUnless and claim work on the same state word: a claim with a nonzero value ends a wait
  // that is still running, and the wait returns false.
  r.fn("sleepUnless", [](int64_t d, const Value& state) { return sleepUnless(d, state); });
  r.fn("claim", [](const Value& state, int64_t v) { return claimState(state, v); });
}

// Binds the Go type names of the package to the value model's own types, so that the values V
// creates have the type that scripts know as Time.
const NativeType kNativeTypes[] = {
    {"Time", govalue::timeType},
    {"Duration", govalue::durationType},
    {"Month", govalue::monthType},
    {"Weekday", govalue::weekdayType},
};

}  // namespace

PackageSource timePackage() { return embeddedPackage("time", natives, kNativeTypes); }

}  // namespace gointerp::stdlib
