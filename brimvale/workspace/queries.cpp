// Workspace listing, active file, content reads, summary, and the temporary workspace's life.
#include "brimvale/workspace/queries.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "brimvale/workspace/file_io.h"
#include "brimvale/workspace/paths.h"

namespace brimvale::workspace {
namespace fs = std::filesystem;

// Starts and ends the temporary workspace and answers questions about the current one. Functions
// given a holder take the workspace from it, then use edit() to change its state and read() or an
// accessor to look at it. init_workspace fills a new workspace completely before the holder gets
// it, and cleanup_workspace empties it and clears the holder. With no workspace set, the listing
// and the active file come back empty, is_modified is false, and the summary holds a single key.
Status init_workspace(WorkspaceHolder& holder, std::string_view default_code) {
  // Two overlapping calls must not both make a folder: the second would orphan the first.
  static std::mutex init_mutex;
  std::lock_guard init_lock(init_mutex);
  if (auto ws = holder.get(); ws) {
    // An initialized workspace makes a repeated call succeed without creating anything.
    if (ws->initialized()) return {};
  }
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  std::string pattern = (tmp / "brimvale-workspace-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so from here on pattern holds the real folder
  // name used as work_dir and for main.go.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return wrap("failed to create temp workspace: ", std::string("mkdtemp: ") + std::strerror(errno));
  }
  auto ws = std::make_shared<Workspace>();
  {
    auto st = ws->edit();
    st->work_dir = pattern;
    st->is_temp = true;
    st->initialized = true;
    WorkspaceFile main_go;
    main_go.name = "main.go";
    main_go.content = std::string(default_code);
    // Equal to the content, so the untouched default file has nothing to save.
    main_go.saved_content = main_go.content;
    main_go.size = static_cast<std::int64_t>(main_go.content.size());
    st->files.emplace("main.go", main_go);
    st->active_file = "main.go";
  }
  // The disk gets the go_disk_form version, the entry above the text as given, just as in
  // create_new_file.
  Status written = write_file(fs::path(pattern) / "main.go", go_disk_form(default_code));
  holder.set(ws);  // published complete, even when the write failed
  if (!written) return wrap("failed to write default file: ", written.error());
  return {};
}

Status cleanup_workspace(WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return {};
  auto st = ws->edit();
  if (!st->initialized) return {};
  // Only a temporary workspace loses its folder; one opened from the user's own folder stays on
  // disk.
  if (st->is_temp && !st->work_dir.empty()) {
    std::error_code ec;
    fs::remove_all(st->work_dir, ec);
    // Returns before any state is cleared, so the workspace stays in place and the cleanup can be
    // called again.
    if (ec) return wrap("failed to cleanup workspace: ", ec.message());
  }
  // Reset and emptied as well as dropped from the holder, so code that took this workspace earlier
  // finds it uninitialized.
  st->initialized = false;
  st->files.clear();
  holder.set(nullptr);
  return {};
}

std::vector<WorkspaceFile> list_files(WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return {};
  // A listing needs edit() because refresh_from_disk runs on the state before the snapshot is
  // taken.
  auto st = ws->edit();
  st->refresh_from_disk();
  return st->snapshot();
}

std::string get_active_file(WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return {};
  return ws->active_file();
}

Status set_active_file(WorkspaceHolder& holder, std::string_view path) {
  auto target = resolve_entry(holder, path);
  if (!target) return target.status();
  auto& [ws, key] = target.value();
  auto st = ws->edit();
  // The lookup is made only for its error, so a key without an entry cannot become the active
  // file.
  if (auto file = st->find_file(key); !file) return file.status();
  st->active_file = key;
  return {};
}

Result<std::string> get_file_content(WorkspaceHolder& holder, std::string_view path) {
  auto target = resolve_entry(holder, path);
  if (!target) return Error{target.error()};
  auto& [ws, key] = target.value();
  auto st = ws->read();
  auto file = st->find_file(key);
  if (!file) return Error{file.error()};
  if (file.value()->too_large) return Error{"file too large to preview"};
  // Handed out as stored, which for a binary entry is base64 text.
  return file.value()->content;
}

bool is_modified(WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return false;
  return ws->modified();
}

nlohmann::ordered_json workspace_info(WorkspaceHolder& holder) {
  auto ws = holder.get();
  // The other keys are absent here, so readers have to look at "initialized" first.
  if (!ws) return {{"initialized", false}};
  auto st = ws->read();
  return {{"initialized", st->initialized},
          {"workDir", st->work_dir},
          {"isTemp", st->is_temp},
          {"fileCount", st->files.size()},
          {"activeFile", st->active_file},
          {"modified", st->modified}};
}

nlohmann::ordered_json open_progress_payload(std::string_view phase, std::string_view file_name,
                                             std::int64_t bytes_read, std::int64_t total_bytes,
                                             std::int64_t processed_files, std::int64_t total_files,
                                             std::string_view message) {
  nlohmann::ordered_json p{{"phase", phase},           {"fileName", file_name},
                           {"bytesRead", bytes_read},   {"totalBytes", total_bytes},
                           {"processedFiles", processed_files}, {"totalFiles", total_files}};
  // The key is left out when there is no message, so a receiver must treat "message" as optional.
  if (!message.empty()) p["message"] = message;
  return p;
}

}  // namespace brimvale::workspace
