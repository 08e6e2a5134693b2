// The column calculation language as the library offers it: compiling,
// binding, evaluating against a context, and the function registries.
#pragma once

#include "moxela/internal/ccl/ccl_compiler.h"
#include "moxela/internal/ccl/ccl_context.h"
#include "moxela/internal/ccl/ccl_evaluator.h"
#include "moxela/internal/ccl/ccl_functions.h"

namespace moxela {

using internal::ccl::AggregateFunction;
using internal::ccl::Bind;
using internal::ccl::ColumnRange;
using internal::ccl::CompileExpression;
using internal::ccl::CompileMultiline;
using internal::ccl::Context;
using internal::ccl::EvaluateStatement;
using internal::ccl::EvaluationResult;
using internal::ccl::IsRowDependent;
using internal::ccl::RegisterAggregateFunction;
using internal::ccl::RegisterFunction;
using internal::ccl::RegisterStandardFunctions;
using internal::ccl::RowRange;
using internal::ccl::ScalarFunction;

}  // namespace moxela
