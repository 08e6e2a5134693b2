// Exact constant arithmetic on GMP rationals, literal parsing and Go's printed forms.
#include "gointerp/types/constant.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "govalue/strconv.h"
#include "govalue/utf8.h"

namespace gointerp::types {

using syntax::Token;

namespace {

// Shared zero, so Real and Imag can return a reference even for a constant without a
// representation.
const mpq_class& Zero() {
  static const mpq_class z(0);
  return z;
}

std::shared_ptr<Constant::Rep> NewRep(Constant::Kind k) {
  auto r = std::make_shared<Constant::Rep>();
  r->kind = k;
  return r;
}

// Rounds |v| (v > 0 given as num/den) to a binary float with `mant` significant
// bits and minimum normal exponent `emin` (value = m * 2^e with 2^(mant-1) <= m < 2^mant),
// ties to even. Returns +inf when it overflows a double.
double RoundToBinary(const mpq_class& v, int mant, int emin, int emax) {
  // The sign is taken off here and put back on return, so the rounding below works on a positive
  // magnitude.
  int sign = sgn(v);
  if (sign == 0) return 0.0;
  mpq_class a = abs(v);
  // e = floor(log2(a)).
  long e = long(mpz_sizeinbase(a.get_num_mpz_t(), 2)) - long(mpz_sizeinbase(a.get_den_mpz_t(), 2));
  // Exact power of two as a rational. A negative k grows the denominator, so no precision is lost
  // on the way to the final rounding.
  auto pow2 = [](long k) {
    mpq_class p(1);
    if (k >= 0) mpz_mul_2exp(p.get_num_mpz_t(), p.get_num_mpz_t(), static_cast<unsigned long>(k));
    else mpz_mul_2exp(p.get_den_mpz_t(), p.get_den_mpz_t(), static_cast<unsigned long>(-k));
    p.canonicalize();
    return p;
  };
  // The difference of bit lengths is either floor(log2(a)) or one more, so a single correction is
  // enough. For 1/3 the lengths give 1 - 2 = -1; since 1/3 < 1/2, e becomes -2, and 1/4 <= 1/3 <
  // 1/2 holds.
  if (a < pow2(e)) e--;
  if (e > emax) return sign < 0 ? -HUGE_VAL : HUGE_VAL;
  // The spacing of representable values around a: fixed for subnormals.
  long quantum = std::max<long>(e - mant + 1, long(emin) - mant + 1);
  // Measures a in units of 2^quantum, so that rounding to the target format becomes rounding t to
  // an integer. For a double near 1 the unit is 2^-52; for subnormals it stays at 2^-1074.
  mpq_class t = a / pow2(quantum);
  mpz_class n;
  mpz_fdiv_q(n.get_mpz_t(), t.get_num_mpz_t(), t.get_den_mpz_t());
  mpq_class frac = t - mpq_class(n);
  int c = cmp(frac, mpq_class(1, 2));
  // n is the floor, so it goes up when the remainder is above one half, or exactly one half with n
  // odd: 2.5 gives 2 and 3.5 gives 4.
  if (c > 0 || (c == 0 && mpz_odd_p(n.get_mpz_t()))) n += 1;
  // Rounding up may carry past the largest finite value.
  if (n != 0 && long(mpz_sizeinbase(n.get_mpz_t(), 2)) - 1 + quantum > emax) return sign < 0 ? -HUGE_VAL : HUGE_VAL;
  // n is at most 2^mant, which a double holds exactly, so ldexp only scales and does not round a
  // second time. The clamp keeps the exponent within int.
  double d = std::ldexp(n.get_d(), int(std::max<long>(std::min<long>(quantum, 100000), -100000)));
  return sign < 0 ? -d : d;
}

// Parses an unsigned integer literal with Go's prefixes and underscores.
bool ParseIntLiteral(std::string_view text, mpz_class* out) {
  std::string digits;
  int base = 10;
  if (text.size() >= 2 && text[0] == '0') {
    // Setting bit 0x20 lowercases the letter, so 0X, 0B and 0O are taken like 0x, 0b and 0o. Any
    // other second character means old-style octal: 0755 is read as 755 in base 8.
    char p = char(text[1] | 0x20);
    if (p == 'x') base = 16, text.remove_prefix(2);
    else if (p == 'b') base = 2, text.remove_prefix(2);
    else if (p == 'o') base = 8, text.remove_prefix(2);
    else base = 8, text.remove_prefix(1);
  }
  for (char c : text) {
    if (c == '_') continue;
    digits.push_back(c);
  }
  // A plain "0" takes the octal path and loses its only digit as the prefix, so no digits in base
  // 8 means zero.
  if (digits.empty()) {
    if (base == 8) { *out = 0; return true; }
    return false;
  }
  // set_str fails on a digit outside the base, which is how 089 gets rejected.
  return out->set_str(digits, base) == 0;
}

// Parses a decimal or hexadecimal float literal exactly.
// Decimal exponents beyond this are kept as 512-bit floats instead of exact rationals.
constexpr long kMaxExactExp10 = 5000;

// Returns false for malformed text. On success the value is in *out, or in *bigOut when *big was
// set, in which case *out is left untouched. *big is never cleared here, so the caller must start
// it as false.
bool ParseFloatLiteral(std::string_view text, mpq_class* out, bool* big = nullptr, mpf_class* bigOut = nullptr) {
  bool dummyBig = false;
  mpf_class dummyF(0, 512);
  if (big == nullptr) {
    big = &dummyBig;
    bigOut = &dummyF;
  }
  std::string t;
  for (char c : text)
    if (c != '_') t.push_back(c);
  bool hex = t.size() >= 2 && t[0] == '0' && (t[1] | 0x20) == 'x';
  size_t i = hex ? 2 : 0;
  mpz_class mant = 0;
  long scaleDigits = 0;
  bool seenDot = false, any = false;
  int base = hex ? 16 : 10;
  // Collects the digits as one integer and counts those after the point, to be undone through the
  // exponent: 1.25e2 gives mant 125, scaleDigits 2 and exp 2, so the net power of ten is 0 and the
  // value 125.
  for (; i < t.size(); i++) {
    char c = t[i];
    if (c == '.') {
      if (seenDot) return false;
      seenDot = true;
      continue;
    }
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') d = (c | 0x20) - 'a' + 10;
    else break;
    mant = mant * base + d;
    any = true;
    if (seenDot) scaleDigits++;
  }
  if (!any) return false;
  long exp = 0;
  if (i < t.size()) {
    char e = char(t[i] | 0x20);
    // A hex mantissa accepts only p as its exponent mark, since e is one of its digits; a decimal
    // one accepts only e.
    if ((hex && e != 'p') || (!hex && e != 'e')) return false;
    i++;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    if (i >= t.size()) return false;
    for (; i < t.size(); i++) {
      if (t[i] < '0' || t[i] > '9') return false;
      exp = exp * 10 + (t[i] - '0');
      // Checking after each digit also keeps exp small enough that the next multiplication by ten
      // cannot overflow a 64-bit long.
      if (exp > 100000000000L) return false;  // far beyond any representable exponent
    }
    if (neg) exp = -exp;
  }
  mpq_class v(mant);
  // Go's constants keep binary exponents within 32 bits: beyond that a literal is malformed.
  if (mant != 0 && double(std::labs(exp - scaleDigits)) * 3.321928094887362 > 2147483647.0) return false;
  if (!hex && std::labs(exp - scaleDigits) > kMaxExactExp10) {
    *big = true;
    // An exact power of ten this large would make every later operation carry thousands of digits,
    // so the value is computed in 512-bit floating point and is rounded from here on.
    mpf_class f(0, 512), p(0, 512);
    f = mpf_class(mant, 512);
    mpf_pow_ui(p.get_mpf_t(), mpf_class(10, 512).get_mpf_t(), static_cast<unsigned long>(std::labs(exp - scaleDigits)));
    if (exp - scaleDigits >= 0) f *= p;
    else f /= p;
    *bigOut = f;
    return true;
  }
  if (hex) {
    // A hex digit after the point is worth four bits, while the p exponent counts powers of two.
    // 0x1.8p1 has mant 24 and e2 = 1 - 4 = -3, so the value is 24 / 8 = 3.
    long e2 = exp - 4 * scaleDigits;
    if (e2 >= 0) v *= mpq_class(mpz_class(1) << e2);
    else v /= mpq_class(mpz_class(1) << -e2);
  } else {
    long e10 = exp - scaleDigits;
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(std::labs(e10)));
    if (e10 >= 0) v *= mpq_class(p);
    else v /= mpq_class(p);
  }
  v.canonicalize();
  *out = v;
  return true;
}

std::string FormatG6(double x) {
  std::string s = govalue::strconv::FormatFloat(x, 'g', 6, 64);
  return s;
}

// Text of a float value as go/constant prints it.
std::string FloatString(const mpq_class& v) {
  double d = RoundToBinary(v, 53, -1022, 1023);
  // False when a nonzero value rounds to 0.0. Such a value must not print as 0, so it goes to the
  // mantissa and exponent form below, as do values that round to infinity.
  bool zeroMatch = (sgn(v) == 0) == (d == 0);
  if (zeroMatch && !std::isinf(d)) {
    std::string s = FormatG6(d);
    // Six digits can make a fraction look like an integer: 1.0000001 would print as 1. The
    // shortest form that reads back as the same double is used then.
    if (v.get_den() != 1 && s.find('.') == std::string::npos) s = govalue::strconv::FormatFloat(d, 'g', -1, 64);
    return s;
  }
  // Out of float64 range: mantissa and decimal exponent.
  mpq_class a = abs(v);
  long e10 = 0;
  // Estimate the decimal exponent from bit lengths, then adjust.
  long bits = long(mpz_sizeinbase(a.get_num_mpz_t(), 2)) - long(mpz_sizeinbase(a.get_den_mpz_t(), 2));
  // Multiplies the bit count by log10(2). The estimate can be slightly off, and the loops after
  // the division move m into the range from 1 up to but not including 10, adjusting e10 to match.
  e10 = long(std::floor(double(bits) * 0.30102999566398120));
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(std::labs(e10)));
  mpq_class m = e10 >= 0 ? mpq_class(a / mpq_class(p)) : mpq_class(a * mpq_class(p));
  while (m >= 10) m /= 10, e10++;
  while (m < 1) m *= 10, e10--;
  std::string ms = FormatG6(m.get_d());
  // Rounding to six digits can carry m up to ten: 9.9999997 with e10 = 400 formats as "10" and
  // must become 1e+401.
  if (ms == "10") ms = "1", e10++;
  std::string s = (sgn(v) < 0 ? "-" : "") + ms + "e" + (e10 >= 0 ? "+" : "") + std::to_string(e10);
  return s;
}

// Quotes a string for messages. Quoted text longer than 72 runes keeps its first 69 and ends in
// "...", which also drops the closing quote.
std::string ShortQuoted(const std::string& str) {
  constexpr size_t maxLen = 72;
  std::string s = govalue::strconv::Quote(str);
  // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts runes. The
  // cut below skips continuation bytes the same way and never splits a character.
  size_t runes = 0;
  for (size_t i = 0; i < s.size(); i++)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) runes++;
  if (runes > maxLen) {
    size_t i = 0;
    for (size_t n = 0; n < maxLen - 3 && i < s.size(); n++) {
      i++;
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) i++;
    }
    s = s.substr(0, i) + "...";
  }
  return s;
}

// Relies on the enumerators of Kind being ordered from narrower to wider numbers, so that mixing
// an Int with a Float selects Float arithmetic in BinaryOp.
Constant::Kind MaxKind(Constant::Kind a, Constant::Kind b) { return a > b ? a : b; }

}  // namespace

Constant Constant::Bool(bool b) {
  auto r = NewRep(Kind::Bool);
  r->b = b;
  return Constant(std::move(r));
}

Constant Constant::String(std::string s) {
  auto r = NewRep(Kind::String);
  r->s = std::move(s);
  return Constant(std::move(r));
}

Constant Constant::Int64(int64_t v) {
  auto r = NewRep(Kind::Int);
  mpz_class z;
  // Negating the smallest int64_t would overflow, so a negative v is shifted by one first: -5
  // becomes 4, then -4 - 1 = -5.
  if (v >= 0) z = mpz_class(static_cast<unsigned long>(v));
  else z = -mpz_class(static_cast<unsigned long>(-(v + 1))) - 1;
  r->re = mpq_class(z);
  return Constant(std::move(r));
}

Constant Constant::Uint64(uint64_t v) {
  auto r = NewRep(Kind::Int);
  r->re = mpq_class(mpz_class(static_cast<unsigned long>(v)));
  return Constant(std::move(r));
}

Constant Constant::Int(const mpz_class& v) {
  auto r = NewRep(Kind::Int);
  r->re = mpq_class(v);
  return Constant(std::move(r));
}

// Reducing the fraction is required, not cosmetic: IsIntegral tests for a denominator of 1, so 6/3
// must be stored as 2/1. The kind stays Float even for whole values; ToInt changes it.
Constant Constant::Rat(const mpq_class& v) {
  auto r = NewRep(Kind::Float);
  r->re = v;
  r->re.canonicalize();
  return Constant(std::move(r));
}

Constant Constant::BigFloat(const mpf_class& f) {
  // Back to an exact rational when the magnitude allows it.
  long exp2 = 0;
  if (f == 0) return Rat(mpq_class(0));
  mpf_get_d_2exp(&exp2, f.get_mpf_t());
  // Like Go's constants, values below the smallest 32-bit binary exponent underflow to zero.
  if (exp2 < -2147483647L) return Rat(mpq_class(0));
  // The 512-bit value converts to a rational without further loss. Results that come back into
  // this range, such as the quotient of two huge values, thus return to rational arithmetic.
  if (std::labs(exp2) < 4 * 4096) {
    mpq_class q;
    mpq_set_f(q.get_mpq_t(), f.get_mpf_t());
    return Rat(q);
  }
  // For a big constant, f holds the value and re only its sign as -1 or 1. Code that needs the
  // magnitude must test IsBig before it reads Real.
  auto r = NewRep(Kind::Float);
  r->big = true;
  r->f = f;
  r->re = sgn(f);
  return Constant(std::move(r));
}

// Brings either representation to a 512-bit float so that big and exact operands can be mixed. A
// rational such as 1/3 is rounded here.
mpf_class Constant::AsBigFloat() const {
  if (IsBig()) return rep_->f;
  mpf_class f(0, 512);
  mpf_set_q(f.get_mpf_t(), Real().get_mpq_t());
  return f;
}

// Infinities and NaN have no rational value and give an empty constant. A finite double converts
// exactly, so 0.1 becomes the binary fraction nearest to it and not 1/10.
Constant Constant::Float64(double v) {
  if (std::isnan(v) || std::isinf(v)) return {};
  mpq_class q;
  mpq_set_d(q.get_mpq_t(), v);
  return Rat(q);
}

Constant Constant::Complex(const mpq_class& re, const mpq_class& im) {
  auto r = NewRep(Kind::Complex);
  r->re = re;
  r->im = im;
  r->re.canonicalize();
  r->im.canonicalize();
  return Constant(std::move(r));
}

// Turns a literal token into a constant; text that does not parse yields an empty constant instead
// of an error, so the caller has to test for it.
Constant Constant::FromLiteral(Token kind, std::string_view text) {
  switch (kind) {
    case Token::Int: {
      mpz_class z;
      if (!ParseIntLiteral(text, &z)) return {};
      return Int(z);
    }
    case Token::Float: {
      mpq_class q;
      bool big = false;
      mpf_class f(0, 512);
      if (!ParseFloatLiteral(text, &q, &big, &f)) return {};
      if (big) return BigFloat(f);
      return Rat(q);
    }
    case Token::Imag: {
      if (text.empty() || text.back() != 'i') return {};
      text.remove_suffix(1);
      mpq_class q;
      bool isHexOrBin = text.size() >= 2 && text[0] == '0' &&
                        ((text[1] | 0x20) == 'x' || (text[1] | 0x20) == 'b' || (text[1] | 0x20) == 'o');
      // Prefixed literals are excluded because e is a hex digit: 0x1ei is the integer 30 times i,
      // not a float with an exponent.
      bool isFloat = !isHexOrBin && text.find_first_of(".eEpP") != std::string_view::npos;
      if (isHexOrBin && text.find_first_of(".pP") == std::string_view::npos) {
        mpz_class z;
        if (!ParseIntLiteral(text, &z)) return {};
        q = mpq_class(z);
      } else if (isHexOrBin || isFloat) {
        bool big = false;
        mpf_class f(0, 512);
        if (!ParseFloatLiteral(text, &q, &big, &f)) return {};
        if (big) {
          // Imaginary parts too small for Go's exponents are zero; huge ones are not supported.
          if (abs(f) >= 1) return {};
          q = 0;
        }
      } else {
        // Decimal for backward compatibility: 0123i is 123i.
        std::string digits;
        for (char c : text)
          if (c != '_') digits.push_back(c);
        mpz_class z;
        if (digits.empty() || z.set_str(digits, 10) != 0) return {};
        q = mpq_class(z);
      }
      return Complex(Zero(), q);
    }
    case Token::Char: {
      if (text.size() < 3 || text.front() != '\'' || text.back() != '\'') return {};
      auto body = text.substr(1, text.size() - 2);
      auto ch = govalue::strconv::UnquoteChar(body, '\'');
      // A leftover tail means more than one character stood between the quotes, as in 'ab'.
      if (!ch || !ch->tail.empty()) return {};
      return Int64(ch->value);
    }
    case Token::String: {
      // Raw strings have no escapes, but Go drops carriage returns from them, so a file with CRLF
      // line ends gives the same value.
      if (text.size() >= 2 && text.front() == '`') {
        std::string s;
        for (char c : text.substr(1, text.size() - 2))
          if (c != '\r') s.push_back(c);
        return String(std::move(s));
      }
      auto s = govalue::strconv::Unquote(text);
      if (!s) return {};
      return String(std::move(*s));
    }
    default:
      return {};
  }
}

bool Constant::BoolVal() const { return rep_ && rep_->b; }

const std::string& Constant::StringVal() const {
  static const std::string empty;
  return rep_ ? rep_->s : empty;
}

const mpq_class& Constant::Real() const { return rep_ ? rep_->re : Zero(); }
const mpq_class& Constant::Imag() const { return rep_ ? rep_->im : Zero(); }

// Judges the value, not the kind: a Float 2.0 and a Complex 2+0i both count as integral. Big
// floats never do, as their re is not the value.
bool Constant::IsIntegral() const {
  return IsNumeric() && !IsBig() && Real().get_den() == 1 && sgn(Imag()) == 0;
}

std::optional<int64_t> Constant::Int64Val() const {
  if (!IsIntegral()) return std::nullopt;
  const mpz_class& z = Real().get_num();
  if (!mpz_fits_slong_p(z.get_mpz_t())) return std::nullopt;
  return int64_t(mpz_get_si(z.get_mpz_t()));
}

std::optional<uint64_t> Constant::Uint64Val() const {
  if (!IsIntegral()) return std::nullopt;
  const mpz_class& z = Real().get_num();
  // The sign is tested separately, so a negative constant yields nullopt and does not wrap around.
  if (sgn(z) < 0 || !mpz_fits_ulong_p(z.get_mpz_t())) return std::nullopt;
  return uint64_t(mpz_get_ui(z.get_mpz_t()));
}

double Constant::Float64Val() const {
  if (IsBig()) {
    long exp2 = 0;
    double d = mpf_get_d_2exp(&exp2, rep_->f.get_mpf_t());
    // BigFloat keeps a value in this form only when its binary exponent is at least 16384 in size,
    // far outside a double, so ldexp gives an infinity or a zero. The clamp is needed because the
    // exponent may not fit an int.
    return std::ldexp(d, int(std::max(-100000L, std::min(100000L, exp2))));
  }
  return RoundToBinary(Real(), 53, -1022, 1023);
}
double Constant::ImagFloat64Val() const { return RoundToBinary(Imag(), 53, -1022, 1023); }

// Rounds straight from the exact value to 24 bits, avoiding a double rounding through float64.
// 16777217 lies halfway between two float32 values and goes to the even one, 16777216.
double RoundFloat32(const mpq_class& v) { return RoundToBinary(v, 24, -126, 127); }
double RoundFloat64(const mpq_class& v) { return RoundToBinary(v, 53, -1022, 1023); }

std::string Constant::String() const {
  switch (kind()) {
    case Kind::Unknown: return "unknown";
    case Kind::Bool: return rep_->b ? "true" : "false";
    case Kind::String: return ShortQuoted(rep_->s);
    case Kind::Int: return rep_->re.get_num().get_str();
    case Kind::Float: {
      if (rep_->big) {
        long e10 = 0;
        // GMP returns bare digits with the point understood before the first one: "125" with e10 =
        // 6001 means 0.125e6001. Moving the point past the first digit and lowering e10 by one
        // gives 1.25e+6000.
        char* digits = mpf_get_str(nullptr, &e10, 10, 6, rep_->f.get_mpf_t());
        std::string d(digits);
        void (*freefunc)(void*, size_t);
        // The digits come from GMP's own allocator, so they must go back through its matching free
        // function, with the size including the terminating zero.
        mp_get_memory_functions(nullptr, nullptr, &freefunc);
        freefunc(digits, std::strlen(digits) + 1);
        std::string sign;
        if (!d.empty() && d[0] == '-') sign = "-", d = d.substr(1);
        std::string m = d.substr(0, 1);
        if (d.size() > 1) m += "." + d.substr(1);
        e10 -= 1;
        return sign + m + "e" + (e10 >= 0 ? "+" : "") + std::to_string(e10);
      }
      return FloatString(rep_->re);
    }
    case Kind::Complex: {
      auto part = [](const mpq_class& q) { return q.get_den() == 1 ? q.get_num().get_str() : FloatString(q); };
      return "(" + part(rep_->re) + " + " + part(rep_->im) + "i)";
    }
  }
  return "";
}

std::string Constant::ExactString() const {
  switch (kind()) {
    // Unlike String, this keeps the whole quoted text with no cut at 72 runes.
    case Kind::String: return govalue::strconv::Quote(rep_->s);
    case Kind::Int: return rep_->re.get_num().get_str();
    case Kind::Float: return rep_->re.get_den() == 1 ? rep_->re.get_num().get_str() : rep_->re.get_str();
    case Kind::Complex: return "(" + rep_->re.get_str() + " + " + rep_->im.get_str() + "i)";
    default: return String();
  }
}

// Converts only when no value is lost: 2.0 becomes 2, while 2.5, a nonzero imaginary part or a big
// float gives an empty constant.
Constant Constant::ToInt() const {
  if (!IsNumeric()) return {};
  if (kind() == Kind::Int) return *this;
  if (!IsIntegral()) return {};
  return Int(Real().get_num());
}

Constant Constant::ToFloat() const {
  // A big float is returned as it is, since going through Real would replace its value by its
  // sign.
  if (IsBig()) return *this;
  if (!IsNumeric() || sgn(Imag()) != 0) return {};
  return Rat(Real());
}

Constant Constant::ToComplex() const {
  if (!IsNumeric() || IsBig()) return {};
  return Complex(Real(), Imag());
}

size_t Constant::BitLen() const {
  if (!IsNumeric()) return 0;
  mpz_class z = abs(Real().get_num());
  // mpz_sizeinbase reports 1 for zero, so zero is handled apart. The sign does not count: -8 has
  // length 4.
  if (z == 0) return 0;
  return mpz_sizeinbase(z.get_mpz_t(), 2);
}

// Computes x op y in the wider of the two numeric kinds. Unknown operands, mismatched kinds,
// division by zero and operators the kind lacks give an empty constant; reporting that is left to
// the caller.
Constant Constant::BinaryOp(const Constant& x, Token op, const Constant& y, bool intDiv) {
  if (!x.IsKnown() || !y.IsKnown()) return {};
  if (x.kind() == Kind::Bool && y.kind() == Kind::Bool) {
    if (op == Token::LAnd) return Bool(x.BoolVal() && y.BoolVal());
    if (op == Token::LOr) return Bool(x.BoolVal() || y.BoolVal());
    return {};
  }
  if (x.kind() == Kind::String && y.kind() == Kind::String) {
    if (op == Token::Add) return String(x.StringVal() + y.StringVal());
    return {};
  }
  if (!x.IsNumeric() || !y.IsNumeric()) return {};
  Kind k = MaxKind(x.kind(), y.kind());
  if (k == Kind::Int) {
    const mpz_class& a = x.Real().get_num();
    const mpz_class& b = y.Real().get_num();
    mpz_class r;
    switch (op) {
      case Token::Add: return Int(a + b);
      case Token::Sub: return Int(a - b);
      case Token::Mul: return Int(a * b);
      case Token::Quo:
        if (b == 0) return {};
        // With intDiv the quotient is truncated toward zero as in Go, so -7 / 2 is -3. Without it
        // the result is an exact Float, 7/2, even when the division comes out even.
        if (intDiv) {
          mpz_tdiv_q(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
          return Int(r);
        }
        return Rat(mpq_class(a, b));
      case Token::Rem:
        if (b == 0) return {};
        // The remainder takes the sign of the dividend and fits the truncated quotient above: -7 %
        // 2 is -1.
        mpz_tdiv_r(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        return Int(r);
      case Token::And: mpz_and(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t()); return Int(r);
      case Token::Or: mpz_ior(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t()); return Int(r);
      case Token::Xor: mpz_xor(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t()); return Int(r);
      // GMP treats negative integers as two's complement of unlimited width, so the complement
      // needs no word size: for 6 &^ 3 the complement of 3 is -4, and 6 & -4 is 4.
      case Token::AndNot: {
        mpz_class nb;
        mpz_com(nb.get_mpz_t(), b.get_mpz_t());
        mpz_and(r.get_mpz_t(), a.get_mpz_t(), nb.get_mpz_t());
        return Int(r);
      }
      default: return {};
    }
  }
  if (k == Kind::Float && (x.IsBig() || y.IsBig())) {
    mpf_class a = x.AsBigFloat(), b = y.AsBigFloat(), r(0, 512);
    switch (op) {
      case Token::Add: r = a + b; break;
      case Token::Sub: r = a - b; break;
      case Token::Mul: r = a * b; break;
      case Token::Quo:
        if (b == 0) return {};
        r = a / b;
        break;
      default: return {};
    }
    return BigFloat(r);
  }
  if (k == Kind::Float) {
    const mpq_class& a = x.Real();
    const mpq_class& b = y.Real();
    switch (op) {
      case Token::Add: return Rat(a + b);
      case Token::Sub: return Rat(a - b);
      case Token::Mul: return Rat(a * b);
      case Token::Quo:
        // GMP raises a divide-by-zero trap on a zero divisor, so it has to be caught before
        // dividing.
        if (sgn(b) == 0) return {};
        return Rat(a / b);
      default: return {};
    }
  }
  // Complex. A float beyond exact range takes part only when tiny (as zero); huge ones are unknown.
  if (x.IsBig() || y.IsBig()) {
    auto shrink = [](const Constant& v) {
      if (!v.IsBig()) return v;
      return abs(v.AsBigFloat()) < 1 ? Constant::Rat(mpq_class(0)) : Constant();
    };
    Constant xs = shrink(x), ys = shrink(y);
    if (!xs.IsKnown() || !ys.IsKnown()) return {};
    // Neither operand is big any more, so this recurses once only and ends in the complex
    // arithmetic below.
    return BinaryOp(xs.ToComplex(), op, ys.ToComplex(), intDiv);
  }
  const mpq_class &a = x.Real(), &b = x.Imag(), &c = y.Real(), &d = y.Imag();
  switch (op) {
    case Token::Add: return Complex(a + c, b + d);
    case Token::Sub: return Complex(a - c, b - d);
    case Token::Mul: return Complex(a * c - b * d, b * c + a * d);
    case Token::Quo: {
      // Multiplies by the conjugate of the divisor; s is zero only if both its parts are. For
      // (1+2i) / (1+1i), s is 2 and the result 3/2 + 1/2i.
      mpq_class s = c * c + d * d;
      if (sgn(s) == 0) return {};
      return Complex((a * c + b * d) / s, (b * c - a * d) / s);
    }
    default: return {};
  }
}

Constant Constant::UnaryOp(Token op, const Constant& x, unsigned prec) {
  if (!x.IsKnown()) return {};
  switch (op) {
    case Token::Add:
      if (x.IsNumeric()) return x;
      return {};
    case Token::Sub:
      if (x.IsBig()) return BigFloat(-x.AsBigFloat());
      if (x.kind() == Kind::Int) return Int(-x.Real().get_num());
      if (x.kind() == Kind::Float) return Rat(-x.Real());
      if (x.kind() == Kind::Complex) return Complex(-x.Real(), -x.Imag());
      return {};
    case Token::Xor: {
      if (x.kind() != Kind::Int) return {};
      mpz_class r;
      // The complement of unlimited width is -x - 1, which is right for signed types. For an
      // unsigned type, prec gives its width and the mask cuts the result to it: ^5 is -6, and with
      // prec 8 it becomes 250.
      mpz_com(r.get_mpz_t(), x.Real().get_num_mpz_t());
      if (prec > 0) {
        // Unsigned: ^x is x XOR (2^prec - 1).
        mpz_class mask = (mpz_class(1) << prec) - 1;
        mpz_and(r.get_mpz_t(), r.get_mpz_t(), mask.get_mpz_t());
      }
      return Int(r);
    }
    case Token::Not:
      if (x.kind() == Kind::Bool) return Bool(!x.BoolVal());
      return {};
    default:
      return {};
  }
}

// Accepts the Int kind only, so a Float 1.0 has to pass through ToInt first. An operator other
// than Shl shifts right.
Constant Constant::Shift(const Constant& x, Token op, unsigned s) {
  if (x.kind() != Kind::Int) return {};
  mpz_class r;
  if (op == Token::Shl) {
    mpz_mul_2exp(r.get_mpz_t(), x.Real().get_num_mpz_t(), s);
  } else {
    // Rounds toward negative infinity like Go's arithmetic shift: -5 >> 1 is -3, where a
    // truncating division would give -2.
    mpz_fdiv_q_2exp(r.get_mpz_t(), x.Real().get_num_mpz_t(), s);
  }
  return Int(r);
}

// The operands should be known and of matching kinds: there is no check for unknown here, and an
// empty constant compares as zero, false or the empty string.
bool Constant::Compare(const Constant& x, Token op, const Constant& y) {
  int c = 0;
  if (x.kind() == Kind::Bool || y.kind() == Kind::Bool) {
    // Booleans and complex numbers have equality but no order, so the ordering operators yield
    // false for them.
    bool eq = x.BoolVal() == y.BoolVal();
    return op == Token::Eql ? eq : op == Token::Neq ? !eq : false;
  }
  if (x.kind() == Kind::String) {
    c = x.StringVal().compare(y.StringVal());
  } else {
    if (x.kind() == Kind::Complex || y.kind() == Kind::Complex) {
      bool eq = x.Real() == y.Real() && x.Imag() == y.Imag();
      return op == Token::Eql ? eq : op == Token::Neq ? !eq : false;
    }
    // Real holds just the sign of a big float, so if either side is big both are compared as
    // 512-bit floats.
    if (x.IsBig() || y.IsBig()) c = cmp(x.AsBigFloat(), y.AsBigFloat());
    else c = cmp(x.Real(), y.Real());
  }
  switch (op) {
    case Token::Eql: return c == 0;
    case Token::Neq: return c != 0;
    case Token::Lss: return c < 0;
    case Token::Leq: return c <= 0;
    case Token::Gtr: return c > 0;
    case Token::Geq: return c >= 0;
    default: return false;
  }
}

}  // namespace gointerp::types
