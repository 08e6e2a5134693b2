// This file implements appending columns and rows to a DataTable.
#include <algorithm>

#include "moxela/datatable.h"
#include "moxela/init.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

// Makes a list of n nil cells. The guard keeps a zero or negative n from reaching the cast, where
// -1 would become a huge size.
DataListRef newEmptyDataList(int64_t n) {
  DataListRef l = NewDataList();
  if (n > 0) l->values().resize(size_t(n));
  return l;
}

// Brings each shorter column up to n cells and leaves longer ones alone. Since appendCell writes
// at the end of a column, a new row lands at index n only where the column holds exactly n cells
// beforehand.
void padColumns(std::vector<DataListRef>& cols, size_t n) {
  for (auto& c : cols)
    if (c->store().size() < n) c->values().resize(n);
}

// Adds one cell at the end of a column, which stays compact while the cell has its type.
void appendCell(DataList& column, const Value& v) { column.store().append(std::span<const Value>(&v, 1)); }

}  // namespace

DataTableRef DataTable::AppendCols(std::span<const DataListRef> lists) {
  atomicDo([&](DataTable& t) { t.adoptColumns(lists); });
  return self();
}

// The longest column sets the new row's index p. With columns of 3 and 1 cells and a row of three
// values, p is 3: a third column of 3 nils is added, the short one is padded to 3, and the values
// land at index 3 throughout.
void DataTable::appendRowFromList(const DataList& row, RowNameHints* hints) {
  const internal::core::ValueStore& vals = row.store();
  size_t p = size_t(maxColLength());
  // The name is tied to p, which was read before any cell is appended; reading the length
  // afterwards would point one row too far.
  if (!row.name().empty()) {
    std::string name = safeRowName(row.name(), hints);
    if (!ensureRowNames().Set(int64_t(p), name).first.empty() && hints) hints->clear();
  }
  while (columns_.size() < vals.size()) columns_.push_back(newEmptyDataList(int64_t(p)));
  padColumns(columns_, p);
  // A row shorter than the table gives nil to the remaining columns, so the columns stay equally
  // long.
  for (size_t k = 0; k < columns_.size(); ++k) appendCell(*columns_[k], k < vals.size() ? vals[k] : Value());
}

DataTableRef DataTable::AppendRowsFromDataList(std::span<const DataListRef> rows) {
  atomicDo([&](DataTable& t) {
    // One hints object serves the whole batch, so naming each row can build on what earlier rows
    // left there.
    RowNameHints hints;
    for (const auto& r : rows) {
      panicIfNullList(r.get());
      t.appendRowFromList(*r, &hints);
    }
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::AppendRowsByColIndex(std::span<const RowValueMap> rows) {
  atomicDo([&](DataTable& t) {
    std::vector<RowValueMap> upperRows;
    upperRows.reserve(rows.size());
    for (const auto& m : rows) {
      RowValueMap u;
      u.reserve(m.size());
      for (const auto& [k, v] : m) {
        std::string key = internal::UpperASCII(k);
        // Keys that differ only in case fold into one entry and the last value wins: a=1 followed
        // by A=2 leaves A=2. Otherwise one column could receive two cells for a single row.
        auto it = std::find_if(u.begin(), u.end(), [&](const auto& e) { return e.first == key; });
        if (it != u.end()) it->second = v;
        else u.emplace_back(std::move(key), v);
      }
      // Plain string order, so AA comes before B. It decides the order in which missing columns
      // are added below.
      std::sort(u.begin(), u.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      upperRows.push_back(std::move(u));
    }
    for (const auto& m : upperRows) {
      // Read anew for each row, because the previous row made the columns longer.
      size_t p = size_t(t.maxColLength());
      padColumns(t.columns_, p);
      for (const auto& [key, v] : m) {
        auto [pos, ok] = ParseColIndex(key);
        LogDebug("DataTable", "AppendRowsByColIndex", "Handling column %s, colPos: %d, ok: %t", key,
                 Value::Int(ok ? pos : -1), ok);
        // Taken before a column is pushed, so it is both the bound for existing positions and the
        // index of a column added here.
        int64_t ncols = int64_t(t.columns_.size());
        if (ok && pos < ncols) {
          appendCell(*t.columns_[size_t(pos)], v);
          continue;
        }
        t.columns_.push_back(newEmptyDataList(int64_t(p)));
        LogDebug("DataTable", "AppendRowsByColIndex", "Added new column %s at index %d", key, Value::Int(ncols));
        // Only the column just past the last one takes the value.
        if (ok && pos == ncols) appendCell(*t.columns_.back(), v);
      }
      // After padColumns every column had p cells, so a length of p now means the row gave it
      // nothing. An empty map therefore appends a row of nils.
      for (auto& c : t.columns_)
        if (c->store().size() == p) appendCell(*c, Value());
    }
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::AppendRowsByColName(std::span<const RowValueMap> rows) {
  atomicDo([&](DataTable& t) {
    for (const auto& m : rows) {
      size_t p = size_t(t.maxColLength());
      padColumns(t.columns_, p);
      for (const auto& [key, v] : m) {
        // The search covers the current columns, including those added by earlier rows. On an
        // empty table, rows x=1 and x=2 create x once, and the second row finds it. Names must
        // match exactly, case included.
        auto it = std::find_if(t.columns_.begin(), t.columns_.end(), [&](const DataListRef& c) { return c->name() == key; });
        if (it != t.columns_.end()) {
          appendCell(**it, v);
          LogDebug("DataTable", "AppendRowsByColName", "Found column %s at index %d", key,
                   Value::Int(int64_t(it - t.columns_.begin())));
          continue;
        }
        // The p nils stand for the rows that existed before this column, so its first value lines
        // up with the current row.
        DataListRef col = newEmptyDataList(int64_t(p));
        appendCell(*col, v);
        col->setName(key);
        t.columns_.push_back(std::move(col));
        LogDebug("DataTable", "AppendRowsByColName", "Added new column %s at index %d", key,
                 Value::Int(int64_t(t.columns_.size()) - 1));
      }
      for (auto& c : t.columns_)
        if (c->store().size() == p) appendCell(*c, Value());
    }
    t.updateTimestamp();
  });
  return self();
}

}  // namespace moxela
