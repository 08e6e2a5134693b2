// The workspace model: entries, the disk and memory forms of a file, the refresh from disk, the process-wide holder.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "brimvale/internal/status.h"

namespace brimvale::workspace {

// One file or folder as the page sees it.
struct WorkspaceFile {
  std::string name;           // workspace-relative key with "/" separators
  std::string content;        // text, or base64 for binary files; empty for folders and too-large files
  bool modified = false;      // content differs from the last load/save, or the entry is new
  std::int64_t size = 0;      // bytes on disk when loaded; content length after an edit
  bool too_large = false;     // above the size limit: content never loaded
  bool is_binary = false;     // content holds base64
  bool is_dir = false;
  std::string saved_content;  // content as of the last load or save (never sent)
  bool is_new = false;        // no file on disk yet (never sent); counts as modified
};

nlohmann::json to_json(const WorkspaceFile& file);

// What a file's bytes become in memory.
struct LoadedContent {
  std::string content;
  bool is_binary = false;
};
LoadedContent load_content(std::string_view key, std::string_view bytes);

// The bytes written for an entry; fails only when a binary entry's base64 does not decode
// (the error text is the decoder's cause, to be wrapped by the caller).
Result<std::string> disk_bytes(const WorkspaceFile& file);

// The disk form of Go source: the "package main" header is added only when the text declares no
// package of its own, so files of other packages are never corrupted.
std::string go_disk_form(std::string_view source);
bool has_package_clause(std::string_view source);

// What the workspace holds. Reached only through a `Workspace` lock handle, so every method
// here runs with the lock held (exclusive for the mutating ones).
struct WorkspaceState {
  std::string work_dir;
  bool is_temp = false;
  std::map<std::string, WorkspaceFile> files;
  std::string active_file;
  bool initialized = false;
  bool modified = false;

  void recompute_modified();
  void refresh_from_disk();
  [[nodiscard]] std::vector<WorkspaceFile> snapshot() const;
  void add_parent_folders(std::string_view key);
  // Puts the entry under its name (replacing one of that name), adds its parent folders and
  // recomputes the modified flag; returns the stored entry.
  WorkspaceFile& put_entry(WorkspaceFile entry);
  // The first file entry by key that is not a folder, or "".
  [[nodiscard]] std::string pick_active_file() const;
  // Disk path of a key; refuses keys that leave the folder through a symbolic link.
  [[nodiscard]] Result<std::string> disk_path(std::string_view key) const;
  // The file entry under a key; refuses "file not found: %s" and "path is a directory: %s".
  [[nodiscard]] Result<WorkspaceFile*> find_file(const std::string& key);
  [[nodiscard]] Result<const WorkspaceFile*> find_file(const std::string& key) const;
  // Replaces an entry's text; it counts as modified while new or unlike the saved text.
  void set_content(WorkspaceFile& file, std::string content);
};

// The state with its lock held for as long as the handle lives.
template <typename Lock, typename State>
class LockedState {
 public:
  LockedState(std::shared_mutex& mu, State& state) : lock_(mu), state_(&state) {}
  State* operator->() const { return state_; }
  State& operator*() const { return *state_; }

 private:
  Lock lock_;
  State* state_;
};

class Workspace {
 public:
  using Reading = LockedState<std::shared_lock<std::shared_mutex>, const WorkspaceState>;
  using Editing = LockedState<std::unique_lock<std::shared_mutex>, WorkspaceState>;

  // Several readers at once; one editor alone. Keep a handle only for one operation: no I/O that
  // can block for long (the page's calls wait on the same lock).
  [[nodiscard]] Reading read() const { return {mu_, state_}; }
  [[nodiscard]] Editing edit() { return {mu_, state_}; }

  // Single facts, each read under the lock.
  [[nodiscard]] std::string work_dir() const { return read()->work_dir; }
  [[nodiscard]] bool is_temp() const { return read()->is_temp; }
  [[nodiscard]] bool initialized() const { return read()->initialized; }
  [[nodiscard]] std::string active_file() const { return read()->active_file; }
  [[nodiscard]] bool modified() const { return read()->modified; }

 private:
  mutable std::shared_mutex mu_;
  WorkspaceState state_;
};

// The process-wide reference to the one workspace: absent before initialisation and after cleanup.
// Callers read it once and keep working on the object they got.
class WorkspaceHolder {
 public:
  [[nodiscard]] std::shared_ptr<Workspace> get() const {
    std::lock_guard lock(mutex_);
    return current_;
  }
  void set(std::shared_ptr<Workspace> ws) {
    std::lock_guard lock(mutex_);
    current_ = std::move(ws);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Workspace> current_;
};

// One item found while scanning a folder.
struct ScanEntry {
  std::string path;          // full path on disk
  std::string display_name;  // relative key
  bool is_dir = false;
  std::int64_t size = 0;
};

// Depth first, each folder's items by ascending name, hidden folders and unreadable items
// skipped, symbolic links that lead out of the root skipped.
std::vector<ScanEntry> scan_folder(const std::string& root);

// The entries of scanned items: a folder, a file loaded from its bytes, a file too large to load.
WorkspaceFile folder_entry(const ScanEntry& item);
WorkspaceFile file_entry(const ScanEntry& item, std::string_view bytes);
WorkspaceFile too_large_entry(const ScanEntry& item);

inline const std::string kNotInitialized = "workspace not initialized";

// The workspace and the cleaned key of a path from the page: the first two refusals of every
// operation on one entry.
struct EntryTarget {
  std::shared_ptr<Workspace> ws;
  std::string key;
};
Result<EntryTarget> resolve_entry(WorkspaceHolder& holder, std::string_view path);

}  // namespace brimvale::workspace
