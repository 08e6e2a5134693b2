// This file implements ConvertLongDataToWide, the long-to-wide reshaping of
// parallel lists into one aggregated row per factor level.
#include "moxela/reshape.h"

#include <cstdio>
#include <unordered_map>

#include "govalue/fmt.h"
#include "loomkit/conv/conv.h"
#include "moxela/internal/match.h"

namespace moxela {

// Turns parallel lists into a wide table by grouping their positions on the factor level. Groups
// gives each level a slot in order of first appearance and collects one vector of numbers per
// position, independents first and data last. ConvertLongDataToWide fills the slots, aggregates
// each number position of a slot into one row, moves the level into the row names and then names
// the columns. The factor's length sets how many positions are read.
double defaultAggregate(std::span<const double> values) { return values.empty() ? 0 : values.front(); }

namespace {

// Levels compared by kind and value; each level keeps its observations in order.
struct Groups {
  std::vector<Value> levels;
  std::vector<std::vector<std::vector<double>>> observations;  // level -> observation -> numbers
  // Keyed by hash alone, so different levels may share a key; slotOf settles each candidate with
  // valuesEqual.
  std::unordered_multimap<uint64_t, size_t> index;

  size_t slotOf(const Value& level) {
    uint64_t h = 0;
    // A NaN or a value that cannot be hashed skips the index, so each occurrence opens a level of
    // its own.
    bool hashable = !internal::isNaN64(level);
    if (hashable) {
      try {
        h = govalue::hash(level);
      } catch (const govalue::UncomparableError&) {
        hashable = false;
      }
    }
    if (hashable) {
      auto [b, e] = index.equal_range(h);
      for (auto it = b; it != e; ++it)
        if (internal::valuesEqual(levels[it->second], level)) return it->second;
      index.emplace(h, levels.size());
    }
    levels.push_back(level);
    observations.emplace_back();
    return levels.size() - 1;
  }
};

}  // namespace

DataTableRef ConvertLongDataToWide(IDataList* data, IDataList* factor, std::span<IDataList* const> independents,
                                   const AggregateFunc& aggregate) {
  if (!factor || !data) {
    std::fputs("Factor or data is nil\n", stdout);
    std::fflush(stdout);
    return DataTableRef();
  }
  const AggregateFunc& agg = aggregate ? aggregate : AggregateFunc(defaultAggregate);
  for (IDataList* l : independents) panicIfNullList(l);
  std::vector<std::string> names;
  names.reserve(independents.size());
  for (IDataList* l : independents) names.push_back(l->GetName());

  Groups groups;
  int64_t n = factor->Len();
  for (int64_t j = 0; j < n; ++j) {
    Value level = factor->Get(j);
    std::vector<double> obs;
    obs.reserve(independents.size() + 1);
    for (IDataList* l : independents) obs.push_back(loomkit::conv::ParseF64(l->Get(j)));
    obs.push_back(loomkit::conv::ParseF64(data->Get(j)));
    // slotOf may grow observations, yet the subscript is applied only after it returns, so the
    // element comes from the grown vector.
    groups.observations[groups.slotOf(level)].push_back(std::move(obs));
  }

  DataTableRef table = NewDataTable();
  std::vector<double> column;
  for (size_t g = 0; g < groups.levels.size(); ++g) {
    DataListRef row = NewDataList();
    row->values().push_back(groups.levels[g]);
    const auto& obs = groups.observations[g];
    // The bound is inclusive because each observation ends with the data value, one place after
    // the independents.
    for (size_t i = 0; i <= independents.size(); ++i) {
      column.clear();
      for (const auto& o : obs) column.push_back(o[i]);
      row->values().push_back(Value::Float64(agg(column)));
    }
    table->AppendRowsFromDataList(std::span<const DataListRef>(&row, 1));
  }
  // An empty factor gives no rows and no columns to name.
  if (table->NumCols() == 0) return table;
  table->SetColToRowNames("A");
  std::string dataName = data->GetName();
  table->atomicDo([&](DataTable& t) {
    auto& cols = t.columns();
    // With two independents, columns 0 and 1 take their names and column 2 takes the data's.
    for (size_t i = 0; i < cols.size(); ++i) cols[i]->setName(i < names.size() ? names[i] : dataName);
  });
  return table;
}

}  // namespace moxela
