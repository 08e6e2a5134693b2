// Steps shared by the csvxl operations: one CSV file into one sheet, one sheet into one CSV file, and the
// file-name rules and folder helpers around them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/value.h"
#include "platform/xlsx/workbook.h"

namespace moxela::csvxl::detail {

using govalue::Value;

// The CSV path as it is opened: ".csv" appended unless it already ends so (letter case as written).
std::string csvPathOf(std::string_view path);
// The sheet of the i-th CSV file: the i-th given name when present and not empty, else the file's base
// name without its extension.
std::string sheetNameFor(size_t i, std::string_view csvPath, std::span<const std::string> sheetNames);

// Fills `sheet` with the file's records, every field a text cell; nil or the error.
Value fillSheetFromCsv(platform::xlsx::Workbook& book, std::string_view sheet, std::string_view csvPath,
                       std::string_view encoding);
// Writes the sheet's visible rows as CSV records to `csvPath`, through a temporary file beside it that
// replaces the target only once everything is written; nil or the error.
Value writeSheetToCsv(platform::xlsx::Workbook& book, std::string_view sheet, std::string_view csvPath);
// False, with the reason, when a file name made from a sheet name would not stay inside its folder.
bool staysInFolder(std::string_view fileName, std::string& why);

// Creates the folder and its parents when it does not exist; nil or the error.
Value ensureFolder(std::string_view dir);
// The paths of the folder's entries whose names end in `suffix`, sorted by name; nil or the error.
Value listBySuffix(std::string_view dir, std::string_view suffix, std::vector<std::string>& paths);
// The last element of a path (Go's filepath.Base for paths that name something).
std::string baseName(std::string_view path);
// Go's filepath.Join of a folder and a file name.
std::string joinPath(std::string_view dir, std::string_view name);

}  // namespace moxela::csvxl::detail
