// Preparing the managed environment: the order of uv's commands, progress and failures, and the
// uv installer that runs only when its digest matches the configured one.
#include <httplib.h>

#include <thread>

#include "moxela/internal/download.h"
#include "moxela/tests/lp_test_support.h"
#include "moxela/tests/py_test_support.h"

namespace moxela::testing {
namespace {

using govalue::Value;

// Serves the installer script over loopback HTTP.
class InstallerServer {
 public:
  // The port is bound here, before the serving thread starts, so url() holds the real port as soon
  // as the constructor returns. The handler reads body_ through this from the server's own
  // threads, so the object has to stay where it was built and body_ has to stay unchanged.
  explicit InstallerServer(std::string body) : body_(std::move(body)) {
    server_.Get("/uv-installer.sh", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(body_, "text/x-shellscript");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The wait below matters for the destructor as well: stop() has an effect only on a server
    // that is already running, and without it join() would wait for a listen loop that nobody
    // ends.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() makes listen_after_bind return, which lets join() finish. Destroying a thread that is
  // still joinable would end the whole program.
  ~InstallerServer() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/uv-installer.sh"; }

 private:
  std::string body_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Prepares a fresh environment in its own folder; the process-wide settings come back after.
class PyEnvStep : public ::testing::Test {
 protected:
  // The folder carries the test's name, so tests in one program do not meet each other's files.
  // The uv log is shared by the whole program and is emptied so that call counts start at zero.
  void SetUp() override {
    scratch_ = PyScratch::get().root / ("env-step-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(scratch_);
    PyScratch::get().clearUvLog();
  }
  // The shared install folder is put back before the scratch folder goes, so that a later test in
  // this program does not resolve to a deleted environment.
  void TearDown() override {
    py::ConfigureEnv({PyScratch::get().installDir(), "", ""});
    py::internal::resetEnvForTests();
    fs::remove_all(scratch_);
  }
  std::string dir() const { return (scratch_ / "env").string(); }
  // The reset has to follow the new settings: the folder stays fixed once chosen, and without the
  // reset an earlier choice would still hold. Called with no arguments, this leaves the installer
  // unconfigured.
  void configure(std::string url = "", std::string digest = "") {
    py::ConfigureEnv({dir(), std::move(url), std::move(digest)});
    py::internal::resetEnvForTests();
  }
  fs::path scratch_;
};

// The folder is fixed at first use from the settings, else the environment variable, else the
// folder the process started in; a later change of the working directory never moves it.
TEST_F(PyEnvStep, InstallFolderComesFromSettingsVariableOrStartFolder) {
  // Taken before the working directory changes, because the third case expects a folder under the
  // start folder and not under scratch_.
  const fs::path start = fs::current_path();
  // Runs at the end of the test body, before TearDown deletes scratch_, so the process is not left
  // standing in a removed folder.
  struct Restore {
    fs::path folder;
    ~Restore() {
      ::unsetenv(py::kEnvDirVariable.data());
      fs::current_path(folder);
    }
  } restore{start};
  fs::current_path(scratch_);  // as a run in a workspace folder does

  struct Case {
    const char* name;
    std::string settingsDir, variable, want;
  };
  // The first case sets both sources to different folders, so it shows which one wins; the second
  // leaves only the variable, the third neither.
  const Case cases[] = {
      {"settings win", dir(), (scratch_ / "named").string(), dir()},
      {"the variable", "", (scratch_ / "named").string(), (scratch_ / "named").string()},
      {"start folder", "", "", (start / ".moxela_env" / "py25c_linux_amd64").string()},
  };
  for (const Case& c : cases) {
    if (c.variable.empty()) ::unsetenv(py::kEnvDirVariable.data());
    else ::setenv(py::kEnvDirVariable.data(), c.variable.c_str(), 1);
    py::ConfigureEnv({c.settingsDir, "", ""});
    py::internal::resetEnvForTests();
    EXPECT_EQ(py::InstallDir(), c.want) << c.name;
    ::setenv(py::kEnvDirVariable.data(), "/elsewhere", 1);
    // The variable now names another folder, yet there was no reset in between, so the earlier
    // answer has to come back.
    EXPECT_EQ(py::InstallDir(), c.want) << c.name << ": fixed once chosen";
  }
}

TEST_F(PyEnvStep, FreshEnvironmentThenNothingMore) {
  configure();
  ::testing::internal::CaptureStdout();
  Value e = py::internal::pyEnvInit();
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(e.isNil()) << errText(e);
  auto calls = PyScratch::get().uvCalls();
  ASSERT_EQ(calls.size(), 15u);  // check, init, sync, 12 packages ("json" installs nothing)
  // A log line is the environment's folder, a bar, then uv's arguments.
  EXPECT_EQ(calls[1], dir() + "|init -p ==3.12.* --bare");
  EXPECT_EQ(calls[2], dir() + "|sync");
  EXPECT_EQ(calls[3], dir() + "|pip install requests --python " + dir() + "/.venv/bin/python");
  EXPECT_TRUE(fs::exists(dir() + "/.venv/bin/python"));
  EXPECT_EQ(out.rfind("Installing dependencies with uv...\n", 0), 0u);
  // The total is 13 although only 12 packages reach uv, since "json" counts as prepared too. One
  // of 13 is 7.69 percent, cut to 7, and 50 * 1 / 13 = 3.8 gives three filled places out of 50.
  EXPECT_NE(out.find("\r[===                                               ] 7% (1/13 prepared)"), std::string::npos);
  EXPECT_NE(out.find("\r[==================================================] 100% (13/13 prepared)\n"), std::string::npos);

  PyScratch::get().clearUvLog();
  // Forgets the finished set-up but leaves the files, so the next call has to look at the disk.
  py::internal::resetEnvForTests();
  EXPECT_TRUE(py::internal::pyEnvInit().isNil());
  EXPECT_TRUE(PyScratch::get().uvCalls().empty()) << "an existing interpreter needs no uv";
}

TEST_F(PyEnvStep, FailedPackageStopsTheInstallAndIsNotRetried) {
  configure();
  // A venv whose set-up works but whose packages fail: PATH holds a uv that fails "pip install".
  fs::create_directories(scratch_ / "bin");
  // Only a first argument of "pip" fails, with output and status 4. Other commands pass to the
  // repository's uv through exec, so init and sync still succeed and the failure comes from the
  // package step.
  std::ofstream(scratch_ / "bin" / "uv") << "#!/bin/sh\ncase \"$1\" in pip) echo out-text; exit 4;; esac\nexec "
                                        << BRIMVALE_SOURCE_DIR << "/moxela/tests/data/py/uv \"$@\"\n";
  fs::permissions(scratch_ / "bin" / "uv", fs::perms::owner_all);
  EnvGuard path("PATH", (scratch_ / "bin").string() + ":" + std::getenv("PATH"));
  ::testing::internal::CaptureStdout();
  Value e = py::internal::pyEnvInit();
  std::string out = ::testing::internal::GetCapturedStdout();
  // "requests" is the first package in the order, so it is the one named, and the 4 is the
  // script's exit status.
  EXPECT_EQ(errText(e), "failed to install dependencies: failed to install dependency requests: exit status 4");
  EXPECT_NE(out.find("Stdout: out-text\n"), std::string::npos);
  EXPECT_TRUE(py::internal::pyEnvInit().isNil()) << "a failed set-up is not tried again in the process";
}

TEST_F(PyEnvStep, ReinstallBuildsAFreshEnvironment) {
  configure();
  fs::create_directories(dir());
  // An old file inside the environment: it disappears only if the folder is removed and not merely
  // updated in place.
  std::ofstream(dir() + "/stale") << "x";
  ::testing::internal::CaptureStdout();
  Value e = py::ReinstallPyEnv();
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(e.isNil()) << errText(e);
  EXPECT_FALSE(fs::exists(dir() + "/stale"));
  EXPECT_TRUE(fs::exists(dir() + "/.venv/bin/python"));
  auto calls = PyScratch::get().uvCalls();
  ASSERT_EQ(calls.size(), 14u) << "no uv check: init, sync and 12 packages";
  EXPECT_EQ(calls[0], dir() + "|init -p ==3.12.* --bare");
}

TEST_F(PyEnvStep, UvInstallerRunsOnlyWithTheRightDigest) {
  // The script creates this file when it runs, so its existence tells whether the installer was
  // executed.
  std::string marker = (scratch_ / "installer-ran").string();
  std::string script = "#!/bin/sh\ntouch '" + marker + "'\n";
  InstallerServer server(script);
  std::string digestFile = (scratch_ / "digest-input").string();
  std::ofstream(digestFile) << script;
  // Hashed from a file with the same bytes the server sends, so the digest follows the script if
  // its text changes.
  std::string good = internal::sha256File(digestFile);
  // No uv anywhere on PATH, so the installer is needed.
  fs::create_directories(scratch_ / "nouv");
  EnvGuard path("PATH", (scratch_ / "nouv").string() + ":/usr/bin:/bin");

  struct Case {
    std::string name, url, digest, wantError;
    bool ran;
  };
  // The order matters: the marker is not deleted between cases, so the one that runs the installer
  // has to be last. That script installs no uv, which is why even the right digest ends in an
  // error, one step later at init.
  const Case cases[] = {
      {"not configured", "", "", "failed to ensure uv is installed: uv installer address or its SHA-256 digest is not configured", false},
      {"wrong digest", server.url(), std::string(64, '0'),
       "failed to ensure uv is installed: uv installer checksum mismatch: got " + good + ", want " + std::string(64, '0'), false},
      {"right digest", server.url(), good,
       "failed to setup uv environment: failed to init uv project: exec: \"uv\": executable file not found in $PATH", true},
  };
  for (const auto& c : cases) {
    // configure() also resets the set-up state; without that the second case would not try again
    // after the first one failed.
    configure(c.url, c.digest);
    Value e = py::internal::pyEnvInit();
    EXPECT_EQ(errText(e), c.wantError) << c.name;
    EXPECT_EQ(fs::exists(marker), c.ran) << c.name;
  }
}

}  // namespace
}  // namespace moxela::testing
