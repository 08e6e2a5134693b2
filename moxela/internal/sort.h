// Go's stable sort (insertion-sorted blocks merged by SymMerge) and the
// parallel stable sort built on it.
//
// Comparators need not be consistent (CompareAny treats NaN as equal to every
// number), so only these exact algorithms give the same order as Go does.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace moxela::internal {

namespace stable_detail {

template <class T, class Cmp>
void insertionSort(std::span<T> d, size_t a, size_t b, Cmp& cmp) {
  for (size_t i = a + 1; i < b; ++i)
    for (size_t j = i; j > a && cmp(d[j], d[j - 1]) < 0; --j) std::swap(d[j], d[j - 1]);
}

template <class T, class Cmp>
void symMerge(std::span<T> d, size_t a, size_t m, size_t b, Cmp& cmp) {
  if (m - a == 1) {
    size_t i = m, j = b;
    while (i < j) {
      size_t h = (i + j) >> 1;
      if (cmp(d[h], d[a]) < 0) i = h + 1;
      else j = h;
    }
    for (size_t k = a; k + 1 < i; ++k) std::swap(d[k], d[k + 1]);
    return;
  }
  if (b - m == 1) {
    size_t i = a, j = m;
    while (i < j) {
      size_t h = (i + j) >> 1;
      if (!(cmp(d[m], d[h]) < 0)) i = h + 1;
      else j = h;
    }
    for (size_t k = m; k > i; --k) std::swap(d[k], d[k - 1]);
    return;
  }
  size_t mid = (a + b) >> 1;
  size_t n = mid + m;
  size_t start, r;
  if (m > mid) {
    start = n - b;
    r = mid;
  } else {
    start = a;
    r = m;
  }
  size_t p = n - 1;
  while (start < r) {
    size_t c = (start + r) >> 1;
    if (!(cmp(d[p - c], d[c]) < 0)) start = c + 1;
    else r = c;
  }
  size_t end = n - start;
  // Block rotation: the arrangement is the same as Go's swap-based rotate.
  if (start < m && m < end) std::rotate(d.begin() + start, d.begin() + m, d.begin() + end);
  if (a < start && start < mid) symMerge(d, a, start, mid, cmp);
  if (mid < end && end < b) symMerge(d, mid, end, b, cmp);
}

}  // namespace stable_detail

// Go's stable sort: blocks of 20 insertion-sorted, then merged pairwise.
template <class T, class Cmp>
void StableSortFunc(std::span<T> d, Cmp cmp) {
  size_t n = d.size();
  size_t blockSize = 20;
  size_t a = 0, b = blockSize;
  while (b <= n) {
    stable_detail::insertionSort(d, a, b, cmp);
    a = b;
    b += blockSize;
  }
  stable_detail::insertionSort(d, a, n, cmp);
  while (blockSize < n) {
    a = 0;
    b = 2 * blockSize;
    while (b <= n) {
      stable_detail::symMerge(d, a, a + blockSize, b, cmp);
      a = b;
      b += 2 * blockSize;
    }
    if (size_t m = a + blockSize; m < n) stable_detail::symMerge(d, a, m, n, cmp);
    blockSize *= 2;
  }
}

inline constexpr size_t kParallelSortThreshold = 4910;

// Worker count for n elements before the processor cap.
inline int getOptimalWorkers(int64_t n, int processors) {
  if (n < 5500) return 2;
  if (n < 6500) return 3;
  if (n < 7500) return 4;
  if (n < 8500) return 5;
  if (n < 10000) return 6;
  if (n < 50000) return int(6 + (n - 10000) / 5000);
  if (n < 200000) return int(12 + (n - 50000) / 15000);
  return std::max(16, std::min(processors, int(std::sqrt(double(n)) / 50)));
}

inline int logicalProcessors() { return std::max(1, int(std::thread::hardware_concurrency())); }

// Left run first on ties, so equal elements keep their order across runs.
template <class T, class Cmp>
void mergeStable(std::span<const T> left, std::span<const T> right, Cmp& cmp, std::span<T> dst) {
  size_t i = 0, j = 0, k = 0;
  while (i < left.size() && j < right.size()) {
    if (cmp(left[i], right[j]) > 0) dst[k++] = right[j++];
    else dst[k++] = left[i++];
  }
  while (i < left.size()) dst[k++] = left[i++];
  while (j < right.size()) dst[k++] = right[j++];
}

// Sorts the w chunks concurrently; a comparator failure is raised once all ended.
template <class T, class Cmp>
void sortChunksOptimized(std::span<T> d, Cmp& cmp, int w) {
  size_t n = d.size(), s = n / size_t(w);
  std::vector<std::exception_ptr> failures(static_cast<size_t>(w));
  std::vector<std::thread> tasks;
  tasks.reserve(size_t(w));
  for (int i = 0; i < w; ++i) {
    size_t lo = size_t(i) * s, hi = i == w - 1 ? n : (size_t(i) + 1) * s;
    tasks.emplace_back([&, i, lo, hi] {
      try {
        StableSortFunc(d.subspan(lo, hi - lo), cmp);
      } catch (...) {
        failures[size_t(i)] = std::current_exception();
      }
    });
  }
  for (auto& t : tasks) t.join();
  for (auto& f : failures)
    if (f) std::rethrow_exception(f);
}

// Merges the w sorted chunks pairwise, doubling the run width each pass. The
// merges of one pass touch disjoint ranges, so large ones run side by side;
// the result is the same as merging them one after another.
template <class T, class Cmp>
void ParallelMergeStable(std::span<T> d, Cmp& cmp, int w) {
  if (w < 2) return;
  size_t n = d.size(), s = n / size_t(w);
  std::vector<T> scratch(d.begin(), d.end());
  for (int width = 1; width < w; width *= 2) {
    std::vector<std::pair<size_t, size_t>> merges;  // (start chunk e, end position)
    for (int e = 0; e < w - width; e += 2 * width) {
      size_t hi = e + 2 * width >= w ? n : size_t(e + 2 * width) * s;
      merges.emplace_back(size_t(e), hi);
    }
    auto doMerge = [&](size_t e, size_t hi) {
      size_t lo = e * s, mid = (e + size_t(width)) * s;
      std::span<const T> sc(scratch);
      mergeStable(sc.subspan(lo, mid - lo), sc.subspan(mid, hi - mid), cmp, d.subspan(lo, hi - lo));
    };
    if (merges.size() > 1 && n >= 100000) {
      std::vector<std::exception_ptr> failures(merges.size());
      std::vector<std::thread> threads;
      for (size_t i = 0; i < merges.size(); ++i)
        threads.emplace_back([&, i] {
          try {
            doMerge(merges[i].first, merges[i].second);
          } catch (...) {
            failures[i] = std::current_exception();
          }
        });
      for (auto& t : threads) t.join();
      for (auto& f : failures)
        if (f) std::rethrow_exception(f);
    } else {
      for (auto [e, hi] : merges) doMerge(e, hi);
    }
    if (width * 2 < w) std::copy(d.begin(), d.end(), scratch.begin());
  }
}

// Stable in-place sort; from 4,910 elements chunks are sorted concurrently and merged.
template <class T, class Cmp>
void ParallelSortStableFunc(std::span<T> d, Cmp cmp, int processors = logicalProcessors()) {
  size_t n = d.size();
  if (n <= 1) return;
  if (n < kParallelSortThreshold) {
    StableSortFunc(d, cmp);
    return;
  }
  int w = std::min(getOptimalWorkers(int64_t(n), processors), processors);
  sortChunksOptimized(d, cmp, w);
  ParallelMergeStable(d, cmp, w);
}

// The same chunked sort for comparators that are strict weak orders. A stable
// sort's result is then unique, so the chunks may use std::stable_sort (an
// O(n log n) merge sort) and the order is still exactly the one above.
template <class T, class Cmp>
void ParallelSortStableStrict(std::span<T> d, Cmp cmp, int processors = logicalProcessors()) {
  size_t n = d.size();
  if (n <= 1) return;
  auto less = [&cmp](const T& a, const T& b) { return cmp(a, b) < 0; };
  if (n < kParallelSortThreshold) {
    std::stable_sort(d.begin(), d.end(), less);
    return;
  }
  int w = std::min(getOptimalWorkers(int64_t(n), processors), processors);
  size_t s = n / size_t(w);
  std::vector<std::thread> tasks;
  for (int i = 0; i < w; ++i) {
    size_t lo = size_t(i) * s, hi = i == w - 1 ? n : (size_t(i) + 1) * s;
    tasks.emplace_back([&, lo, hi] { std::stable_sort(d.begin() + lo, d.begin() + hi, less); });
  }
  for (auto& t : tasks) t.join();
  ParallelMergeStable(d, cmp, w);
}

}  // namespace moxela::internal
