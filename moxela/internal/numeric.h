// Reading list elements as numbers through the ToFloat64Safe variable, with
// an inline path for the common float64 and int elements.
#pragma once

#include <span>
#include <vector>

#include "govalue/value.h"
#include "moxela/internal/core/value_store.h"
#include "moxela/utils.h"

namespace moxela::internal {

class NumericReader {
 public:
  NumericReader()
      : var_(moxela::ToFloat64Safe()),
        f64_(govalue::types::Float64()),
        int_(govalue::types::Int()) {}

  // The element's number, or false when the conversion refuses it.
  bool read(const govalue::Value& v, double& out) const {
    if (var_.isDefault()) {
      const govalue::Type* t = v.type();
      if (t == f64_) {
        out = v.toFloat();
        return true;
      }
      if (t == int_) {
        out = double(v.toInt());
        return true;
      }
    }
    auto [x, ok] = var_(v);
    out = x;
    return ok;
  }

 private:
  const ToFloat64SafeVar& var_;
  const govalue::Type* f64_;
  const govalue::Type* int_;
};

// Calls onNumber(x) for every element the conversion accepts and onSkip(v)
// for the others, in list order. While the conversion variable holds its
// initial helper (checked when the walk starts), float64 elements take a
// tight path; everything else goes through the variable.
template <class OnNumber, class OnSkip>
void forEachNumber(const std::vector<govalue::Value>& data, OnNumber&& onNumber, OnSkip&& onSkip) {
  const ToFloat64SafeVar& var = moxela::ToFloat64Safe();
  const govalue::Value* p = data.data();
  const size_t n = data.size();
  auto general = [&](const govalue::Value& v) {
    auto [x, ok] = var(v);
    if (ok) onNumber(x);
    else onSkip(v);
  };
  if (var.isDefault()) {
    const govalue::Type* f64 = govalue::types::Float64();
    for (size_t i = 0; i < n; ++i) {
      if (p[i].type() == f64) [[likely]] onNumber(p[i].toFloat());
      else general(p[i]);
    }
    return;
  }
  for (size_t i = 0; i < n; ++i) general(p[i]);
}

struct RunSum {
  double sum;
  size_t end;  // first position that is not a float64
};

// Adds up the run of float64 elements starting at i. Kept out of line so the
// accumulator lives in a register (the callers' loops make calls).
[[gnu::noinline]] inline RunSum sumFloatRun(const govalue::Value* p, size_t i, size_t n, const govalue::Type* f64,
                                            double sum) {
  for (; i < n && p[i].type() == f64; ++i) sum += p[i].toFloat();
  return {sum, i};
}

[[gnu::noinline]] inline RunSum sumSquaredFloatRun(const govalue::Value* p, size_t i, size_t n,
                                                   const govalue::Type* f64, double mean, double sq) {
  for (; i < n && p[i].type() == f64; ++i) {
    double d = p[i].toFloat() - mean;
    sq += d * d;
  }
  return {sq, i};
}

struct SumCount {
  double sum = 0;
  size_t count = 0;
};

// Sum in list order of the accepted elements; onSkip(v) for the others. Runs
// of float64 elements are summed by an inner loop without calls, so the
// accumulator stays in a register; other elements leave that loop.
template <class OnSkip>
SumCount sumNumbers(const std::vector<govalue::Value>& data, OnSkip&& onSkip) {
  const ToFloat64SafeVar& var = moxela::ToFloat64Safe();
  const govalue::Value* p = data.data();
  const size_t n = data.size();
  const govalue::Type* f64 = var.isDefault() ? govalue::types::Float64() : nullptr;
  double sum = 0;
  size_t count = 0;
  size_t i = 0;
  while (i < n) {
    if (f64) {
      RunSum run = sumFloatRun(p, i, n, f64, sum);
      sum = run.sum;
      count += run.end - i;
      i = run.end;
      if (i == n) break;
    }
    auto [x, ok] = var(p[i]);
    if (ok) {
      sum += x;
      ++count;
    } else {
      onSkip(p[i]);
    }
    ++i;
  }
  return SumCount{sum, count};
}

// Sum of squared deviations from mean over the accepted elements.
inline double sumSquaredDeviations(const std::vector<govalue::Value>& data, double mean) {
  const ToFloat64SafeVar& var = moxela::ToFloat64Safe();
  const govalue::Value* p = data.data();
  const size_t n = data.size();
  const govalue::Type* f64 = var.isDefault() ? govalue::types::Float64() : nullptr;
  double sq = 0;
  size_t i = 0;
  while (i < n) {
    if (f64) {
      RunSum run = sumSquaredFloatRun(p, i, n, f64, mean, sq);
      sq = run.sum;
      i = run.end;
      if (i == n) break;
    }
    auto [x, ok] = var(p[i]);
    if (ok) sq += (x - mean) * (x - mean);
    ++i;
  }
  return sq;
}

// Sums of the numbers of float64 payload words; out of line for the same reason as sumFloatRun.
[[gnu::noinline]] inline double sumFloatWords(std::span<const govalue::Word> w) {
  double sum = 0;
  for (const govalue::Word& x : w) sum += x.f;
  return sum;
}

[[gnu::noinline]] inline double sumSquaredFloatWords(std::span<const govalue::Word> w, double mean) {
  double sq = 0;
  for (const govalue::Word& x : w) {
    double d = x.f - mean;
    sq += d * d;
  }
  return sq;
}

// The same three walks over a store. A compact float64 store is read straight
// from its numbers (in list order, so sums come out bit for bit the same);
// other compact stores go through the conversion element by element.
template <class OnNumber, class OnSkip>
void forEachNumber(const core::ValueStore& s, OnNumber&& onNumber, OnSkip&& onSkip) {
  if (!s.compact()) return forEachNumber(s.generalValues(), onNumber, onSkip);
  const ToFloat64SafeVar& var = moxela::ToFloat64Safe();
  const size_t n = s.size();
  if (s.floats() && var.isDefault()) {
    for (size_t i = 0; i < n; ++i) onNumber(s.floatAt(i));
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    govalue::Value v = s.at(i);
    auto [x, ok] = var(v);
    if (ok) onNumber(x);
    else onSkip(v);
  }
}

template <class OnSkip>
SumCount sumNumbers(const core::ValueStore& s, OnSkip&& onSkip) {
  if (!s.compact()) return sumNumbers(s.generalValues(), onSkip);
  SumCount out;
  if (s.floats() && moxela::ToFloat64Safe().isDefault()) return SumCount{sumFloatWords(s.words()), s.size()};
  forEachNumber(
      s,
      [&](double x) {
        out.sum += x;
        ++out.count;
      },
      onSkip);
  return out;
}

inline double sumSquaredDeviations(const core::ValueStore& s, double mean) {
  if (!s.compact()) return sumSquaredDeviations(s.generalValues(), mean);
  if (s.floats() && moxela::ToFloat64Safe().isDefault()) return sumSquaredFloatWords(s.words(), mean);
  double sq = 0;
  forEachNumber(
      s, [&](double x) { sq += (x - mean) * (x - mean); }, [](const govalue::Value&) {});
  return sq;
}

}  // namespace moxela::internal
