// Location: a named set of zone offsets (UTC, Local, fixed zones, system tzdata files).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/time_duration.h"

namespace govalue::gotime {

// One offset a location uses, e.g. {"CEST", 7200, true}.
struct Zone {
  std::string name;
  int offset = 0;  // seconds east of UTC
  bool is_dst = false;
};

// From `when` (Unix seconds) on, zone `index` is in effect.
struct ZoneTransition {
  int64_t when = 0;
  uint8_t index = 0;
  bool is_std = false;
  bool is_utc = false;
};

// The zone in effect at an instant and the span [start, end) of Unix seconds it covers.
// The name views storage of the location, which lives as long as the program.
struct ZoneSpan {
  std::string_view name;
  int offset = 0;
  int64_t start = 0;
  int64_t end = 0;
  bool is_dst = false;
};

inline constexpr int64_t kAlpha = INT64_MIN;  // start of time for zone spans
inline constexpr int64_t kOmega = INT64_MAX;  // end of time for zone spans

// Locations are created once and never freed, so plain pointers to them stay valid; this
// is what lets Time stay a small copyable value. Loaded zones are cached by name.
class Location {
 public:
  Location(std::string name, std::vector<Zone> zones, std::vector<ZoneTransition> transitions,
           std::string extend);

  // The name given when it was made: "UTC", "Local", "America/New_York", a fixed zone's name.
  const std::string& String() const { return name_; }
  ZoneSpan Lookup(int64_t unix_seconds) const;
  // The offset of the zone abbreviated `name` around the given instant, if the location has one.
  std::optional<int> LookupName(std::string_view name, int64_t unix_seconds) const;

  const std::vector<Zone>& zones() const { return zones_; }
  const std::vector<ZoneTransition>& transitions() const { return transitions_; }
  // The POSIX TZ rule from the file's footer that covers times after the last transition.
  const std::string& extend() const { return extend_; }

 private:
  friend const Location* Local();
  size_t LookupFirstZone() const;

  std::string name_;
  std::vector<Zone> zones_;
  std::vector<ZoneTransition> transitions_;
  std::string extend_;
};

const Location* UTC();
// From $TZ ("" means UTC, ":x" or "x" a zone name or absolute path) or /etc/localtime.
const Location* Local();
// A location that always uses the given name and offset (seconds east of UTC).
const Location* FixedZone(std::string_view name, int offset);
// "" and "UTC" give UTC, "Local" gives Local, others come from the system's zoneinfo folder
// ($ZONEINFO first when set). Errors read as Go's ("unknown time zone X").
Result<const Location*> LoadLocation(std::string_view name);
// Reads a TZif file (versions 1 to 3, with its footer rule); error "malformed time zone information".
Result<const Location*> LoadLocationFromTZData(std::string_view name, std::string_view data);

namespace detail {
// Stores a location for the rest of the program and returns its lasting address.
const Location* KeepLocation(Location loc);
// The location Local would be for this value of $TZ (nullptr: unset).
const Location* LocalFromTZ(const char* tz);
}  // namespace detail

// Evaluates a POSIX TZ rule ("EST5EDT,M3.2.0,M11.1.0") at `unix_seconds`; nullopt when the
// rule does not parse. `last_transition` starts the span when the rule has no daylight time.
std::optional<ZoneSpan> EvaluateTZRule(std::string_view rule, int64_t last_transition,
                                       int64_t unix_seconds);

}  // namespace govalue::gotime
