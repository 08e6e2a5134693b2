// Helpers shared by the backend tests: scratch folders and small file utilities.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace brimvale::testing {

// A fresh folder under the system temp folder, removed with everything in it at scope end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brimvale-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string str() const { return path_.string(); }
  [[nodiscard]] std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

inline void write_text(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A file of `size` bytes, each byte 'x' (text to the binary test).
inline void write_filled(const std::filesystem::path& p, std::size_t size, char fill = 'x') {
  write_text(p, std::string(size, fill));
}

}  // namespace brimvale::testing

#include "brimvale/workspace/queries.h"
#include "brimvale/workspace/workspace.h"

namespace brimvale::testing {

// Publishes an initialised workspace over `folder` (empty map until the first refresh).
inline std::shared_ptr<workspace::Workspace> use_folder(workspace::WorkspaceHolder& holder, const std::string& folder,
                                                        bool is_temp = false) {
  auto ws = std::make_shared<workspace::Workspace>();
  {
    auto st = ws->edit();
    st->work_dir = folder;
    st->is_temp = is_temp;
    st->initialized = true;
  }
  holder.set(ws);
  return ws;
}

// Fixture state: a workspace over a scratch folder. Write the files into `dir`, then open().
struct FolderWorkspace {
  void open() {
    ws = use_folder(holder, dir.str());
    workspace::list_files(holder);
  }
  workspace::WorkspaceFile entry(const std::string& key) {
    return ws->read()->files.at(key);
  }
  bool has(const std::string& key) {
    return ws->read()->files.contains(key);
  }

  ScratchDir dir;
  workspace::WorkspaceHolder holder;
  std::shared_ptr<workspace::Workspace> ws;
};

inline const workspace::WorkspaceFile* find_entry(const std::vector<workspace::WorkspaceFile>& list,
                                                  const std::string& name) {
  for (const auto& f : list) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

}  // namespace brimvale::testing
