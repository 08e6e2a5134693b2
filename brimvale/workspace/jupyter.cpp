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
Result<EntryTarget> ipynb_entry(WorkspaceHolder& holder, std::string_view path) {
  auto target = resolve_entry(holder, path);
  if (!target) return target;
  const std::string& key = target.value().key;
  std::string lower = key;
  // Only this copy is lowered, so "Report.IPYNB" is accepted while the key and the error text keep
  // their case.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.size() < 6 || lower.compare(lower.size() - 6, 6, ".ipynb") != 0)
    return Error{"file is not an ipynb file: " + key};
  return target;
}

// A binary entry holds its bytes as base64 and has to be decoded before conversion; a text entry
// is handed over as it is.
Result<std::string> entry_bytes(const WorkspaceFile& f) {
  if (!f.is_binary) return f.content;
  auto decoded = base64_decode(f.content);
  if (!decoded) return Error{"failed to decode file content: illegal base64 data"};
  return *decoded;
}

// Goes through ws.disk_path, so a key which that call refuses is never read.
Result<std::string> read_disk(const WorkspaceState& ws, const std::string& key) {
  auto disk = ws.disk_path(key);
  if (!disk) return Error{disk.error()};
  return read_whole_file(disk.value());
}

}  // namespace

std::string converted_notebook_name(const WorkspaceState& ws, std::string_view key) {
  // The extension starts at the last "." after the last separator.
  size_t sep = key.find_last_of("/\\");
  // A dot inside a folder name does not count as the extension: in "v1.2/notes" the dot is at 2
  // and the separator at 4, so the whole key becomes the stem. If "a/x.gonote" and "a/x_1.gonote"
  // are both taken, "a/x.ipynb" gives "a/x_2.gonote".
  size_t dot = key.rfind('.');
  std::string stem(key);
  if (dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep)) stem = std::string(key.substr(0, dot));
  std::string name = stem + ".gonote";
  // Bounded: a workspace cannot hold this many entries of one stem.
  for (int n = 1; ws.files.count(name) && n <= 1000000; ++n) name = stem + "_" + std::to_string(n) + ".gonote";
  return name;
}

Result<std::string> ipynb_as_gonote(WorkspaceHolder& holder, std::string_view path) {
  auto target = ipynb_entry(holder, path);
  if (!target) return Error{target.error()};
  auto& [ws, key] = target.value();
  auto st = ws->read();
  auto file = st->find_file(key);
  if (!file) return Error{file.error()};
  const WorkspaceFile& f = *file.value();
  // Tested before the content, because an entry without content would otherwise be read whole from
  // disk despite its size.
  if (f.too_large) return Error{"file too large to preview"};
  std::string bytes;
  if (!f.content.empty()) {
    auto b = entry_bytes(f);
    if (!b) return Error{b.error()};
    bytes = std::move(b.value());
  } else {
    auto b = read_disk(*st, key);
    if (!b) return wrap("failed to read file: ", b.error());
    bytes = std::move(b.value());
  }
  auto converted = gonote::IPyNBToGonoteJSON(bytes);
  if (!converted) return wrap("failed to convert ipynb: ", converted.error().message());
  return converted.value();
}

Status update_ipynb_content(WorkspaceHolder& holder, std::string_view path, std::string_view notebook_json) {
  auto target = ipynb_entry(holder, path);
  if (!target) return Error{target.error()};
  auto& [ws, key] = target.value();
  // Converted before the entry is looked up, so notebook JSON that cannot be converted changes
  // nothing.
  auto converted = gonote::GonoteToIPyNBJSON(notebook_json);
  if (!converted) return wrap("failed to convert to ipynb: ", converted.error().message());
  auto st = ws->edit();
  auto file = st->find_file(key);
  if (!file) return file.status();
  WorkspaceFile& f = *file.value();
  if (f.too_large) return Error{"file too large to edit"};
  // The new content is plain JSON text. With the flag left on, entry_bytes would try to decode it
  // as base64.
  f.is_binary = false;
  st->set_content(f, std::move(converted.value()));
  return {};
}

Result<std::string> convert_ipynb_to_gonote(WorkspaceHolder& holder, std::string_view path) {
  auto target = ipynb_entry(holder, path);
  if (!target) return Error{target.error()};
  auto& [ws, key] = target.value();
  auto st = ws->edit();
  auto file = st->find_file(key);
  if (!file) return Error{file.error()};
  const WorkspaceFile& f = *file.value();
  if (f.too_large) return Error{"file too large to convert"};
  // Unsaved edits in the editor win over the file on disk, so converting never drops them.
  std::string bytes;
  // Modified content that is empty does not count as an edit to keep; the disk is tried first in
  // that case.
  bool from_memory = f.modified && !f.content.empty();
  if (!from_memory) {
    // A failed read is not an error yet: the in-memory content takes over, even if it is
    // unmodified.
    auto disk = read_disk(*st, key);
    if (disk) bytes = std::move(disk.value());
    else from_memory = true;
  }
  if (from_memory) {
    auto b = entry_bytes(f);
    if (!b) return Error{b.error()};
    bytes = std::move(b.value());
  }
  // Conversion comes before the map is touched, so a notebook that fails to convert leaves no
  // entry behind.
  auto converted = gonote::IPyNBToGonoteJSON(bytes);
  if (!converted) return wrap("failed to convert ipynb: ", converted.error().message());

  std::string name = converted_notebook_name(*st, key);
  WorkspaceFile entry;
  entry.name = name;
  entry.content = std::move(converted.value());
  entry.size = static_cast<std::int64_t>(entry.content.size());
  // The entry starts as new and unsaved. It stays that way in a temporary workspace, in one
  // without a work_dir, and when the write below fails.
  entry.is_new = true;
  entry.modified = true;
  // put_entry returns the stored entry, so the flags changed through added after the write reach
  // the map and not a local copy.
  WorkspaceFile& added = st->put_entry(std::move(entry));

  // Disk errors are collected instead of returned at once, so that recompute_modified runs on
  // every outcome. After a failed write the caller gets the error, yet the converted notebook
  // remains in the workspace as an unsaved entry.
  Status write_status;
  if (!st->is_temp && !st->work_dir.empty()) {
    auto disk = st->disk_path(name);
    if (!disk) {
      write_status = Error{disk.error()};
    } else {
      std::filesystem::path disk_file(disk.value());
      if (auto made = make_directories(disk_file.parent_path()); !made.ok()) {
        write_status = wrap("failed to create parent directory: ", made.error());
      } else if (auto written = write_file(disk_file, added.content); !written.ok()) {
        write_status = wrap("failed to write gonote file: ", written.error());
      } else {
        // From here on the entry matches its file, as after save_entry.
        added.is_new = false;
        added.modified = false;
        added.saved_content = added.content;
      }
    }
  }
  st->recompute_modified();
  if (!write_status.ok()) return Error{write_status.error()};
  return name;
}

}  // namespace brimvale::workspace
