// Moving whole workspaces and single files across the workspace border: open, create, import, export.
#include "brimvale/workspace/transfer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "brimvale/workspace/file_io.h"
#include "brimvale/workspace/file_operations.h"
#include "brimvale/workspace/paths.h"
#include "brimvale/workspace/queries.h"

namespace brimvale::workspace {
namespace fs = std::filesystem;

namespace {

// Each operation on the workspace first asks the holder for it and fails with kNotInitialized when
// there is none. Opening checks and scans a folder, builds a complete new entry map on the side,
// then swaps it in through switch_to_folder. Creating writes the current entries into the chosen
// folder and changes work_dir only after the last write. Importing examines the source, reads it
// when it is within kSizeLimit, and lets add_imported_file choose a key, write the disk copy and
// add the entry, in that order. Files above the limit have no content in memory, so they are
// streamed from disk to disk.
constexpr std::string_view kNoFiles = "no files found in selected directory";
constexpr std::string_view kOpenEvent = "workspace:open-progress";
constexpr std::string_view kImportEvent = "import:file-progress";

// Reads errno, so it has to be called right after the failed stat, before another call can
// overwrite the value.
std::string stat_error(const std::string& path) { return "stat " + path + ": " + std::strerror(errno); }

std::string parent_of(const std::string& path) { return fs::path(path).parent_path().string(); }

// Script runs switch the process's working directory, so a relative workspace folder would name
// another place mid-run: given paths are made absolute once, here.
std::string absolute_folder(std::string_view given) {
  fs::path p{std::string(given)};
  // An absolute path is returned as given, without normalizing. An empty one stays empty, and the
  // stat in check_directory then fails on it.
  if (p.is_absolute() || p.empty()) return p.string();
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  // With the working directory /home/a, "../b" first becomes /home/a/../b and is then reduced to
  // /home/b.
  return ec ? p.string() : abs.lexically_normal().string();
}

// True when `inner` is `outer` itself or lies somewhere under it (links resolved).
bool inside_or_same(const std::string& inner, const std::string& outer) {
  std::error_code ec;
  // The weak form accepts a path whose last parts do not exist yet.
  fs::path in = fs::weakly_canonical(inner, ec);
  if (ec) return false;
  fs::path out = fs::weakly_canonical(outer, ec);
  if (ec) return false;
  // For outer /t/ws, the inner path /t/ws/sub gives "sub" and /t/ws itself gives ".", so both
  // count as inside. /t/ws2 gives "../ws2" and does not: whole path elements are compared, not
  // leading characters.
  auto rel = in.lexically_relative(out);
  return !rel.empty() && *rel.begin() != "..";
}

// Removes a temporary folder left behind, unless the workspace's new folder lies inside it.
void remove_old_temp_folder(const std::string& old_dir, const std::string& new_dir) {
  // Nothing here checks that old_dir is temporary. The callers test is_temp first, and a new
  // caller must do so too, because the folder is deleted with all its contents.
  if (old_dir.empty() || inside_or_same(new_dir, old_dir)) return;
  std::error_code ec;
  fs::remove_all(old_dir, ec);  // a failure is ignored: the folder only stays behind
}

// Examines a folder chosen to be opened.
Status check_directory(const std::string& path) {
  if (Status s = refuse_control_characters(path); !s) return s;
  struct stat st {};
  // stat follows links, so a link that leads to a folder is accepted.
  if (::stat(path.c_str(), &st) != 0) return wrap("failed to access directory: ", stat_error(path));
  if (!S_ISDIR(st.st_mode)) return Error{"not a directory: " + path};
  return {};
}

// The last step of both open routes: nothing of the workspace changes before it.
void switch_to_folder(Workspace& ws, const std::string& folder, std::map<std::string, WorkspaceFile> entries) {
  auto st = ws.edit();
  // Opening the temporary folder itself, or a folder inside it, keeps it: removing it would
  // lose the files just read.
  if (st->is_temp) remove_old_temp_folder(st->work_dir, folder);
  // Assigned only after the removal above, which still needs the old folder from work_dir.
  st->work_dir = folder;
  st->is_temp = false;
  // Replaces the whole map, so nothing of the earlier entries remains, whatever their state.
  st->files = std::move(entries);
  // Reads the map that was just moved in, so it must come after that assignment. When the folder
  // holds only subfolders, the active file becomes empty.
  st->active_file = st->pick_active_file();
  st->modified = false;
}

// The key an imported file gets: its base name under the target folder, numbered when taken
// in the map or on disk.
Result<std::string> choose_import_key(const WorkspaceState& ws, const std::string& target, const std::string& base) {
  // A file name may hold characters that the key rules read as separators: it goes through them too.
  auto cleaned = clean_relative_path(target.empty() ? base : target + "/" + base);
  if (!cleaned) return cleaned;
  const std::string key = cleaned.value();
  // The disk is asked as well, because a file may exist there that the map has not picked up yet.
  // A key whose disk path cannot be formed counts as free; add_imported_file asks for the same
  // path again and returns that error.
  auto taken = [&](const std::string& k) {
    if (ws.files.contains(k)) return true;
    auto disk = ws.disk_path(k);
    return disk.ok() && exists_on_disk(disk.value());
  };
  if (!taken(key)) return key;
  std::string ext(path_extension(key));
  // With ".txt" as the extension, a taken "docs/a.txt" leaves the stem "docs/a", and the loop
  // tries "docs/a_1.txt", then "docs/a_2.txt", until one is free.
  std::string stem = key.substr(0, key.size() - ext.size());
  // Bounded: beyond this many copies something is wrong with the folder.
  constexpr int kMaxCopies = 100000;
  for (int n = 1; n <= kMaxCopies; ++n) {
    std::string candidate = stem + "_" + std::to_string(n) + ext;
    if (!taken(candidate)) return candidate;
  }
  return Error{"no free name for " + key};
}

// Filled in two steps: examine_source sets everything taken from the path and from stat, then the
// import route adds the bytes. Whether bytes is present decides how add_imported_file makes the
// copy, so an empty file has a present but empty string and is written, not streamed.
struct ImportSource {
  std::string path;
  std::string base_name;
  std::int64_t size = 0;
  bool is_dir = false;
  std::optional<std::string> bytes;  // absent for too-large files, which are streamed
};

// Steps shared by both import routes, from naming the entry to adding it.
Status add_imported_file(Workspace& ws, const std::string& target, const ImportSource& src,
                         const std::function<void(std::int64_t, std::int64_t)>& report,
                         const std::function<void(const std::string&, const std::string&)>& report_error) {
  auto st = ws.edit();
  auto chosen = choose_import_key(*st, target, src.base_name);
  if (!chosen) return chosen.status();
  const std::string key = chosen.value();
  auto disk = st->disk_path(key);
  if (!disk) return disk.status();

  WorkspaceFile f;
  f.name = key;
  f.size = src.size;
  // The same border as in the import routes: a file of exactly kSizeLimit bytes is still read into
  // memory.
  f.too_large = src.size > kSizeLimit;
  if (src.bytes) {
    f.is_binary = should_treat_as_binary(key, *src.bytes);
    // Binary data is kept as base64 in memory, while the disk copy below gets the original bytes.
    f.content = f.is_binary ? base64_encode(*src.bytes) : *src.bytes;
  } else {
    // Without the bytes only the key can tell whether the file is binary. The content stays empty.
    f.is_binary = is_binary_preview_file(key);
  }
  // Both texts start out equal, so a later set_content marks the entry modified only when the text
  // really differs.
  f.saved_content = f.content;

  // The disk copy comes before the map entry: each failure from here on returns before put_entry,
  // so the map never gains an entry whose copy failed. An unmodified entry without its file would
  // be dropped by the next refresh_from_disk anyway.
  if (Status s = make_directories(parent_of(disk.value())); !s) return wrap("failed to create parent directory: ", s.error());
  if (src.bytes) {
    if (Status s = write_file(disk.value(), *src.bytes); !s) return wrap("failed to write imported file: ", s.error());
  } else {
    if (Status s = stream_copy_file(src.path, disk.value()); !s) {
      // The error names the chosen key, which may carry a number, and not the source's base name.
      if (report_error) report_error(key, s.error());
      return wrap("failed to import large file: ", s.error());
    }
    // stream_copy_file takes no reporter, so both events go out once the copy has finished. They
    // give the phases "start" and "done", with no "progress" between them.
    if (report) {
      report(0, src.size);
      report(src.size, src.size);
    }
  }
  // Also adds the missing parent folders to the map and recomputes the modified flag of the
  // workspace.
  st->put_entry(std::move(f));
  return {};
}

// Collects name, size and kind without reading any content. Because stat follows links, a link to
// a regular file is accepted with the target's size but under the link's own name. Folders pass as
// well and are marked with is_dir.
Result<ImportSource> examine_source(const std::string& path) {
  if (Status s = refuse_control_characters(path); !s) return Error{s.error()};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return wrap("failed to stat file: ", stat_error(path));
  // Only files and folders: a device or a pipe would be read without end or block the import.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return Error{"not a regular file: " + path};
  ImportSource src;
  src.path = path;
  src.base_name = fs::path(path).filename().string();
  src.size = st.st_size;
  src.is_dir = S_ISDIR(st.st_mode);
  return src;
}

}  // namespace

nlohmann::ordered_json import_progress_payload(std::string_view file_name, std::int64_t bytes_read,
                                               std::int64_t total_bytes) {
  // The zero test has to come first, or an empty file would report "start" and never finish. With
  // 1000 bytes in total, 0 read gives "start", 400 gives "progress" and 1000 gives "done".
  std::string_view phase = total_bytes == 0        ? "done"
                           : bytes_read == 0       ? "start"
                           : bytes_read < total_bytes ? "progress"
                                                   : "done";
  return {{"phase", phase}, {"fileName", file_name}, {"bytesRead", bytes_read}, {"totalBytes", total_bytes}};
}

// Opens a folder picked in a dialog and reports progress on the way. It is more lenient than
// open_workspace_at: a file that cannot be read is left out and the rest still opens. The returned
// text is the absolute folder.
Result<std::string> open_workspace(WorkspaceHolder& holder, platform::webview::Dialogs& dialogs, const EventSink& events) {
  auto ws = holder.get();
  if (!ws) return Error{kNotInitialized};
  auto emit = [&](std::string_view phase, std::string_view name, std::int64_t read, std::int64_t total,
                  std::int64_t done, std::int64_t count, std::string_view message = {}) {
    if (events) events(kOpenEvent, open_progress_payload(phase, name, read, total, done, count, message));
  };
  platform::webview::DialogAnswer answer = dialogs.choose_folder({"Select Workspace Folder", ""});
  if (answer.failed()) return wrap("failed to select directory: ", answer.error);
  // An empty answer means the user cancelled: this is a success with an empty folder name, and the
  // workspace stays as it is.
  if (answer.text.empty()) return std::string();
  const std::string folder = absolute_folder(answer.text);
  if (Status s = check_directory(folder); !s) return Error{s.error()};

  std::vector<ScanEntry> scan = scan_folder(folder);
  std::int64_t total_bytes = 0, total_files = 0;
  // The totals are needed before the first event. For a.go with 10 bytes and sub/b.go with 30 they
  // are 40 bytes and 2 files, and the progress events then carry 10 of 40 with 1 of 2, and 40 of
  // 40 with 2 of 2.
  for (const auto& item : scan) {
    if (!item.is_dir) {
      total_bytes += item.size;
      ++total_files;
    }
  }
  // scan_folder also returns an empty list when it cannot list the folder, so that case ends here
  // too. A folder holding only subfolders is not empty and can be opened.
  if (scan.empty()) {
    emit("error", "", 0, 0, 0, 0, kNoFiles);
    return Error{std::string(kNoFiles)};
  }
  emit("start", "Opening workspace...", 0, total_bytes, 0, total_files);
  std::map<std::string, WorkspaceFile> entries;
  std::int64_t bytes_done = 0, files_done = 0;
  for (const auto& item : scan) {
    if (item.is_dir) {
      entries.insert_or_assign(item.display_name, folder_entry(item));
      continue;
    }
    if (item.size > kSizeLimit) {
      entries.insert_or_assign(item.display_name, too_large_entry(item));
    } else if (auto bytes = read_whole_file(item.path); bytes) {
      entries.insert_or_assign(item.display_name, file_entry(item, bytes.value()));
    }
    // Unreadable files are counted as well, so the counters still reach the totals.
    bytes_done += item.size;
    ++files_done;
    emit("progress", item.display_name, bytes_done, total_bytes, files_done, total_files);
  }
  // Reached when the scan found files but no folders, and none of the files could be read.
  if (entries.empty()) {
    emit("error", "", bytes_done, total_bytes, files_done, total_files, kNoFiles);
    return Error{std::string(kNoFiles)};
  }
  emit("done", "Workspace ready", bytes_done, total_bytes, files_done, total_files);
  switch_to_folder(*ws, folder, std::move(entries));
  return folder;
}

// Opens a given folder without dialog or events. One unreadable file fails the whole call, and
// since the entries are gathered in a local map, the current workspace then stays untouched.
Result<std::string> open_workspace_at(WorkspaceHolder& holder, std::string_view folder_view) {
  auto ws = holder.get();
  if (!ws) return Error{kNotInitialized};
  const std::string folder = absolute_folder(folder_view);
  if (Status s = check_directory(folder); !s) return Error{s.error()};
  std::vector<ScanEntry> scan = scan_folder(folder);
  if (scan.empty()) return Error{std::string(kNoFiles)};
  std::map<std::string, WorkspaceFile> entries;
  for (const auto& item : scan) {
    if (item.is_dir) {
      entries.insert_or_assign(item.display_name, folder_entry(item));
    } else if (item.size > kSizeLimit) {
      entries.insert_or_assign(item.display_name, too_large_entry(item));
    } else {
      auto bytes = read_whole_file(item.path);
      if (!bytes) return Error{"failed to read file " + item.display_name + ": " + bytes.error()};
      entries.insert_or_assign(item.display_name, file_entry(item, bytes.value()));
    }
  }
  switch_to_folder(*ws, folder, std::move(entries));
  return folder;
}

Result<std::string> create_workspace(WorkspaceHolder& holder, platform::webview::Dialogs& dialogs) {
  // Checked before the dialog, so the user is not asked for a location that cannot be used.
  // create_workspace_at fetches the workspace again for its own work.
  if (!holder.get()) return Error{kNotInitialized};
  platform::webview::FileDialogOptions options;
  options.title = "Create New Workspace (select location and enter folder name)";
  options.default_filename = "my-brimvale-project";
  platform::webview::DialogAnswer answer = dialogs.save_file(options);
  if (answer.failed()) return wrap("failed to select location: ", answer.error);
  if (answer.text.empty()) return std::string();
  // The dialog is one for saving a file, but its answer is taken as the path of the folder to
  // create.
  return create_workspace_at(holder, answer.text);
}

Result<std::string> create_workspace_at(WorkspaceHolder& holder, std::string_view folder_view) {
  auto ws = holder.get();
  if (!ws) return Error{kNotInitialized};
  if (Status s = refuse_control_characters(folder_view); !s) return Error{s.error()};
  const std::string folder = absolute_folder(folder_view);
  if (Status s = make_directories(folder); !s) return wrap("failed to create workspace directory: ", s.error());

  auto st = ws->edit();
  const std::string old_dir = st->work_dir;
  const bool was_temp = st->is_temp;
  // Saving into the folder the workspace already uses rewrites its own files; anywhere else an
  // existing file is never replaced.
  const bool same_folder = !old_dir.empty() && same_file(old_dir, folder);
  auto target_path = [&](const std::string& key) { return disk_path_for_key(folder, key); };

  if (!same_folder) {
    // A first pass that writes nothing: it forms every target path and looks for clashes, so a
    // single existing file stops the call before any entry is copied. Folders skip the clash test,
    // since an existing folder can simply be used.
    for (const auto& [key, f] : st->files) {
      auto disk = target_path(key);
      if (!disk) return Error{disk.error()};
      if (f.is_dir) continue;
      if (exists_on_disk(disk.value().string())) return Error{"file already exists: " + key};
    }
    // Too-large files have no content in memory, so their bytes must come from the old folder
    // while it still exists. In the same folder they are already in place.
    for (const auto& [key, f] : st->files) {
      if (!f.too_large) continue;
      // value() needs no test here, because the loop above has already formed this path for each
      // key.
      std::string to = target_path(key).value().string();
      if (Status s = make_directories(parent_of(to)); !s) return wrap("failed to create parent directory: ", s.error());
      auto from = disk_path_for_key(old_dir, key);
      if (!from) return Error{from.error()};
      if (Status s = stream_copy_file(from.value(), to); !s) return Error{"failed to copy file " + key + ": " + s.error()};
    }
  }
  // Every entry is written before the workspace moves: a failure leaves it where it was, and
  // the temporary folder is removed only once everything is safe in the new one.
  for (const auto& [key, f] : st->files) {
    std::string to = target_path(key).value().string();
    if (f.is_dir) {
      if (Status s = make_directories(to); !s) return Error{"failed to create folder " + key + ": " + s.error()};
      continue;
    }
    // Already in place: either copied by the loop above, or the folder has not changed.
    if (f.too_large) continue;
    // Turns the in-memory form back into file bytes, so unsaved edits are written too.
    auto bytes = disk_bytes(f);
    if (!bytes) return Error{"failed to decode file " + key + ": " + bytes.error()};
    if (Status s = make_directories(parent_of(to)); !s) return wrap("failed to create parent directory: ", s.error());
    if (Status s = write_file(to, bytes.value()); !s) return Error{"failed to write file " + key + ": " + s.error()};
  }
  if (was_temp) remove_old_temp_folder(old_dir, folder);
  st->work_dir = folder;
  st->is_temp = false;
  // Disk and memory now agree, so the current text becomes the new base for set_content's
  // comparison. Done any earlier, a failed write would leave unsaved entries marked as saved.
  for (auto& [key, f] : st->files) {
    if (f.is_dir) continue;
    f.modified = false;
    f.is_new = false;
    f.saved_content = f.content;
  }
  st->modified = false;
  return folder;
}

Status import_file_to_workspace_at(WorkspaceHolder& holder, platform::webview::Dialogs& dialogs, std::string_view target_folder,
                                   const EventSink& events) {
  auto ws = holder.get();
  if (!ws) return Error{kNotInitialized};
  // Cleaned before the dialog opens, so a bad target folder fails before the user picks a file.
  auto target = clean_optional_relative_path(target_folder);
  if (!target) return target.status();

  platform::webview::FileDialogOptions options;
  options.title = "Import File to Workspace";
  options.filters = {{"All Files (*.*)", "*.*"},
                     {"Go Files (*.go)", "*.go"},
                     {"Text Files (*.txt)", "*.txt"},
                     {"Markdown Files (*.md)", "*.md"}};
  platform::webview::DialogAnswer answer = dialogs.open_file(options);
  if (answer.failed()) return wrap("failed to select file: ", answer.error);
  // Cancelling an import counts as success, whereas export_current_file returns an error for it.
  if (answer.text.empty()) return {};

  auto src = examine_source(answer.text);
  if (!src) return src.status();
  ImportSource source = std::move(src).value();
  // Events of one import never interleave: the reporter sends them under its own mutex.
  auto mutex = std::make_shared<std::mutex>();
  std::function<void(std::int64_t, std::int64_t)> report;
  std::function<void(const std::string&, const std::string&)> report_error;
  if (events) {
    // Both lambdas hold source and events by reference, so they must not be called after this
    // function returns. Without a sink they stay empty, and callers have to test them before a
    // call.
    report = [&, mutex](std::int64_t read, std::int64_t total) {
      std::lock_guard lock(*mutex);
      events(kImportEvent, import_progress_payload(source.base_name, read, total));
    };
    report_error = [&, mutex](const std::string& name, const std::string& message) {
      std::lock_guard lock(*mutex);
      events(kImportEvent, nlohmann::ordered_json{{"phase", "error"}, {"fileName", name}, {"message", message}});
    };
  }
  // A larger file leaves bytes absent, which makes add_imported_file stream it from source.path.
  if (source.size <= kSizeLimit) {
    auto bytes = read_file_concurrently(source.path, report);
    if (!bytes) {
      if (report_error) report_error(source.base_name, bytes.error());
      return wrap("failed to read file: ", bytes.error());
    }
    source.bytes = std::move(bytes).value();
  }
  return add_imported_file(*ws, target.value(), source, report, report_error);
}

Status import_specific_file_to_workspace(WorkspaceHolder& holder, std::string_view source_path,
                                         std::string_view target_folder) {
  auto ws = holder.get();
  if (!ws) return Error{kNotInitialized};
  auto target = clean_optional_relative_path(target_folder);
  if (!target) return target.status();
  auto src = examine_source(std::string(source_path));
  if (!src) return src.status();
  ImportSource source = std::move(src).value();
  // Refused here because a folder has no bytes to copy; examine_source lets folders through.
  if (source.is_dir) return Error{"source path is a directory, not a file"};
  if (source.size <= kSizeLimit) {
    auto bytes = read_whole_file(source.path);
    if (!bytes) return wrap("failed to read file: ", bytes.error());
    source.bytes = std::move(bytes).value();
  }
  // The empty functions switch reporting off in add_imported_file.
  return add_imported_file(*ws, target.value(), source, {}, {});
}

Status export_current_file(WorkspaceHolder& holder, platform::webview::Dialogs& dialogs) {
  auto ws = holder.get();
  if (!ws) return Error{kNotInitialized};
  auto st = ws->read();
  if (st->active_file.empty()) return Error{"no active file"};
  auto it = st->files.find(st->active_file);
  if (it == st->files.end()) return Error{"active file not found"};
  // Refers to the entry inside the map and makes no copy, so st has to stay alive until the last
  // use of f.
  const WorkspaceFile& f = it->second;
  if (f.is_dir) return Error{"active path is a directory"};

  platform::webview::FileDialogOptions options;
  options.title = "Export File";
  options.default_filename = st->active_file;
  options.filters = {{"All Files (*.*)", "*.*"}};
  platform::webview::DialogAnswer answer = dialogs.save_file(options);
  if (answer.failed()) return wrap("failed to save file: ", answer.error);
  if (answer.text.empty()) return Error{"User cancelled"};

  // The content of such an entry is empty in memory, so the file in the workspace folder is the
  // source. Any other file is exported from memory, including edits not yet saved.
  if (f.too_large) {
    auto from = st->disk_path(f.name);
    if (!from) return from.status();
    if (Status s = stream_copy_file(from.value(), answer.text); !s) return wrap("failed to export file: ", s.error());
    return {};
  }
  auto bytes = disk_bytes(f);
  if (!bytes) return wrap("failed to decode file: ", bytes.error());
  if (Status s = write_file(answer.text, bytes.value()); !s) return wrap("failed to write file: ", s.error());
  return {};
}

}  // namespace brimvale::workspace
