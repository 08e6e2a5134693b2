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

Status init_workspace(WorkspaceHolder& holder, std::string_view default_code) {
  // Two overlapping calls must not both make a folder: the second would orphan the first.
  static std::mutex init_mutex;
  std::lock_guard init_lock(init_mutex);
  if (auto ws = holder.get(); ws) {
    std::shared_lock lock(ws->mu);
    if (ws->initialized) return {};
  }
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  std::string pattern = (tmp / "brimvale-workspace-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return wrap("failed to create temp workspace: ", std::string("mkdtemp: ") + std::strerror(errno));
  }
  auto ws = std::make_shared<Workspace>();
  ws->work_dir = pattern;
  ws->is_temp = true;
  ws->initialized = true;
  WorkspaceFile main_go;
  main_go.name = "main.go";
  main_go.content = std::string(default_code);
  main_go.saved_content = main_go.content;
  main_go.size = static_cast<std::int64_t>(main_go.content.size());
  ws->files.emplace("main.go", main_go);
  ws->active_file = "main.go";
  Status written = write_file(fs::path(pattern) / "main.go", go_disk_form(default_code));
  holder.set(ws);  // published complete, even when the write failed
  if (!written) return wrap("failed to write default file: ", written.error());
  return {};
}

Status cleanup_workspace(WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return {};
  std::unique_lock lock(ws->mu);
  if (!ws->initialized) return {};
  if (ws->is_temp && !ws->work_dir.empty()) {
    std::error_code ec;
    fs::remove_all(ws->work_dir, ec);
    if (ec) return wrap("failed to cleanup workspace: ", ec.message());
  }
  ws->initialized = false;
  ws->files.clear();
  holder.set(nullptr);
  return {};
}

std::vector<WorkspaceFile> list_files(WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return {};
  std::unique_lock lock(ws->mu);
  ws->refresh_from_disk_locked();
  return ws->snapshot_locked();
}

std::string get_active_file(WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return {};
  std::shared_lock lock(ws->mu);
  return ws->active_file;
}

Status set_active_file(WorkspaceHolder& holder, std::string_view path) {
  auto target = resolve_entry(holder, path);
  if (!target) return target.status();
  auto& [ws, key] = target.value();
  std::unique_lock lock(ws->mu);
  if (auto file = ws->find_file_locked(key); !file) return file.status();
  ws->active_file = key;
  return {};
}

Result<std::string> get_file_content(WorkspaceHolder& holder, std::string_view path) {
  auto target = resolve_entry(holder, path);
  if (!target) return Error{target.error()};
  auto& [ws, key] = target.value();
  std::shared_lock lock(ws->mu);
  auto file = ws->find_file_locked(key);
  if (!file) return Error{file.error()};
  if (file.value()->too_large) return Error{"file too large to preview"};
  return file.value()->content;
}

bool is_modified(WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return false;
  std::shared_lock lock(ws->mu);
  return ws->modified;
}

nlohmann::ordered_json workspace_info(WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return {{"initialized", false}};
  std::shared_lock lock(ws->mu);
  return {{"initialized", ws->initialized},
          {"workDir", ws->work_dir},
          {"isTemp", ws->is_temp},
          {"fileCount", ws->files.size()},
          {"activeFile", ws->active_file},
          {"modified", ws->modified}};
}

nlohmann::ordered_json open_progress_payload(std::string_view phase, std::string_view file_name,
                                             std::int64_t bytes_read, std::int64_t total_bytes,
                                             std::int64_t processed_files, std::int64_t total_files,
                                             std::string_view message) {
  nlohmann::ordered_json p{{"phase", phase},           {"fileName", file_name},
                           {"bytesRead", bytes_read},   {"totalBytes", total_bytes},
                           {"processedFiles", processed_files}, {"totalFiles", total_files}};
  if (!message.empty()) p["message"] = message;
  return p;
}

}  // namespace brimvale::workspace
