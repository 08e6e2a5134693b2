// Helpers for the strconv golden tests: reading the tab-separated data files and replaying the Go generators' randomness.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace govalue::strconv::testdata {

using Fields = std::vector<std::string>;

// Non-comment lines of govalue/tests/data/strconv/<name>, split at tabs (empty fields kept).
inline std::vector<Fields> readTable(const std::string& name) {
  // Binary mode keeps the bytes as stored, with no newline translation on any platform.
  std::ifstream in(std::string(BRIMVALE_SOURCE_DIR) + "/govalue/tests/data/strconv/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing test data " + name);
  std::vector<Fields> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Fields f;
    size_t start = 0;
    // The text after the last tab is added before the loop ends, so "a\t\tb" gives three fields
    // and a trailing tab gives a final empty one.
    for (;;) {
      size_t tab = line.find('\t', start);
      f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(f));
  }
  return rows;
}

inline std::string fromHex(std::string_view h) {
  std::string out;
  // Reads two digits per byte, so "c3a9" gives C3 and A9. An unpaired last digit is ignored, and
  // empty input gives an empty string.
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return out;
}

inline std::string toHex(std::string_view s) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  // Iterating as unsigned char keeps bytes above 0x7F from becoming negative table indexes.
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

inline std::uint64_t parseHex64(const std::string& s) { return std::stoull(s, nullptr, 16); }

// The same generator as the Go side (golden-gen/strconv/common.go).
struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t next() {
    // Only this addition changes the state; the mixing works on a copy. Unsigned arithmetic wraps
    // modulo 2^64, as the sequence requires.
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
};

// FNV-1a: each byte is XORed in before the multiplication. Since the hash carries over between
// calls, adding "ab" equals adding "a" and then "b".
struct Fnv64 {
  std::uint64_t h = 14695981039346656037ULL;
  void add(std::string_view s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ULL;
    }
  }
};

inline std::string hex16(std::uint64_t v) {
  // Sixteen digits plus the terminating NUL. Zero padding keeps small values the same width as the
  // hashes in the data files.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace govalue::strconv::testdata
