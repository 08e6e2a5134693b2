// Source positions: compact byte positions in trees, line/column only when printing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gointerp::syntax {

// A position in one source file: byte offset + 1, so that 0 means "no position".
// This matches the numbering a fresh single-file set of positions gives in Go.
using Pos = uint32_t;
inline constexpr Pos kNoPos = 0;

inline constexpr bool IsValid(Pos p) { return p != kNoPos; }
inline constexpr Pos PosAt(size_t offset) { return static_cast<Pos>(offset + 1); }
inline constexpr size_t OffsetOf(Pos p) { return p - 1; }

// A printable position: file name, byte offset, 1-based line and byte column.
struct Position {
  std::string filename;  // empty when the source has no name
  int offset = 0;        // byte offset, starting at 0
  int line = 0;          // line number, starting at 1; 0 means invalid
  int column = 0;        // byte column, starting at 1

  bool IsValid() const { return line > 0; }
  // "file:line:col", "line:col", "file" or "-" as Go prints them.
  std::string String() const;
};

// One source text with its name and line table; the only place that maps Pos to line/column.
class SourceFile {
 public:
  SourceFile(std::string name, std::string text);

  const std::string& name() const { return name_; }
  std::string_view text() const { return text_; }
  size_t size() const { return text_.size(); }

  // Line of `p` as PositionOf reports it; 0 for kNoPos.
  int Line(Pos p) const;
  // Position of `p` as Go reports it, following //line directives; positions
  // past the end clamp to the end.
  Position PositionOf(Pos p) const { return Unpack(p, true); }
  // Position of `p` in this text itself, ignoring //line directives.
  Position UnadjustedPositionOf(Pos p) const { return Unpack(p, false); }
  // Number of lines.
  size_t LineCount() const { return line_starts_.size(); }
  // The unadjusted line holding byte `offset` and that line's byte range [start, end).
  struct LineSpan {
    int line;
    size_t start;
    size_t end;
  };
  LineSpan LineSpanAt(size_t offset) const;
  bool HasLineDirectives() const { return !infos_.empty(); }

  // From `offset` on, positions are reported as filename:line:column (column 0:
  // unknown). Ignored unless `offset` is past the previous directive and inside the text.
  void AddLineColumnInfo(size_t offset, std::string filename, int line, int column);

 private:
  struct LineInfo {
    uint32_t offset;
    std::string filename;
    int line;
    int column;
  };
  Position Unpack(Pos p, bool adjusted) const;

  std::string name_;
  std::string text_;
  std::vector<uint32_t> line_starts_;  // byte offset of each line's first byte
  std::vector<LineInfo> infos_;        // line directives, by increasing offset
};

}  // namespace gointerp::syntax
