// Shared helpers of the calculation language tests: a small table context and
// one-line texts of results.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "govalue/fmt.h"
#include "moxela/init.h"
#include "moxela/internal/ccl/ccl_compiler.h"
#include "moxela/internal/ccl/ccl_context.h"
#include "moxela/internal/ccl/ccl_evaluator.h"

namespace moxela::testing {

namespace ccl = internal::ccl;

inline const bool kCclStarted = (EnsureStarted(), true);

// "float64 7", "string A1.5", "<nil>" or "error: <message>".
inline std::string resultText(const ccl::Result<govalue::Value>& r) {
  if (!r.ok()) return "error: " + *r.error;
  if (r.value.isNil()) return "<nil>";
  return govalue::fmt::sprintf("%T %v", r.value, r.value);
}

// A context over columns given by value, with optional names per column and row names.
struct CclTable {
  std::vector<std::vector<govalue::Value>> columns;
  std::vector<std::string> colNames;
  std::vector<std::string> rowNames;

  ccl::ColumnNameMap nameMap() const {
    ccl::ColumnNameMap m;
    for (size_t i = 0; i < colNames.size(); ++i)
      if (!colNames[i].empty()) m[colNames[i]] = int64_t(i);
    return m;
  }

  // Whether contexts read the cells as values in place rather than from the
  // stores they make (compact where a column's cells share one type).
  bool asValues = false;

  ccl::ColumnSnapshot snapshot() const {
    if (!asValues) return ccl::ColumnSnapshot::copyOf(columns);
    ccl::ColumnSnapshot s;
    for (const auto& c : columns) s.columns.emplace_back(std::span<const govalue::Value>(c));
    return s;
  }

  ccl::dataTableContext context() const {
    std::shared_ptr<internal::core::BiIndex> rows;
    if (!rowNames.empty()) {
      rows = std::make_shared<internal::core::BiIndex>();
      for (size_t i = 0; i < rowNames.size(); ++i)
        if (!rowNames[i].empty()) rows->Set(int64_t(i), rowNames[i]);
    }
    return ccl::dataTableContext(snapshot(), rows,
                                 std::make_shared<const ccl::ColumnNameMap>(nameMap()));
  }

  // Compiles, binds and evaluates the expression with the context on `row`.
  std::string eval(std::string_view text, int64_t row = 0) const {
    auto node = ccl::CompileExpression(text);
    if (!node.ok()) return "error: " + *node.error;
    auto bound = ccl::Bind(node.value, nameMap());
    if (!bound.ok()) return "error: " + *bound.error;
    auto ctx = context();
    ctx.placeOnRow(row);
    return resultText(ccl::evaluateWithContext(bound.value, ctx));
  }
};

template <class... A>
std::vector<govalue::Value> col(const A&... a) {
  return std::vector<govalue::Value>{govalue::fmt::toValue(a)...};
}

}  // namespace moxela::testing
