// Line table construction and Pos to line/column conversion.
#include "gointerp/syntax/position.h"

#include <algorithm>
#include <cstring>

namespace gointerp::syntax {

// Turns byte offsets of one source text into line and column numbers by binary search. The
// constructor fills a table of line starts, and AddLineColumnInfo appends directive records
// afterwards. Line, LineSpanAt and Unpack search the first table, and an adjusted Unpack then
// shifts its result by the last record that applies. String formats the outcome for printing.
std::string Position::String() const {
  if (filename.empty() && !IsValid()) return std::string(1, '-');
  std::string s;
  s.reserve(filename.size() + 24);
  s.append(filename);
  if (IsValid()) {
    if (!s.empty()) s.push_back(':');
    s.append(std::to_string(line));
    if (column != 0) {
      s.push_back(':');
      s.append(std::to_string(column));
    }
  }
  return s;
}

SourceFile::SourceFile(std::string name, std::string text) : name_(std::move(name)), text_(std::move(text)) {
  line_starts_.push_back(0);
  const char* base = text_.data();
  const char* end = base + text_.size();
  for (const char* p = base; p < end;) {
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    if (nl == nullptr) break;
    p = static_cast<const char*>(nl) + 1;
    // The text "a\nb\n" yields 0, 2 and 4 here; 4 equals the text size, so it is popped below and
    // two lines remain.
    line_starts_.push_back(static_cast<uint32_t>(p - base));
  }
  // A final newline does not start a line of its own unless something follows, as in Go.
  if (line_starts_.size() > 1 && line_starts_.back() == text_.size()) line_starts_.pop_back();
}

void SourceFile::AddLineColumnInfo(size_t offset, std::string filename, int line, int column) {
  // Offsets must rise strictly because Unpack runs a binary search over them; a second record at
  // the same offset is dropped.
  if ((infos_.empty() || infos_.back().offset < offset) && offset < text_.size()) {
    infos_.push_back({static_cast<uint32_t>(offset), std::move(filename), line, column});
  }
}

SourceFile::LineSpan SourceFile::LineSpanAt(size_t offset) const {
  offset = std::min(offset, text_.size());
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  size_t line = static_cast<size_t>(it - line_starts_.begin());
  // The last line ends one past the text, so that an offset clamped to the text size still falls
  // inside [start, end).
  size_t end = it == line_starts_.end() ? text_.size() + 1 : *it;
  return {static_cast<int>(line), line_starts_[line - 1], end};
}

int SourceFile::Line(Pos p) const {
  if (!IsValid(p)) return 0;
  if (!infos_.empty()) return Unpack(p, true).line;
  size_t off = std::min(OffsetOf(p), text_.size());
  return static_cast<int>(std::upper_bound(line_starts_.begin(), line_starts_.end(), off) - line_starts_.begin());
}

Position SourceFile::Unpack(Pos p, bool adjusted) const {
  Position pos;
  pos.filename = name_;
  if (!IsValid(p)) return pos;
  size_t off = std::min(OffsetOf(p), text_.size());
  // The first line start is 0, so the count of starts at or before o is at least 1 and doubles as
  // the 1-based line number.
  auto line_index = [&](size_t o) {
    return static_cast<size_t>(std::upper_bound(line_starts_.begin(), line_starts_.end(), o) - line_starts_.begin());
  };
  size_t line = line_index(off);
  pos.offset = static_cast<int>(off);
  pos.line = static_cast<int>(line);
  pos.column = static_cast<int>(off - line_starts_[line - 1] + 1);
  if (!adjusted || infos_.empty()) return pos;

  // The last directive at or before the offset decides.
  auto it = std::upper_bound(infos_.begin(), infos_.end(), off,
                             [](size_t o, const LineInfo& info) { return o < info.offset; });
  if (it == infos_.begin()) return pos;
  const LineInfo& alt = *(it - 1);
  pos.filename = alt.filename;
  int base_line = static_cast<int>(line_index(alt.offset));  // line where the directive takes effect
  int d = pos.line - base_line;
  pos.line = alt.line + d;
  if (alt.column == 0) {
    pos.column = 0;  // unknown until the next directive
  } else if (d == 0) {
    pos.column = alt.column + static_cast<int>(off - alt.offset);
  }
  return pos;
}

}  // namespace gointerp::syntax
