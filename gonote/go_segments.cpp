// This file implements the segmentation of Go cells: line scanners, line tests and import statements.
#include "gonote/go_segments.h"

#include "gonote/go_strings.h"
#include "gointerp/interp/fragment.h"
#include "gointerp/syntax/parser.h"
#include "govalue/strconv.h"

namespace gonote {
namespace {

// Cuts only at '\n' and keeps empty pieces: "a\n" gives "a" and "", and an empty text gives one
// empty line. A '\r' stays on its line. The views point into text, which must outlive them.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

// Drops line feeds only, so trailing blanks and tabs on the last line survive.
std::string withoutTrailingNewlines(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Whether t starts with the keyword followed by its end, a blank, a tab or "(".
bool startsWithKeyword(std::string_view t, std::string_view keyword) {
  // substr clamps to the length of t, so a line shorter than the keyword compares unequal instead
  // of reading past its end.
  if (t.substr(0, keyword.size()) != keyword) return false;
  if (t.size() == keyword.size()) return true;
  char c = t[keyword.size()];
  return c == ' ' || c == '\t' || c == '(';
}

// "func" counts as a declaration but is missing from the block list below, because its parentheses
// hold a receiver or parameters; its body is followed through brace depth instead.
constexpr std::string_view kDeclKeywords[] = {"func", "type", "var", "const", "import"};
constexpr std::string_view kBlockKeywords[] = {"var", "const", "type", "import"};

}  // namespace

bool isBlank(std::string_view s) { return TrimSpace(s).empty(); }

bool isImportLine(std::string_view t) {
  if (t.substr(0, 6) != "import") return false;
  if (t.size() == 6) return true;
  char c = t[6];
  // Go lets the path follow the keyword directly, as in import"fmt", so a double quote ends the
  // word too. A name such as imports fails here.
  return c == ' ' || c == '\t' || c == '(' || c == '"';
}

bool isImportBlockStart(std::string_view t) {
  if (t.substr(0, 6) != "import") return false;
  std::string_view rest = TrimSpace(t.substr(6));
  return !rest.empty() && rest.front() == '(';
}

bool isInlineImportBlock(std::string_view t) {
  // True for a block that opens and closes on one line, such as import ("fmt"; "os").
  // splitGoSegments must then not wait for a line holding only ")".
  return isImportBlockStart(t) && t.find(')') != std::string_view::npos;
}

bool isDeclStart(std::string_view t) {
  // Must come before the keyword loop: "func" followed by "(" passes startsWithKeyword, whether it
  // opens a method with a receiver or a function literal used in a statement.
  if (gointerp::interp::startsWithFuncLiteral(t)) return false;
  for (std::string_view k : kDeclKeywords)
    if (startsWithKeyword(t, k)) return true;
  return false;
}

bool isDeclBlockStart(std::string_view t) {
  for (std::string_view k : kBlockKeywords) {
    if (!startsWithKeyword(t, k)) continue;
    std::string_view rest = TrimSpace(t.substr(k.size()));
    // Only a parenthesis right after the keyword opens a block: "var (" does, while "var x = (1)"
    // does not, because the rest starts with x.
    return !rest.empty() && rest.front() == '(';
  }
  return false;
}

// Call it once per line, in order, with the same st: the flags left by one line are the starting
// state of the next.
void updateGoScanState(std::string_view line, GoScanState& st) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (st.inBlockComment) {
      if (c == '*' && next == '/') {
        st.inBlockComment = false;
        ++i;
      }
    } else if (st.inRawString) {
      if (c == '`') st.inRawString = false;
    } else if (c == '/' && next == '*') {
      st.inBlockComment = true;
      ++i;
    } else if (c == '/' && next == '/') {
      return;
    } else if (c == '`') {
      st.inRawString = true;
    }
  }
}

// Returns net counts, which can be zero or negative: "func f() {" gives {1, 0}, "} else {" gives
// {0, 0} and ")" gives {0, -1}. The caller adds them to its running depths.
std::pair<int, int> scanGoLine(std::string_view line, GoScanState& st) {
  int braces = 0;
  int parens = 0;
  // These two flags are local because Go's quoted strings and rune literals cannot run over a line
  // end; only comments and raw strings live on in st.
  bool inString = false;
  bool inChar = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (st.inBlockComment) {
      if (c == '*' && next == '/') {
        st.inBlockComment = false;
        ++i;
      }
    } else if (st.inRawString) {
      if (c == '`') st.inRawString = false;
    } else if (inString || inChar) {
      if (c == '\\') {
        // Skips the escaped character, so the inner quote of "\"" or '\'' does not end the
        // literal. Raw strings have no escapes, hence no such step in their branch.
        ++i;
      } else if (c == (inString ? '"' : '\'')) {
        inString = inChar = false;
      }
    } else if (c == '/' && next == '*') {
      st.inBlockComment = true;
      ++i;
    } else if (c == '/' && next == '/') {
      break;
    } else {
      switch (c) {
        case '`': st.inRawString = true; break;
        case '"': inString = true; break;
        case '\'': inChar = true; break;
        case '(': ++parens; break;
        case ')': --parens; break;
        case '{': ++braces; break;
        case '}': --braces; break;
        default: break;
      }
    }
  }
  return {braces, parens};
}

// Lines gather in code or in imports, and code is emitted before an import starts, so the segments
// keep the order of the text. The import test uses st as it stood at the start of the line.
std::vector<GoSegment> splitGoSegments(std::string_view text) {
  std::vector<GoSegment> out;
  std::string code;
  std::string imports;
  bool inImportBlock = false;
  GoScanState st;
  auto emit = [&out](std::string& buffer, GoSegment::Kind kind) {
    std::string s = withoutTrailingNewlines(std::move(buffer));
    // A moved-from string has an unspecified value, so the buffer is cleared before further lines
    // are appended.
    buffer.clear();
    if (!isBlank(s)) out.push_back({kind, std::move(s)});
  };
  for (std::string_view line : splitLines(text)) {
    std::string_view t = TrimSpace(line);
    if (inImportBlock) {
      // Appended before the test below, so the closing ")" belongs to the import segment.
      imports.append(line).push_back('\n');
      if (t == ")") {
        emit(imports, GoSegment::Kind::Import);
        inImportBlock = false;
      }
    } else if (!st.inBlockComment && !st.inRawString && isImportLine(t)) {
      emit(code, GoSegment::Kind::Code);
      if (isImportBlockStart(t)) {
        imports.append(line).push_back('\n');
        inImportBlock = true;
        if (isInlineImportBlock(t)) {
          emit(imports, GoSegment::Kind::Import);
          inImportBlock = false;
        }
      } else {
        std::string single(line);
        // Each single-line import becomes a segment of its own, even when several follow one
        // another.
        emit(single, GoSegment::Kind::Import);
      }
    } else {
      code.append(line).push_back('\n');
    }
    // Runs for import lines too, and only after the line has been sorted, so that the flags
    // describe the start of the next line.
    updateGoScanState(line, st);
  }
  emit(code, GoSegment::Kind::Code);
  // Holds text only when an import block was never closed. Its lines still go out as an import
  // segment, and code is empty then.
  emit(imports, GoSegment::Kind::Import);
  return out;
}

// Follows depth line by line and cuts only where a line at depth 0 changes the kind. The lines "x
// := 1", "type T struct {", "}" and "f()" give three chunks, with the two middle lines together.
std::vector<std::string> splitGoCodeSegments(std::string_view text) {
  enum class ChunkKind { None, Decl, Stmt };
  std::vector<std::string> out;
  std::string buffer;
  ChunkKind kind = ChunkKind::None;
  int braceDepth = 0;
  int declParenDepth = 0;
  GoScanState st;
  auto emit = [&] {
    std::string s = withoutTrailingNewlines(std::move(buffer));
    buffer.clear();
    if (!isBlank(s)) out.push_back(std::move(s));
  };
  for (std::string_view line : splitLines(text)) {
    std::string_view t = TrimSpace(line);
    // Blank lines and lines starting with "//" decide no kind; they join whatever is already in
    // the buffer. Lines inside braces, a declaration block, a comment or a raw string cannot cut
    // either.
    bool boundary = braceDepth == 0 && declParenDepth == 0 && !st.inBlockComment && !st.inRawString && !t.empty() &&
                    t.substr(0, 2) != "//";
    if (boundary) {
      ChunkKind lineKind = isDeclStart(t) ? ChunkKind::Decl : ChunkKind::Stmt;
      if (lineKind != kind) {
        emit();
        kind = lineKind;
      }
    }
    buffer.append(line).push_back('\n');
    // Must follow the boundary test, which needs the state and depths from before this line.
    auto [braces, parens] = scanGoLine(line, st);
    if (kind == ChunkKind::Decl) {
      if (declParenDepth > 0) {
        // Only a block such as "var (" raises this depth: its parens of 1 keep the following lines
        // in the chunk until ")" brings it back to 0. A block closed on its first line gives 0 at
        // once.
        declParenDepth = std::max(0, declParenDepth + parens);
      } else if (isDeclBlockStart(t)) {
        declParenDepth = std::max(0, parens);
      }
    }
    braceDepth += braces;
  }
  emit();
  return out;
}

// Import segments pass through unchanged, and the chunks of a code segment take its place, so the
// order of the cell is kept.
std::vector<GoSegment> expandGoSegments(const std::vector<GoSegment>& segments) {
  std::vector<GoSegment> out;
  for (const GoSegment& s : segments) {
    if (s.kind == GoSegment::Kind::Import) {
      out.push_back(s);
      continue;
    }
    for (std::string& chunk : splitGoCodeSegments(s.text)) out.push_back({GoSegment::Kind::Code, std::move(chunk)});
  }
  return out;
}

Result<std::vector<GoImportSpec>> parseGoImportSpecs(std::string_view segment) {
  // A Go file must begin with a package clause. The added line makes the segment's first line the
  // second line of the parsed source.
  std::string src = "package main\n" + std::string(segment) + "\n";
  gointerp::syntax::SyntaxTree tree = gointerp::syntax::ParseFile("imports.go", src, gointerp::syntax::kImportsOnly);
  if (!tree.ok()) return Error(tree.errors().Error());
  std::vector<GoImportSpec> specs;
  for (const gointerp::syntax::ImportSpec* spec : tree.file()->imports) {
    // The value still carries its quotes, double or backquoted, which the loops below strip. A
    // spec without a path gives an empty path.
    std::string_view path = spec->path ? spec->path->value : std::string_view();
    while (!path.empty() && (path.front() == '"' || path.front() == '`')) path.remove_prefix(1);
    while (!path.empty() && (path.back() == '"' || path.back() == '`')) path.remove_suffix(1);
    // Copies name and path into strings, because the tree they come from is destroyed on return.
    specs.push_back({spec->name ? std::string(spec->name->name) : std::string(), std::string(path)});
  }
  return specs;
}

// Keeps the order and any duplicates of specs and puts back the quotes that parseGoImportSpecs
// removed. An empty list gives an empty text.
std::string buildGoImportSegment(const std::vector<GoImportSpec>& specs) {
  using govalue::strconv::Quote;
  if (specs.empty()) return "";
  if (specs.size() == 1) {
    const GoImportSpec& s = specs.front();
    return s.name.empty() ? "import " + Quote(s.path) : "import " + s.name + " " + Quote(s.path);
  }
  std::string out = "import (\n";
  for (const GoImportSpec& s : specs) {
    out += '\t';
    if (!s.name.empty()) out += s.name + " ";
    out += Quote(s.path) + "\n";
  }
  // No line feed follows the parenthesis, in line with the segments splitGoSegments emits.
  out += ")";
  return out;
}

}  // namespace gonote
