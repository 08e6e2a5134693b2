// This file implements SimpleRandomSample: a new table of randomly drawn rows.
#include <algorithm>
#include <numeric>
#include <random>

#include "moxela/datatable.h"

namespace moxela {

namespace {

// One generator for the process, seeded on first use. It is not synchronized itself, so hold
// processRandomMutex while drawing from it.
std::mt19937_64& processRandom() {
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}

std::mutex& processRandomMutex() {
  static std::mutex mu;
  return mu;
}

}  // namespace

DataTableRef DataTable::SimpleRandomSample(int64_t size) {
  DataTableRef out;
  std::vector<std::string> names;
  std::vector<DataListRef> rows;
  std::string tableName;
  atomicDo([&](DataTable& t) {
    if (size <= 0) {
      t.warn("SimpleRandomSample", "Sample size is less than or equal to 0. Returning an empty DataTable.");
      out = NewDataTable();
      return;
    }
    int64_t r = t.maxColLength();
    // Also taken by a table without rows, for any positive size.
    if (size >= r) {
      t.warn("SimpleRandomSample",
             "Sample size is greater than or equal to the number of rows. Returning a copy of the original DataTable.");
      out = t.Clone();
      return;
    }
    // Shuffling all row numbers and taking the first ones draws without repeats: if 0 to 4 become
    // 3, 0, 4, 1, 2, a sample of 2 is rows 3 and 0, in that order.
    std::vector<int64_t> perm(static_cast<size_t>(r));
    std::iota(perm.begin(), perm.end(), 0);
    {
      std::lock_guard<std::mutex> lock(processRandomMutex());
      std::shuffle(perm.begin(), perm.end(), processRandom());
    }
    names = t.ColNames();
    tableName = t.name_;
    rows.reserve(size_t(size));
    for (int64_t k = 0; k < size; ++k) rows.push_back(t.GetRow(perm[size_t(k)]));
  });
  // Set only by the two early cases above, whose tables go back without the "_Sampled" name.
  if (out) return out;
  out = NewDataTable();
  out->SetName(tableName + "_Sampled");
  out->SetColNames(names);
  out->AppendRowsFromDataList(rows);
  return out;
}

}  // namespace moxela
