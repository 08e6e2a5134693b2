// The managed environment: prepared on first use (uv checked or installed from a verified
// script, the uv project created, the default packages installed) and rebuilt on request.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "moxela/logger.h"
#include "moxela/internal/download.h"
#include "moxela/py/const.h"
#include "moxela/py/internal.h"
#include "moxela/py/py.h"

namespace moxela::py {
namespace {

namespace fs = std::filesystem;
using govalue::fmt::errorf;

// The folder the process started in, read while the program loads: runs switch the working
// directory later (a kernel moves into the workspace), and the environment must not follow.
const std::string kStartFolder = [] {
  // The error_code form does not throw; an exception here, while the program loads, would end the
  // process. A failure gives an empty string, which installDirLocked takes as having no default
  // folder.
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}();

// The one state of the process, read and written only with mu held. The mutex is not recursive, so
// code that runs under it must not call InstallDir, InterpreterPath, ConfigureEnv or runUv, each
// of which would lock it again. The set-up steps therefore get the folder as an argument and use
// runIn.
struct EnvState {
  std::mutex mu;  // held through preparation and rebuild
  EnvSettings settings;
  std::string installDir;  // fixed at first use
  // Means that preparation was started or found unnecessary, not that it succeeded.
  bool initialised = false;
};

EnvState& env() {
  static EnvState s;
  return s;
}

// Fixes the install folder on first use: the settings, else the folder named by the environment
// variable, else the default under the start folder.
const std::string& installDirLocked(EnvState& s) {
  // An empty string means that no folder is fixed yet. If no source gives one, it stays empty and
  // the next call looks again.
  if (s.installDir.empty()) {
    const char* named = std::getenv(kEnvDirVariable.data());
    if (!s.settings.installDir.empty()) {
      s.installDir = s.settings.installDir;
    } else if (named != nullptr && *named != '\0') {
      // A variable that is set but empty counts as unset.
      s.installDir = named;
    } else if (!kStartFolder.empty()) {
      // A start folder of /srv/app gives /srv/app/.moxela_env/py25c_linux_amd64.
      s.installDir = (fs::path(kStartFolder) / kEnvFolder / kEnvName).string();
    }
  }
  return s.installDir;
}

// The presence of this file is what the set-up steps take as the sign that the environment exists.
std::string interpreterOf(const std::string& dir) { return (fs::path(dir) / ".venv" / "bin" / "python").string(); }

// stat follows links, so an interpreter link whose target is gone counts as missing, as does a
// path that cannot be examined.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

Value osError(std::string_view op, const std::string& path, const std::error_code& ec) {
  return govalue::errors::New(std::string(op) + " " + path + ": " + platform::process::lowerFirst(ec.message()));
}

// Takes its folder from the caller and touches no shared state, so it can run while the
// environment lock is held. An empty dir leaves the working directory unset.
platform::process::Outcome runIn(const std::string& dir, std::string program, std::vector<std::string> args,
                                 bool inheritOutput) {
  platform::process::Command c;
  c.program = std::move(program);
  c.args = std::move(args);
  if (!dir.empty()) c.workingDirectory = dir;
  c.inheritOutput = inheritOutput;
  return platform::process::run(c);
}

// A failed "uv --version", whatever the cause, is taken as uv being absent. The installer is then
// downloaded, hashed and compared before the shell runs it; a mismatch returns before anything is
// executed.
Value ensureUvInstalled(const EnvSettings& settings) {
  if (runIn("", "uv", {"--version"}, false).ok()) {
    LogDebug("py", "init", "uv is already installed");
    return Value();
  }
  LogInfo("py", "init", "uv not found, installing uv...");
  if (settings.uvInstallerUrl.empty() || settings.uvInstallerSha256.empty())
    return govalue::errors::New("uv installer address or its SHA-256 digest is not configured");
  std::string dirPattern = (fs::temp_directory_path() / "moxela-uv-install-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer that ends
  // in a zero byte.
  std::vector<char> buf(dirPattern.begin(), dirPattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) return govalue::errors::New("mkdtemp: " + platform::process::errnoText(errno));
  std::string folder = buf.data();
  std::string script = folder + "/uv-installer.sh";
  // Removes the temporary folder and the script on each return below, whether the installation
  // worked or not. Errors while removing are ignored.
  struct Cleanup {
    std::string folder;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } cleanup{folder};
  if (std::string e = moxela::internal::downloadFile(script, settings.uvInstallerUrl); !e.empty())
    return govalue::errors::New(e);
  std::string digest = moxela::internal::sha256File(script);
  std::string want = settings.uvInstallerSha256;
  // Lets the configured digest be written in upper-case hex. The cast matters because tolower is
  // undefined for negative char values.
  for (char& c : want) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (digest != want)
    return errorf("uv installer checksum mismatch: got %s, want %s", digest, want);
  auto outcome = runIn("", "/bin/sh", {script}, false);
  if (!outcome.ok()) return internal::processError(outcome);
  return Value();
}

Value prepareInstallDir(const std::string& dir) {
  std::error_code ec;
  if (!fs::exists(dir, ec) && !ec) {
    fs::create_directories(dir, ec);
    if (ec) return errorf("failed to create directory %s: %w", dir, osError("mkdir", dir, ec));
  }
  return Value();
}

// Deletes everything under dir, so the configured folder must hold nothing but this environment. A
// folder that does not exist is no error for remove_all.
Value recreate(const std::string& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec) return errorf("failed to remove install directory: %w", osError("unlinkat", dir, ec));
  fs::create_directories(dir, ec);
  if (ec) return errorf("failed to recreate install directory: %w", osError("mkdir", dir, ec));
  return Value();
}

Value setupUvEnvironment(const std::string& dir) {
  if (exists(interpreterOf(dir))) {
    LogDebug("py", "init", "Virtual environment already exists!");
    return Value();
  }
  // Without an interpreter the folder may hold a half-made project, and uv init refuses a folder
  // that already has one, so the set-up starts from an empty folder.
  if (Value e = recreate(dir); !e.isNil()) return e;
  // The version argument becomes "==3.12.*". init must come before sync: it writes the project
  // file from which sync creates .venv.
  auto init = runIn(dir, "uv", {"init", "-p", "==" + std::string(kPythonVersion), "--bare"}, false);
  if (!init.ok()) return errorf("failed to init uv project: %w", internal::processError(init));
  auto sync = runIn(dir, "uv", {"sync"}, false);
  if (!sync.ok()) return errorf("failed to sync uv project: %w", internal::processError(sync));
  return Value();
}

// Redraws one line by starting with a carriage return, and flushes because no newline follows.
// total must not be zero. For 4 of 13, filled is 200 / 13 = 15 and percent is 400 / 13 = 30, both
// rounded down. Capping count at total keeps 50 - filled from wrapping below zero.
void showProgress(size_t count, size_t total) {
  count = std::min(count, total);
  size_t filled = count * 50 / total, percent = count * 100 / total;
  std::string line = "\r[" + std::string(filled, '=') + std::string(50 - filled, ' ') + "] " +
                     std::to_string(percent) + "% (" + std::to_string(count) + "/" + std::to_string(total) +
                     " prepared)";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// Installs the packages one at a time and stops at the first failure, leaving the earlier ones
// installed. Rows without a package still count as progress, so the bar ends at 13/13.
Value installDependenciesUv(const std::string& dir) {
  std::fputs("Installing dependencies with uv...\n", stdout);
  std::string python = interpreterOf(dir);
  size_t count = 0;
  for (const auto& row : kDefaultImports) {
    if (!row.package.empty()) {
      // --python names the interpreter in this folder, so the packages go there and not into
      // another environment that uv might find.
      auto outcome = runIn(dir, "uv", {"pip", "install", std::string(row.package), "--python", python}, false);
      if (!outcome.ok()) {
        // Both streams arrive together on one pipe; they are shown as the standard output.
        std::string text = "Stdout: " + outcome.output + "Stderr: ";
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return errorf("failed to install dependency %s: %w", std::string(row.package), internal::processError(outcome));
      }
    }
    showProgress(++count, kDefaultImports.size());
  }
  std::fputs("\n", stdout);
  std::fflush(stdout);
  return Value();
}

}  // namespace

namespace internal {

Value processError(const platform::process::Outcome& outcome) { return govalue::errors::New(outcome.errorText()); }

// InstallDir takes the environment lock and releases it before the command starts, so this must
// not be called with the lock held, and the command itself runs without it.
platform::process::Outcome runUv(std::vector<std::string> args, UvOutput output) {
  platform::process::Command c;
  c.program = "uv";
  c.args = std::move(args);
  c.workingDirectory = InstallDir();
  c.inheritOutput = output == UvOutput::Inherited;
  c.inheritErrors = true;
  return platform::process::run(c);
}

// The result server is started on each call, before the lock and whatever the state of the
// environment. Preparation runs under the lock, so simultaneous callers wait and then return at
// the initialised check. Only the caller that ran a failed set-up gets its error; later calls
// return nil.
Value pyEnvInit() {
  startServerOnce();
  EnvState& s = env();
  std::lock_guard lock(s.mu);
  if (s.initialised) return Value();
  const std::string& dir = installDirLocked(s);
  s.initialised = true;  // a failed set-up is not tried again in this process
  // An interpreter from an earlier process is enough; the packages are not checked.
  if (exists(interpreterOf(dir))) {
    LogDebug("py", "init", "Virtual environment already exists, skipping initialization!");
    return Value();
  }
  LogInfo("py", "init", "Preparing Python environment with uv...");
  // uv comes first because the later steps run it.
  if (Value e = ensureUvInstalled(s.settings); !e.isNil()) return errorf("failed to ensure uv is installed: %w", e);
  if (Value e = prepareInstallDir(dir); !e.isNil()) return errorf("failed to prepare install directory: %w", e);
  if (Value e = setupUvEnvironment(dir); !e.isNil()) return errorf("failed to setup uv environment: %w", e);
  if (Value e = installDependenciesUv(dir); !e.isNil()) return errorf("failed to install dependencies: %w", e);
  LogInfo("py", "init", "Dependencies installed successfully!");
  return Value();
}

// The settings stay in place; only the folder and the flag are cleared.
void resetEnvForTests() {
  std::lock_guard lock(env().mu);
  env().installDir.clear();
  env().initialised = false;
}

}  // namespace internal

// A new install folder has no effect once the folder has been fixed. The call waits while a
// preparation or rebuild is running.
void ConfigureEnv(EnvSettings settings) {
  std::lock_guard lock(env().mu);
  env().settings = std::move(settings);
}

// Returns a copy, since the stored string may be used only under the lock. It also fixes the
// folder if nothing has done so yet.
std::string InstallDir() {
  std::lock_guard lock(env().mu);
  return installDirLocked(env());
}

std::string InterpreterPath() { return interpreterOf(InstallDir()); }

// Emptying the folder first removes the interpreter, so setupUvEnvironment does not take its early
// return. uv itself must already be installed, as it is not checked here.
Value ReinstallPyEnv() {
  EnvState& s = env();
  std::lock_guard lock(s.mu);
  LogInfo("py", "reinstall", "Reinstalling Python environment...");
  const std::string& dir = installDirLocked(s);
  if (Value e = recreate(dir); !e.isNil()) return e;
  // Cleared once the old environment is gone, so if the set-up fails before there is a new
  // interpreter, the next pyEnvInit prepares again.
  s.initialised = false;
  if (Value e = setupUvEnvironment(dir); !e.isNil()) return errorf("failed to setup uv environment: %w", e);
  if (Value e = installDependenciesUv(dir); !e.isNil()) return errorf("failed to install dependencies: %w", e);
  LogInfo("py", "reinstall", "Python environment reinstalled successfully!");
  return Value();
}

}  // namespace moxela::py
