// This file implements dropping DataTable columns and rows by position, name
// or content, with row names following their rows.
#include <algorithm>
#include <thread>

#include "moxela/datatable.h"
#include "moxela/internal/match.h"
#include "moxela/internal/utils.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

// Removes columns and rows chosen by position, name or cell content. Apart from DropColsByName,
// the methods first collect positions against the unchanged table and then erase them together, so
// one removal cannot shift the meaning of the next. Row removal has one more step: after the
// cells, the row names are moved, either by shifting them per removed row or by remapping them
// from the kept rows, and both use the row numbers from before the erase. Number cells are those
// of exactly the Int or Float64 type.
bool isNumberCell(const Value& v) { return v.type() == govalue::types::Int() || v.type() == govalue::types::Float64(); }
// Compares the type itself, not its kind, so a named type based on string does not count as text.
bool isTextCell(const Value& v) { return v.type() == govalue::types::String(); }

// With no matchers the answer is false, so dropping by an empty list of values removes nothing.
bool matchesAny(const Value& cell, std::span<const internal::Matcher> matchers) {
  for (const auto& m : matchers)
    if (m(cell)) return true;
  return false;
}

// Built once per call, before the scan, so that the values are not prepared again for each cell.
std::vector<internal::Matcher> matchersOf(std::span<const Value> values) {
  std::vector<internal::Matcher> out;
  out.reserve(values.size());
  for (const Value& v : values) out.emplace_back(v);
  return out;
}

// Removes the columns at the given positions (any order, repeats allowed).
void eraseColumns(std::vector<DataListRef>& cols, std::vector<int64_t> positions) {
  std::sort(positions.begin(), positions.end());
  // Repeats must go, or the second erase at the same position would take the column that had moved
  // into it.
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  // Goes from the highest position down, since an erase moves only the columns to its right.
  // Positions 2, 0, 2 become 0, 2 and are erased as 2, then 0.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) cols.erase(cols.begin() + *it);
}

template <class Pred>
void dropColumnsWhere(std::vector<DataListRef>& cols, Pred&& anyCell) {
  std::vector<int64_t> pos;
  for (size_t i = 0; i < cols.size(); ++i) {
    const auto& vals = cols[i]->store();
    // Stops at the first hit in a column. A column without cells has no hit and stays. Erasing
    // waits until the loop is over, so i stays valid.
    if (std::any_of(vals.begin(), vals.end(), anyCell)) pos.push_back(int64_t(i));
  }
  eraseColumns(cols, std::move(pos));
}

// Removes the rows at sorted distinct original positions from every column long enough, each in the form it
// is held. Large columns are closed up side by side.
void eraseRows(std::vector<DataListRef>& cols, std::span<const int64_t> sorted) {
  if (sorted.empty()) return;
  std::vector<std::thread> tasks;
  for (auto& c : cols) {
    internal::core::ValueStore& s = c->store();
    // The length is tested per column, so one call may mix threads and direct work. A task holds a
    // reference to its store and a view of the positions, not a copy; the caller's positions must
    // therefore outlive the tasks.
    if (s.size() >= 100000) tasks.emplace_back([&s, sorted] { s.eraseSorted(sorted); });
    else s.eraseSorted(sorted);
  }
  // Joining here keeps those references valid and lets callers go on to the row names with the
  // cells finished. A std::thread destroyed while still joinable would end the program.
  for (auto& t : tasks) t.join();
}

}  // namespace

// --- Columns ---

DataTableRef DataTable::DropColsByName(std::span<const std::string> names) {
  atomicDo([&](DataTable& t) {
    for (const auto& n : names) {
      // Searches afresh for each name and removes the leftmost match, so giving "x" twice removes
      // two columns named "x". Unknown names are passed over silently.
      auto it = std::find_if(t.columns_.begin(), t.columns_.end(), [&](const DataListRef& c) { return c->name() == n; });
      if (it != t.columns_.end()) t.columns_.erase(it);
    }
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::DropColsByIndex(std::span<const std::string> letters) {
  atomicDo([&](DataTable& t) {
    std::vector<int64_t> pos;
    for (const auto& l : letters) {
      // All letters are resolved against the full set of columns, as nothing is erased until the
      // loop ends; unknown ones are ignored.
      if (int64_t p = internal::ColumnOfLetters(l, t.columns_.size()); p >= 0) pos.push_back(p);
    }
    eraseColumns(t.columns_, std::move(pos));
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::DropColsByNumber(std::span<const int64_t> numbers) {
  atomicDo([&](DataTable& t) {
    // Negative numbers are ignored here, not counted from the end as in DropRowsByIndex.
    std::vector<int64_t> pos;
    for (int64_t p : numbers)
      if (p >= 0 && p < int64_t(t.columns_.size())) pos.push_back(p);
    eraseColumns(t.columns_, std::move(pos));
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::DropColsContain(std::span<const Value> values) {
  atomicDo([&](DataTable& t) {
    auto matchers = matchersOf(values);
    dropColumnsWhere(t.columns_, [&](const Value& v) { return matchesAny(v, matchers); });
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::DropColsContainExcelNA() {
  Value na = Value::String("#N/A");
  return DropColsContain(std::span<const Value>(&na, 1));
}

DataTableRef DataTable::DropColsContainNaN() {
  atomicDo([&](DataTable& t) {
    dropColumnsWhere(t.columns_, internal::isNaN64);
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::DropColsContainNil() {
  atomicDo([&](DataTable& t) {
    // Looks at stored cells only: a column that is merely shorter than the table holds no nil for
    // its absent rows and is not dropped for them.
    dropColumnsWhere(t.columns_, [](const Value& v) { return v.isNil(); });
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::DropColsContainNumber() {
  atomicDo([&](DataTable& t) {
    dropColumnsWhere(t.columns_, isNumberCell);
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::DropColsContainString() {
  atomicDo([&](DataTable& t) {
    dropColumnsWhere(t.columns_, isTextCell);
    t.updateTimestamp();
  });
  return self();
}

// --- Rows ---

namespace {

// Row names after removing rows one by one in `order` (original positions),
// each removal shifting the index only while it still holds a name.
void shiftNamesAfterRemovals(const RowNameIndexRef& idx, std::span<const int64_t> order) {
  if (!idx) return;
  int64_t names = idx->Len();
  size_t steps = 0;
  // Finds how many leading removals matter: once the last name is removed, the rest are cut off.
  // With a single name, at row 1, the order 0, 1, 3 gives steps = 2. The index is not changed
  // during the loop, so nameOf takes original positions, which must be distinct or a name would be
  // counted twice.
  while (steps < order.size() && names > 0) {
    if (idx->nameOf(order[steps])) --names;
    ++steps;
  }
  idx->DeleteAndShiftMany(order.subspan(0, steps));
}

}  // namespace

DataTableRef DataTable::DropRowsByIndex(std::span<const int64_t> rows) {
  atomicDo([&](DataTable& t) {
    // Taken once, so each negative index refers to the table as it was before the call.
    int64_t n = t.maxColLength();
    std::vector<int64_t> pos;
    pos.reserve(rows.size());
    for (int64_t r : rows) {
      if (internal::ResolveIndex(r, n)) pos.push_back(r);
    }
    std::sort(pos.begin(), pos.end());
    // eraseRows needs sorted, distinct positions, and different inputs may mean the same row: with
    // 5 rows, -1 and 4 both give 4.
    pos.erase(std::unique(pos.begin(), pos.end()), pos.end());
    eraseRows(t.columns_, pos);
    shiftNamesAfterRemovals(t.rowNames_, pos);
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::DropRowsByName(std::span<const std::string> names) {
  atomicDo([&](DataTable& t) {
    std::vector<int64_t> order;
    std::vector<int64_t> rows = t.rowNames_ ? t.rowNames_->IndexAll(names) : std::vector<int64_t>(names.size(), -1);
    // Sized to the highest row found plus one: rows 3 and -1 give 4 flags, and all -1 give none.
    // The empty case is split off because max_element would then return the end iterator, which
    // must not be read.
    std::vector<bool> removed(rows.empty() ? 0 : size_t(*std::max_element(rows.begin(), rows.end()) + 1));
    for (size_t i = 0; i < names.size(); ++i) {
      // A name whose row went earlier in this call is gone as well.
      if (rows[i] < 0 || removed[size_t(rows[i])]) {
        t.warnf("DropRowsByName", "Row name '%s' does not exist", names[i]);
        continue;
      }
      removed[size_t(rows[i])] = true;
      order.push_back(rows[i]);
    }
    // The cells need ascending positions, while the names are shifted in the order the caller
    // gave, so both orders are kept.
    std::vector<int64_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    eraseRows(t.columns_, sorted);
    shiftNamesAfterRemovals(t.rowNames_, order);
    t.updateTimestamp();
  });
  return self();
}

namespace {

// keep[r] for every row of the table: false when some cell of row r passes.
template <class Pred>
std::vector<bool> keepRowsWithout(const std::vector<DataListRef>& cols, int64_t rows, Pred&& hit) {
  // The caller's row count must cover the longest column, because the loop below indexes keep by
  // cell position without a check.
  std::vector<bool> keep(size_t(rows), true);
  for (const auto& c : cols) {
    size_t r = 0;
    internal::core::forEachValue(c->store(), [&](const Value& v) {
      // Testing keep first spares the predicate for rows already marked by an earlier column.
      // Absent cells of a short column are not visited and so never mark a row.
      if (keep[r] && hit(v)) keep[r] = false;
      ++r;
    });
  }
  return keep;
}

// Ascending and distinct by construction, as eraseRows requires.
std::vector<int64_t> droppedOf(const std::vector<bool>& keep) {
  std::vector<int64_t> out;
  for (size_t r = 0; r < keep.size(); ++r)
    if (!keep[r]) out.push_back(int64_t(r));
  return out;
}

// The place in the result is the row's new number: keep = true, false, true gives 0, 2, so old row
// 2 becomes row 1.
std::vector<int64_t> keptOf(const std::vector<bool>& keep) {
  std::vector<int64_t> out;
  for (size_t r = 0; r < keep.size(); ++r)
    if (keep[r]) out.push_back(int64_t(r));
  return out;
}

}  // namespace

DataTableRef DataTable::DropRowsContain(std::span<const Value> values) {
  atomicDo([&](DataTable& t) {
    auto matchers = matchersOf(values);
    auto keep = keepRowsWithout(t.columns_, t.maxColLength(), [&](const Value& v) { return matchesAny(v, matchers); });
    eraseRows(t.columns_, droppedOf(keep));
    // The mask is in the old row numbers, so it stays usable after the cells have been erased.
    t.remapRowNames(keep);
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::DropRowsContainExcelNA() {
  Value na = Value::String("#N/A");
  return DropRowsContain(std::span<const Value>(&na, 1));
}

DataTableRef DataTable::DropRowsContainNumber() {
  atomicDo([&](DataTable& t) {
    auto keep = keepRowsWithout(t.columns_, t.maxColLength(), isNumberCell);
    eraseRows(t.columns_, droppedOf(keep));
    t.remapRowNames(keep);
    t.updateTimestamp();
  });
  return self();
}

// Each column is rebuilt from its cells at the kept rows; names follow.
DataTableRef DataTable::DropRowsContainNaN() {
  atomicDo([&](DataTable& t) {
    auto keep = keepRowsWithout(t.columns_, t.maxColLength(), internal::isNaN64);
    eraseRows(t.columns_, droppedOf(keep));
    t.remapRowNamesByIndices(keptOf(keep));
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::DropRowsContainNil() {
  atomicDo([&](DataTable& t) {
    // A row is dropped for a stored nil, not for lying past the end of a shorter column.
    auto keep = keepRowsWithout(t.columns_, t.maxColLength(), [](const Value& v) { return v.isNil(); });
    eraseRows(t.columns_, droppedOf(keep));
    t.remapRowNamesByIndices(keptOf(keep));
    t.updateTimestamp();
  });
  return self();
}

// Removed from the last row to the first, each removal shifting the names.
DataTableRef DataTable::DropRowsContainString() {
  atomicDo([&](DataTable& t) {
    auto keep = keepRowsWithout(t.columns_, t.maxColLength(), isTextCell);
    auto dropped = droppedOf(keep);
    eraseRows(t.columns_, dropped);
    // Reversed only after eraseRows, which needs ascending order. For rows 1 and 3 the cells go
    // with 1, 3 and the names with 3, 1; if only row 3 has a name, the shift stops after that
    // first removal.
    std::reverse(dropped.begin(), dropped.end());
    shiftNamesAfterRemovals(t.rowNames_, dropped);
    t.updateTimestamp();
  });
  return self();
}

}  // namespace moxela
