// This file implements the standard functions and their registration.
#include <cfloat>
#include <cmath>

#include "govalue/time.h"
#include "govalue/time_value.h"
#include "govalue/type.h"
#include "moxela/internal/ccl/ccl_functions.h"
#include "moxela/internal/utils.h"

namespace moxela::internal::ccl {

namespace gotime = govalue::gotime;

namespace {


// Computes the built-in scalar functions and aggregates and registers them by name. Scalar
// functions receive their arguments already evaluated and check the count themselves. Each
// aggregate exists in two forms that must agree: one walks lists of arbitrary values, the other,
// FloatsFold, takes runs of float64 words through repeated add calls and gives its value from
// result. Registration ties both forms to one name, so the evaluator can fold numbers and fall
// back to lists when another type appears.
Result<Value> stdIf(std::span<const Value> a) {
  if (a.size() != 3) return fail("IF requires 3 arguments");
  auto [b, ok] = toBool(a[0]);
  if (!ok) return fail("first argument to IF cannot be converted to boolean: %T", a[0]);
  return b ? a[1] : a[2];
}

// An argument that cannot be read as a boolean counts as false and is not an error. With no
// arguments the result is true.
Result<Value> stdAnd(std::span<const Value> a) {
  for (const Value& v : a) {
    auto [b, ok] = toBool(v);
    if (!ok || !b) return boolValue(false);
  }
  return boolValue(true);
}

// Arguments that cannot be read as a boolean are passed over. With no arguments the result is
// false.
Result<Value> stdOr(std::span<const Value> a) {
  for (const Value& v : a) {
    auto [b, ok] = toBool(v);
    if (ok && b) return boolValue(true);
  }
  return boolValue(false);
}

// Arguments are condition and value pairs followed by a default, hence the odd count. With 5
// arguments the conditions sit at 0 and 2, and the one at 4 is returned if neither holds. A
// condition that is not a boolean fails the call only if no earlier one was true.
Result<Value> stdCase(std::span<const Value> a) {
  if (a.size() < 3) return fail("CASE requires at least 3 arguments");
  if (a.size() % 2 == 0) return fail("CASE requires an odd number of arguments");
  for (size_t i = 0; i + 1 < a.size(); i += 2) {
    auto [b, ok] = toBool(a[i]);
    if (!ok) return fail("condition at position %d cannot be evaluated as boolean", int64_t(i));
    if (b) return a[i + 1];
  }
  return a.back();
}

Result<Value> stdConcat(std::span<const Value> a) {
  if (a.size() < 2) return fail("CONCAT requires at least 2 arguments");
  std::string out;
  for (const Value& v : a) out += textOf(v);
  return Value::String(out);
}

// Missing means a float NaN or exactly the text #N/A; an empty value or an empty string does not
// count.
bool isNA(const Value& v) {
  if (v.type() == typeOf::Float64()) return std::isnan(v.toFloat());
  return v.type() == typeOf::String() && v.str() == "#N/A";
}

Result<Value> stdIsNA(std::span<const Value> a) {
  if (a.size() != 1) return fail("ISNA requires 1 argument");
  return boolValue(isNA(a[0]));
}

Result<Value> stdIfNA(std::span<const Value> a) {
  if (a.size() != 2) return fail("IFNA requires 2 arguments");
  return isNA(a[0]) ? a[1] : a[0];
}

// The span a DAY/HOUR/MINUTE/SECOND argument stands for.
Result<gotime::Duration> spanOf(const Value& v, std::string_view fn) {
  if (v.type() == govalue::durationType()) return gotime::Duration(v.toInt());
  if (v.type() == typeOf::String()) {
    std::string_view s = v.str();
    // Duration syntax is tried before dates, so 90m is a span of an hour and a half. Text that
    // parses as a date instead stands for the time since midnight of that day, in the date's own
    // location: 06:30 gives six and a half hours.
    if (auto d = gotime::ParseDuration(s); d.ok()) return d.value;
    auto [t, ok] = TryParseTime(s);
    if (!ok) return fail("cannot parse duration or date from string: %s", s);
    auto date = t.Date();
    const gotime::Location* loc = t.Location() ? t.Location() : gotime::UTC();
    gotime::Time midnight = gotime::Date(date.year, date.month, date.day, 0, 0, 0, 0, loc);
    return t.Sub(midnight);
  }
  auto [secs, ok] = toFloat64(v);
  if (!ok) return fail("unsupported type for %s: %T", fn, v);
  // Plain numbers are seconds, while a Duration counts nanoseconds: 1.5 becomes 1500000000.
  return gotime::Duration(truncToInt64(secs * 1e9));
}

// Builds a function that gives the whole span in one unit, fractions included, and not a clock
// field: HOUR of 5400 seconds is 1.5. The name is moved into the returned function, which needs it
// for messages long after this call.
ScalarFunction spanFunction(std::string name, double (*unit)(gotime::Duration)) {
  return [name = std::move(name), unit](std::span<const Value> a) -> Result<Value> {
    if (a.size() != 1) return fail("%s requires 1 argument", name);
    Result<gotime::Duration> d = spanOf(a[0], name);
    if (!d.ok()) return Failure{*d.error};
    return floatValue(unit(d.value));
  };
}

struct Sum {
  double sum = 0;
  int64_t count = 0;
};

// Adds the converting values of one walked cell (a list is walked into).
[[gnu::noinline]] Sum addWalked(Sum acc, const Value& v) {
  auto add = [&](const Value& x) {
    if (auto [f, ok] = toFloat64(x); ok) {
      acc.sum += f;
      ++acc.count;
    }
  };
  detail::walkValue(v, add);
  return acc;
}

// The sum and count of the walked values that convert, added in walk order;
// plain floats stay on a loop that keeps the sum in a register.
Sum sumOf(ValueLists lists) {
  Sum acc;
  const govalue::Type* f64 = typeOf::Float64();
  for (const auto& list : lists) {
    double sum = acc.sum;
    int64_t count = acc.count;
    for (const Value& v : list) {
      if (v.type() == f64) {
        sum += v.toFloat();
        ++count;
      } else {
        // The running sum goes in and comes back, instead of being added up apart, so that
        // additions keep the walk order and round the same way.
        acc = addWalked(Sum{sum, count}, v);
        sum = acc.sum;
        count = acc.count;
      }
    }
    acc = Sum{sum, count};
  }
  return acc;
}

Result<Value> stdSum(ValueLists lists) { return floatValue(sumOf(lists).sum); }

// Divides by the number of values that converted, not by all of them, and gives 0 when none did.
Result<Value> stdAvg(ValueLists lists) {
  Sum acc = sumOf(lists);
  return floatValue(acc.count ? acc.sum / double(acc.count) : 0);
}

// Counts every walked value, including those that do not convert to a number, unlike the divisor
// of AVG.
Result<Value> stdCount(ValueLists lists) {
  int64_t n = 0;
  forEachValue(lists, [&](const Value&) { ++n; });
  return floatValue(double(n));
}

// Values that do not convert are skipped, and so is NaN, since no comparison with it holds. When
// nothing beats the starting bound the result is an empty value, not a number.
Result<Value> stdMax(ValueLists lists) {
  double best = -DBL_MAX;
  bool found = false;
  forEachValue(lists, [&](const Value& v) {
    if (auto [f, ok] = toFloat64(v); ok && f > best) {
      best = f;
      found = true;
    }
  });
  return found ? floatValue(best) : Value();
}

Result<Value> stdMin(ValueLists lists) {
  double best = DBL_MAX;
  bool found = false;
  forEachValue(lists, [&](const Value& v) {
    if (auto [f, ok] = toFloat64(v); ok && f < best) {
      best = f;
      found = true;
    }
  });
  return found ? floatValue(best) : Value();
}

// `sum` plus the numbers, added in order. Apart from its callers, so that the
// running sum stays in a floating-point register: inlined where the result
// becomes a value's word, it went through an integer register on every
// addition, which tripled the time of each step of the chain.
[[gnu::noinline]] double addInOrder(double sum, std::span<const govalue::Word> words) {
  for (const govalue::Word& w : words) sum += w.f;
  return sum;
}

// The best of `best` and the numbers, the first of equals kept; apart from its
// callers for the same reason as addInOrder.
template <class Better>
[[gnu::noinline]] double bestInOrder(double best, std::span<const govalue::Word> words, Better better) {
  for (const govalue::Word& w : words)
    if (better(w.f, best)) best = w.f;
  return best;
}

bool greater(double a, double b) { return a > b; }
bool less(double a, double b) { return a < b; }

}  // namespace

// The bounds for Max and Min match those in stdMax and stdMin, so both forms treat the same
// numbers as found.
FloatsFold::FloatsFold(Kind kind) : kind_(kind), acc_(kind == Kind::Max ? -DBL_MAX : kind == Kind::Min ? DBL_MAX : 0) {}

// May be called any number of times, because the state carries over: for Avg, adding 1 and 2 and
// then 6 leaves a sum of 9 and a count of 3, so the result is 3. The runs must arrive in row order
// for sums to round as in the list form.
void FloatsFold::add(std::span<const govalue::Word> numbers) {
  switch (kind_) {
    case Kind::Sum:
    case Kind::Avg: acc_ = addInOrder(acc_, numbers); break;
    case Kind::Count: break;
    case Kind::Max: acc_ = bestInOrder(acc_, numbers, greater); break;
    case Kind::Min: acc_ = bestInOrder(acc_, numbers, less); break;
  }
  count_ += int64_t(numbers.size());
}

Value FloatsFold::result() const {
  switch (kind_) {
    case Kind::Sum: return floatValue(acc_);
    case Kind::Avg: return floatValue(count_ ? acc_ / double(count_) : 0);
    case Kind::Count: return floatValue(double(count_));
    // Only a number better than the start replaces it.
    case Kind::Max: return acc_ > -DBL_MAX ? floatValue(acc_) : Value();
    case Kind::Min: return acc_ < DBL_MAX ? floatValue(acc_) : Value();
  }
  return Value();
}

// Registering as pure lets isPure accept a call, and evaluateRows may then run it on several
// threads at once, so nothing added here may have effects. The Kind given with an aggregate must
// compute the same as its list function.
void RegisterStandardFunctions() {
  registerPureFunction("IF", stdIf);
  registerPureFunction("AND", stdAnd);
  registerPureFunction("OR", stdOr);
  registerPureFunction("CASE", stdCase);
  registerPureFunction("CONCAT", stdConcat);
  registerPureFunction("ISNA", stdIsNA);
  registerPureFunction("IFNA", stdIfNA);
  registerPureAggregate("SUM", stdSum, FloatsFold::Kind::Sum);
  registerPureAggregate("AVG", stdAvg, FloatsFold::Kind::Avg);
  registerPureAggregate("COUNT", stdCount, FloatsFold::Kind::Count);
  registerPureAggregate("MAX", stdMax, FloatsFold::Kind::Max);
  registerPureAggregate("MIN", stdMin, FloatsFold::Kind::Min);
  registerPureFunction("DAY", spanFunction("DAY", [](gotime::Duration d) { return d.Hours() / 24; }));
  registerPureFunction("HOUR", spanFunction("HOUR", [](gotime::Duration d) { return d.Hours(); }));
  registerPureFunction("MINUTE", spanFunction("MINUTE", [](gotime::Duration d) { return d.Minutes(); }));
  registerPureFunction("SECOND", spanFunction("SECOND", [](gotime::Duration d) { return d.Seconds(); }));
}

}  // namespace moxela::internal::ccl
