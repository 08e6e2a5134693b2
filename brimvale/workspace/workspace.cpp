// The workspace model: entries, the disk and memory forms of a file, the refresh from disk.
#include "brimvale/workspace/workspace.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "brimvale/workspace/file_io.h"
#include "brimvale/workspace/paths.h"

namespace brimvale::workspace {
namespace fs = std::filesystem;

namespace {

// Keeps a map from relative path to entry in step with a folder on disk. scan_folder lists the
// folder through walk, and the entry builders turn each listed item into a map entry. load_content
// and disk_bytes convert between file bytes and the form held in memory, where binary data is
// base64 and Go text goes without kGoHeader. refresh_from_disk merges a new scan into the map but
// leaves modified and new files alone. The workspace's modified flag is derived from its entries,
// so put_entry, set_content and refresh_from_disk recompute it.
constexpr std::string_view kGoHeader = "package main\n\n";

bool is_go_key(std::string_view key) { return key.ends_with(".go"); }

// Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as letters without being
// decoded. The cast is needed because char may be signed, which would make them negative.
bool is_ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Goes depth first and lists a folder before its contents. Keys are formed against root as given,
// while link targets are compared with real_root, whose links are resolved. A folder that cannot
// be opened adds nothing and raises no error.
void walk(const fs::path& root, const fs::path& real_root, const fs::path& dir, std::vector<ScanEntry>& out) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  std::vector<fs::path> children;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    children.push_back(it->path());
  }
  // Directory iteration has no defined order; sorting by name makes the result repeatable.
  std::sort(children.begin(), children.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  for (const auto& child : children) {
    struct stat st {};
    // lstat looks at the link itself; stat would hide that the child is a link.
    if (::lstat(child.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // A link is listed by what it leads to, and only when that stays inside the folder.
      fs::path target = fs::weakly_canonical(child, ec);
      if (ec) continue;
      // With real_root /w, a link to /w/a/b.txt gives "a/b.txt" and is kept, while one to /etc/x
      // gives "../etc/x" and is skipped.
      auto rel = target.lexically_relative(real_root);
      if (rel.empty() || *rel.begin() == "..") continue;
      // Overwrites st with the target's data, so the type and size used below are the target's. A
      // dangling link fails here.
      if (::stat(child.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) continue;  // linked folders are not descended into (no cycles)
    }
    // Pipes, sockets and devices are never read: opening one can block or never end.
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    std::string key = child.lexically_relative(root).generic_string();
    // No key may hold a control character: such a name could not be addressed, and would forge listing lines.
    if (key.empty() || key == "." || has_control_character(key)) continue;
    bool is_dir = S_ISDIR(st.st_mode);
    // Skipping a hidden folder leaves out everything below it too. The test is made for folders
    // only.
    if (is_dir && is_hidden_path(key, true)) continue;
    out.push_back({child.string(), key, is_dir, static_cast<std::int64_t>(st.st_size)});
    if (is_dir) walk(root, real_root, child, out);
  }
}

}  // namespace

nlohmann::json to_json(const WorkspaceFile& f) {
  return nlohmann::json{{"name", f.name},          {"content", f.content},  {"modified", f.modified},
                                {"size", f.size},          {"tooLarge", f.too_large}, {"isBinary", f.is_binary},
                                {"isDir", f.is_dir}};
}

// Skips blanks and comments before looking for the clause, so a licence header does not hide it.
// "package main" passes; "package" followed by a line break does not, since only spaces and tabs
// may precede the name.
bool has_package_clause(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (s.substr(i, 2) == "//") {
      auto nl = s.find('\n', i);
      i = nl == std::string_view::npos ? s.size() : nl + 1;
    } else if (s.substr(i, 2) == "/*") {
      auto end = s.find("*/", i + 2);
      // An unclosed comment swallows the rest of the text, so no clause can follow.
      if (end == std::string_view::npos) return false;
      i = end + 2;
    } else {
      break;
    }
  }
  // i never exceeds s.size() here, as substr requires; at the very end it yields an empty piece
  // and the answer is false.
  if (s.substr(i, 7) != "package") return false;
  i += 7;
  if (i >= s.size() || is_ident_char(s[i])) return false;  // "packages" is no clause
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i < s.size() && is_ident_char(s[i]);
}

// "func f() {}" becomes "package main", an empty line, the text and a final newline. That newline
// is added even when the text already ends in one, because load_content removes exactly one; this
// way the text survives a round trip.
std::string go_disk_form(std::string_view source) {
  std::string out;
  if (!has_package_clause(source)) out = kGoHeader;
  out += source;
  out += '\n';
  return out;
}

LoadedContent load_content(std::string_view key, std::string_view bytes) {
  if (should_treat_as_binary(key, bytes)) return {base64_encode(bytes), true};
  std::string_view text = bytes;
  if (is_go_key(key)) {
    // Only this exact header is removed. A file starting with "package util" keeps its clause, and
    // go_disk_form then adds none.
    if (text.substr(0, kGoHeader.size()) == kGoHeader) text.remove_prefix(kGoHeader.size());
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  }
  return {std::string(text), false};
}

// A too-large entry has empty content and would yield none of its real bytes, so callers copy such
// files from disk instead.
Result<std::string> disk_bytes(const WorkspaceFile& file) {
  if (file.is_binary) {
    auto decoded = base64_decode(file.content);
    if (!decoded) return Error{"illegal base64 data"};
    return std::move(*decoded);
  }
  if (is_go_key(file.name)) return go_disk_form(file.content);
  return file.content;
}

void WorkspaceState::recompute_modified() {
  modified = std::any_of(files.begin(), files.end(), [](const auto& kv) { return kv.second.modified; });
}

std::vector<WorkspaceFile> WorkspaceState::snapshot() const {
  std::vector<WorkspaceFile> out;
  out.reserve(files.size());
  for (const auto& [key, file] : files) out.push_back(file);  // std::map: ascending byte order
  return out;
}

WorkspaceFile& WorkspaceState::put_entry(WorkspaceFile entry) {
  // Copied first, because the entry is moved into the map on the next line.
  std::string key = entry.name;
  WorkspaceFile& stored = files.insert_or_assign(key, std::move(entry)).first->second;
  // Inserting into a std::map does not move existing nodes, so stored stays valid.
  add_parent_folders(key);
  recompute_modified();
  return stored;
}

void WorkspaceState::add_parent_folders(std::string_view key) {
  // For "a/b/c.go" this adds "a" and then "a/b". The part after the last slash is never added, and
  // existing entries are left as they are.
  for (std::size_t slash = key.find('/'); slash != std::string_view::npos; slash = key.find('/', slash + 1)) {
    std::string prefix(key.substr(0, slash));
    if (!files.contains(prefix)) {
      WorkspaceFile folder;
      folder.name = prefix;
      folder.is_dir = true;
      files.emplace(prefix, std::move(folder));
    }
  }
}

// The first file in byte order wins, so "README.md" comes before "main.go".
std::string WorkspaceState::pick_active_file() const {
  for (const auto& [key, file] : files) {
    if (!file.is_dir) return key;
  }
  return {};
}

Result<std::string> WorkspaceState::disk_path(std::string_view key) const {
  auto path = disk_path_for_key(work_dir, key);
  if (!path) return Error{path.error()};
  return path.value().string();
}

WorkspaceFile folder_entry(const ScanEntry& item) {
  WorkspaceFile f;
  f.name = item.display_name;
  f.is_dir = true;
  f.size = item.size;
  return f;
}

WorkspaceFile file_entry(const ScanEntry& item, std::string_view bytes) {
  LoadedContent loaded = load_content(item.display_name, bytes);
  WorkspaceFile f;
  f.name = item.display_name;
  // Copied here and moved on the next line; the order matters, since the move empties the source.
  f.content = loaded.content;
  f.saved_content = std::move(loaded.content);
  f.is_binary = loaded.is_binary;
  f.size = item.size;
  return f;
}

WorkspaceFile too_large_entry(const ScanEntry& item) {
  WorkspaceFile f;
  f.name = item.display_name;
  f.too_large = true;
  f.size = item.size;
  return f;
}

Result<const WorkspaceFile*> WorkspaceState::find_file(const std::string& key) const {
  auto it = files.find(key);
  if (it == files.end()) return Error{"file not found: " + key};
  if (it->second.is_dir) return Error{"path is a directory: " + key};
  return &it->second;
}

Result<WorkspaceFile*> WorkspaceState::find_file(const std::string& key) {
  auto found = std::as_const(*this).find_file(key);
  if (!found) return Error{found.error()};
  return const_cast<WorkspaceFile*>(found.value());  // our own entry, reached through the const lookup
}

void WorkspaceState::set_content(WorkspaceFile& file, std::string content) {
  file.content = std::move(content);
  file.size = static_cast<std::int64_t>(file.content.size());
  // Typing the saved text back clears the flag, except for a new file, which stays modified
  // whatever its text.
  file.modified = file.is_new || file.content != file.saved_content;
  recompute_modified();
}

// Only cleans the path; whether an entry exists under the key is left to find_file.
Result<EntryTarget> resolve_entry(WorkspaceHolder& holder, std::string_view path) {
  auto ws = holder.get();
  if (!ws) return Error{kNotInitialized};
  auto key = clean_relative_path(path);
  if (!key) return Error{key.error()};
  return EntryTarget{std::move(ws), std::move(key).value()};
}

void WorkspaceState::refresh_from_disk() {
  if (!initialized || work_dir.empty()) return;
  std::set<std::string, std::less<>> seen;
  for (const ScanEntry& item : scan_folder(work_dir)) {
    const std::string& key = item.display_name;
    // Recorded before the read, so that a file that is present but unreadable is not erased below.
    seen.insert(key);
    if (item.is_dir) {
      files.insert_or_assign(key, folder_entry(item));
      continue;
    }
    bool too_large = item.size > kSizeLimit;
    std::string bytes;
    if (!too_large) {
      auto read = read_whole_file(item.path);
      if (!read) continue;  // left alone, still counted as seen
      bytes = std::move(read).value();
    }
    auto existing = files.find(key);
    if (existing == files.end()) {
      files.emplace(key, too_large ? too_large_entry(item) : file_entry(item, bytes));
      continue;
    }
    WorkspaceFile& f = existing->second;
    if (f.modified || f.is_new) continue;  // unsaved text wins over the disk
    // A file that has grown past the limit gets empty content, which drops the text held so far.
    LoadedContent loaded = too_large ? LoadedContent{} : load_content(key, bytes);
    f.size = item.size;
    f.too_large = too_large;
    f.is_binary = loaded.is_binary;
    // The key may have belonged to a folder at the last refresh.
    f.is_dir = false;
    if (loaded.content != f.content) {
      f.content = loaded.content;
      f.saved_content = std::move(loaded.content);
    }
  }
  // Drops what has vanished from disk, but keeps entries with unsaved work.
  std::erase_if(files, [&](const auto& kv) {
    return !seen.contains(kv.first) && !kv.second.modified && !kv.second.is_new;
  });
  // Has to follow the erasing, which may have removed the active file; the next line then picks a
  // new one.
  if (!active_file.empty() && !files.contains(active_file)) active_file.clear();
  if (active_file.empty()) active_file = pick_active_file();
  recompute_modified();
}

std::vector<ScanEntry> scan_folder(const std::string& root) {
  std::vector<ScanEntry> out;
  std::error_code ec;
  fs::path real_root = fs::weakly_canonical(root, ec);
  // An unresolvable root gives an empty list, which looks the same to callers as an empty folder.
  if (ec) return out;
  walk(fs::path(root), real_root, fs::path(root), out);
  return out;
}

}  // namespace brimvale::workspace
