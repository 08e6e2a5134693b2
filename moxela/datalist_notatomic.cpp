// This file implements the DataList replace family, public and in-call forms.
#include <cmath>

#include "loomkit/conv/conv.h"
#include "govalue/methods.h"
#include "moxela/datalist.h"
#include "moxela/internal/match.h"

namespace moxela {

using internal::isNaN64;
using internal::Matcher;

// Replaces matching elements in place, in two forms. The _notAtomic methods touch the values
// directly, so they belong inside a job that is already running on the list; the public methods
// open that job themselves through atomicDo. Where an old value is given, both forms build one
// Matcher from it and reuse it for the whole scan. The _notAtomic methods stamp the modification
// time whether or not anything matched.
void DataList::replaceFirst_notAtomic(const Value& oldValue, const Value& newValue) {
  Matcher match(oldValue);
  for (Value& v : values())
    if (match(v)) {
      v = newValue;
      break;
    }
  updateTimestamp();
}

// Scans from the end and stops at the first hit, so at most one element changes.
void DataList::replaceLast_notAtomic(const Value& oldValue, const Value& newValue) {
  Matcher match(oldValue);
  for (size_t i = values().size(); i-- > 0;)
    if (match(values()[i])) {
      values()[i] = newValue;
      break;
    }
  updateTimestamp();
}

void DataList::replaceAll_notAtomic(const Value& oldValue, const Value& newValue) {
  Matcher match(oldValue);
  for (Value& v : values())
    if (match(v)) v = newValue;
  updateTimestamp();
}

// Tests both conditions in a single pass, without a Matcher.
void DataList::replaceNaNsAndNilsWith_notAtomic(const Value& newValue) {
  for (Value& v : values())
    if (v.isNil() || isNaN64(v)) v = newValue;
  updateTimestamp();
}

DataListRef DataList::ReplaceFirst(const Value& oldValue, const Value& newValue) {
  atomicDo([&](DataList& l) {
    Matcher match(oldValue);
    for (Value& v : l.values())
      if (match(v)) {
        v = newValue;
        break;
      }
  });
  updateTimestamp();
  return self();
}

DataListRef DataList::ReplaceLast(const Value& oldValue, const Value& newValue) {
  // Lets the timestamp move only when an element was really replaced.
  bool replaced = false;
  atomicDo([&](DataList& l) {
    Matcher match(oldValue);
    for (size_t i = l.values().size(); i-- > 0;)
      if (match(l.values()[i])) {
        l.values()[i] = newValue;
        replaced = true;
        break;
      }
  });
  if (replaced) updateTimestamp();
  return self();
}

DataListRef DataList::ReplaceAll(const Value& oldValue, const Value& newValue) {
  atomicDo([&](DataList& l) {
    Matcher match(oldValue);
    for (Value& v : l.values())
      if (match(v)) v = newValue;
  });
  updateTimestamp();
  return self();
}

// Depends on Matcher pairing a NaN old value with NaN elements, which plain floating-point
// equality would not do.
DataListRef DataList::ReplaceNaNsWith(const Value& newValue) {
  return ReplaceAll(Value::Float64(std::nan("")), newValue);
}

DataListRef DataList::ReplaceNilsWith(const Value& newValue) {
  atomicDo([&](DataList& l) {
    for (Value& v : l.values())
      if (v.isNil()) v = newValue;
  });
  updateTimestamp();
  return self();
}

// One job covers both kinds, so no other job can see the list with only one of them replaced.
DataListRef DataList::ReplaceNaNsAndNilsWith(const Value& newValue) {
  atomicDo([&](DataList& l) {
    for (Value& v : l.values())
      if (v.isNil() || isNaN64(v)) v = newValue;
  });
  updateTimestamp();
  return self();
}

DataListRef DataList::ReplaceOutliers(double k, double replacement) {
  atomicDo([&](DataList& l) {
    // Both figures are taken before the first replacement, so replaced values do not shift the
    // limits for later elements.
    double mean = l.Mean(), sd = l.Stdev();
    for (Value& v : l.values()) {
      double x;
      try {
        x = loomkit::conv::ParseF64(v);
      } catch (const govalue::GoPanic&) {
        // Elements that cannot be parsed stay as they are.
        continue;
      }
      // Strictly greater: with mean 10, deviation 2 and k = 1.5 the limit is 3, so 14 is replaced
      // and 13 stays. If the deviation is NaN, as with fewer than two numbers, the test fails for
      // every element and nothing changes.
      if (std::fabs(x - mean) > k * sd) v = Value::Float64(replacement);
    }
  });
  return self();
}

}  // namespace moxela
