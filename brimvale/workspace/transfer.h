// Moving whole workspaces and single files across the workspace border: open, create, import, export.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/webview/dialogs.h"
#include "brimvale/internal/status.h"
#include "brimvale/workspace/workspace.h"

namespace brimvale::workspace {

// Sends one event to the page; an empty sink means no window to send to.
using EventSink = std::function<void(std::string_view name, const nlohmann::json& payload)>;

Result<std::string> open_workspace(WorkspaceHolder& holder, platform::webview::Dialogs& dialogs, const EventSink& events);
Result<std::string> open_workspace_at(WorkspaceHolder& holder, std::string_view folder);

Result<std::string> create_workspace(WorkspaceHolder& holder, platform::webview::Dialogs& dialogs);
Result<std::string> create_workspace_at(WorkspaceHolder& holder, std::string_view folder);

Status import_file_to_workspace_at(WorkspaceHolder& holder, platform::webview::Dialogs& dialogs, std::string_view target_folder,
                                   const EventSink& events);
Status import_specific_file_to_workspace(WorkspaceHolder& holder, std::string_view source,
                                         std::string_view target_folder);

Status export_current_file(WorkspaceHolder& holder, platform::webview::Dialogs& dialogs);

// The "import:file-progress" payload for (bytes read, total bytes).
nlohmann::ordered_json import_progress_payload(std::string_view file_name, std::int64_t bytes_read,
                                               std::int64_t total_bytes);

}  // namespace brimvale::workspace
