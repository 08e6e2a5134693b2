// Go-exact conversions between numbers and text, and Go string quoting (the strconv package, with C++ types).
//
// Pure functions with no dependency on the value model: fmt, the JSON writer, the interpreter's strconv
// package and the library's number parsing all call these. Results and error texts match Go byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "govalue/utf8.h"

namespace govalue::strconv {

using Rune = utf8::Rune;

// The cause inside a NumError; Base and BitSize carry the offending number in NumError::Arg.
enum class ErrKind : std::uint8_t { Syntax, Range, Base, BitSize };

// A failed numeric conversion, shaped like Go's *strconv.NumError.
struct NumError {
  std::string Func;  // "ParseFloat", "ParseInt", "ParseUint", "Atoi", "ParseBool"
  std::string Num;   // the input text
  ErrKind Err = ErrKind::Syntax;
  int Arg = 0;

  // The cause's own text: "invalid syntax", "value out of range", "invalid base 1", "invalid bit size 65".
  std::string ErrText() const;
  // The whole message: strconv.Func: parsing "Num": cause.
  std::string Error() const;
};

// A value and, as in Go, possibly an error beside it (range errors keep a meaningful value).
template <class T>
struct Result {
  T value{};
  std::optional<NumError> err;

  bool ok() const { return !err.has_value(); }
};

// Go's ParseFloat grammar: decimal and hexadecimal ("0x1p-2") forms, underscores as in Go literals,
// "inf"/"infinity"/"nan" in any case. bitSize 32 rounds to float32 directly; anything else means 64.
Result<double> ParseFloat(std::string_view s, int bitSize);

// base 0 reads Go prefixes (0b, 0o, 0, 0x) and underscores; bitSize 0 means 64. Range errors return the clamped value.
Result<std::int64_t> ParseInt(std::string_view s, int base, int bitSize);
Result<std::uint64_t> ParseUint(std::string_view s, int base, int bitSize);
Result<std::int64_t> Atoi(std::string_view s);
Result<bool> ParseBool(std::string_view s);

// fmt is one of 'b','e','E','f','g','G','x','X' (others give "%" and fmt); prec -1 means the fewest digits
// that read back exactly. bitSize must be 32 or 64, else std::invalid_argument (a panic in Go).
std::string FormatFloat(double f, char fmt, int prec, int bitSize);
void AppendFloat(std::string& dst, double f, char fmt, int prec, int bitSize);

// base 2..36, lower-case digits; another base throws std::invalid_argument (a panic in Go).
std::string FormatInt(std::int64_t i, int base);
std::string FormatUint(std::uint64_t i, int base);
std::string Itoa(std::int64_t i);
void AppendInt(std::string& dst, std::int64_t i, int base);
void AppendUint(std::string& dst, std::uint64_t i, int base);
std::string_view FormatBool(bool b);
void AppendBool(std::string& dst, bool b);

// Double-quoted Go literals. Invalid UTF-8 bytes become \x escapes.
std::string Quote(std::string_view s);
std::string QuoteToASCII(std::string_view s);
std::string QuoteToGraphic(std::string_view s);
void AppendQuote(std::string& dst, std::string_view s);
void AppendQuoteToASCII(std::string& dst, std::string_view s);
void AppendQuoteToGraphic(std::string& dst, std::string_view s);

// Single-quoted rune literals; an invalid rune is shown as U+FFFD.
std::string QuoteRune(Rune r);
std::string QuoteRuneToASCII(Rune r);
std::string QuoteRuneToGraphic(Rune r);
void AppendQuoteRune(std::string& dst, Rune r);
void AppendQuoteRuneToASCII(std::string& dst, Rune r);
void AppendQuoteRuneToGraphic(std::string& dst, Rune r);

// The value of a single-quoted, double-quoted or back-quoted literal; nullopt is Go's ErrSyntax.
std::optional<std::string> Unquote(std::string_view s);
// The quoted literal at the start of s; nullopt is Go's ErrSyntax.
std::optional<std::string_view> QuotedPrefix(std::string_view s);

struct UnquotedChar {
  Rune value;
  bool multibyte;         // value must be UTF-8 encoded (false: a single byte, possibly >= 0x80)
  std::string_view tail;  // the rest of the input
};
// Decodes the first character or escape of a quoted literal's body; nullopt is Go's ErrSyntax.
std::optional<UnquotedChar> UnquoteChar(std::string_view s, char quote);

bool CanBackquote(std::string_view s);
bool IsPrint(Rune r);
bool IsGraphic(Rune r);

}  // namespace govalue::strconv
