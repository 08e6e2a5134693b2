// Line table construction and Pos to line/column conversion.
#include "gointerp/syntax/position.h"

#include <algorithm>
#include <cstring>

namespace gointerp::syntax {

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
    line_starts_.push_back(static_cast<uint32_t>(p - base));
  }
  // A final newline does not start a line of its own unless something follows, as in Go.
  if (line_starts_.size() > 1 && line_starts_.back() == text_.size()) line_starts_.pop_back();
}

int SourceFile::Line(Pos p) const {
  if (!IsValid(p)) return 0;
  size_t off = std::min(OffsetOf(p), text_.size());
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), off);
  return static_cast<int>(it - line_starts_.begin());
}

Position SourceFile::PositionOf(Pos p) const {
  Position pos;
  pos.filename = name_;
  if (!IsValid(p)) return pos;
  size_t off = std::min(OffsetOf(p), text_.size());
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), off);
  size_t line = static_cast<size_t>(it - line_starts_.begin());
  pos.offset = static_cast<int>(off);
  pos.line = static_cast<int>(line);
  pos.column = static_cast<int>(off - line_starts_[line - 1] + 1);
  return pos;
}

}  // namespace gointerp::syntax
