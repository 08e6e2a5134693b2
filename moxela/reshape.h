// Long-to-wide reshaping: one row per factor level, aggregated columns.
#pragma once

#include <functional>
#include <span>

#include "moxela/datalist.h"
#include "moxela/datatable.h"

namespace moxela {

// Reduces one level's numbers of one variable to a single number.
using AggregateFunc = std::function<double(std::span<const double>)>;

// The first value, or 0 for none.
double defaultAggregate(std::span<const double> values);

// Groups the observations by factor level: each row is named by its level and
// holds the aggregate of every independent variable, then of the data. Null
// (after printing "Factor or data is nil") when data or factor is null. A value
// that is not a number raises ParseF64's panic.
DataTableRef ConvertLongDataToWide(IDataList* data, IDataList* factor, std::span<IDataList* const> independents,
                                   const AggregateFunc& aggregate = nullptr);

}  // namespace moxela
