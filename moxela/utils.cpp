// This file implements the root package's value helpers.
#include "moxela/utils.h"

#include <list>
#include <mutex>

#include "govalue/methods.h"
#include "govalue/time_value.h"
#include "moxela/datalist.h"
#include "moxela/internal/sort.h"
#include "moxela/logger.h"

namespace moxela {

namespace {
// Every function ever assigned stays alive, so readers never see a dangling one.
template <class F>
const F* keep(F fn) {
  static std::mutex mu;
  static std::list<F> kept;
  std::lock_guard lock(mu);
  kept.push_back(std::move(fn));
  return &kept.back();
}
}  // namespace

void ToFloat64Var::set(ToFloat64Func fn) { current_.store(fn ? keep(std::move(fn)) : nullptr); }
ToFloat64Func ToFloat64Var::get() const {
  const ToFloat64Func* f = current_.load(std::memory_order_acquire);
  return f ? *f : ToFloat64Func(internal::ToFloat64);
}
void ToFloat64SafeVar::set(ToFloat64SafeFunc fn) { current_.store(fn ? keep(std::move(fn)) : nullptr); }
ToFloat64SafeFunc ToFloat64SafeVar::get() const {
  const ToFloat64SafeFunc* f = current_.load(std::memory_order_acquire);
  return f ? *f : ToFloat64SafeFunc(internal::ToFloat64Safe);
}

namespace {
// The function a script stored in a conversion variable, called with one value.
std::vector<govalue::Value> callStored(const internal::ScriptFuncView& view, const govalue::Value& v) {
  bool changed = false;
  govalue::Ref<govalue::FuncObj> f = view.scriptFunc(&changed);
  if (!f) govalue::panicRuntime("invalid memory address or nil pointer dereference");
  return f->call(std::span<const govalue::Value>(&v, 1));
}
}  // namespace

double ToFloat64Var::callScript(const govalue::Value& v) const {
  std::vector<govalue::Value> r = callStored(view, v);
  return r.empty() ? 0 : r[0].toFloat();
}

std::pair<double, bool> ToFloat64SafeVar::callScript(const govalue::Value& v) const {
  std::vector<govalue::Value> r = callStored(view, v);
  if (r.size() < 2) return {0, false};
  return {r[0].toFloat(), r[1].toBool()};
}

ToFloat64Var& ToFloat64() {
  static constinit ToFloat64Var v;
  return v;
}
ToFloat64SafeVar& ToFloat64Safe() {
  static constinit ToFloat64SafeVar v;
  return v;
}

std::pair<int64_t, bool> ParseColIndex(std::string_view letters) { return internal::ParseColIndex(letters); }
std::pair<std::string, bool> CalcColIndex(int64_t index) { return internal::CalcColIndex(index); }

std::vector<double> SliceToF64(std::span<const govalue::Value> values) {
  std::vector<double> out(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const govalue::Value& v = values[i];
    if (v.type() == govalue::types::Int()) out[i] = double(v.toInt());
    else if (v.type() == govalue::types::Float64()) out[i] = v.toFloat();
  }
  return out;
}

std::pair<std::vector<govalue::Value>, int64_t> ProcessData(const govalue::Value& data) {
  govalue::Value v = data;
  // A *DataList is the list itself; other pointers lead to the list or array they point at.
  if (v.kind() == govalue::Kind::Pointer && !dataListOf(v)) v = v.deref();
  govalue::Kind k = v.isNil() ? govalue::Kind::Invalid : v.type()->underlying()->kind();
  if (k == govalue::Kind::Slice || k == govalue::Kind::Array) {
    int64_t n = v.len();
    std::vector<govalue::Value> out;
    out.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i) out.push_back(v.index(i));
    return {std::move(out), n};
  }
  if (DataList* l = dataListOf(v)) {
    std::vector<govalue::Value> out = l->Data();
    int64_t n = int64_t(out.size());
    return {std::move(out), n};
  }
  std::string typeName = data.isNil() ? "<nil>" : data.type()->string();
  LogWarning("core", "ProcessData", "Unsupported data type %s, returning nil.", typeName);
  return {{}, 0};
}

namespace {

// Rounds num/den (positive) to a binary float of `bits` mantissa bits, nearest
// even: the result is mant * 2^exp with mant below 2^bits.
void roundToBits(const mpz_class& num, const mpz_class& den, size_t bits, mpz_class& mant, long& exp) {
  long shift = long(bits) + long(mpz_sizeinbase(den.get_mpz_t(), 2)) - long(mpz_sizeinbase(num.get_mpz_t(), 2)) + 1;
  mpz_class scaledNum = shift >= 0 ? mpz_class(num << shift) : mpz_class(num >> 0);
  mpz_class scaledDen = shift >= 0 ? den : mpz_class(den << -shift);
  mpz_class q, r;
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), scaledNum.get_mpz_t(), scaledDen.get_mpz_t());
  // q holds bits+1 or bits+2 bits; drop the extra ones with nearest-even rounding.
  long extra = long(mpz_sizeinbase(q.get_mpz_t(), 2)) - long(bits);
  bool sticky = r != 0;
  if (extra > 0) {
    mpz_class low = q - ((q >> extra) << extra);
    mpz_class half = mpz_class(1) << (extra - 1);
    q >>= extra;
    bool up = low > half || (low == half && (sticky || mpz_odd_p(q.get_mpz_t())));
    if (up) ++q;
    shift -= extra;
  }
  mant = q;
  exp = -shift;
}

}  // namespace

mpq_class SqrtRat(const mpq_class& x) {
  if (sgn(x) < 0) {
    // No real square root: warn instead of failing deep inside the arithmetic.
    LogWarning("moxela", "SqrtRat", "Cannot take the square root of a negative number, returning 0");
    return mpq_class(0);
  }
  if (sgn(x) == 0) return mpq_class(0);
  size_t bits = std::max<size_t>(64, std::max(mpz_sizeinbase(x.get_num_mpz_t(), 2),
                                              mpz_sizeinbase(x.get_den_mpz_t(), 2)));
  // x as a float of `bits` bits first, then its square root at the same precision.
  mpz_class m;
  long e;
  roundToBits(x.get_num(), x.get_den(), bits, m, e);
  if (e % 2) {
    m <<= 1;
    --e;
  }
  // sqrt(m * 2^e) = sqrt(m * 2^(2k)) * 2^(e/2 - k), with 2k guard bits for rounding.
  long k = long(bits) + 2;
  mpz_class scaled = m << (2 * k);
  mpz_class root, rem;
  mpz_sqrtrem(root.get_mpz_t(), rem.get_mpz_t(), scaled.get_mpz_t());
  mpz_class mant;
  long rexp;
  // root is floor(sqrt); the remainder decides the sticky part of the rounding.
  mpz_class num = root * 2 + (rem != 0 ? 1 : 0), den = 2;
  roundToBits(num, den, bits, mant, rexp);
  long outExp = rexp + e / 2 - k;
  mpq_class out(mant);
  if (outExp > 0) mpq_mul_2exp(out.get_mpq_t(), out.get_mpq_t(), mp_bitcnt_t(outExp));
  else if (outExp < 0) mpq_div_2exp(out.get_mpq_t(), out.get_mpq_t(), mp_bitcnt_t(-outExp));
  out.canonicalize();
  return out;
}

mpq_class PowRat(const mpq_class& x, int64_t n) {
  // Square-and-multiply: the same exact value as n repeated multiplications.
  mpq_class result(1), base(x);
  while (n > 0) {
    if (n & 1) result *= base;
    n >>= 1;
    if (n > 0) base *= base;
  }
  return result;
}

bool IsNumeric(const govalue::Value& v) {
  if (v.isNil()) return false;
  govalue::Kind k = v.kind();
  return (govalue::isInteger(k) && k != govalue::Kind::Uintptr) || govalue::isFloat(k);
}

void SortTimes(std::span<govalue::gotime::Time> times) {
  internal::ParallelSortStableFunc(times, [](const govalue::gotime::Time& a, const govalue::gotime::Time& b) {
    return a.Before(b) ? -1 : (a.After(b) ? 1 : 0);
  });
}

}  // namespace moxela
