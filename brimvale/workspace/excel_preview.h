// Spreadsheet previews of workbook entries, read from the workspace's in-memory content.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "brimvale/internal/status.h"
#include "brimvale/workspace/workspace.h"

namespace brimvale::workspace {

// The workbook's sheet names in workbook order.
Result<std::vector<std::string>> excel_sheets(WorkspaceHolder& holder, std::string_view path);
// The top-left block of a sheet (the first when `sheet` is empty) as an HTML table of escaped cell texts;
// limits of 0 or less mean 50 rows and 20 columns.
Result<std::string> excel_sheet_preview(WorkspaceHolder& holder, std::string_view path, std::string_view sheet,
                                        int row_limit, int col_limit);

}  // namespace brimvale::workspace
