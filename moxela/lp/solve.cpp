// This file implements SolveFromFile and SolveModel: one run of glpsol per call, each with a
// report file of its own in the temporary folder, removed when the call ends.
#include "moxela/lp/solve.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "moxela/internal/csv/read_csv.h"
#include "moxela/logger.h"
#include "moxela/lp/solver_report.h"
#include "moxela/lp/solver_setup.h"
#include "moxela/lp/temp_folder.h"

namespace moxela::lp {
namespace {

namespace proc = platform::process;

// A new empty "solution-*.txt" in the temporary folder, removed when this goes.
class ReportFile {
 public:
  ReportFile() {
    std::string pattern = tempFolder() + "/solution-XXXXXX.txt";
    int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) {
      error_ = internal::csv::pathError("open", pattern, errno);
      return;
    }
    ::close(fd);
    path_ = pattern;
  }
  ~ReportFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  const std::string& path() const { return path_; }
  const Value& error() const { return error_; }

 private:
  std::string path_;
  Value error_;
};

// The model as LP text for the solver's standard input: the objective sense as the model holds
// it, no comments and no labels.
std::string modelText(const lpgen::LPModel& m) {
  std::string s;
  auto line = [&s](std::string_view a, std::string_view b = {}) {
    s.append(a);
    s.append(b);
    s += '\n';
  };
  line(m.ObjectiveType);
  line("  ", m.Objective);
  line("Subject To");
  for (const auto& c : m.Constraints) line("  ", c);
  auto section = [&](std::string_view heading, const std::vector<std::string>& entries) {
    if (entries.empty()) return;
    line(heading);
    for (const auto& e : entries) line("  ", e);
  };
  section("Bounds", m.Bounds);
  section("General", m.IntegerVars);
  section("Binary", m.BinaryVars);
  line("End");
  return s;
}

struct Solve {
  std::string_view function;       // "SolveFromFile" or "SolveModel"
  std::string_view failureFormat;  // the warning of a failed run
  int64_t limitSeconds = 0;        // 0 or less: none
};

SolveResult runSolver(const Solve& solve, proc::Command command, const ReportFile& report,
                      const proc::CancelCheck& cancelled) {
  if (solve.limitSeconds > 0) command.deadline = proc::Clock::now() + std::chrono::seconds(solve.limitSeconds);
  command.cancelled = cancelled;
  proc::Outcome run = proc::run(command);

  if (run.ending == proc::Ending::DeadlineExceeded) {
    LogWarning("lp", solve.function, "Command timed out after %d seconds", solve.limitSeconds);
    return {nullptr, report::createAdditionalInfoDataTable("Timeout", "", run.output, "", run.seconds, "")};
  }
  if (!run.ok()) {
    std::string error = run.ending == proc::Ending::Cancelled ? "context canceled" : run.errorText();
    LogWarning("lp", solve.function, solve.failureFormat, error);
    return {nullptr, report::createAdditionalInfoDataTable("Error", error, run.output, "", run.seconds, "")};
  }
  DataTableRef table = report::parseGLPKOutputFromFile(report.path());
  report::Counts counts = report::extractIterationNodeCounts(run.output);
  return {table, report::createAdditionalInfoDataTable("Success", report::extractWarnings(run.output), run.output,
                                                       counts.iterations, run.seconds, counts.nodes)};
}

// The report file, or none after the fatal message (which returns only with no-panic on).
bool makeReportFile(const ReportFile& report, std::string_view function) {
  if (!report.path().empty()) return true;
  LogFatal("lp", function, "Failed to create temporary file for solution: %v", report.error());
  return false;
}

}  // namespace

SolveResult SolveFromFile(std::string_view path, std::span<const int64_t> timeouts,
                          const proc::CancelCheck& cancelled) {
  processSolverSetup().ensure();
  if (timeouts.size() > 1) {
    LogWarning("lp", "SolveFromFile", "Only one timeout can be set");
    return {nullptr, nullptr};
  }
  ReportFile report;
  if (!makeReportFile(report, "SolveFromFile")) return {nullptr, nullptr};
  Solve solve{"SolveFromFile", "Failed to solve LP file with GLPK: %v\n", timeouts.empty() ? 0 : timeouts[0]};
  proc::Command command{"glpsol", {"--lp", std::string(path), "--output", report.path()}, std::nullopt, std::nullopt, {}};
  return runSolver(solve, std::move(command), report, cancelled);
}

SolveResult SolveModel(const lpgen::LPModel& model, std::span<const int64_t> timeouts,
                       const proc::CancelCheck& cancelled) {
  processSolverSetup().ensure();
  ReportFile report;
  if (!makeReportFile(report, "SolveModel")) return {nullptr, nullptr};
  Solve solve{"SolveModel", "Failed to solve LP model with GLPK: %v\n", timeouts.empty() ? 0 : timeouts[0]};
  proc::Command command{"glpsol", {"--lp", "/dev/stdin", "--output", report.path()}, modelText(model), std::nullopt, {}};
  return runSolver(solve, std::move(command), report, cancelled);
}

}  // namespace moxela::lp
