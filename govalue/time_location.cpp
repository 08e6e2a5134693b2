// Locations: zone lookup, UTC, Local from the environment, fixed zones and the loaded-zone cache.
#include "govalue/time_location.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace govalue::gotime {

namespace {

// Every location ever made lives here until the program ends.
struct Registry {
  std::mutex mu;
  std::deque<Location> all;                                  // guarded by mu
  std::map<std::string, const Location*, std::less<>> named;  // loaded zones, guarded by mu
  std::map<std::pair<std::string, int>, const Location*> fixed;  // guarded by mu
};

Registry& TheRegistry() {
  static Registry* registry = new Registry();  // never destroyed: times may outlive statics
  return *registry;
}

const Location* Keep(Location loc) { return detail::KeepLocation(std::move(loc)); }

constexpr const char* kZoneSources[] = {"/usr/share/zoneinfo/", "/usr/share/lib/zoneinfo/",
                                        "/usr/lib/locale/TZ/"};

// System error texts as Go spells them: the C library's text with a lower-case start.
std::string ErrnoText(int e) {
  std::string text = std::strerror(e);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// Reads a whole file; the error reads as Go's system error text ("is a directory").
struct FileRead {
  std::string data;
  int errno_value = 0;
  std::string error;  // the error text when errno_value is set
};

constexpr size_t kMaxZoneFileSize = 10 << 20;

FileRead ReadFile(const std::string& path) {
  FileRead out;
  // A NUL would cut the path short and open some other file.
  if (path.find('\0') != std::string::npos) {
    out.errno_value = EINVAL;
    out.error = ErrnoText(EINVAL);
    return out;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    out.errno_value = errno;
    out.error = ErrnoText(out.errno_value);
    return out;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> closer(f, &std::fclose);
  char buf[4096];
  for (;;) {
    size_t n = std::fread(buf, 1, sizeof buf, f);
    out.data.append(buf, n);
    if (n < sizeof buf) {
      if (std::ferror(f)) out.errno_value = errno != 0 ? errno : EIO;
      break;
    }
    if (out.data.size() > kMaxZoneFileSize) {
      out.errno_value = EFBIG;
      out.error = "time: file " + path + " is too large";
      return out;
    }
  }
  if (out.errno_value != 0) out.error = ErrnoText(out.errno_value);
  return out;
}


// Tries each source folder in turn; the first error other than "no such file" wins.
Result<const Location*> LoadFromSources(std::string_view name, const std::vector<std::string>& sources) {
  std::optional<std::string> first_error;
  for (const std::string& source : sources) {
    std::string path = source.empty() ? std::string(name) : source + "/" + std::string(name);
    FileRead read = ReadFile(path);
    if (read.errno_value == 0) {
      auto loaded = LoadLocationFromTZData(name, read.data);
      if (loaded.ok()) return loaded;
      if (!first_error) first_error = loaded.error;
      continue;
    }
    if (!first_error && read.errno_value != ENOENT) first_error = read.error;
  }
  if (first_error) return {nullptr, first_error};
  return {nullptr, "unknown time zone " + std::string(name)};
}

std::vector<std::string> PlatformSources() { return {std::begin(kZoneSources), std::end(kZoneSources)}; }

bool ContainsDotDot(std::string_view s) { return s.find("..") != std::string_view::npos; }

Location MakeLocal(const char* tz_env) {
  if (tz_env == nullptr) {
    auto loaded = LoadFromSources("localtime", {"/etc"});
    if (loaded.ok()) {
      Location local = *loaded.value;
      return Location("Local", local.zones(), local.transitions(), local.extend());
    }
  } else if (*tz_env != '\0') {
    std::string tz = tz_env;
    if (tz[0] == ':') tz.erase(0, 1);
    if (!tz.empty() && tz[0] == '/') {
      auto loaded = LoadFromSources(tz, {""});
      if (loaded.ok()) {
        std::string name = tz == "/etc/localtime" ? "Local" : tz;
        return Location(name, loaded.value->zones(), loaded.value->transitions(), loaded.value->extend());
      }
    } else if (!tz.empty() && tz != "UTC") {
      auto loaded = LoadFromSources(tz, PlatformSources());
      if (loaded.ok()) return *loaded.value;
    }
  }
  return Location("UTC", {}, {}, "");
}

}  // namespace

const Location* detail::KeepLocation(Location loc) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  r.all.push_back(std::move(loc));
  return &r.all.back();
}

const Location* detail::LocalFromTZ(const char* tz) { return Keep(MakeLocal(tz)); }

Location::Location(std::string name, std::vector<Zone> zones, std::vector<ZoneTransition> transitions,
                   std::string extend)
    : name_(std::move(name)), zones_(std::move(zones)), transitions_(std::move(transitions)),
      extend_(std::move(extend)) {}

ZoneSpan Location::Lookup(int64_t sec) const {
  if (zones_.empty()) return {"UTC", 0, kAlpha, kOmega, false};

  if (transitions_.empty() || sec < transitions_[0].when) {
    const Zone& zone = zones_[LookupFirstZone()];
    int64_t end = transitions_.empty() ? kOmega : transitions_[0].when;
    return {zone.name, zone.offset, kAlpha, end, zone.is_dst};
  }

  // Binary search for the last transition at or before sec.
  int64_t end = kOmega;
  size_t lo = 0, hi = transitions_.size();
  while (hi - lo > 1) {
    size_t m = lo + (hi - lo) / 2;
    int64_t lim = transitions_[m].when;
    if (sec < lim) {
      end = lim;
      hi = m;
    } else {
      lo = m;
    }
  }
  const Zone& zone = zones_[transitions_[lo].index];
  ZoneSpan span{zone.name, zone.offset, transitions_[lo].when, end, zone.is_dst};

  // Past the table, the footer rule says what happens.
  if (lo == transitions_.size() - 1 && !extend_.empty()) {
    if (auto rule = EvaluateTZRule(extend_, span.start, sec)) return *rule;
  }
  return span;
}

size_t Location::LookupFirstZone() const {
  // Which zone applies before the first transition: zone 0, unless no transition uses it,
  // in which case the first standard-time zone.
  bool first_used = false;
  for (const ZoneTransition& tx : transitions_) {
    if (tx.index == 0) {
      first_used = true;
      break;
    }
  }
  if (!first_used) return 0;
  if (!transitions_.empty() && zones_[transitions_[0].index].is_dst) {
    for (int zi = static_cast<int>(transitions_[0].index) - 1; zi >= 0; --zi) {
      if (!zones_[zi].is_dst) return static_cast<size_t>(zi);
    }
  }
  for (size_t zi = 0; zi < zones_.size(); ++zi) {
    if (!zones_[zi].is_dst) return zi;
  }
  return 0;
}

std::optional<int> Location::LookupName(std::string_view name, int64_t unix_seconds) const {
  // First a zone with that name that is in effect at the time, then any zone with that name.
  for (const Zone& zone : zones_) {
    if (zone.name == name) {
      ZoneSpan span = Lookup(unix_seconds - zone.offset);
      if (span.name == zone.name) return span.offset;
    }
  }
  for (const Zone& zone : zones_) {
    if (zone.name == name) return zone.offset;
  }
  return std::nullopt;
}

const Location* UTC() {
  static const Location* utc = Keep(Location("UTC", {}, {}, ""));
  return utc;
}

const Location* Local() {
  static const Location* local = Keep(MakeLocal(std::getenv("TZ")));
  return local;
}

const Location* FixedZone(std::string_view name, int offset) {
  Registry& r = TheRegistry();
  {
    std::lock_guard lock(r.mu);
    auto it = r.fixed.find({std::string(name), offset});
    if (it != r.fixed.end()) return it->second;
  }
  const Location* loc =
      Keep(Location(std::string(name), {Zone{std::string(name), offset, false}}, {ZoneTransition{kAlpha, 0}}, ""));
  std::lock_guard lock(r.mu);
  auto [it, inserted] = r.fixed.emplace(std::make_pair(std::string(name), offset), loc);
  return it->second;
}

namespace {

// Caches a loaded zone; when another thread loaded the same name first, its copy wins.
Result<const Location*> Remember(std::string_view name, const Location* loc) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  auto [it, inserted] = r.named.emplace(std::string(name), loc);
  return {it->second};
}

}  // namespace

Result<const Location*> LoadLocation(std::string_view name) {
  if (name.empty() || name == "UTC") return {UTC()};
  if (name == "Local") return {Local()};
  if (ContainsDotDot(name) || name[0] == '/' || name[0] == '\\') {
    return {nullptr, "time: invalid location name"};
  }
  Registry& r = TheRegistry();
  {
    std::lock_guard lock(r.mu);
    auto it = r.named.find(name);
    if (it != r.named.end()) return {it->second};
  }

  std::optional<std::string> first_error;
  const char* zoneinfo = std::getenv("ZONEINFO");
  if (zoneinfo != nullptr && *zoneinfo != '\0') {
    FileRead read = ReadFile(std::string(zoneinfo) + "/" + std::string(name));
    if (read.errno_value == 0) {
      auto loaded = LoadLocationFromTZData(name, read.data);
      if (loaded.ok()) return Remember(name, loaded.value);
      first_error = loaded.error;
    } else if (read.errno_value != ENOENT) {
      first_error = read.error;
    }
  }
  auto loaded = LoadFromSources(name, PlatformSources());
  if (!loaded.ok()) {
    if (first_error) return {nullptr, first_error};
    return loaded;
  }
  return Remember(name, loaded.value);
}

}  // namespace govalue::gotime
