// Questions about one chunk of a Go cell: its trailing expression, whether it declares or
// assigns, and which top-level names the cell assigned.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gonote {

struct TrailingSplit {
  std::string prefix;      // evaluated without display
  std::string expression;  // empty: the chunk has no trailing expression
  bool operator==(const TrailingSplit&) const = default;
};

// The syntax tree first, then a scan of the last code line.
TrailingSplit splitGoTrailingExpression(std::string_view chunk);
// The chunk parsed as a function body; nullopt when that does not succeed.
std::optional<TrailingSplit> splitGoTrailingExpressionAST(std::string_view chunk);
// The line without a trailing line comment, trimmed.
std::string stripGoLineComment(std::string_view line);
// The trimmed texts before and after the line's last semicolon outside literals.
std::pair<std::string, std::string> splitGoLineLastSegment(std::string_view line);

// Names the cell declared at the top level or assigned anywhere, in ascending byte order.
std::vector<std::string> collectGoAssignedNames(std::string_view source);

// The first code line begins with var, func, type, const, import or package.
bool isGoDeclarationChunk(std::string_view text);
// The text holds an assignment (=, :=, op=) outside comments and literals.
bool isGoAssignmentChunk(std::string_view text);

// A letter or underscore followed by letters, digits and underscores, and not a keyword.
bool isGoIdentifier(std::string_view name);

}  // namespace gonote
