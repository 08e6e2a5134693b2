// Program lookup on the search path, as Go's exec.LookPath does it on Unix.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/process/child_process.h"
#include "platform/process/errno_text.h"

namespace platform::process {
namespace {

// 0 when path is an executable regular file, otherwise the errno that says why not.
int checkExecutable(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to an executable file is accepted.
  if (::stat(path.c_str(), &st) != 0) return errno;
  // Checked before access, because a directory's search permission would pass as X_OK.
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) return EACCES;
  return 0;
}

std::string quoted(std::string_view name) { return "exec: \"" + std::string(name) + "\": "; }

}  // namespace

LookPathResult lookPath(std::string_view name) {
  std::string n(name);
  if (n.find('/') != std::string::npos) {
    if (int e = checkExecutable(n)) return {"", quoted(name) + "stat " + n + ": " + errnoText(e)};
    return {n, ""};
  }
  if (n.empty()) return {"", quoted(name) + "executable file not found in $PATH"};
  const char* env = std::getenv("PATH");
  std::string_view path = env ? env : "";
  size_t start = 0;
  // The bound is inclusive so that an empty last entry is still visited: for "/bin:" start reaches
  // 5, the size, and the entry becomes ".".
  while (start <= path.size()) {
    size_t colon = path.find(':', start);
    if (colon == std::string_view::npos) colon = path.size();
    std::string dir(path.substr(start, colon - start));
    start = colon + 1;
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + n;
    // The reason for a mismatch is dropped here, so a file without execute permission ends up
    // reported as not found.
    if (checkExecutable(candidate) != 0) continue;
    // The first match decides: one in a relative folder ends the search with an error, even if a
    // later absolute folder holds the program too.
    if (dir[0] != '/') return {"", quoted(name) + "cannot run executable found relative to current directory"};
    return {candidate, ""};
  }
  return {"", quoted(name) + "executable file not found in $PATH"};
}

}  // namespace platform::process
