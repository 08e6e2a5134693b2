// Switches the process's working directory for one run and restores it on every way out.
#include "brimvale/runner/working_directory.h"

#include <filesystem>
#include <system_error>

namespace brimvale::runner {

WorkingDirectoryScope::WorkingDirectoryScope(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  auto current = std::filesystem::current_path(ec);
  if (ec) return;
  std::filesystem::current_path(folder, ec);
  if (ec) return;
  saved_ = current.string();
}

WorkingDirectoryScope::~WorkingDirectoryScope() {
  if (saved_.empty()) return;
  std::error_code ec;
  std::filesystem::current_path(saved_, ec);
}

}  // namespace brimvale::runner
