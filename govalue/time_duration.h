// Duration: a signed count of nanoseconds with Go's text form and parser.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace govalue::gotime {

// A value or the text of the error that stopped it, as Go's (T, error) pairs.
template <class T, class E = std::string>
struct Result {
  T value{};
  std::optional<E> error;

  bool ok() const { return !error.has_value(); }
};

struct Duration {
  int64_t ns = 0;

  constexpr Duration() = default;
  constexpr explicit Duration(int64_t nanoseconds) : ns(nanoseconds) {}

  constexpr int64_t Nanoseconds() const { return ns; }
  constexpr int64_t Microseconds() const { return ns / 1000; }
  constexpr int64_t Milliseconds() const { return ns / 1000000; }
  double Seconds() const;
  double Minutes() const;
  double Hours() const;

  // "72h3m0.5s", "1.5µs", "0s".
  std::string String() const;
  Duration Truncate(Duration m) const;
  // Halfway values round away from zero; saturates instead of overflowing.
  Duration Round(Duration m) const;
  Duration Abs() const;

  friend constexpr auto operator<=>(Duration, Duration) = default;
  // Arithmetic wraps like Go's int64.
  friend constexpr Duration operator+(Duration a, Duration b) {
    return Duration(static_cast<int64_t>(static_cast<uint64_t>(a.ns) + static_cast<uint64_t>(b.ns)));
  }
  friend constexpr Duration operator-(Duration a, Duration b) {
    return Duration(static_cast<int64_t>(static_cast<uint64_t>(a.ns) - static_cast<uint64_t>(b.ns)));
  }
  friend constexpr Duration operator-(Duration a) {
    return Duration(static_cast<int64_t>(0 - static_cast<uint64_t>(a.ns)));
  }
  friend constexpr Duration operator*(Duration a, int64_t k) {
    return Duration(static_cast<int64_t>(static_cast<uint64_t>(a.ns) * static_cast<uint64_t>(k)));
  }
  friend constexpr Duration operator*(int64_t k, Duration a) { return a * k; }
};

inline constexpr Duration Nanosecond{1};
inline constexpr Duration Microsecond{1000};
inline constexpr Duration Millisecond{1000 * 1000};
inline constexpr Duration Second{1000 * 1000 * 1000};
inline constexpr Duration Minute{60 * Second.ns};
inline constexpr Duration Hour{60 * Minute.ns};
inline constexpr Duration MinDuration{INT64_MIN};
inline constexpr Duration MaxDuration{INT64_MAX};

// Reads "300ms", "-1.5h", "2h45m"; errors read as Go's ("time: invalid duration \"x\"").
Result<Duration> ParseDuration(std::string_view text);

}  // namespace govalue::gotime
