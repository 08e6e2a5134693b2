// Exact constant values of the checker: booleans, strings and numbers as GMP rationals.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gointerp/syntax/token.h"

namespace gointerp::types {

// An immutable constant value, cheap to copy (shared representation).
// Integers are rationals with denominator 1; floats are exact rationals;
// complex values are a pair of rationals. Unknown stands for an invalid value.
class Constant {
 public:
  enum class Kind : uint8_t { Unknown, Bool, String, Int, Float, Complex };

  Constant() = default;  // Unknown

  static Constant Bool(bool b);
  static Constant String(std::string s);
  static Constant Int64(int64_t v);
  static Constant Uint64(uint64_t v);
  static Constant Int(const mpz_class& v);
  // A float constant (kind Float even when the value is integral).
  static Constant Rat(const mpq_class& v);
  static Constant Float64(double v);  // Unknown for NaN and infinities
  // A float held with 512 bits of precision (exact rational when its magnitude allows).
  static Constant BigFloat(const mpf_class& f);
  mpf_class AsBigFloat() const;
  static Constant Complex(const mpq_class& re, const mpq_class& im);
  // Parses a literal's text (Int, Float, Imag, Char or String token); Unknown when malformed.
  static Constant FromLiteral(syntax::Token kind, std::string_view text);

  Kind kind() const { return rep_ ? rep_->kind : Kind::Unknown; }
  bool IsKnown() const { return kind() != Kind::Unknown; }
  bool IsNumeric() const { return kind() >= Kind::Int; }

  bool BoolVal() const;
  const std::string& StringVal() const;
  // Real and imaginary parts of a numeric constant (imaginary is 0 unless Complex).
  const mpq_class& Real() const;
  const mpq_class& Imag() const;
  // Whether the real part is an integer and the imaginary part zero.
  bool IsIntegral() const;

  // The value when it is an integer that fits.
  std::optional<int64_t> Int64Val() const;
  std::optional<uint64_t> Uint64Val() const;
  // Nearest double of the real part (may be ±Inf when out of range).
  double Float64Val() const;
  double ImagFloat64Val() const;

  // As Go's constant.Value.String prints it: short, for messages ("1", "1.5", "(0 + 1i)", "\"abc\"").
  std::string String() const;
  // Exact text: integers in full, fractions as "p/q".
  std::string ExactString() const;

  // Kind conversions; Unknown when not representable that way.
  Constant ToInt() const;      // integral value as Int
  Constant ToFloat() const;    // real value as Float (Int becomes Float)
  Constant ToComplex() const;  // value as Complex

  // Arithmetic as Go's go/constant does it. `intDiv` makes Quo truncate (integer division).
  static Constant BinaryOp(const Constant& x, syntax::Token op, const Constant& y, bool intDiv);
  // Unary +, -, ^, !. `prec` is the unsigned size in bits for ^ (0: signed/unbounded).
  static Constant UnaryOp(syntax::Token op, const Constant& x, unsigned prec);
  // x << s or x >> s for an integer x.
  static Constant Shift(const Constant& x, syntax::Token op, unsigned s);
  // Comparison with ==, !=, <, <=, >, >=.
  static bool Compare(const Constant& x, syntax::Token op, const Constant& y);

  // Bits needed by the integer part's magnitude (for overflow checks of untyped values).
  size_t BitLen() const;

  // Whether this is a float too large or small to hold exactly (kept with 512 bits of precision).
  bool IsBig() const { return rep_ && rep_->big; }

  struct Rep {
    Kind kind = Kind::Unknown;
    bool b = false;
    std::string s;
    mpq_class re, im;    // for big floats re holds only the sign
    bool big = false;
    mpf_class f{0, 512};  // the value of a big float
  };

 private:
  explicit Constant(std::shared_ptr<const Rep> r) : rep_(std::move(r)) {}
  std::shared_ptr<const Rep> rep_;
};

// Nearest float32 / float64 value of v, ties to even; ±Inf when out of range.
double RoundFloat32(const mpq_class& v);
double RoundFloat64(const mpq_class& v);

}  // namespace gointerp::types
