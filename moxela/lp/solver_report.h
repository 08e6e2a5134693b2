// Reading what the solver left behind: its report file as a table, the counts and warnings of
// its terminal output, and the "Additional Info" table of a solve.
#pragma once

#include <string>
#include <string_view>

#include "moxela/datatable.h"

namespace moxela::lp::report {

// One row per non-empty trimmed line, with "Rows:" and "Columns:" relabelled; null (and a
// warning) when the file cannot be opened. A line over 64 KiB ends the table there.
DataTableRef parseGLPKOutputFromFile(const std::string& path);

struct Counts {
  std::string iterations;  // digits of the last "*<blanks><digits>:"; empty when none
  std::string nodes;       // digits of the last "+<blanks><digits>:"; empty when none
};
Counts extractIterationNodeCounts(std::string_view output);

// Every "warning:..." up to its line end, joined with "; ".
std::string extractWarnings(std::string_view output);

DataTableRef createAdditionalInfoDataTable(std::string_view status, std::string_view warnings,
                                           std::string_view output, std::string_view iterations, double seconds,
                                           std::string_view nodes);

}  // namespace moxela::lp::report
