// Jupyter notebooks in the workspace: shown and edited as notebook JSON, stored as Jupyter JSON, converted to .gonote.
#pragma once

#include <string>
#include <string_view>

#include "brimvale/internal/status.h"
#include "brimvale/workspace/workspace.h"

namespace brimvale::workspace {

// The .ipynb entry as notebook JSON, from its in-memory content or, when that is empty, from disk.
Result<std::string> ipynb_as_gonote(WorkspaceHolder& holder, std::string_view path);
// Stores edited notebook JSON as the entry's Jupyter content (in memory only).
Status update_ipynb_content(WorkspaceHolder& holder, std::string_view path, std::string_view notebook_json);
// Creates "<stem>.gonote" (or "<stem>_N.gonote") from the .ipynb entry; returns the new key.
Result<std::string> convert_ipynb_to_gonote(WorkspaceHolder& holder, std::string_view path);

// The name of the converted notebook: the path's extension replaced by ".gonote",
// with "_1", "_2"... before it while an entry of that name exists.
std::string converted_notebook_name(const Workspace& ws, std::string_view key);

}  // namespace brimvale::workspace
