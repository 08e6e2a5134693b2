// Cutting a Go cell into import, declaration and statement segments, and the import statements.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gonote/errors.h"

namespace gonote {

struct GoSegment {
  enum class Kind { Import, Code };
  Kind kind = Kind::Code;
  std::string text;
  bool operator==(const GoSegment&) const = default;
};

struct GoImportSpec {
  std::string name;  // the alias, empty when none
  std::string path;  // without quotes
  bool operator==(const GoImportSpec&) const = default;
};

// Whether a line scan is inside a block comment or a raw string, carried from line to line.
struct GoScanState {
  bool inBlockComment = false;
  bool inRawString = false;
};

// Import segments (single lines and import blocks) apart from code segments, in order.
std::vector<GoSegment> splitGoSegments(std::string_view text);
// Every code segment replaced by its declaration and statement chunks.
std::vector<GoSegment> expandGoSegments(const std::vector<GoSegment>& segments);
// Runs of declarations and runs of statements, cut where the kind changes at depth 0.
std::vector<std::string> splitGoCodeSegments(std::string_view text);

// The line's brace balance and parenthesis balance; strings, comments and raw strings are skipped.
std::pair<int, int> scanGoLine(std::string_view line, GoScanState& state);
// Tracks only block comments and raw strings (double-quoted strings are not recognised).
void updateGoScanState(std::string_view line, GoScanState& state);

// Tests on trimmed lines.
bool isImportLine(std::string_view t);
bool isImportBlockStart(std::string_view t);
bool isInlineImportBlock(std::string_view t);
bool isDeclStart(std::string_view t);
bool isDeclBlockStart(std::string_view t);

// The imports of an import segment, parsed as a file "imports.go"; a syntax error is returned as
// the parser writes it.
Result<std::vector<GoImportSpec>> parseGoImportSpecs(std::string_view segment);
// One import statement: "import %q", "import name %q" or a parenthesised block.
std::string buildGoImportSegment(const std::vector<GoImportSpec>& specs);

// Emitting rule of a buffer: trailing line feeds dropped; nothing when only white space is left.
bool isBlank(std::string_view s);

}  // namespace gonote
