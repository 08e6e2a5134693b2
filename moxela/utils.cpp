// This file implements the root package's value helpers.
#include "moxela/utils.h"

#include <list>
#include <mutex>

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
  if (v.kind() == govalue::Kind::Pointer) v = v.deref();
  govalue::Kind k = v.isNil() ? govalue::Kind::Invalid : v.type()->underlying()->kind();
  if (k == govalue::Kind::Slice || k == govalue::Kind::Array) {
    int64_t n = v.len();
    std::vector<govalue::Value> out;
    out.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i) out.push_back(v.index(i));
    return {std::move(out), n};
  }
  if (DataList* l = dataListOf(data)) {
    std::vector<govalue::Value> out = l->Data();
    int64_t n = int64_t(out.size());
    return {std::move(out), n};
  }
  std::string typeName = data.isNil() ? "<nil>" : data.type()->string();
  LogWarning("core", "ProcessData", "Unsupported data type " + typeName + ", returning nil.");
  return {{}, 0};
}

mpq_class SqrtRat(const mpq_class& x) {
  if (sgn(x) < 0) {
    // No real square root: warn instead of failing deep inside the arithmetic.
    LogWarning("moxela", "SqrtRat", "Cannot take the square root of a negative number, returning 0");
    return mpq_class(0);
  }
  if (sgn(x) == 0) return mpq_class(0);
  size_t bits = std::max<size_t>(64, std::max(mpz_sizeinbase(x.get_num_mpz_t(), 2),
                                              mpz_sizeinbase(x.get_den_mpz_t(), 2)));
  // Round-to-nearest square root at `bits` of mantissa: scale so the integer
  // root carries bits+2 significant bits, then round the last guard bits.
  mpz_class num = x.get_num(), den = x.get_den();
  // value = num/den; choose even shift e so that num*2^e/den has about 2*(bits+2) bits.
  long numBits = long(mpz_sizeinbase(num.get_mpz_t(), 2)), denBits = long(mpz_sizeinbase(den.get_mpz_t(), 2));
  long e = 2 * long(bits + 2) - (numBits - denBits) + 2;
  if (e % 2) ++e;
  mpz_class scaled;
  if (e >= 0) {
    mpz_class t = num << e;
    mpz_fdiv_q(scaled.get_mpz_t(), t.get_mpz_t(), den.get_mpz_t());
  } else {
    mpz_class t = den << -e;
    mpz_fdiv_q(scaled.get_mpz_t(), num.get_mpz_t(), t.get_mpz_t());
  }
  // exact tells whether num*2^e/den is an exact square of the root
  mpz_class root, rem;
  mpz_sqrtrem(root.get_mpz_t(), rem.get_mpz_t(), scaled.get_mpz_t());
  bool inexact = rem != 0 || (e >= 0 ? (mpz_class(num << e) % den) != 0 : (num % mpz_class(den << -e)) != 0);
  long rootBits = long(mpz_sizeinbase(root.get_mpz_t(), 2));
  long drop = rootBits - long(bits);  // guard bits beyond the mantissa
  long half = e / 2;
  if (drop > 0) {
    mpz_class q = root >> drop;
    mpz_class low = root - (q << drop);
    mpz_class halfway = mpz_class(1) << (drop - 1);
    bool roundUp = low > halfway || (low == halfway && (inexact || mpz_odd_p(q.get_mpz_t())));
    if (roundUp) ++q;
    root = q;
    half -= drop;
  }
  mpq_class out(root);
  if (half > 0) mpq_div_2exp(out.get_mpq_t(), out.get_mpq_t(), mp_bitcnt_t(half));
  else if (half < 0) mpq_mul_2exp(out.get_mpq_t(), out.get_mpq_t(), mp_bitcnt_t(-half));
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
