// Reads the tab-separated expected outputs that the Go programs in golden-gen/time wrote.
#pragma once

#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/time.h"

namespace govalue::gotime::testing {

// Loads expected results and turns their text columns into values for the time tests. ReadGolden
// keeps the lines of one record kind, ToInt and LocationFor convert single columns, and Where
// describes a line in a failure message. Missing files, kinds without lines, malformed integers
// and unloadable zones throw, so damaged data fails a test instead of weakening it.
struct GoldenLine {
  int number = 0;                   // line number in the file, for failure messages
  std::vector<std::string> fields;  // fields[0] is the record kind
};

inline std::vector<GoldenLine> ReadGolden(const std::string& file, std::string_view kind) {
  std::ifstream in(std::string(BRIMVALE_SOURCE_DIR) + "/govalue/tests/data/time/" + file, std::ios::binary);
  if (!in) throw std::runtime_error("missing golden file " + file);
  std::vector<GoldenLine> out;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before filtering, so the number is the position in the whole file and not among the
    // kept lines.
    ++number;
    GoldenLine g{number, {}};
    size_t start = 0;
    for (;;) {
      size_t tab = line.find('\t', start);
      g.fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // Splitting yields at least one field even for a blank line, so fields[0] exists here.
    if (g.fields[0] == kind) out.push_back(std::move(g));
  }
  // Without this, a misspelt kind would give an empty loop and a test that passes without checking
  // anything.
  if (out.empty()) throw std::runtime_error("no " + std::string(kind) + " lines in " + file);
  return out;
}

inline int64_t ToInt(const std::string& text) {
  int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed, so "12x", an empty field and values beyond 64 bits are all
  // rejected.
  if (ec != std::errc() || p != text.data() + text.size()) throw std::runtime_error("bad integer " + text);
  return v;
}

inline std::string Where(const GoldenLine& g) {
  std::string s = "line " + std::to_string(g.number) + ":";
  for (const auto& f : g.fields) s += " [" + f + "]";
  return s;
}

// "fixed:NAME:OFFSET" or a zone name, as in golden-gen/time/common.go. Zones are read from
// the copies in data/time/zoneinfo that the expected outputs were made with.
inline const Location* LocationFor(const std::string& key) {
  if (key.rfind("fixed:", 0) == 0) {
    // Searching from the end finds the colon before the offset, even when the name is empty.
    // "fixed:X:3600" has it at 7, giving the name "X" and the offset 3600.
    size_t colon = key.rfind(':');
    return FixedZone(key.substr(6, colon - 6), static_cast<int>(ToInt(key.substr(colon + 1))));
  }
  if (key == "UTC") return UTC();
  static std::mutex mu;
  static std::map<std::string, const Location*> loaded;
  // Held through loading as well, so two threads asking for the same zone cannot both load it.
  // Later calls return the same pointer.
  std::lock_guard lock(mu);
  // Creates a null entry for a new key. If loading throws, the entry stays null and the next call
  // tries again.
  auto& slot = loaded[key];
  if (slot == nullptr) {
    std::ifstream in(std::string(BRIMVALE_SOURCE_DIR) + "/govalue/tests/data/time/zoneinfo/" + key, std::ios::binary);
    if (!in) throw std::runtime_error("missing zone file " + key);
    std::stringstream data;
    data << in.rdbuf();
    auto location = LoadLocationFromTZData(key, data.str());
    if (!location.ok()) throw std::runtime_error("cannot load " + key + ": " + *location.error);
    slot = location.value;
  }
  return slot;
}

}  // namespace govalue::gotime::testing
