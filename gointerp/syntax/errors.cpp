// Error formatting and ordering.
#include "gointerp/syntax/errors.h"

#include <algorithm>
#include <tuple>

namespace gointerp::syntax {

std::string SyntaxError::Error() const {
  if (!pos.filename.empty() || pos.IsValid()) return pos.String() + ": " + msg;
  return msg;
}

void ErrorList::Sort() {
  // Ties fall through from file to line, column and message, so errors at one position print
  // alphabetically, not in the order they were added.
  std::stable_sort(list_.begin(), list_.end(), [](const SyntaxError& a, const SyntaxError& b) {
    return std::tie(a.pos.filename, a.pos.line, a.pos.column, a.msg) <
           std::tie(b.pos.filename, b.pos.line, b.pos.column, b.msg);
  });
}

std::string ErrorList::Error() const {
  if (list_.empty()) return "no errors";
  // Without a prior Sort this is the first error added. Three errors give the first plus " (and 2
  // more errors)".
  std::string s = list_[0].Error();
  if (list_.size() > 1) s += " (and " + std::to_string(list_.size() - 1) + " more errors)";
  return s;
}

}  // namespace gointerp::syntax
