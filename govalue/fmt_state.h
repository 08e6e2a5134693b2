// Internal: the flag state and primitive formatters behind fmt's printer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace govalue::fmt::detail {

inline constexpr std::string_view ldigits = "0123456789abcdefx";
inline constexpr std::string_view udigits = "0123456789ABCDEFX";

struct Flags {
  bool widPresent = false, precPresent = false;
  bool minus = false, plus = false, sharp = false, space = false, zero = false;
  // %+v and %#v: kept apart from plus and sharp, which they clear.
  bool plusV = false, sharpV = false;
};

// Formats one operand into buf with the current flags, width and precision.
struct Formatter {
  std::string& buf;
  Flags f;
  int wid = 0;
  int prec = 0;

  explicit Formatter(std::string& b) : buf(b) {}
  void clearflags() {
    f = Flags{};
    wid = prec = 0;
  }

  void writePadding(int n);
  void pad(std::string_view s);
  void padString(std::string_view s) { pad(s); }
  void fmtBoolean(bool v) { pad(v ? "true" : "false"); }
  void fmtUnicode(uint64_t u);
  void fmtInteger(uint64_t u, int base, bool isSigned, char32_t verb, std::string_view digits);
  std::string_view truncate(std::string_view s) const;
  void fmtS(std::string_view s) { pad(truncate(s)); }
  // Hex of a string or byte slice (%x, %X).
  void fmtSbx(std::string_view s, std::string_view digits);
  void fmtQ(std::string_view s);
  void fmtC(uint64_t c);
  void fmtQc(uint64_t c);
  // verb is a strconv format byte ('g', 'e', ...); prec -1 means shortest.
  void fmtFloat(double v, int size, char verb, int prec);
};

}  // namespace govalue::fmt::detail
