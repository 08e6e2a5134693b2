// Evaluation of an expression for every row of a table context, as the
// table commands run it: row-independent parts once, rows in parallel when
// nothing in the expression can have effects.
#pragma once

#include <cstdint>
#include <vector>

#include "moxela/internal/ccl/ccl_evaluator.h"

namespace moxela::internal::ccl {

// A copy of the tree whose row-independent subtrees (aggregates, «A.0», ...)
// are computed once against ctx; a failure is kept and given back only where
// and when the subtree would have been evaluated.
NodePtr foldRowIndependent(const NodePtr& root, Evaluator& ev);

// Whether every function the tree calls is a standard one (no effects).
bool isPure(const NodePtr& root, const Registries& reg);

// The expression's value at rows 0..rows-1, compact when every value allows
// it; the first failing row's error. The context is placed on each row
// without a bound check.
Result<core::ValueStore> evaluateRows(const NodePtr& expr, const dataTableContext& ctx, int64_t rows);

}  // namespace moxela::internal::ccl
