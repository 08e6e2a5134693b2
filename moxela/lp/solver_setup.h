// The one-time set-up of the GLPK solver program: found in the install folder or on PATH, or
// downloaded and unpacked when (and only when) an address and its SHA-256 digest are configured.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace moxela::lp {

// Where the solver is looked for and where it may come from. The download runs only when both
// the address and the digest are set; by default neither is, so nothing is ever downloaded.
struct InstallerSettings {
  std::string installDir;   // searched first and target of the unpacking
  std::string downloadUrl;  // address of a ZIP archive holding <version>/w64/glpsol or w64/glpsol
  std::string sha256;       // expected digest of that archive, in hex
};

// The defaults: the install folder under the user's data folder, no download.
InstallerSettings DefaultInstallerSettings();

// A path or the error that stopped the step (empty on success).
struct PathOrError {
  std::string path;
  std::string error;
  bool ok() const { return error.empty(); }
};

// The set-up state of one process: not run, then run, whatever the outcome (a failed set-up is
// not tried again). Tests make their own; the solves use processSolverSetup().
class SolverSetup {
 public:
  explicit SolverSetup(InstallerSettings settings) : settings_(std::move(settings)) {}

  // Runs the set-up unless it has run; callers that arrive meanwhile wait for it. On success the
  // solver's folder is put in front of PATH and recorded in GLPK_PATH; on failure the fatal
  // message "Failed to initialize: %v" is logged and the environment stays as it was.
  void ensure();
  bool ran();
  // Settings may be replaced until the set-up has run.
  void configure(InstallerSettings settings);

  // The steps, for the set-up and its tests.
  PathOrError locateOrInstall() const;

 private:
  std::mutex mu_;
  bool ran_ = false;
  InstallerSettings settings_;
};

SolverSetup& processSolverSetup();

}  // namespace moxela::lp
