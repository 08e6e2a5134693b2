// The table side of the calculation language: the table context and the
// shared evaluation step of the column commands.
#pragma once

#include <string_view>
#include <vector>

#include "moxela/datatable.h"
#include "moxela/internal/ccl/ccl_context.h"

namespace moxela {

// For code inside a job of the table: the column-name map (later columns win).
internal::ccl::ColumnNameMap cclColumnNameMap(const DataTable& table);
// For code inside a job of the table: a context over the table's columns,
// viewing them in place when `copy` is false (nothing may change the table
// while the context lives), else over a private copy.
internal::ccl::dataTableContext cclTableContext(const DataTable& table,
                                                std::shared_ptr<const internal::ccl::ColumnNameMap> names, bool copy);

// The expression's value for every row of the table (compact when every
// value allows it), or the error.
internal::ccl::Result<internal::core::ValueStore> applyCCLOnDataTable(DataTable& table, std::string_view expression);

}  // namespace moxela
