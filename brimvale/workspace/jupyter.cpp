// This file implements the workspace side of Jupyter notebooks: which bytes are converted and where results go.
#include "brimvale/workspace/jupyter.h"

#include <algorithm>
#include <filesystem>

#include "brimvale/workspace/file_io.h"
#include "brimvale/workspace/paths.h"
#include "gonote/ipynb.h"

namespace brimvale::workspace {

namespace {

// Shared first steps: a workspace, a clean path, the .ipynb extension.
Result<std::string> ipynb_key(const std::shared_ptr<Workspace>& ws, std::string_view path) {
  if (!ws) return Error{kNotInitialized};
  auto key = clean_relative_path(path);
  if (!key) return Error{key.error()};
  std::string lower = key.value();
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.size() < 6 || lower.compare(lower.size() - 6, 6, ".ipynb") != 0)
    return Error{"file is not an ipynb file: " + key.value()};
  return key.value();
}

Result<std::string> entry_bytes(const WorkspaceFile& f) {
  if (!f.is_binary) return f.content;
  auto decoded = base64_decode(f.content);
  if (!decoded) return Error{"failed to decode file content: illegal base64 data"};
  return *decoded;
}

Result<std::string> read_disk(const Workspace& ws, const std::string& key) {
  auto disk = ws.disk_path_locked(key);
  if (!disk) return Error{disk.error()};
  return read_whole_file(disk.value());
}

}  // namespace

std::string converted_notebook_name(const Workspace& ws, std::string_view key) {
  // The extension starts at the last "." after the last separator.
  size_t sep = key.find_last_of("/\\");
  size_t dot = key.rfind('.');
  std::string stem(key);
  if (dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep)) stem = std::string(key.substr(0, dot));
  std::string name = stem + ".gonote";
  // Bounded: a workspace cannot hold this many entries of one stem.
  for (int n = 1; ws.files.count(name) && n <= 1000000; ++n) name = stem + "_" + std::to_string(n) + ".gonote";
  return name;
}

Result<std::string> ipynb_as_gonote(WorkspaceHolder& holder, std::string_view path) {
  auto ws = holder.get();
  auto key = ipynb_key(ws, path);
  if (!key) return Error{key.error()};
  std::shared_lock lock(ws->mu);
  auto it = ws->files.find(key.value());
  if (it == ws->files.end()) return Error{"file not found: " + key.value()};
  const WorkspaceFile& f = it->second;
  if (f.is_dir) return Error{"path is a directory: " + key.value()};
  if (f.too_large) return Error{"file too large to preview"};
  std::string bytes;
  if (!f.content.empty()) {
    auto b = entry_bytes(f);
    if (!b) return Error{b.error()};
    bytes = std::move(b.value());
  } else {
    auto b = read_disk(*ws, key.value());
    if (!b) return wrap("failed to read file: ", b.error());
    bytes = std::move(b.value());
  }
  auto converted = gonote::IPyNBToGonoteJSON(bytes);
  if (!converted) return wrap("failed to convert ipynb: ", converted.error().message());
  return converted.value();
}

Status update_ipynb_content(WorkspaceHolder& holder, std::string_view path, std::string_view notebook_json) {
  auto ws = holder.get();
  auto key = ipynb_key(ws, path);
  if (!key) return Error{key.error()};
  auto converted = gonote::GonoteToIPyNBJSON(notebook_json);
  if (!converted) return wrap("failed to convert to ipynb: ", converted.error().message());
  std::unique_lock lock(ws->mu);
  auto it = ws->files.find(key.value());
  if (it == ws->files.end()) return Error{"file not found: " + key.value()};
  WorkspaceFile& f = it->second;
  if (f.is_dir) return Error{"path is a directory: " + key.value()};
  if (f.too_large) return Error{"file too large to edit"};
  f.content = std::move(converted.value());
  f.is_binary = false;
  f.size = static_cast<std::int64_t>(f.content.size());
  f.modified = f.is_new || f.content != f.saved_content;
  ws->recompute_modified_locked();
  return {};
}

Result<std::string> convert_ipynb_to_gonote(WorkspaceHolder& holder, std::string_view path) {
  auto ws = holder.get();
  auto key = ipynb_key(ws, path);
  if (!key) return Error{key.error()};
  std::unique_lock lock(ws->mu);
  auto it = ws->files.find(key.value());
  if (it == ws->files.end()) return Error{"file not found: " + key.value()};
  const WorkspaceFile& f = it->second;
  if (f.is_dir) return Error{"path is a directory: " + key.value()};
  if (f.too_large) return Error{"file too large to convert"};
  // Unsaved edits in the editor win over the file on disk, so converting never drops them.
  std::string bytes;
  bool from_memory = f.modified && !f.content.empty();
  if (!from_memory) {
    auto disk = read_disk(*ws, key.value());
    if (disk) bytes = std::move(disk.value());
    else from_memory = true;
  }
  if (from_memory) {
    auto b = entry_bytes(f);
    if (!b) return Error{b.error()};
    bytes = std::move(b.value());
  }
  auto converted = gonote::IPyNBToGonoteJSON(bytes);
  if (!converted) return wrap("failed to convert ipynb: ", converted.error().message());

  std::string name = converted_notebook_name(*ws, key.value());
  WorkspaceFile entry;
  entry.name = name;
  entry.content = std::move(converted.value());
  entry.size = static_cast<std::int64_t>(entry.content.size());
  entry.is_new = true;
  entry.modified = true;
  WorkspaceFile& added = ws->files[name] = std::move(entry);
  ws->add_parent_folders_locked(name);

  Status write_status;
  if (!ws->is_temp && !ws->work_dir.empty()) {
    auto disk = ws->disk_path_locked(name);
    if (!disk) {
      write_status = Error{disk.error()};
    } else {
      std::filesystem::path target(disk.value());
      if (auto made = make_directories(target.parent_path()); !made.ok()) {
        write_status = wrap("failed to create parent directory: ", made.error());
      } else if (auto written = write_file(target, added.content); !written.ok()) {
        write_status = wrap("failed to write gonote file: ", written.error());
      } else {
        added.is_new = false;
        added.modified = false;
        added.saved_content = added.content;
      }
    }
  }
  ws->recompute_modified_locked();
  if (!write_status.ok()) return Error{write_status.error()};
  return name;
}

}  // namespace brimvale::workspace
