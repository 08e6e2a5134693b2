// This file implements the reading of the solver's report file and terminal output.
#include "moxela/lp/solver_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "moxela/datalist.h"
#include "moxela/internal/ccl/ccl_value.h"
#include "moxela/logger.h"

namespace moxela::lp::report {
namespace {

constexpr size_t kMaxLine = 64 * 1024;  // the longest line read, its line break included

std::string errnoText(int err) {
  std::string s = std::strerror(err);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = char(s[0] - 'A' + 'a');
  return s;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

void warn(std::string_view format, const std::string& error) {
  LogWarning("lp", "parseGLPKOutputFromFile", format, error);
}

struct FileText {
  std::string text;       // what could be read
  std::string openError;  // the file could not be opened
  std::string readError;  // reading stopped before the end
};

FileText readFile(const std::string& path) {
  FileText f;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    f.openError = "open " + path + ": " + errnoText(errno);
    return f;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      f.text.append(buf, size_t(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      f.readError = "read " + path + ": " + errnoText(errno);
      break;
    }
  }
  ::close(fd);
  return f;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of the last `<mark>\s+(\d+):` in the text.
std::string lastCount(std::string_view text, char mark) {
  std::string last;
  for (size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + 1)) {
    size_t i = at + 1, spaces = i;
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i == spaces) continue;
    size_t digits = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == digits || i >= text.size() || text[i] != ':') continue;
    last.assign(text.substr(digits, i - digits));
  }
  return last;
}

}  // namespace

DataTableRef parseGLPKOutputFromFile(const std::string& path) {
  FileText file = readFile(path);
  if (!file.openError.empty()) {
    warn("Failed to open solution file: %v", file.openError);
    return nullptr;
  }
  const std::string& text = file.text;
  std::vector<Value> lines;
  std::string error = file.readError;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    if (end - start + 1 > kMaxLine) {
      error = "bufio.Scanner: token too long";
      break;
    }
    std::string line(internal::ccl::trimSpace(std::string_view(text).substr(start, end - start)));
    start = end + 1;
    replaceAll(line, "Rows:", "Rows(Constraints):");
    replaceAll(line, "Columns:", "Columns(Variables):");
    if (!line.empty()) lines.push_back(Value::String(line));
  }
  if (!error.empty()) warn("Error reading solution file: %v", error);
  if (lines.empty()) return NewDataTable();
  // One unnamed column of the lines: the table that appending each line as a row gives.
  return NewDataTable({NewDataList(lines)});
}

Counts extractIterationNodeCounts(std::string_view output) {
  return Counts{lastCount(output, '*'), lastCount(output, '+')};
}

std::string extractWarnings(std::string_view output) {
  constexpr std::string_view kMark = "warning:";
  std::string joined;
  bool first = true;
  for (size_t at = output.find(kMark); at != std::string_view::npos;) {
    size_t end = output.find('\n', at);
    if (end == std::string_view::npos) end = output.size();
    if (!first) joined += "; ";
    joined.append(output.substr(at, end - at));
    first = false;
    at = output.find(kMark, end);
  }
  return joined;
}

DataTableRef createAdditionalInfoDataTable(std::string_view status, std::string_view warnings,
                                           std::string_view output, std::string_view iterations, double seconds,
                                           std::string_view nodes) {
  char time[64];
  std::snprintf(time, sizeof time, "%.2f seconds", seconds);
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"Status", status},         {"Execution Time", time}, {"Warnings", warnings},
      {"Full Output", output},    {"Iterations", iterations}, {"Nodes", nodes},
  };
  std::vector<Value> keys, values;
  for (auto [key, value] : rows) {
    keys.push_back(Value::String(key));
    values.push_back(Value::String(value));
  }
  DataListRef valueList = NewDataList(values);
  valueList->SetName("Additional Info");
  DataTableRef table = NewDataTable();
  table->AppendCols(std::vector<DataListRef>{NewDataList(keys), valueList});
  table->SetColToRowNames("A");
  return table;
}

}  // namespace moxela::lp::report
