// The text a spreadsheet shows for a cell: a value rendered through its number format code.
#pragma once

#include <string>
#include <string_view>

namespace platform::xlsx {

// The format code of a built-in number format id ("General" for ids without one).
std::string_view builtinFormatCode(int id);

// A number rendered through a format code (sections, colours and conditions, dates and durations,
// fractions, scientific, percents, thousands). date1904 selects the workbook's 1904 date system.
std::string formatNumber(std::string_view code, double value, bool date1904 = false);

// A text rendered through a format code: its text section (or a single section holding "@").
std::string formatText(std::string_view code, std::string_view text);

// The "General" rendering of a number: at most 11 characters, scientific beyond that.
std::string formatGeneral(double value);

}  // namespace platform::xlsx
