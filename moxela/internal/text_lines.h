// Texts read whole and cut into lines the way Go's bufio.Scanner cuts them: a line feed ends a
// line, a carriage return just before it is dropped, and no line may exceed 64 KiB with its break.
#pragma once

#include <string>
#include <string_view>

#include "govalue/value.h"

namespace moxela::internal {

inline constexpr size_t kMaxScannedLine = 64 * 1024;
// The error of a line over the limit.
inline constexpr std::string_view kTokenTooLong = "bufio.Scanner: token too long";

struct FileText {
  std::string text;        // what could be read
  govalue::Value openError;  // the file could not be opened ("open <path>: ...")
  govalue::Value readError;  // reading stopped early ("read <path>: ...")
};
FileText readWholeFile(std::string_view path);

// Calls line(text) for every line; false, before the first line over the limit, when there is one.
template <class Line>
bool forEachScannedLine(std::string_view text, Line line) {
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    if (end - start + 1 > kMaxScannedLine) return false;
    std::string_view l = text.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    line(l);
    start = end + 1;
  }
  return true;
}

}  // namespace moxela::internal
