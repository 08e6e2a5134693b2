// Workspace file operations: edits, saves, auto-save, and creating, deleting and renaming files and folders.
#include "brimvale/workspace/file_operations.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "brimvale/workspace/file_io.h"
#include "brimvale/workspace/paths.h"

namespace brimvale::workspace {
namespace fs = std::filesystem;

namespace {

// Keeps the workspace's map of entries and its files on disk in step while they are edited, saved,
// created, deleted and renamed. A function that takes a path first turns it into a workspace and
// key, then works on the state that ws->edit() returns. Saves run through save_entry and
// write_entry, renames through move_on_disk. Creating and renaming finish the disk step before the
// map changes, so a failed step leaves the map as it was; deleting takes the entries out of the
// map first.
constexpr std::string_view kTempRefusal = "temporary workspace: please open or create a workspace first";

// True only for keys below the folder: with "src", "src/a.go" matches, while "src2/a.go" fails on
// the separator test and "src" itself on the length test. Callers that also mean the folder's own
// entry compare for equality as well. The length test comes first because it keeps
// key[folder.size()] in range.
bool has_prefix_folder(std::string_view key, std::string_view folder) {
  return key.size() > folder.size() && key.substr(0, folder.size()) == folder && key[folder.size()] == '/';
}

std::string parent_of(const std::string& path) { return fs::path(path).parent_path().string(); }

// Writes one entry by the write rule. Error texts use the given wrappers.
struct WriteMessages {
  // Prefixes for the three steps that can fail, in the order write_entry runs them.
  std::string decode, mkdir, write;
};

// The bytes are worked out before the disk is touched, so content that fails to decode leaves no
// new folder and no half-written file. The entry's flags are not changed here; that is left to the
// caller.
Status write_entry(const std::string& disk_path, const WorkspaceFile& file, const WriteMessages& msg) {
  auto bytes = disk_bytes(file);
  if (!bytes) return wrap(msg.decode, bytes.error());
  if (Status s = make_directories(parent_of(disk_path)); !s) return wrap(msg.mkdir, s.error());
  if (Status s = write_file(disk_path, bytes.value()); !s) return wrap(msg.write, s.error());
  return {};
}

// Writes one entry and marks it saved.
Status save_entry(const WorkspaceState& ws, const std::string& key, WorkspaceFile& f, const WriteMessages& msg) {
  auto disk = ws.disk_path(key);
  if (!disk) return disk.status();
  if (Status s = write_entry(disk.value(), f, msg); !s) return s;
  // Reached only after the write succeeded, so a failed save leaves the entry marked as modified
  // with its old saved_content.
  f.modified = false;
  f.is_new = false;
  f.saved_content = f.content;
  return {};
}

// Moves an entry's disk form to a new workspace path that neither the model nor the disk holds yet.
// `kind` names the entry in the error texts ("file" or "folder").
Status move_on_disk(const WorkspaceState& ws, const std::string& from, const std::string& to,
                           std::string_view taken_text, std::string_view kind) {
  auto from_disk = ws.disk_path(from);
  if (!from_disk) return from_disk.status();
  auto to_disk = ws.disk_path(to);
  if (!to_disk) return to_disk.status();
  // Both the map and the disk are asked, because a POSIX rename silently replaces an existing
  // target file.
  if (ws.files.contains(to) || exists_on_disk(to_disk.value())) return Error{std::string(taken_text) + to};
  if (Status s = make_directories(parent_of(to_disk.value())); !s) return wrap("failed to create parent directory: ", s.error());
  std::error_code ec;
  fs::rename(from_disk.value(), to_disk.value(), ec);
  // A missing source is accepted, so an entry that has no file on disk can still be renamed in the
  // map. The target's parent folder was created just above.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return wrap("failed to rename " + std::string(kind) + ": ", ec.message());
  }
  return {};
}

}  // namespace

bool exists_on_disk(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone still counts as existing and its
  // name as taken.
  return ::lstat(path.c_str(), &st) == 0;
}

Status update_file_content(WorkspaceHolder& holder, std::string_view path, std::string_view content) {
  auto target = resolve_entry(holder, path);
  if (!target) return target.status();
  // ws and key are references into target, which therefore has to live until the function ends.
  auto& [ws, key] = target.value();
  auto st = ws->edit();
  auto file = st->find_file(key);
  if (!file) return file.status();
  WorkspaceFile& f = *file.value();
  // The content of a binary entry is base64 text, which a plain text edit would corrupt.
  if (f.is_binary) return Error{"binary files cannot be edited: " + key};
  if (f.too_large) return Error{"file too large to edit"};
  // Unchanged text returns before set_content, so the entry is left exactly as it was.
  if (content == f.content) return {};
  st->set_content(f, std::string(content));
  return {};
}

Status save_file(WorkspaceHolder& holder, std::string_view path) {
  auto target = resolve_entry(holder, path);
  if (!target) return target.status();
  auto& [ws, key] = target.value();
  auto st = ws->edit();
  if (st->is_temp) return Error{std::string(kTempRefusal)};
  auto file = st->find_file(key);
  if (!file) return file.status();
  WorkspaceFile& f = *file.value();
  if (f.too_large) return Error{"file too large to save"};
  Status s = save_entry(*st, key, f,
                        {"failed to decode file: ", "failed to create parent directory: ", "failed to save file: "});
  if (!s) return s;
  st->recompute_modified();
  return {};
}

Status save_all_files(WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return Error{kNotInitialized};
  auto st = ws->edit();
  if (st->is_temp) return Error{std::string(kTempRefusal)};
  // Entries are written whether modified or not; only folders and entries marked too large are
  // passed over. The first failure ends the loop, and entries saved before it stay saved.
  for (auto& [key, f] : st->files) {
    if (f.is_dir || f.too_large) continue;
    Status s = save_entry(*st, key, f,
                          {"failed to decode file " + key + ": ", "failed to create parent directory: ",
                           "failed to save file " + key + ": "});
    if (!s) return s;
  }
  st->recompute_modified();
  return {};
}

Status auto_save_temp_workspace(WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return Error{kNotInitialized};
  auto st = ws->edit();
  // The counterpart of the refusal in save_file and save_all_files: this one acts on temporary
  // workspaces only and quietly succeeds on others.
  if (!st->is_temp) return {};
  for (auto& [key, f] : st->files) {
    if (!f.modified || f.is_dir || f.too_large) continue;
    auto disk = st->disk_path(key);
    if (!disk) continue;
    // Only saved_content moves forward. Unlike in save_entry, modified and is_new keep their
    // values, so the entry is written again on the next pass.
    if (write_entry(disk.value(), f, {}).ok()) f.saved_content = f.content;  // failures retry next time
  }
  return {};
}

Status create_new_file(WorkspaceHolder& holder, std::string_view path, const NewFileTemplates& templates) {
  auto target = resolve_entry(holder, path);
  if (!target) return target.status();
  auto& [ws, k] = target.value();
  auto st = ws->edit();
  auto disk = st->disk_path(k);
  if (!disk) return disk.status();
  // The disk counts too: a file the map does not know yet (hidden folder, not yet listed) is never truncated.
  if (st->files.contains(k) || exists_on_disk(disk.value())) return Error{"file already exists: " + k};

  std::string initial;
  // The extension test is case-sensitive. A name with neither ending starts as an empty file.
  if (k.ends_with(".go")) {
    initial = templates.go_source;
  } else if (k.ends_with(".gonote")) {
    // Calling an empty std::function would throw, so a missing notebook source is reported as an
    // error instead.
    if (!templates.notebook) return Error{"failed to create gonote template: notebook engine not available yet"};
    auto nb = templates.notebook();
    if (!nb) return wrap("failed to create gonote template: ", nb.error());
    initial = nb.value();
  }
  if (Status s = make_directories(parent_of(disk.value())); !s) return wrap("failed to create parent directory: ", s.error());
  // Go source goes to disk in the form go_disk_form gives it, while the entry below keeps the text
  // as it came from the template.
  std::string bytes = k.ends_with(".go") ? go_disk_form(initial) : initial;
  if (Status s = write_file(disk.value(), bytes); !s) return wrap("failed to write new file: ", s.error());

  WorkspaceFile f;
  f.name = k;
  f.content = initial;
  // Content and saved_content start out equal because the file has just been written.
  f.saved_content = initial;
  f.size = static_cast<std::int64_t>(initial.size());
  f.is_binary = is_binary_preview_file(k);
  st->put_entry(std::move(f));
  return {};
}

Status delete_file(WorkspaceHolder& holder, std::string_view path) {
  auto target = resolve_entry(holder, path);
  if (!target) return target.status();
  auto& [ws, k] = target.value();
  auto st = ws->edit();
  if (st->files.size() < 2) return Error{"cannot delete the last file in workspace"};
  if (auto file = st->find_file(k); !file) return file.status();
  auto disk = st->disk_path(k);
  if (!disk) return disk.status();
  // k refers to the key held in target, not to the one in the map, so it can still be used after
  // the erase.
  st->files.erase(k);
  std::error_code ec;
  fs::remove(disk.value(), ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return wrap("failed to delete file: ", ec.message());
  // Picked after the erase, so the deleted file cannot be chosen again.
  if (st->active_file == k) st->active_file = st->pick_active_file();
  st->recompute_modified();
  return {};
}

Status rename_file(WorkspaceHolder& holder, std::string_view old_path, std::string_view new_path) {
  auto target = resolve_entry(holder, old_path);
  if (!target) return target.status();
  auto& [ws, from_key] = target.value();
  auto to = clean_relative_path(new_path);
  if (!to) return to.status();
  // The new path is compared after cleaning, so renaming "a.go" to "./a.go" is also refused as the
  // same name.
  if (from_key == to.value()) return Error{"new filename is the same as the old filename"};
  auto st = ws->edit();
  auto file = st->find_file(from_key);
  if (!file) return file.status();
  if (Status s = move_on_disk(*st, from_key, to.value(), "file already exists: ", "file"); !s) return s;
  // The entry is moved out before the erase, which destroys the object that file points to.
  // Content and flags travel with it, so unsaved edits survive the rename.
  WorkspaceFile moved = std::move(*file.value());
  st->files.erase(from_key);
  moved.name = to.value();
  st->files.insert_or_assign(to.value(), std::move(moved));
  if (st->active_file == from_key) st->active_file = to.value();
  st->recompute_modified();
  return {};
}

Status create_folder(WorkspaceHolder& holder, std::string_view path) {
  auto target = resolve_entry(holder, path);
  if (!target) return target.status();
  auto& [ws, k] = target.value();
  auto st = ws->edit();
  auto disk = st->disk_path(k);
  if (!disk) return disk.status();
  std::error_code ec;
  // A directory already on disk is let through, so a folder the map does not know yet can be given
  // an entry. Anything else at that path blocks the call.
  bool file_in_the_way = exists_on_disk(disk.value()) && !fs::is_directory(disk.value(), ec);
  if (st->files.contains(k) || file_in_the_way) return Error{"path already exists: " + k};
  if (Status s = make_directories(disk.value()); !s) return wrap("failed to create folder: ", s.error());
  WorkspaceFile folder;
  folder.name = k;
  folder.is_dir = true;
  st->put_entry(std::move(folder));
  return {};
}

Status delete_folder(WorkspaceHolder& holder, std::string_view path) {
  auto target = resolve_entry(holder, path);
  if (!target) return target.status();
  auto& [ws, k] = target.value();
  auto st = ws->edit();
  auto it = st->files.find(k);
  if (it == st->files.end() || !it->second.is_dir) return Error{"folder not found: " + k};
  auto disk = st->disk_path(k);
  // Resolved before any entry is erased, so a refused path leaves the map untouched.
  if (!disk) return disk.status();
  std::erase_if(st->files, [&](const auto& kv) { return kv.first == k || has_prefix_folder(kv.first, k); });
  std::error_code ec;
  fs::remove_all(disk.value(), ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return wrap("failed to delete folder: ", ec.message());
  // The active file is cleared here, where delete_file would pick another one.
  if (st->active_file == k || has_prefix_folder(st->active_file, k)) st->active_file.clear();
  st->recompute_modified();
  return {};
}

Status rename_folder(WorkspaceHolder& holder, std::string_view old_path, std::string_view new_path) {
  auto target = resolve_entry(holder, old_path);
  if (!target) return target.status();
  auto& [ws, a] = target.value();
  auto to = clean_relative_path(new_path);
  if (!to) return to.status();
  if (a == to.value()) return Error{"new folder name is the same as the old name"};
  const std::string& b = to.value();
  auto st = ws->edit();
  auto it = st->files.find(a);
  if (it == st->files.end() || !it->second.is_dir) return Error{"folder not found: " + a};
  // A single rename on disk carries the whole tree; what follows only gives the entries below the
  // folder their new keys.
  if (Status s = move_on_disk(*st, a, b, "path already exists: ", "folder"); !s) return s;

  // Entries are taken out during the walk and put back after it, so the loop never meets a key it
  // has just inserted.
  std::vector<WorkspaceFile> moved;
  for (auto i = st->files.begin(); i != st->files.end();) {
    if (i->first == a || has_prefix_folder(i->first, a)) {
      moved.push_back(std::move(i->second));
      i = st->files.erase(i);
    } else {
      ++i;
    }
  }
  for (auto& f : moved) {
    // With a = "src" and b = "lib", "src/x.go" becomes "lib" + "/x.go", and the folder's own entry
    // "src" becomes "lib" plus nothing.
    f.name = b + f.name.substr(a.size());
    // A separate copy, since f is moved from in the same call that needs the key.
    std::string new_key = f.name;
    st->files.insert_or_assign(new_key, std::move(f));
  }
  if (st->active_file == a) {
    st->active_file = b;
  } else if (has_prefix_folder(st->active_file, a)) {
    st->active_file = b + st->active_file.substr(a.size());
  }
  st->recompute_modified();
  return {};
}

}  // namespace brimvale::workspace
