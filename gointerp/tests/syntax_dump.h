// Test helper: a textual pre-order dump of a syntax tree, in the format the Go golden generator writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gointerp/syntax/parser.h"

namespace gointerp::syntax::testing {

// One line per node: "Kind pos end [detail]" with 0-based offsets (-1 for no position),
// then "# pos end n" per comment group and "import pos" per import of `file` (if given).
std::string DumpNodes(Node* root, const File* file);

// Dump of a parsed file followed by "E file:line:col: msg" per error.
std::string DumpTree(const SyntaxTree& tree);

uint64_t Fnv64a(std::string_view data);

// Reads a whole file; empty when it cannot be read.
std::string ReadFileOrEmpty(const std::string& path);

struct TextCase {
  std::string name;
  std::string body;
};
// Splits text at lines "-- name --".
std::vector<TextCase> SplitCases(std::string_view text);

}  // namespace gointerp::syntax::testing
