// Solving with the GLPK solver program: an LP file or an in-memory model, run as a child
// process, with the solver's report and an "Additional Info" table as results.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "moxela/datatable.h"
#include "moxela/lpgen/lp_model.h"
#include "platform/process/child_process.h"

namespace moxela::lp {

// The report table (one row per non-empty report line; null when the report cannot be read or
// the solve failed) and the "Additional Info" table (null only when no solve was tried).
using SolveResult = std::pair<DataTableRef, DataTableRef>;

// timeouts: at most one limit in seconds for SolveFromFile (more logs a warning and solves
// nothing); SolveModel uses the first. 0 or less means no limit. `cancelled` is polled while the
// solver runs; when it says so the solver is killed.
SolveResult SolveFromFile(std::string_view path, std::span<const int64_t> timeouts = {},
                          const platform::process::CancelCheck& cancelled = {});
SolveResult SolveModel(const lpgen::LPModel& model, std::span<const int64_t> timeouts = {},
                       const platform::process::CancelCheck& cancelled = {});

}  // namespace moxela::lp
