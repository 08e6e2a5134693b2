// This file implements the installer's steps: download, digest, unpacking and program search.
#include "moxela/lp/glpk_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "govalue/methods.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/internal/download.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace moxela::lp::install {
namespace {

namespace fs = std::filesystem;

std::string osError(std::string_view op, std::string_view path, int err) {
  return govalue::errorText(internal::csv::pathError(op, path, err));
}

using internal::csv::FileHandle;
using internal::writeAll;

using ZipArchive = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using ZipFile = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

std::string zipError(zip_t* za) { return zip_strerror(za); }

// The entry's Unix mode, or the mode that an archive without Unix attributes implies.
mode_t entryMode(zip_t* za, zip_uint64_t i, bool isDir) {
  // Unix archives keep the mode in the upper 16 bits: 0x81A40000 shifted right by 16 is octal
  // 0100644, a regular file with rw-r--r--. An upper half of zero counts as no mode.
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX &&
      (attributes >> 16) != 0)
    return mode_t(attributes >> 16);
  return isDir ? (S_IFDIR | 0777) : (S_IFREG | 0666);
}

// Returns "" on success. On failure the partly written target stays on disk. The mode applies only
// when the file is created; an existing one is truncated and keeps its own.
std::string extractFile(zip_t* za, zip_uint64_t i, const fs::path& target, mode_t mode) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return "mkdir " + target.parent_path().string() + ": " + ec.message();
  // Setuid, setgid, sticky and write bits for others never come from an archive.
  FileHandle out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode & 0755));
  if (out.get() < 0) return osError("open", target.string(), errno);
  // Opened after the target and closed when this function returns, so the entry handle never
  // outlives the archive handle owned by unzip.
  ZipFile in(zip_fopen_index(za, i, 0), &zip_fclose);
  if (!in) return zipError(za);
  char buf[65536];
  for (;;) {
    zip_int64_t n = zip_fread(in.get(), buf, sizeof buf);
    if (n < 0) return zip_file_strerror(in.get());
    if (n == 0) break;
    if (!writeAll(out.get(), buf, size_t(n))) return osError("write", target.string(), errno);
  }
  return "";
}

// Compares path text only, so both paths must already be normalised. With root /opt/g,
// /opt/g/w64/x gives "w64/x" and passes, /opt/x gives "../x" and fails, and the root itself gives
// "." and fails.
bool isInside(const fs::path& root, const fs::path& p) {
  auto rel = p.lexically_relative(root);
  return !rel.empty() && *rel.begin() != ".." && *rel.begin() != ".";
}

void walk(const fs::path& dir, std::string& result) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  // An unreadable folder ends the loop through ec and counts as holding just the entries read so
  // far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  // Directory order is unspecified, and a later hit overwrites result, so sorting makes the choice
  // repeatable. Where w32 and w64 siblings both hold the program, w64 wins.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename().string() < b.path().filename().string(); });
  for (const auto& e : entries) {
    // Linked folders are skipped, so the walk can't leave the tree or run in a circle.
    if (!e.is_directory(ec) || e.is_symlink(ec)) continue;
    std::string name = e.path().filename().string();
    if (name == "w64" || name == "w32") {
      fs::path program = e.path() / kProgram;
      if (fs::exists(program, ec)) {
        result = program.string();
        // A folder that holds the program isn't searched deeper; a w64 or w32 folder without it is
        // walked like any other.
        continue;
      }
    }
    walk(e.path(), result);
  }
}

}  // namespace

// Stops at the first bad entry and leaves what was unpacked before it, so a caller that gets an
// error text may find a partly filled folder.
std::string unzip(const std::string& archive, const std::string& target) {
  int err = 0;
  ZipArchive za(zip_open(archive.c_str(), ZIP_RDONLY, &err), &zip_discard);
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string text = "open " + archive + ": " + zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return text;
  }
  fs::path root = fs::path(target).lexically_normal();
  zip_int64_t count = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* rawName = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (!rawName) return zipError(za.get());
    std::string name = rawName;
    // relative_path drops a leading slash, which would otherwise make the join discard root.
    // Normalising folds the dots: under /opt/g, "a/../b" becomes /opt/g/b, while "a/../../x"
    // becomes /opt/x and is refused next.
    fs::path dest = (root / fs::path(name).relative_path()).lexically_normal();
    if (name.empty() || name[0] == '/' || !isInside(root, dest)) return "illegal file path in archive: " + name;
    bool isDir = name.back() == '/';
    mode_t mode = entryMode(za.get(), zip_uint64_t(i), isDir);
    if (S_ISLNK(mode)) return "symbolic link in archive: " + name;
    // Either sign is enough: a trailing slash in the name or a directory type in the stored mode.
    if (isDir || S_ISDIR(mode)) {
      std::error_code ec;
      fs::create_directories(dest, ec);
      if (ec) return "mkdir " + dest.string() + ": " + ec.message();
      continue;
    }
    if (std::string e = extractFile(za.get(), zip_uint64_t(i), dest, mode); !e.empty()) return e;
  }
  return "";
}

PathOrError findGLPKExecutable(const std::string& root) {
  std::string result;
  walk(root, result);
  if (result.empty()) return {"", "no " + std::string(kProgram) + " found under " + root};
  return {result, ""};
}

}  // namespace moxela::lp::install
