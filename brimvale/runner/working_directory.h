// Switches the process's working directory for one run and restores it on every way out.
#pragma once

#include <string>

namespace brimvale::runner {

// The caller holds the process run lock. An empty folder, an unreadable current directory or a
// folder that cannot be entered leave the directory as it is.
class WorkingDirectoryScope {
 public:
  explicit WorkingDirectoryScope(const std::string& folder);
  ~WorkingDirectoryScope();
  WorkingDirectoryScope(const WorkingDirectoryScope&) = delete;
  WorkingDirectoryScope& operator=(const WorkingDirectoryScope&) = delete;

  [[nodiscard]] bool switched() const { return !saved_.empty(); }

 private:
  std::string saved_;  // the directory to go back to; empty when nothing was changed
};

}  // namespace brimvale::runner
