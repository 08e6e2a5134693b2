// Compilation of calculation text into syntax trees, and column binding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "moxela/internal/ccl/ccl_node.h"
#include "moxela/internal/ccl/ccl_tokenizer.h"

namespace moxela::internal::ccl {

using ColumnNameMap = std::unordered_map<std::string, int64_t>;

// One expression (no assignment, no NEW).
Result<NodePtr> CompileExpression(std::string_view text);
// One statement: an assignment, NEW('name') = ..., or an expression.
Result<NodePtr> compileStatement(std::string_view text);
// A script of statements separated by line feeds or semicolons outside quotes.
Result<std::vector<NodePtr>> CompileMultiline(std::string_view script);
Status checkExpressionMode(std::span<const cclToken> tokens);
// A new tree with column references resolved against the names; letters win.
Result<NodePtr> Bind(const NodePtr& node, const ColumnNameMap& names);

// The statement texts of a script, trimmed, empty ones dropped.
std::vector<std::string> splitStatements(std::string_view script);

}  // namespace moxela::internal::ccl
