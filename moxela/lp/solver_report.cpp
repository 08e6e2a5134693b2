// This file implements the reading of the solver's report file and terminal output.
#include "moxela/lp/solver_report.h"

#include <cstdio>
#include <vector>

#include "moxela/datalist.h"
#include "moxela/internal/ccl/ccl_value.h"
#include "moxela/internal/text_lines.h"
#include "moxela/logger.h"

namespace moxela::lp::report {
namespace {

// Resumes the search behind the inserted text, so a replacement that contains the searched text
// can't loop forever. The searched text must not be empty.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

void warn(std::string_view format, const Value& error) { LogWarning("lp", "parseGLPKOutputFromFile", format, error); }

// The vertical tab is left out, as in Go's \s.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of the last `<mark>\s+(\d+):` in the text.
std::string lastCount(std::string_view text, char mark) {
  std::string last;
  // Tries each mark in turn and lets later matches overwrite earlier ones. "* 5: x" followed by "*
  // 12: y" gives "12"; "*12:" has no space and "* 12" no colon, so neither counts. Without a match
  // the result is "".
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

// Null means only that the file couldn't be opened. A read error or an overlong line logs a
// warning, and the lines gathered so far still become the table.
DataTableRef parseGLPKOutputFromFile(const std::string& path) {
  internal::FileText file = internal::readWholeFile(path);
  if (!file.openError.isNil()) {
    warn("Failed to open solution file: %v", file.openError);
    return nullptr;
  }
  std::vector<Value> lines;
  bool whole = internal::forEachScannedLine(file.text, [&](std::string_view raw) {
    std::string line(internal::ccl::trimSpace(raw));
    // Relabels the report's size lines, so "Rows: 3" is stored as "Rows(Constraints): 3".
    replaceAll(line, "Rows:", "Rows(Constraints):");
    replaceAll(line, "Columns:", "Columns(Variables):");
    if (!line.empty()) lines.push_back(Value::String(line));
  });
  if (!whole) warn("Error reading solution file: %v", Value::String(internal::kTokenTooLong));
  else if (!file.readError.isNil()) warn("Error reading solution file: %v", file.readError);
  if (lines.empty()) return NewDataTable();
  // One unnamed column of the lines: the table that appending each line as a row gives.
  return NewDataTable({NewDataList(lines)});
}

Counts extractIterationNodeCounts(std::string_view output) {
  return Counts{lastCount(output, '*'), lastCount(output, '+')};
}

// Takes the text from each lower-case mark to the end of its line: "x warning: a" and "warning: b"
// on two lines give "warning: a; warning: b".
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
    // Continues from the line's end, so a second mark on the same line stays part of the first
    // warning and isn't reported twice.
    at = output.find(kMark, end);
  }
  return joined;
}

DataTableRef createAdditionalInfoDataTable(std::string_view status, std::string_view warnings,
                                           std::string_view output, std::string_view iterations, double seconds,
                                           std::string_view nodes) {
  char time[64];
  // Two decimals, so 1.5 becomes "1.50 seconds".
  std::snprintf(time, sizeof time, "%.2f seconds", seconds);
  // The order here is the row order of the table. Keys and values are pushed in pairs below, so
  // both columns have the same length.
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
  // The keys must come first: in the new, empty table they become column A, which the next call
  // uses for the row names.
  table->AppendCols(std::vector<DataListRef>{NewDataList(keys), valueList});
  table->SetColToRowNames("A");
  return table;
}

}  // namespace moxela::lp::report
