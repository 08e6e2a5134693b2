// This file implements the spreadsheet preview: sheet lists and HTML blocks of workbook entries.
#include "brimvale/workspace/excel_preview.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "brimvale/workspace/file_io.h"
#include "platform/xlsx/workbook.h"

namespace brimvale::workspace {

namespace {

// The entry's bytes are copied under the read lock; the workbook is read from the copy.
Result<std::unique_ptr<platform::xlsx::Workbook>> open_from_workspace(WorkspaceHolder& holder, std::string_view path) {
  // Gives both the workspace and the normalised key; a missing workspace or a bad path ends here
  // with its own error.
  auto target = resolve_entry(holder, path);
  if (!target) return Error{target.error()};
  auto& [ws, key] = target.value();
  std::string content;
  {
    // The lock lives until the end of this block, so decoding and parsing below do not hold up
    // writers.
    auto st = ws->read();
    auto file = st->find_file(key);
    if (!file) return Error{file.error()};
    // Has to come before the empty check, because an oversized entry has no content and would
    // otherwise get the less exact message.
    if (file.value()->too_large) return Error{"file too large to preview"};
    content = file.value()->content;
  }
  if (content.empty()) return Error{"file content unavailable"};
  // Binary entries keep their bytes as base64 in memory, so the workbook's real bytes must be
  // restored first.
  auto bytes = base64_decode(content);
  if (!bytes) return Error{"failed to decode file content: illegal base64 data"};
  std::string error;
  auto workbook = platform::xlsx::Workbook::openBytes(std::move(*bytes), error);
  if (!workbook) return wrap("failed to open excel file: ", error);
  return workbook;
}

// Works character by character on the input, so the "&" of an inserted entity is not escaped
// again: a<b becomes a&lt;b.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '\'': out += "&#39;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      default: out.push_back(c);
    }
  }
}

}  // namespace

Result<std::vector<std::string>> excel_sheets(WorkspaceHolder& holder, std::string_view path) {
  auto workbook = open_from_workspace(holder, path);
  if (!workbook) return Error{workbook.error()};
  const auto& names = workbook.value()->sheetNames();
  if (names.empty()) return Error{"no sheets found"};
  // Returns a copy, as the list belongs to the workbook, which is destroyed on return.
  return names;
}

Result<std::string> excel_sheet_preview(WorkspaceHolder& holder, std::string_view path, std::string_view sheet,
                                        int row_limit, int col_limit) {
  // Must happen before the casts to size_t in the loops, where a negative limit would turn into a
  // huge one.
  if (row_limit <= 0) row_limit = 50;
  if (col_limit <= 0) col_limit = 20;
  auto workbook = open_from_workspace(holder, path);
  if (!workbook) return Error{workbook.error()};
  const auto& names = workbook.value()->sheetNames();
  if (names.empty()) return Error{"no sheets found"};
  std::string name = sheet.empty() ? names.front() : std::string(sheet);
  // The comparison is exact, including upper and lower case.
  if (std::find(names.begin(), names.end(), name) == names.end()) return Error{"sheet not found: " + name};
  std::vector<platform::xlsx::Row> rows;
  std::string error;
  if (!workbook.value()->readRows(name, rows, error)) return wrap("failed to read rows: ", error);
  std::string html = "<table><tbody>";
  // The limits are applied here, not in readRows: with 80 rows and a limit of 50, rows 0 to 49 are
  // written.
  for (size_t r = 0; r < rows.size() && r < size_t(row_limit); ++r) {
    html += "<tr>";
    const auto& cells = rows[r].cells;
    // Rows may differ in length; a short row gets fewer cells and is not padded.
    for (size_t c = 0; c < cells.size() && c < size_t(col_limit); ++c) {
      html += "<td>";
      append_escaped(html, cells[c]);
      html += "</td>";
    }
    html += "</tr>";
  }
  html += "</tbody></table>";
  return html;
}

}  // namespace brimvale::workspace
