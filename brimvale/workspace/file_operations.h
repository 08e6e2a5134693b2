// Workspace file operations: edits, saves, auto-save, and creating, deleting and renaming files and folders.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "brimvale/internal/status.h"
#include "brimvale/workspace/workspace.h"

namespace brimvale::workspace {

// Initial contents of new files by kind.
struct NewFileTemplates {
  std::string go_source;                            // for ".go"
  std::function<Result<std::string>()> notebook;    // for ".gonote"
};

Status update_file_content(WorkspaceHolder& holder, std::string_view path, std::string_view content);
Status save_file(WorkspaceHolder& holder, std::string_view path);
Status save_all_files(WorkspaceHolder& holder);
Status auto_save_temp_workspace(WorkspaceHolder& holder);
Status create_new_file(WorkspaceHolder& holder, std::string_view path, const NewFileTemplates& templates);
Status delete_file(WorkspaceHolder& holder, std::string_view path);
Status rename_file(WorkspaceHolder& holder, std::string_view old_path, std::string_view new_path);
Status create_folder(WorkspaceHolder& holder, std::string_view path);
Status delete_folder(WorkspaceHolder& holder, std::string_view path);
Status rename_folder(WorkspaceHolder& holder, std::string_view old_path, std::string_view new_path);

// True when anything (file, folder or link) exists at the path on disk.
bool exists_on_disk(const std::string& path);

}  // namespace brimvale::workspace
