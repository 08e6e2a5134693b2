// Syntax errors in Go's printed form "file:line:col: message" and the list that collects them.
#pragma once

#include <string>
#include <vector>

#include "gointerp/syntax/position.h"

namespace gointerp::syntax {

struct SyntaxError {
  Position pos;     // where the error was found
  std::string msg;  // lower-case phrase, as Go's parser words it

  // "file:line:col: msg", or just msg when the position is unknown.
  std::string Error() const;
};

class ErrorList {
 public:
  void Add(Position pos, std::string msg) { list_.push_back({std::move(pos), std::move(msg)}); }
  // Orders by file, line, column, then message.
  void Sort();

  bool empty() const { return list_.empty(); }
  size_t size() const { return list_.size(); }
  const SyntaxError& operator[](size_t i) const { return list_[i]; }
  const SyntaxError& back() const { return list_.back(); }
  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }

  // The first error, followed by " (and N more errors)" when there are more.
  std::string Error() const;

 private:
  std::vector<SyntaxError> list_;
};

}  // namespace gointerp::syntax
