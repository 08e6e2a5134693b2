// This file implements the DataList transforms: cleaning, rescaling,
// smoothing, sorting, ranking and re-casing.
#include <utf8proc.h>

#include <cmath>
#include <limits>

#include "govalue/methods.h"
#include "govalue/utf8.h"
#include "loomkit/conv/conv.h"
#include "loomkit/sliceutil/sliceutil.h"
#include "moxela/datalist.h"
#include "moxela/internal/sort.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

// Rewrites DataLists or derives new ones from them. Cleaning, rescaling, sorting, reversing and
// re-casing change the list in place and hand back the same list, while the moving windows,
// smoothing and ranking leave it alone and return a new one. The elements are read and changed
// inside atomicDo, and flags set in the job tell the outer method what to return. An empty
// DataListRef means failure, except that Sort returns the list either way. Statistics are read
// before the first element changes, since the rewrite would alter them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isText(const Value& v) { return v.type() == govalue::types::String(); }

// Element-wise rewrite with ParseF64; a refused element ends the walk.
template <class F>
bool rewrite(DataList& l, F f) {
  try {
    // There is no rollback: elements before the refused one stay rewritten. On success every
    // element is a float64, whatever its kind was.
    for (Value& v : l.values()) v = Value::Float64(f(loomkit::conv::ParseF64(v)));
  } catch (const govalue::GoPanic&) {
    return false;
  }
  return true;
}

std::string mapRunes(std::string_view s, utf8proc_int32_t (*fn)(utf8proc_int32_t)) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    auto d = govalue::utf8::DecodeRune(s);
    // Keep Go's mapping of ß: no capital sharp s.
    govalue::utf8::Rune r = d.rune == 0xDF && fn == utf8proc_toupper ? d.rune : fn(d.rune);
    // A byte that is not valid UTF-8 decodes as RuneError with size 1 and is copied unchanged. A
    // real U+FFFD in the text has size 3 and takes the normal path.
    if (d.rune == govalue::utf8::RuneError && d.size == 1) out.append(s.substr(0, 1));
    else govalue::utf8::AppendRune(out, r);
    s.remove_prefix(size_t(d.size));
  }
  return out;
}

bool isLetterOrDigit(govalue::utf8::Rune r) {
  auto c = utf8proc_category(r);
  // The category range also spans combining marks, so an accent does not split a word. The two
  // apostrophes count as well, which makes "don't" become "Don't" and not "Don'T".
  return (c >= UTF8PROC_CATEGORY_LU && c <= UTF8PROC_CATEGORY_NO) || r == '\'' || r == 0x2019;
}

std::string titleCase(std::string_view s) {
  // Lowering everything first leaves only the word starts to change: "hELLO wORLD" becomes "Hello
  // World", and "3RD" becomes "3rd" because the digit opens the word.
  std::string lower = mapRunes(s, utf8proc_tolower);
  std::string out;
  std::string_view rest = lower;
  bool inWord = false;
  while (!rest.empty()) {
    auto d = govalue::utf8::DecodeRune(rest);
    govalue::utf8::Rune r = d.rune;
    bool word = isLetterOrDigit(r);
    if (word && !inWord) r = utf8proc_totitle(r);
    inWord = word;
    if (d.rune == govalue::utf8::RuneError && d.size == 1) out.append(rest.substr(0, 1));
    else govalue::utf8::AppendRune(out, r);
    rest.remove_prefix(size_t(d.size));
  }
  return out;
}

}  // namespace

DataListRef DataList::ClearOutliers(double k) {
  bool failed = false;
  atomicDo([&](DataList& l) {
    // Taken once, so removals do not move the threshold for the elements still to be checked.
    double mean = l.Mean(), sd = l.Stdev();
    LogDebug("DataList", "ClearOutliers", "Mean: %f", mean);
    LogDebug("DataList", "ClearOutliers", "Standard Deviation: %f", sd);
    LogDebug("DataList", "ClearOutliers", "Threshold: %f", k * sd);
    try {
      // Walking backwards keeps the indices of unvisited elements valid after an erase.
      for (size_t i = l.values().size(); i-- > 0;) {
        double v = loomkit::conv::ParseF64(l.values()[i]);
        LogDebug("DataList", "ClearOutliers", "Checking value: %f", v);
        // The test is strict: with mean 10, sd 2 and k 1.5, 13 stays and 13.5 goes. Comparisons
        // with NaN are false, so a NaN element stays, and a NaN mean or sd removes nothing.
        if (std::fabs(v - mean) > k * sd) {
          LogDebug("DataList", "ClearOutliers", "Removing outlier: %f", v);
          l.values().erase(l.values().begin() + i);
        }
      }
    } catch (const govalue::GoPanic&) {
      // Outliers erased before the panic stay erased; the time stamp below is raised in this case
      // too.
      l.warn("ClearOutliers", "Data types cannot be compared");
      failed = true;
    }
  });
  updateTimestamp();
  return failed ? DataListRef() : self();
}

DataListRef DataList::Normalize() {
  bool failed = false;
  atomicDo([&](DataList& l) {
    double lo = l.Min(), hi = l.Max();
    if (std::isnan(lo) || std::isnan(hi)) {
      l.warn("Normalize", "Cannot normalize due to invalid Min/Max values");
      failed = true;
      return;
    }
    // The list 2, 4, 6 becomes 0, 0.5, 1. For an x equal to both lo and hi the quotient is 0/0,
    // which gives NaN and not a panic.
    if (!rewrite(l, [&](double x) { return (x - lo) / (hi - lo); })) {
      l.warn("Normalize", "Data types cannot be compared, returning nil");
      failed = true;
    }
  });
  updateTimestamp();
  return failed ? DataListRef() : self();
}

DataListRef DataList::Standardize() {
  bool failed = false;
  atomicDo([&](DataList& l) {
    double mean = l.Mean(), sd = l.Stdev();
    // With mean 10 and sd 2, 13 becomes 1.5.
    if (!rewrite(l, [&](double x) { return (x - mean) / sd; })) {
      l.warn("Standardize", "Data types cannot be compared, returning nil");
      failed = true;
    }
  });
  // Unlike in Normalize, a failure here returns before the time stamp is raised.
  if (failed) return DataListRef();
  updateTimestamp();
  return self();
}

DataListRef DataList::FillNaNWithMean() {
  bool failed = false;
  atomicDo([&](DataList& l) {
    // NaNs are dropped before the mean is taken, on a clone so that this list keeps its length.
    // For 1, NaN, 3 the mean is 2 and the list becomes 1, 2, 3.
    double mean = l.Clone()->ClearNaNs()->Mean();
    if (!rewrite(l, [&](double x) { return std::isnan(x) ? mean : x; })) {
      l.warn("FillNaNWithMean", "Data types cannot be compared, returning nil");
      failed = true;
    }
  });
  if (failed) return DataListRef();
  updateTimestamp();
  return self();
}

namespace {
// Window sums need float64 elements; other kinds count as NaN so nothing fails.
double asFloat64(const Value& v) { return v.type() == govalue::types::Float64() ? v.toFloat() : kNaN; }
}  // namespace

DataListRef DataList::MovingAverage(int64_t window) {
  std::vector<Value> out;
  bool ok = false;
  atomicDo([&](DataList& l) {
    int64_t n = int64_t(l.values().size());
    if (window <= 0 || window > n) {
      l.warn("MovingAverage", "Invalid window size");
      return;
    }
    // Gives n - window + 1 results: 1, 2, 3, 4 with window 2 yields 1.5, 2.5, 3.5. Each window is
    // summed afresh, so a NaN affects only the windows that contain it; a running sum would carry
    // it on.
    for (int64_t i = 0; i + window <= n; ++i) {
      double sum = 0;
      for (int64_t j = 0; j < window; ++j) sum += asFloat64(l.values()[size_t(i + j)]);
      out.push_back(Value::Float64(sum / double(window)));
    }
    ok = true;
  });
  return ok ? NewDataList(out) : DataListRef();
}

DataListRef DataList::WeightedMovingAverage(int64_t window, const Value& weights) {
  auto [w, count] = ProcessData(weights);
  std::vector<Value> out;
  bool ok = false;
  atomicDo([&](DataList& l) {
    int64_t n = int64_t(l.values().size());
    // The count check keeps w[j] in range below.
    if (window <= 0 || window > n || window != count) {
      l.warn("WeightedMovingAverage", "Invalid window size or weights length");
      return;
    }
    // Dividing by the total means the weights need not add up to 1. A weight that is not a float64
    // here counts as NaN and makes every result NaN.
    double total = 0;
    for (const Value& x : w) total += asFloat64(x);
    for (int64_t i = 0; i + window <= n; ++i) {
      double sum = 0;
      // The first weight goes to the earliest element of the window: 2, 4, 6 with weights 1, 3
      // gives 14/4 = 3.5, then 22/4 = 5.5.
      for (int64_t j = 0; j < window; ++j) sum += asFloat64(l.values()[size_t(i + j)]) * asFloat64(w[size_t(j)]);
      out.push_back(Value::Float64(sum / total));
    }
    ok = true;
  });
  return ok ? NewDataList(out) : DataListRef();
}

DataListRef DataList::ExponentialSmoothing(double alpha) {
  if (alpha < 0 || alpha > 1) {
    atomicDo([&](DataList& l) { l.warn("ExponentialSmoothing", "Invalid alpha value"); });
    return DataListRef();
  }
  std::vector<double> x;
  atomicDo([&](DataList& l) { x = l.ToF64Slice(); });
  std::vector<Value> s;
  // An empty list is no failure and gives an empty list, not an empty reference.
  if (x.empty()) return NewDataList();
  double prev = x[0];
  s.push_back(Value::Float64(prev));
  for (size_t i = 1; i < x.size(); ++i) {
    // With alpha 0.5, the list 2, 4, 8 becomes 2, 3, 5.5. Alpha 1 repeats the input and alpha 0
    // repeats the first value.
    prev = x[i] * alpha + (1 - alpha) * prev;
    s.push_back(Value::Float64(prev));
  }
  return NewDataList(s);
}

DataListRef DataList::DoubleExponentialSmoothing(double alpha, double beta) {
  if (alpha < 0 || alpha > 1 || beta < 0 || beta > 1) {
    atomicDo([&](DataList& l) { l.warn("DoubleExponentialSmoothing", "Invalid alpha or beta value"); });
    return DataListRef();
  }
  std::vector<double> x;
  atomicDo([&](DataList& l) { x = l.ToF64Slice(); });
  if (x.empty()) return NewDataList();
  std::vector<Value> out;
  double level = x[0], trend = 0;
  out.push_back(Value::Float64(x[0]));
  for (size_t i = 1; i < x.size(); ++i) {
    double next = (level + trend) * (1 - alpha) + x[i] * alpha;
    // Needs the old level, so level is replaced only after this.
    trend = trend * (1 - beta) + (next - level) * beta;
    // The output is the level plus the trend, one step ahead. With alpha and beta both 0.5, the
    // list 2, 4, 8 gives 2, 3.5, 7.375.
    out.push_back(Value::Float64(next + trend));
    level = next;
  }
  return NewDataList(out);
}

DataListRef DataList::MovingStdev(int64_t window) {
  std::vector<Value> out;
  bool ok = false;
  atomicDo([&](DataList& l) {
    int64_t n = int64_t(l.values().size());
    if (window <= 0 || window > n) {
      l.warn("MovingStdev", "Invalid window size");
      return;
    }
    for (int64_t i = 0; i + window <= n; ++i) {
      // Each window becomes a list of its own, so the result agrees with Stdev on those elements
      // alone. The loop bound keeps the span inside the storage.
      DataListRef part = NewDataList(std::span<const Value>(l.values().data() + i, size_t(window)));
      out.push_back(Value::Float64(part->Stdev()));
    }
    ok = true;
  });
  return ok ? NewDataList(out) : DataListRef();
}

DataListRef DataList::Sort(std::span<const bool> ascending) {
  bool sorted = false;
  atomicDo([&](DataList& l) {
    if (l.store().empty()) {
      l.warn("Sort", "DataList is empty, returning");
      return;
    }
    if (ascending.size() > 1) {
      l.warn("Sort", "Too many arguments, returning");
      return;
    }
    bool asc = ascending.empty() || ascending[0];
    // All float64: sort the numbers with the same algorithm; the moves are
    // identical, and comparing numbers cannot fail.
    const govalue::Type* f64 = govalue::types::Float64();
    const internal::core::ValueStore& store = l.store();
    bool allFloat = store.floats() ||
                    (!store.compact() && std::all_of(store.generalValues().begin(), store.generalValues().end(),
                                                     [&](const Value& v) { return v.type() == f64; }));
    std::vector<Value> kept;
    // Only the general path can panic halfway, so only it pays for a backup.
    if (!allFloat) kept = l.values();
    try {
      if (allFloat) {
        // Sorted as payload words: in place in a compact store, else in new
        // words that become the store (no second copy of the numbers).
        std::vector<govalue::Word> fresh;
        std::span<govalue::Word> words;
        if (store.compact()) {
          words = l.store().words();
        } else {
          fresh.resize(store.size());
          for (size_t i = 0; i < fresh.size(); ++i) fresh[i].f = store.generalValues()[i].toFloat();
          words = fresh;
        }
        auto cmp = [asc](govalue::Word a, govalue::Word b) {
          int c = a.f < b.f ? -1 : (a.f > b.f ? 1 : 0);
          // Negating the result, rather than reversing a sorted list, keeps equal elements in
          // their original order when descending too.
          return asc ? c : -c;
        };
        // Without NaNs the comparison is a strict weak order, so any stable
        // sort gives Go's order; with NaNs only Go's algorithm does.
        bool anyNaN = std::any_of(words.begin(), words.end(), [](govalue::Word w) { return std::isnan(w.f); });
        if (anyNaN) internal::ParallelSortStableFunc(words, cmp);
        else internal::ParallelSortStableStrict(words, cmp);
        // The move comes after the sort, because words points into fresh.
        if (!store.compact()) l.store() = internal::core::ValueStore::adoptWords(f64, std::move(fresh));
      } else {
        internal::ParallelSortStableFunc(std::span<Value>(l.values()), [asc](const Value& a, const Value& b) {
          int c = internal::CompareAny(a, b);
          return asc ? c : -c;
        });
      }
      sorted = true;
    } catch (const govalue::GoPanic& p) {
      l.warnf("Sort", "Sorting failed, restoring original order: %v", p.value());
      l.values() = std::move(kept);
    }
  });
  if (sorted) updateTimestamp();
  return self();
}

DataListRef DataList::Rank() {
  std::vector<double> x;
  atomicDo([&](DataList& l) { x = l.ToF64Slice(); });
  size_t n = x.size();
  // (value, position) pairs sort with good locality; ties keep position order.
  std::vector<std::pair<double, int64_t>> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = {x[i], int64_t(i)};
  // NaNs first and equal to each other: a strict weak order, so the fast
  // stable sort gives the same order as Go's.
  internal::ParallelSortStableStrict(std::span<std::pair<double, int64_t>>(order),
                                     [](const std::pair<double, int64_t>& a, const std::pair<double, int64_t>& b) {
                                       double va = a.first, vb = b.first;
                                       bool na = std::isnan(va), nb = std::isnan(vb);
                                       if (na || nb) return na && nb ? 0 : (na ? -1 : 1);
                                       return va < vb ? -1 : (va > vb ? 1 : 0);
                                     });
  std::vector<double> rankOf(n);
  size_t k = 0;
  while (k < n) {
    size_t g = 1;
    // NaN never equals itself, so each NaN forms its own group: NaN, 5, NaN ranks as 1, 3, 2.
    double first = order[k].first;
    while (k + g < n && order[k + g].first == first) ++g;
    // This is the mean of ranks k+1 to k+g. For 10, 20, 20, 30 the tie has k = 1 and g = 2, giving
    // 5/2 = 2.5, so the ranks are 1, 2.5, 2.5, 4.
    double r = double(2 * k + g + 1) / 2;
    for (size_t j = k; j < k + g; ++j) rankOf[size_t(order[j].second)] = r;
    k += g;
  }
  return NewDataList(internal::core::ValueStore::ofFloats(rankOf));
}

DataListRef DataList::Reverse() {
  atomicDo([&](DataList& l) { loomkit::sliceutil::Reverse(l.values()); });
  updateTimestamp();
  return self();
}

// Elements that are not text are left as they are, and ß survives: "straße" becomes "STRAßE".
DataListRef DataList::Upper() {
  atomicDo([&](DataList& l) {
    for (Value& v : l.values())
      if (isText(v)) v = Value::String(mapRunes(v.str(), utf8proc_toupper));
  });
  updateTimestamp();
  return self();
}

DataListRef DataList::Lower() {
  atomicDo([&](DataList& l) {
    for (Value& v : l.values())
      if (isText(v)) v = Value::String(mapRunes(v.str(), utf8proc_tolower));
  });
  updateTimestamp();
  return self();
}

DataListRef DataList::Capitalize() {
  atomicDo([&](DataList& l) {
    for (Value& v : l.values())
      if (isText(v)) v = Value::String(titleCase(v.str()));
  });
  updateTimestamp();
  return self();
}

}  // namespace moxela
