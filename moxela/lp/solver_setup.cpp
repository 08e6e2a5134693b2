// This file implements the solver set-up: locating glpsol, installing it when a download is
// configured, and the environment changes that let every solve start it by its bare name.
#include "moxela/lp/solver_setup.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "govalue/methods.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/internal/download.h"
#include "moxela/internal/sort.h"
#include "moxela/logger.h"
#include "moxela/lp/glpk_install.h"
#include "moxela/lp/temp_folder.h"
#include "platform/process/child_process.h"

namespace moxela::lp {
namespace {

namespace fs = std::filesystem;

// Finds the solver program once per SolverSetup and makes it startable by bare name. ensure()
// holds the mutex while locateOrInstall() tries the install folder, then PATH, then the download;
// the first hit wins. The folder of that hit then goes into the process environment. Failures
// travel upwards as text in PathOrError, and ensure() turns them into the fatal log line. New
// settings have to reach configure() before the first ensure(), because later ones are silently
// dropped.
void info(std::string_view format, const std::string& arg) { LogInfo("lp", "init", format, arg); }

// The existing files <dir>/<sub>/glpsol for every sub-folder that matches `versionPrefix*`
// (or exactly `dir/<build>/glpsol` when versionPrefix is empty).
std::vector<std::string> matches(const fs::path& dir, std::string_view versionPrefix, std::string_view build) {
  std::vector<std::string> out;
  std::error_code ec;
  auto consider = [&](const fs::path& p) {
    // The status is that of the entry itself, so a symbolic link counts without being followed. A
    // failed lookup counts as absent instead of throwing.
    if (fs::exists(fs::symlink_status(p, ec))) out.push_back(p.string());
  };
  if (versionPrefix.empty()) {
    consider(dir / build / install::kProgram);
    return out;
  }
  // A missing or unreadable folder sets ec, which ends the loop with the paths gathered so far
  // rather than an exception.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Searching backwards from position 0 can match only at the start: "glpk-5.0" passes,
    // "old-glpk-5.0" does not.
    if (name.rfind(versionPrefix, 0) == 0) consider(it->path() / build / install::kProgram);
  }
  return out;
}

// The greatest path in byte order: glpk-5.0 before glpk-4.65 (and glpk-9.0 before glpk-10.0).
std::string lastInTextOrder(std::vector<std::string> paths) {
  // Negating the comparison sorts in descending order, which puts the greatest path first. The
  // list must not be empty, or front() is undefined; locateOrInstall() skips empty results before
  // calling.
  internal::ParallelSortStableFunc(std::span<std::string>(paths),
                                   [](const std::string& a, const std::string& b) { return -a.compare(b); });
  return paths.front();
}

// A relative XDG_DATA_HOME is ignored. With HOME=/home/u the result is
// /home/u/.local/share/moxela/glpk; an unset or empty HOME is replaced by /tmp.
std::string defaultInstallDir() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return std::string(data) + "/moxela/glpk";
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] ? home : "/tmp") + "/.local/share/moxela/glpk";
}

// A fresh archive file in the temporary folder, so no other user's file is written through.
std::string newArchivePath(std::string& error) {
  std::string pattern = tempFolder() + "/glpk-XXXXXX.zip";
  // The 4 is the length of ".zip", which mkstemps must leave in place after the six X's. It writes
  // the chosen name into pattern, so pattern is the real path from here on.
  int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) {
    error = govalue::errorText(internal::csv::pathError("open", pattern, errno));
    return "";
  }
  ::close(fd);
  return pattern;
}

// Each step runs only if the one before it succeeded, and the error text names the step that
// stopped.
PathOrError downloadAndInstall(const InstallerSettings& s) {
  if (s.downloadUrl.empty() || s.sha256.empty())
    return {"", std::string(install::kProgram) + " not found in " + s.installDir +
                    " nor on PATH, and no download address with its SHA-256 digest is configured"};
  LogInfo("lp", "init", "GLPK not found, installing...");
  std::string error;
  std::string archive = newArchivePath(error);
  if (archive.empty()) return {"", "failed to download GLPK: " + error};
  // Declared once the archive exists, so its destructor deletes the file on every later return,
  // failed or not.
  struct Remove {
    std::string path;
    ~Remove() { ::unlink(path.c_str()); }
  } removeArchive{archive};
  LogDebug("lp", "init", "Downloading GLPK from %s", s.downloadUrl);
  if (std::string e = internal::downloadFile(archive, s.downloadUrl); !e.empty())
    return {"", "failed to download GLPK: " + e};
  std::string digest = internal::sha256File(archive);
  std::string want = s.sha256;
  // Lower-casing lets a digest configured as "AB12" match "ab12". The cast keeps tolower defined
  // for bytes above 127.
  for (char& c : want) c = char(std::tolower((unsigned char)c));
  // The check has to stay ahead of unzip, so that an archive with another digest never reaches the
  // install folder.
  if (digest != want)
    return {"", "failed to download GLPK: SHA-256 digest of the archive is " + digest + ", expected " + want};
  if (std::string e = install::unzip(archive, s.installDir); !e.empty()) return {"", "failed to unzip GLPK: " + e};
  PathOrError found = install::findGLPKExecutable(s.installDir);
  if (!found.ok()) return {"", "failed to find GLPK executable after installation: " + found.error};
  info("GLPK installed successfully at %s", found.path);
  return found;
}

}  // namespace

InstallerSettings DefaultInstallerSettings() { return InstallerSettings{defaultInstallDir(), "", ""}; }

PathOrError SolverSetup::locateOrInstall() const {
  fs::path dir(settings_.installDir);
  // Order is priority: a hit for an earlier pattern ends the search, so glpk-4.65/w64 is chosen
  // over glpk-5.0/w32. Versions compete only within one pattern.
  const std::pair<std::string_view, std::string_view> patterns[] = {{"", "w64"}, {"glpk-", "w64"}, {"glpk-", "w32"}};
  // With an empty install folder the patterns would become relative paths and search the current
  // directory.
  if (!settings_.installDir.empty()) {
    for (auto [versionPrefix, build] : patterns) {
      std::vector<std::string> found = matches(dir, versionPrefix, build);
      if (found.empty()) continue;
      std::string path = lastInTextOrder(std::move(found));
      info("GLPK found at: %s", path);
      return {path, ""};
    }
  }
  platform::process::LookPathResult onPath = platform::process::lookPath(install::kProgram);
  if (onPath.error.empty()) {
    info("GLPK found in PATH: %s", onPath.path);
    return {onPath.path, ""};
  }
  return downloadAndInstall(settings_);
}

void SolverSetup::configure(InstallerSettings settings) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!ran_) settings_ = std::move(settings);
}

// Blocks while ensure() is working, since both take the same mutex.
bool SolverSetup::ran() {
  std::lock_guard<std::mutex> lock(mu_);
  return ran_;
}

void SolverSetup::ensure() {
  // The lock is held through the environment changes: no solve reads PATH before they are done.
  std::lock_guard<std::mutex> lock(mu_);
  if (ran_) return;
  ran_ = true;
  PathOrError found = locateOrInstall();
  if (!found.ok()) {
    LogFatal("lp", "init", "Failed to initialize: %v", found.error);
    return;
  }
  std::string folder = fs::path(found.path).parent_path().string();
  const char* oldPath = std::getenv("PATH");
  // The old value is copied here, before setenv replaces it and may invalidate the pointer from
  // getenv. For /opt/glpk/w64/glpsol and a PATH of /usr/bin the result is /opt/glpk/w64:/usr/bin.
  std::string newPath = folder + ":" + (oldPath ? oldPath : "");
  ::setenv("GLPK_PATH", folder.c_str(), 1);
  ::setenv("PATH", newPath.c_str(), 1);
  LogDebug("lp", "init", "GLPK environment variables set. GLPK_PATH=%s", folder);
}

SolverSetup& processSolverSetup() {
  // Built on the first call, even when threads race for it; XDG_DATA_HOME and HOME are read at
  // that moment.
  static SolverSetup setup(DefaultInstallerSettings());
  return setup;
}

}  // namespace moxela::lp
