// Pattern-defeating quicksort with the exact steps of Go's sort package, so that unstable
// sorts leave equal elements in the order Go leaves them.
#pragma once

#include <bit>
#include <cstdint>

namespace gointerp::stdlib::pdq {

// Sorts in place through the caller's less and swap alone, so elements are known only by index.
// Each round samples a pivot, and the hint from that sampling decides whether to reverse the range
// or try a cheap finish before partitioning. Short ranges go to insertion sort, and ranges that
// keep splitting badly end in heap sort. The order of comparisons and swaps is part of the result:
// changing a threshold or a step changes where equal elements land.
enum class Hint { Unknown, Increasing, Decreasing };

// Data has bool less(int64_t, int64_t) and void swap(int64_t, int64_t).
template <class Data>
class Sorter {
 public:
  explicit Sorter(Data& d) : d_(d) {}

  void sort(int64_t n) {
    // The limit is the bit length of n, 7 for n = 100. Each badly split round spends one, and at
    // zero heap sort takes over, which keeps the worst case at n log n.
    int limit = n > 0 ? int(std::bit_width(uint64_t(n))) : 0;
    pdqsort(0, n, limit);
  }

 private:
  void insertionSort(int64_t a, int64_t b) {
    for (int64_t i = a + 1; i < b; ++i) {
      for (int64_t j = i; j > a && d_.less(j, j - 1); --j) d_.swap(j, j - 1);
    }
  }

  // Positions lo, hi, root and child count from the heap's start, and first turns them into data
  // indexes. The children of root 1 are 3 and 4.
  void siftDown(int64_t lo, int64_t hi, int64_t first) {
    int64_t root = lo;
    for (;;) {
      int64_t child = 2 * root + 1;
      if (child >= hi) return;
      if (child + 1 < hi && d_.less(first + child, first + child + 1)) ++child;
      if (!d_.less(first + root, first + child)) return;
      d_.swap(first + root, first + child);
      root = child;
    }
  }

  void heapSort(int64_t a, int64_t b) {
    int64_t first = a, lo = 0, hi = b - a;
    for (int64_t i = (hi - 1) / 2; i >= 0; --i) siftDown(i, hi, first);
    for (int64_t i = hi - 1; i >= 0; --i) {
      d_.swap(first, first + i);
      siftDown(lo, i, first);
    }
  }

  void pdqsort(int64_t a, int64_t b, int limit) {
    constexpr int64_t maxInsertion = 12;
    bool wasBalanced = true, wasPartitioned = true;
    for (;;) {
      int64_t length = b - a;
      if (length <= maxInsertion) {
        insertionSort(a, b);
        return;
      }
      if (limit == 0) {
        heapSort(a, b);
        return;
      }
      if (!wasBalanced) {
        breakPatterns(a, b);
        --limit;
      }
      auto [pivot, hint] = choosePivot(a, b);
      if (hint == Hint::Decreasing) {
        reverseRange(a, b);
        // The pivot moved with the reversal, so its index is mirrored: with a = 0, b = 10 and
        // pivot 3 it becomes 6.
        pivot = (b - 1) - (pivot - a);
        hint = Hint::Increasing;
      }
      if (wasBalanced && wasPartitioned && hint == Hint::Increasing) {
        if (partialInsertionSort(a, b)) return;
      }
      // Element a - 1 is left from an earlier split and is not greater than anything in the range.
      // If it is not less than the pivot either, the pivot equals the range's minimum, so all its
      // equals are gathered on the left and skipped. This keeps inputs with many duplicates fast.
      if (a > 0 && !d_.less(a - 1, pivot)) {
        a = partitionEqual(a, b, pivot);
        continue;
      }
      auto [mid, alreadyPartitioned] = partition(a, b, pivot);
      wasPartitioned = alreadyPartitioned;
      int64_t leftLen = mid - a, rightLen = b - mid;
      int64_t balanceThreshold = length / 8;
      // Recursing into the shorter side and looping on the other keeps the stack depth
      // logarithmic. For length 80 the threshold is 10, so a shorter side of 9 makes the next
      // round unbalanced.
      if (leftLen < rightLen) {
        wasBalanced = leftLen >= balanceThreshold;
        pdqsort(a, mid, limit);
        a = mid + 1;
      } else {
        wasBalanced = rightLen >= balanceThreshold;
        pdqsort(mid + 1, b, limit);
        b = mid;
      }
    }
  }

  // Parks the pivot at a so that its index stays fixed during the scans, then swaps it to its
  // final place. Returns that place, with smaller elements before it and the rest after, and true
  // if no pair had to be exchanged.
  std::pair<int64_t, bool> partition(int64_t a, int64_t b, int64_t pivot) {
    d_.swap(a, pivot);
    int64_t i = a + 1, j = b - 1;
    while (i <= j && d_.less(i, a)) ++i;
    while (i <= j && !d_.less(j, a)) --j;
    if (i > j) {
      d_.swap(j, a);
      return {j, true};
    }
    d_.swap(i, j);
    ++i;
    --j;
    for (;;) {
      while (i <= j && d_.less(i, a)) ++i;
      while (i <= j && !d_.less(j, a)) --j;
      if (i > j) break;
      d_.swap(i, j);
      ++i;
      --j;
    }
    d_.swap(j, a);
    return {j, false};
  }

  // Needs a range with nothing smaller than the pivot. Returns the index of the first element
  // greater than it.
  int64_t partitionEqual(int64_t a, int64_t b, int64_t pivot) {
    d_.swap(a, pivot);
    int64_t i = a + 1, j = b - 1;
    for (;;) {
      while (i <= j && !d_.less(a, i)) ++i;
      while (i <= j && d_.less(a, j)) --j;
      if (i > j) break;
      d_.swap(i, j);
      ++i;
      --j;
    }
    return i;
  }

  // Repairs at most five out-of-order neighbours and returns true only if a scan reaches the end.
  // On false the range may be partly rearranged, but it holds the same elements.
  bool partialInsertionSort(int64_t a, int64_t b) {
    constexpr int maxSteps = 5;
    constexpr int64_t shortestShifting = 50;
    int64_t i = a + 1;
    for (int step = 0; step < maxSteps; ++step) {
      while (i < b && !d_.less(i, i - 1)) ++i;
      if (i == b) return true;
      if (b - a < shortestShifting) return false;
      d_.swap(i, i - 1);
      if (i - a >= 2) {
        for (int64_t j = i - 1; j >= 1; --j) {
          if (!d_.less(j, j - 1)) break;
          d_.swap(j, j - 1);
        }
      }
      if (b - i >= 2) {
        for (int64_t j = i + 1; j < b; ++j) {
          if (!d_.less(j, j - 1)) break;
          d_.swap(j, j - 1);
        }
      }
    }
    return false;
  }

  void breakPatterns(int64_t a, int64_t b) {
    int64_t length = b - a;
    if (length < 8) return;
    // Seeding from the length instead of a random source makes equal inputs sort the same way
    // every time.
    uint64_t random = uint64_t(length);
    uint64_t modulus = uint64_t(1) << std::bit_width(uint64_t(length));
    int64_t idx = a + (length / 4) * 2 - 1;
    for (int i = 0; i < 3; ++i) {
      random ^= random << 13;
      random ^= random >> 17;
      random ^= random << 5;
      int64_t other = int64_t(random & (modulus - 1));
      // The modulus is the power of two above length, so one subtraction is enough: for length 100
      // it is 128, and 127 becomes 27.
      if (other >= length) other -= length;
      d_.swap(idx + i, a + other);
    }
  }

  std::pair<int64_t, Hint> choosePivot(int64_t a, int64_t b) {
    constexpr int64_t shortestNinther = 50;
    constexpr int maxSwaps = 4 * 3;
    int64_t l = b - a;
    int swaps = 0;
    int64_t i = a + l / 4 * 1, j = a + l / 4 * 2, k = a + l / 4 * 3;
    if (l >= 8) {
      if (l >= shortestNinther) {
        i = medianAdjacent(i, swaps);
        j = medianAdjacent(j, swaps);
        k = medianAdjacent(k, swaps);
      }
      j = median(i, j, k, swaps);
    }
    if (swaps == 0) return {j, Hint::Increasing};
    // Twelve swaps means that all four medians found their three samples in descending order. This
    // needs at least 50 elements, as shorter ranges take one median and so at most three swaps.
    if (swaps == maxSwaps) return {j, Hint::Decreasing};
    return {j, Hint::Unknown};
  }

  // Exchanges the two indexes, not the elements; choosing a pivot moves no data.
  void order2(int64_t& a, int64_t& b, int& swaps) {
    if (d_.less(b, a)) {
      ++swaps;
      std::swap(a, b);
    }
  }

  int64_t median(int64_t a, int64_t b, int64_t c, int& swaps) {
    order2(a, b, swaps);
    order2(b, c, swaps);
    order2(a, b, swaps);
    return b;
  }

  int64_t medianAdjacent(int64_t a, int& swaps) { return median(a - 1, a, a + 1, swaps); }

  void reverseRange(int64_t a, int64_t b) {
    for (int64_t i = a, j = b - 1; i < j; ++i, --j) d_.swap(i, j);
  }

  Data& d_;
};

template <class Data>
void sort(Data& d, int64_t n) {
  Sorter<Data>(d).sort(n);
}

}  // namespace gointerp::stdlib::pdq
