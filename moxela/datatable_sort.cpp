// This file implements SortBy: a stable sort of DataTable rows by several keys.
#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <thread>
#include <unordered_map>
#include <limits>
#include <numeric>

#include "moxela/datatable.h"
#include "moxela/internal/radix_order.h"
#include "moxela/internal/row_slices.h"
#include "moxela/internal/sort.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

// The swaps that turn the identity into `order` (row order[k] ends at k): one
// chain of swaps per cycle, positions already in place give none.
std::vector<std::pair<int64_t, int64_t>> swapsOf(const std::vector<int64_t>& order) {
  std::vector<std::pair<int64_t, int64_t>> swaps;
  std::vector<bool> visited(order.size(), false);
  for (size_t j = 0; j < order.size(); ++j) {
    if (visited[j] || order[j] == int64_t(j)) continue;
    size_t c = j;
    while (!visited[c]) {
      visited[c] = true;
      size_t next = size_t(order[c]);
      if (!visited[next]) swaps.emplace_back(int64_t(c), int64_t(next));
      c = next;
    }
  }
  return swaps;
}

// Compact full columns: their payload words are gathered into a spare buffer
// that trades places with the column's, the reordered words keeping the same
// references. Large columns are gathered in row slices side by side.
void gatherCompact(const std::vector<internal::core::ValueStore*>& columns, const std::vector<int64_t>& order) {
  size_t n = order.size();
  std::vector<govalue::Word> spare;
  for (internal::core::ValueStore* s : columns) {
    std::span<const govalue::Word> src = s->words();
    spare.resize(src.size());
    std::copy(src.begin() + std::ptrdiff_t(n), src.end(), spare.begin() + std::ptrdiff_t(n));
    internal::inRowSlices(n, [&](size_t, size_t lo, size_t hi) {
      for (size_t k = lo; k < hi; ++k) spare[k] = src[size_t(order[k])];
    });
    s->swapWords(spare);
  }
}

// The same result as swapRowsByIndex_NoLock of every swap in turn: columns
// that hold every sorted row are gathered in one pass, and so are the names;
// shorter columns follow the swaps one by one.
void applyRowOrder(DataTable& t, const std::vector<int64_t>& order) {
  if (t.rowNameIndex() && t.rowNameIndex()->Len() > 0) t.rowNameIndex()->Permute(order);
  bool needSwaps = false;
  for (auto& c : t.columns()) needSwaps = needSwaps || c->store().size() < order.size();
  std::vector<std::pair<int64_t, int64_t>> swaps;
  if (needSwaps) {
    swaps = swapsOf(order);
    if (swaps.empty()) return;
  }
  // Full columns are gathered one after another into a spare vector, which
  // then trades places with the column: the emptied column is the next spare,
  // so one column's worth of memory serves them all. Large columns are
  // gathered in slices on several threads (every slice writes its own range).
  size_t n = order.size();
  std::vector<std::vector<Value>*> full;
  std::vector<internal::core::ValueStore*> fullCompact;
  for (auto& c : t.columns()) {
    if (c->store().size() < n) continue;
    if (c->store().compact()) fullCompact.push_back(&c->store());
    else full.push_back(&c->values());
  }
  gatherCompact(fullCompact, order);
  std::vector<Value> spare;
  // Cells past the sorted rows keep their places. A spare holds only nils
  // and cells without a counted payload, so no cell is owned twice.
  auto prepare = [&](size_t c) {
    auto& vals = *full[c];
    spare.resize(vals.size());
    for (size_t k = n; k < vals.size(); ++k) spare[k] = std::move(vals[k]);
  };
  constexpr size_t kGatherAhead = 16;
  auto gather = [&](size_t c, size_t lo, size_t hi) {
    Value* dst = spare.data();
    Value* src = full[c]->data();
    for (size_t k = lo; k < hi; ++k) {
      // The reads jump around: ask for the cells a little ahead.
      if (k + kGatherAhead < hi) __builtin_prefetch(src + order[k + kGatherAhead]);
      // Cells without a counted payload are copied: moving them would also
      // write every old cell back to memory.
      Value& cell = src[size_t(order[k])];
      if (cell.type() && govalue::payloadIsRef(cell.type())) dst[k] = std::move(cell);
      else dst[k] = cell;
    }
  };
  size_t slices = n >= 100000 ? std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 16) : 1;
  if (slices == 1 || full.size() == 0) {
    for (size_t c = 0; c < full.size(); ++c) {
      prepare(c);
      gather(c, 0, n);
      full[c]->swap(spare);
    }
  } else {
    // Room for the longest column up front: the resizes between columns,
    // made while every thread waits, then never allocate.
    size_t longest = 0;
    for (auto* vals : full) longest = std::max(longest, vals->size());
    spare.reserve(longest);
    prepare(0);
    size_t current = 0;
    std::barrier columnDone{std::ptrdiff_t(slices), [&]() noexcept {
                              full[current]->swap(spare);
                              if (++current < full.size()) prepare(current);
                            }};
    std::vector<std::thread> tasks;
    for (size_t k = 0; k < slices; ++k)
      tasks.emplace_back([&, k] {
        for (size_t c = 0; c < full.size(); ++c) {
          gather(c, n * k / slices, n * (k + 1) / slices);
          columnDone.arrive_and_wait();
        }
      });
    for (auto& task : tasks) task.join();
  }
  for (auto& c : t.columns()) {
    if (c->store().size() >= n) continue;
    auto& vals = c->values();
    for (auto [i, j] : swaps) {
      if (vals.size() <= size_t(std::min(i, j))) continue;
      if (vals.size() <= size_t(std::max(i, j))) vals.resize(size_t(std::max(i, j)) + 1);
      std::swap(vals[size_t(i)], vals[size_t(j)]);
    }
  }
}

// A key cell reduced to what CompareAny looks at: its kind rank, and its number
// (false 0, true 1) or text; kinds from time on are compared by CompareAny itself.
struct SortKey {
  int rank;  // 0 nil, 1 bool, 2 number, 3 text, 4 anything else
  double num;
  std::string_view text;
};

SortKey keyOf(const Value& v) {
  if (v.isNil()) return {0, 0, {}};
  if (v.type() == govalue::types::Bool()) return {1, v.toBool() ? 1.0 : 0.0, {}};
  if (internal::isBuiltinNumber(v)) return {2, internal::builtinNumberAsFloat(v), {}};
  if (v.type() == govalue::types::String()) return {3, 0, v.str()};
  return {4, 0, {}};
}

// The key column as the getters would find it (with their warnings), read in place.
DataList* keyColumn(DataTable& t, const DataTableSortConfig& cfg) {
  auto& cols = t.columns();
  auto byName = [&](std::string_view name) -> DataList* {
    for (auto& c : cols)
      if (c->name() == name) return c.get();
    t.warnf("GetColByName", "Column '%s' not found, returning nil", std::string(name));
    return nullptr;
  };
  if (!cfg.ColumnIndex.empty()) {
    if (int64_t p = internal::ColumnOfLetters(cfg.ColumnIndex, cols.size()); p >= 0) return cols[size_t(p)].get();
    DataList* c = byName(cfg.ColumnIndex);
    if (!c) t.warnf("GetCol", "Column '%s' not found, returning nil", cfg.ColumnIndex);
    return c;
  }
  if (!cfg.ColumnName.empty()) return byName(cfg.ColumnName);
  if (cfg.ColumnNumber >= int64_t(cols.size())) {
    t.warn("GetColByNumber", "Col index is out of range, returning nil");
    return nullptr;
  }
  return cols[size_t(cfg.ColumnNumber)].get();
}

// Keys of nil, bools, numbers without NaN and texts only: each cell becomes a
// (rank, number) pair, texts numbered by their place among the distinct texts,
// so the pairs sort in place without reaching back into the cells.
struct PlainKeys {
  std::vector<double> v;
  std::vector<uint8_t> rank;
  bool desc = false;
};

// Reads one key column as plain keys, in row slices side by side: false when a
// cell is not plain. Texts are numbered by their place among the distinct
// texts: first per slice in first-seen order, then remapped once all are known.
template <class Cells>
bool readPlainKeys(const Cells& cells, bool desc, PlainKeys& out) {
  size_t n = cells.size();
  if (n > std::numeric_limits<uint32_t>::max()) return false;  // positions are packed in 32 bits
  out.desc = desc;
  out.v.resize(n);
  out.rank.resize(n);
  std::vector<std::vector<std::string_view>> sliceTexts(16);  // at most 8 slices
  std::atomic<bool> plain{true};
  std::atomic<size_t> sliceCount{0};
  internal::inRowSlices(n, [&](size_t slice, size_t lo, size_t hi) {
    sliceCount.fetch_add(1);
    std::unordered_map<std::string_view, uint32_t> firstSeen;
    auto& texts = sliceTexts[slice];
    // Columns mostly hold one type: its rank is worked out once.
    const govalue::Type* lastType = nullptr;
    int lastRank = 0;
    for (size_t i = lo; i < hi; ++i) {
      const Value& v = cells[i];
      int rank = lastRank;
      if (v.type() != lastType) {
        rank = keyOf(v).rank;
        lastType = v.type();
        lastRank = rank;
      }
      double num = 0;
      switch (rank) {
        case 0: break;
        case 1: num = v.toBool() ? 1.0 : 0.0; break;
        case 2:
          num = internal::builtinNumberAsFloat(v);
          if (std::isnan(num)) rank = 4;
          break;
        case 3: {
          auto [it, fresh] = firstSeen.try_emplace(v.str(), uint32_t(texts.size()));
          if (fresh) texts.push_back(it->first);
          num = double(it->second);
          break;
        }
        default: break;
      }
      if (rank >= 4) {
        plain.store(false);
        return;
      }
      out.rank[i] = uint8_t(rank);
      out.v[i] = num;
    }
  });
  if (!plain.load()) return false;
  size_t slices = sliceCount.load();
  size_t textCount = 0;
  for (size_t k = 0; k < slices; ++k) textCount += sliceTexts[k].size();
  if (textCount == 0) return true;
  // Every slice's text ids to places among all distinct texts.
  std::unordered_map<std::string_view, uint32_t> globalId;
  std::vector<std::string_view> distinct;
  std::vector<std::vector<uint32_t>> toGlobal(slices);
  for (size_t k = 0; k < slices; ++k)
    for (std::string_view text : sliceTexts[k]) {
      auto [it, fresh] = globalId.try_emplace(text, uint32_t(distinct.size()));
      if (fresh) distinct.push_back(text);
      toGlobal[k].push_back(it->second);
    }
  std::vector<uint32_t> byText(distinct.size());
  std::iota(byText.begin(), byText.end(), 0);
  std::sort(byText.begin(), byText.end(), [&](uint32_t a, uint32_t b) { return distinct[a] < distinct[b]; });
  std::vector<double> ordinalOf(distinct.size());
  for (size_t r = 0; r < byText.size(); ++r) ordinalOf[byText[r]] = double(r);
  for (size_t k = 0; k < slices; ++k)
    for (uint32_t& id : toGlobal[k]) id = uint32_t(ordinalOf[id]);
  internal::inRowSlices(n, [&](size_t slice, size_t lo, size_t hi) {
    const auto& ids = toGlobal[slice];
    for (size_t i = lo; i < hi; ++i)
      if (out.rank[i] == 3) out.v[i] = double(ids[size_t(out.v[i])]);
  });
  return true;
}

// Stable order by up to kMaxKeys plain keys at once, primary key first: the
// same order as one stable sort per key from the last key to the first.
constexpr size_t kMaxKeys = 4;

// The keys, each folded to ascending order (a descending key stores the
// reversed rank and the negated number), then the row position: every item
// differs from every other, so any sort gives the stable order.
template <size_t K>
struct SortItem {
  double v[K];
  uint8_t rank[K];
  uint32_t pos;
  bool operator<(const SortItem& o) const {
    for (size_t j = 0; j < K; ++j) {
      if (rank[j] != o.rank[j]) return rank[j] < o.rank[j];
      if (v[j] != o.v[j]) return v[j] < o.v[j];
    }
    return pos < o.pos;
  }
};

template <size_t K>
std::vector<int64_t> sortedOrderPlainK(const std::vector<PlainKeys>& keys, size_t n) {
  using Item = SortItem<K>;
  std::vector<Item> items(n);
  for (size_t i = 0; i < n; ++i) {
    Item& it = items[i];
    it.pos = uint32_t(i);
    for (size_t j = 0; j < K; ++j) {
      bool desc = keys[j].desc;
      it.rank[j] = desc ? uint8_t(3 - keys[j].rank[i]) : keys[j].rank[i];
      it.v[j] = desc ? -keys[j].v[i] : keys[j].v[i];
    }
  }
  int w = int(std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 16));
  if (n < 100000 || w < 2) {
    std::sort(items.begin(), items.end());
  } else {
    size_t s = n / size_t(w);
    std::vector<std::thread> threads;
    for (int i = 0; i < w; ++i) {
      size_t lo = size_t(i) * s, hi = i == w - 1 ? n : (size_t(i) + 1) * s;
      threads.emplace_back([&, lo, hi] { std::sort(items.begin() + int64_t(lo), items.begin() + int64_t(hi)); });
    }
    for (auto& t : threads) t.join();
    auto cmp = [](const Item& a, const Item& b) { return a < b ? -1 : (b < a ? 1 : 0); };
    internal::ParallelMergeStable(std::span<Item>(items), cmp, w);
  }
  std::vector<int64_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = int64_t(items[i].pos);
  return order;
}

// Every row's keys as one small whole number in key order, primary key most
// significant: per key nil, false, true, the numbers, then the texts, folded
// for a descending key. Empty when a key holds numbers that are not whole or
// spread too far for such a number to stay small.
std::vector<uint32_t> denseGroups(const std::vector<PlainKeys>& keys, size_t n, uint64_t& groups) {
  constexpr uint64_t kMaxGroups = uint64_t(1) << 22;
  struct Span {
    double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
    double texts = 0;
    bool whole = true;
  };
  struct Layout {
    double lowest;      // the smallest number
    uint64_t textBase;  // the code of the first text
    uint64_t domain;    // codes in use
  };
  std::vector<Layout> layouts(keys.size());
  groups = 1;
  for (size_t j = 0; j < keys.size(); ++j) {
    const PlainKeys& k = keys[j];
    std::vector<Span> spans(internal::rowSliceCount(n));
    internal::inRowSlices(n, [&](size_t slice, size_t lo, size_t hi) {
      Span sp;
      for (size_t i = lo; i < hi; ++i) {
        double v = k.v[i];
        if (k.rank[i] == 2) {
          sp.whole = sp.whole && v == std::floor(v);  // fractions and infinities are not
          sp.lo = std::min(sp.lo, v);
          sp.hi = std::max(sp.hi, v);
        } else if (k.rank[i] == 3) {
          sp.texts = std::max(sp.texts, v + 1);
        }
      }
      spans[slice] = sp;
    });
    Span all;
    for (const Span& sp : spans) {
      all.whole = all.whole && sp.whole;
      all.lo = std::min(all.lo, sp.lo);
      all.hi = std::max(all.hi, sp.hi);
      all.texts = std::max(all.texts, sp.texts);
    }
    if (!all.whole) return {};
    double numbers = all.hi >= all.lo ? all.hi - all.lo + 1 : 0;
    if (numbers > double(kMaxGroups) || all.texts > double(kMaxGroups)) return {};
    layouts[j] = {all.hi >= all.lo ? all.lo : 0, 3 + uint64_t(numbers), 3 + uint64_t(numbers) + uint64_t(all.texts)};
    groups *= layouts[j].domain;
    if (groups > kMaxGroups || groups > 4 * uint64_t(n) + 4096) return {};
  }
  std::vector<uint32_t> group(n);
  internal::inRowSlices(n, [&](size_t, size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) group[i] = 0;
    for (size_t j = 0; j < keys.size(); ++j) {
      const PlainKeys& k = keys[j];
      const Layout& l = layouts[j];
      for (size_t i = lo; i < hi; ++i) {
        double v = k.v[i];
        uint64_t c;
        switch (k.rank[i]) {
          case 0: c = 0; break;
          case 1: c = 1 + uint64_t(v); break;
          case 2: c = 3 + uint64_t(v - l.lowest); break;
          default: c = l.textBase + uint64_t(v); break;
        }
        if (k.desc) c = l.domain - 1 - c;
        group[i] = uint32_t(uint64_t(group[i]) * l.domain + c);
      }
    }
  });
  return group;
}

// Counting sort on the rows' groups: rows of one group keep their order,
// which is the stable order. With few groups every slice of rows counts and
// places its own rows, after all the rows of that group in earlier slices.
std::vector<int64_t> countingOrder(const std::vector<uint32_t>& group, uint64_t groups) {
  size_t n = group.size();
  std::vector<int64_t> order(n);
  if (groups > (uint64_t(1) << 16) || internal::rowSliceCount(n) == 1) {
    std::vector<size_t> next(size_t(groups) + 1, 0);
    for (uint32_t g : group) ++next[g + 1];
    for (size_t g = 1; g < next.size(); ++g) next[g] += next[g - 1];
    for (size_t i = 0; i < n; ++i) order[next[group[i]]++] = int64_t(i);
    return order;
  }
  std::vector<std::vector<size_t>> next(internal::rowSliceCount(n), std::vector<size_t>(size_t(groups), 0));
  internal::inRowSlices(n, [&](size_t slice, size_t lo, size_t hi) {
    auto& count = next[slice];
    for (size_t i = lo; i < hi; ++i) ++count[group[i]];
  });
  size_t pos = 0;
  for (size_t g = 0; g < size_t(groups); ++g)
    for (auto& count : next) {
      size_t c = count[g];
      count[g] = pos;
      pos += c;
    }
  internal::inRowSlices(n, [&](size_t slice, size_t lo, size_t hi) {
    auto& at = next[slice];
    for (size_t i = lo; i < hi; ++i) order[at[group[i]]++] = int64_t(i);
  });
  return order;
}

std::vector<int64_t> sortedOrderPlain(const std::vector<PlainKeys>& keys, size_t n) {
  uint64_t groups = 0;
  if (n > 0)
    if (std::vector<uint32_t> group = denseGroups(keys, n, groups); !group.empty()) return countingOrder(group, groups);
  // One key of numbers only: a radix sort on their bits.
  if (keys.size() == 1 && n >= 4096 && std::all_of(keys[0].rank.begin(), keys[0].rank.end(), [](uint8_t r) { return r == 2; }))
    return internal::StableRadixOrder(keys[0].v, keys[0].desc);
  switch (keys.size()) {
    case 1: return sortedOrderPlainK<1>(keys, n);
    case 2: return sortedOrderPlainK<2>(keys, n);
    case 3: return sortedOrderPlainK<3>(keys, n);
    default: return sortedOrderPlainK<4>(keys, n);
  }
}

template <class Cells>
std::vector<SortKey> sortKeysOf(const Cells& cells) {
  std::vector<SortKey> keys(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) keys[i] = keyOf(cells[i]);
  return keys;
}

// Stable order of one key column's rows, exactly as CompareAny orders the cells.
template <class Cells>
std::vector<int64_t> sortedOrder(const Cells& cells, bool desc) {
  if (PlainKeys plain; readPlainKeys(cells, desc, plain)) return sortedOrderPlain({std::move(plain)}, cells.size());
  std::vector<SortKey> keys = sortKeysOf(cells);
  std::vector<int64_t> order(cells.size());
  std::iota(order.begin(), order.end(), 0);
  auto cmp = [&](int64_t a, int64_t b) {
    const SortKey &x = keys[size_t(a)], &y = keys[size_t(b)];
    int c;
    if (x.rank >= 4 && y.rank >= 4) c = internal::CompareAny(cells[size_t(a)], cells[size_t(b)]);
    else if (x.rank != y.rank) c = x.rank - y.rank;
    else if (x.rank == 3) c = x.text.compare(y.text) < 0 ? -1 : (x.text == y.text ? 0 : 1);
    else c = x.num < y.num ? -1 : (x.num > y.num ? 1 : 0);
    return desc ? -c : c;
  };
  bool anyNaN = std::any_of(keys.begin(), keys.end(), [](const SortKey& k) { return k.rank == 2 && std::isnan(k.num); });
  if (anyNaN) {
    // NaN equals every number here, so the order is not a strict weak one:
    // only the library's own stable sort gives its exact result.
    internal::ParallelSortStableFunc(std::span<int64_t>(order), cmp);
  } else {
    // A strict weak order: every stable sort agrees, so use a faster one.
    internal::ParallelSortStableStrict(std::span<int64_t>(order), cmp);
  }
  return order;
}

}  // namespace

DataTableRef DataTable::SortBy(std::span<const DataTableSortConfig> configs) {
  atomicDo([&](DataTable& t) {
    if (configs.empty()) {
      t.warn("SortBy", "No sorting configuration provided, returning original DataTable.");
      return;
    }
    // Key columns in the order the passes run (last configuration first);
    // finding them does not depend on the row order, so it is done up front.
    std::vector<std::pair<DataList*, bool>> passes;
    for (size_t k = configs.size(); k-- > 0;) {
      const DataTableSortConfig& cfg = configs[k];
      if (cfg.ColumnIndex.empty() && cfg.ColumnName.empty() && cfg.ColumnNumber < 0) {
        t.warnf("SortBy", "Invalid sorting configuration: %s, skipping this configuration.", cfg.plusV());
        continue;
      }
      DataList* key = keyColumn(t, cfg);
      if (!key) {
        LogWarning("DataTable", "SortBy", "Column not found for config: %s, skipping.", cfg.plusV());
        continue;
      }
      passes.emplace_back(key, cfg.Descending);
    }
    // Plain keys over every row sort in one pass, primary key first; any
    // other case runs the passes one by one.
    size_t n = size_t(t.maxColLength());
    bool together = passes.size() > 1 && passes.size() <= kMaxKeys;
    for (const auto& p : passes) together = together && p.first->store().size() == n;
    std::vector<PlainKeys> plain(together ? passes.size() : 0);
    if (together) {
      // Primary key first; each key's cells are read on a task of its own.
      std::vector<char> ok(passes.size(), 0);
      auto build = [&](size_t j) {
        const auto& [key, desc] = passes[passes.size() - 1 - j];
        const internal::core::ValueStore& cells = key->store();
        bool read = cells.compact() ? readPlainKeys(cells, desc, plain[j])
                                    : readPlainKeys(cells.generalValues(), desc, plain[j]);
        if (!read) return;
        ok[j] = 1;
      };
      if (n >= 100000) {
        std::vector<std::thread> tasks;
        for (size_t j = 1; j < passes.size(); ++j) tasks.emplace_back(build, j);
        build(0);
        for (auto& task : tasks) task.join();
      } else {
        for (size_t j = 0; j < passes.size(); ++j) build(j);
      }
      together = std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
    }
    if (together) {
      applyRowOrder(t, sortedOrderPlain(plain, n));
    } else {
      for (auto [key, desc] : passes) {
        const internal::core::ValueStore& cells = key->store();
        applyRowOrder(t, cells.compact() ? sortedOrder(cells, desc) : sortedOrder(cells.generalValues(), desc));
      }
    }
    t.updateTimestamp();
  });
  return self();
}

}  // namespace moxela
