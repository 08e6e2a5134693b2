// Workspace listing, active file, content reads, summary, and the temporary workspace's life.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "brimvale/internal/status.h"
#include "brimvale/workspace/workspace.h"

namespace brimvale::workspace {

// Creates the temporary workspace ("brimvale-workspace-*" holding main.go) unless one exists.
Status init_workspace(WorkspaceHolder& holder, std::string_view default_code);
// Removes a temporary folder, then forgets the workspace. A folder workspace's folder stays.
Status cleanup_workspace(WorkspaceHolder& holder);

std::vector<WorkspaceFile> list_files(WorkspaceHolder& holder);  // refreshes from disk first
std::string get_active_file(WorkspaceHolder& holder);
Status set_active_file(WorkspaceHolder& holder, std::string_view path);
Result<std::string> get_file_content(WorkspaceHolder& holder, std::string_view path);
bool is_modified(WorkspaceHolder& holder);
nlohmann::ordered_json workspace_info(WorkspaceHolder& holder);

// The "workspace:open-progress" payload; "message" only when not empty.
nlohmann::ordered_json open_progress_payload(std::string_view phase, std::string_view file_name,
                                             std::int64_t bytes_read, std::int64_t total_bytes,
                                             std::int64_t processed_files, std::int64_t total_files,
                                             std::string_view message = {});

}  // namespace brimvale::workspace
