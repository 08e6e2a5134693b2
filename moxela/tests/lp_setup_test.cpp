// Tests of the solver set-up: the install folder's search patterns, PATH, the guarded download
// and unpacking, and the environment changes of a successful set-up.
#include <httplib.h>
#include <sys/stat.h>
#include <zip.h>

#include <thread>

#include "moxela/internal/download.h"
#include "moxela/lp/glpk_install.h"
#include "moxela/lp/solver_setup.h"
#include "moxela/tests/lp_test_support.h"

namespace moxela::lp {
namespace {

using testing::EnvGuard;
using testing::LpTest;
namespace fs = std::filesystem;

// Builds install folders and ZIP archives in a scratch folder and runs the solver set-up against
// them, with downloads served by a loopback HTTP server. PATH is replaced in every test, so a
// solver installed on the machine cannot change a result. The tests of locateOrInstall compare the
// returned path or error text and the files on disk. The tests of ensure look at the environment
// variables and the error buffer, and check that repeated calls on one SolverSetup do the work
// once.
struct Entry {
  std::string name;
  std::string content;  // ignored for folders (names ending in '/')
  mode_t mode;          // with the file-type bits
};

// A ZIP archive of the entries, with their Unix modes.
std::string makeZip(const std::string& path, const std::vector<Entry>& entries) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(za, nullptr);
  for (const auto& e : entries) {
    zip_int64_t i;
    if (e.name.back() == '/') {
      i = zip_dir_add(za, e.name.c_str(), 0);
    } else {
      // The last argument 0 leaves the buffer with the caller. libzip reads it no earlier than
      // zip_close, so the entries must stay alive and unchanged until then.
      zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
      i = zip_file_add(za, e.name.c_str(), src, ZIP_FL_OVERWRITE);
    }
    EXPECT_GE(i, 0) << e.name;
    // The Unix mode belongs in the upper 16 bits of the attributes: S_IFREG | 0755 is 0x81ED and
    // is stored as 0x81ED0000. An entry with S_IFLNK is a symbolic link whose content is its
    // target.
    zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(e.mode) << 16);
  }
  // The archive is written to disk here, so the file can be read back no sooner.
  EXPECT_EQ(zip_close(za), 0);
  return LpTest::readText(path);
}

void touch(const fs::path& p) {
  // An output stream does not create missing folders, so the parent has to exist first.
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "#!/bin/sh\n";
  fs::permissions(p, fs::perms::owner_all);
}

// A loopback server answering one path with the given body (404 elsewhere), counting requests.
class ArchiveServer {
 public:
  explicit ArchiveServer(std::string body) : body_(std::move(body)) {
    server_.Get("/glpk.zip", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content(body_, "application/zip");
    });
    // A download through this address counts as two requests, one here and one for the archive
    // itself.
    server_.Get("/moved.zip", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_redirect("/glpk.zip");
    });
    // The port is bound before the thread starts, so url() has its final port as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server is stopped and so needs its own thread. Waiting
    // for is_running ensures that neither a first request nor stop() in the destructor comes too
    // early.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ArchiveServer() {
    // stop() must precede the join, because it is what makes the listening thread return. The
    // thread must end before the members it uses are destroyed.
    server_.stop();
    thread_.join();
  }
  std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port_) + std::string(path); }
  // The handlers count on the server's threads while the test reads the value, hence the atomic.
  std::atomic<int> requests{0};

 private:
  std::string body_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

std::string sha256Of(const std::string& bytes, const std::string& scratch) {
  // The digest function takes a file path, so the bytes go through a scratch file first.
  LpTest::writeText(scratch, bytes);
  return internal::sha256File(scratch);
}

class SetupTest : public LpTest {
 protected:
  InstallerSettings settings(std::string url = "", std::string digest = "") {
    return InstallerSettings{path("glpk"), std::move(url), std::move(digest)};
  }
  std::string installDir() { return path("glpk"); }
};

TEST_F(SetupTest, InstallFolderPatternsInOrder) {
  EnvGuard noPath("PATH", path("empty-bin"));
  struct Case {
    std::string name;
    std::vector<std::string> programs;  // under the install folder
    std::string want;
  };
  // Among folders that match the same pattern the greatest name as text wins. That puts glpk-9.0
  // before glpk-10.0, because '9' is greater than '1'.
  const Case cases[] = {
      {"direct w64 wins over version folders", {"w64/glpsol", "glpk-5.0/w64/glpsol"}, "w64/glpsol"},
      {"version folders compare as text", {"glpk-4.65/w64/glpsol", "glpk-5.0/w64/glpsol"}, "glpk-5.0/w64/glpsol"},
      {"text order, not version order", {"glpk-9.0/w64/glpsol", "glpk-10.0/w64/glpsol"}, "glpk-9.0/w64/glpsol"},
      {"w64 of any version before w32", {"glpk-5.0/w32/glpsol", "glpk-4.65/w64/glpsol"}, "glpk-4.65/w64/glpsol"},
      {"w32 builds only", {"glpk-4.65/w32/glpsol", "glpk-5.0/w32/glpsol"}, "glpk-5.0/w32/glpsol"},
  };
  for (const auto& c : cases) {
    // Programs of the previous case would otherwise still be found and could win.
    fs::remove_all(installDir());
    for (const auto& p : c.programs) touch(fs::path(installDir()) / p);
    PathOrError got = SolverSetup(settings()).locateOrInstall();
    EXPECT_EQ(got.path, (fs::path(installDir()) / c.want).string()) << c.name;
  }
}

TEST_F(SetupTest, SearchPathWhenTheInstallFolderHasNone) {
  touch(path("bin/glpsol"));
  EnvGuard onPath("PATH", path("empty-bin") + ":" + path("bin"));
  // A download is configured, but its address leads nowhere. The expected path can come back only
  // if PATH is searched before a download is tried.
  PathOrError got = SolverSetup(settings("http://127.0.0.1:1/never", "00")).locateOrInstall();
  EXPECT_EQ(got.path, path("bin/glpsol"));
}

TEST_F(SetupTest, NoDownloadUnlessAddressAndDigestAreConfigured) {
  EnvGuard noPath("PATH", path("empty-bin"));
  ArchiveServer server("unused");
  // The three settings are neither value, the address alone and the digest alone. The request
  // count below shows that the address alone does not reach the server.
  for (auto s : {settings(), settings(server.url("/glpk.zip"), ""), settings("", "ab")}) {
    PathOrError got = SolverSetup(s).locateOrInstall();
    EXPECT_FALSE(got.ok());
    EXPECT_NE(got.error.find("no download address with its SHA-256 digest is configured"), std::string::npos);
  }
  EXPECT_EQ(server.requests, 0);
}

TEST_F(SetupTest, InstallsFromAVerifiedArchive) {
  EnvGuard noPath("PATH", path("empty-bin"));
  // Both builds are packed, so the search after unpacking must again prefer w64. The modes are
  // deliberately too wide, to show which bits survive.
  std::string zip = makeZip(path("a.zip"), {
                                               {"glpk-5.0/", "", S_IFDIR | 0755},
                                               {"glpk-5.0/w32/glpsol", "32", S_IFREG | 0755},
                                               {"glpk-5.0/w64/glpsol", "64", S_IFREG | 04777},
                                               {"glpk-5.0/doc/readme", "doc", S_IFREG | 0666},
                                           });
  ArchiveServer server(zip);
  // Through a redirect, with the digest in upper case.
  std::string digest = sha256Of(zip, path("digest"));
  // The cast matters because toupper is undefined for negative char values.
  for (char& c : digest) c = char(std::toupper((unsigned char)c));
  PathOrError got = SolverSetup(settings(server.url("/moved.zip"), digest)).locateOrInstall();
  ASSERT_TRUE(got.ok()) << got.error;
  EXPECT_EQ(got.path, installDir() + "/glpk-5.0/w64/glpsol");
  EXPECT_EQ(readText(got.path), "64");
  struct stat st {};
  ASSERT_EQ(::stat(got.path.c_str(), &st), 0);
  // The archive asked for 04777. The set-user-id bit and the write bits of group and others are
  // gone, which leaves 0755.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat((installDir() + "/glpk-5.0/doc/readme").c_str(), &st), 0);
  // The mask covers the set-id and sticky bits and the write bits of group and others. The
  // remaining bits of the readme are not checked.
  EXPECT_EQ(st.st_mode & 07022, 0u);
}

TEST_F(SetupTest, RefusedDownloadsAndArchives) {
  EnvGuard noPath("PATH", path("empty-bin"));
  std::string good = makeZip(path("good.zip"), {{"w64/glpsol", "x", S_IFREG | 0755}});
  // Relative to the install folder "glpk", this entry would land at path("outside"), the file
  // whose absence is checked below.
  std::string escaping = makeZip(path("esc.zip"), {{"w64/glpsol", "x", S_IFREG | 0755}, {"../outside", "x", S_IFREG | 0644}});
  std::string linked = makeZip(path("link.zip"), {{"w64/glpsol", "/bin/sh", S_IFLNK | 0777}});
  std::string empty = makeZip(path("none.zip"), {{"w64/other", "x", S_IFREG | 0644}});
  struct Case {
    std::string name, body, urlPath, digest, errorStart;
  };
  const Case cases[] = {
      {"digest mismatch", good, "/glpk.zip", std::string(64, '0'), "failed to download GLPK: SHA-256 digest"},
      {"bad status", good, "/absent.zip", "00", "failed to download GLPK: bad status: 404 Not Found"},
      {"entry climbing out", escaping, "/glpk.zip", "", "failed to unzip GLPK: illegal file path in archive: ../outside"},
      {"symbolic link", linked, "/glpk.zip", "", "failed to unzip GLPK: symbolic link in archive: w64/glpsol"},
      {"no program", empty, "/glpk.zip", "", "failed to find GLPK executable after installation: no glpsol found under"},
  };
  for (const auto& c : cases) {
    fs::remove_all(installDir());
    fs::remove(path("outside"));
    ArchiveServer server(c.body);
    // An empty digest stands for the true digest of the body, so those archives pass the digest
    // check and fail at the later step the case is about.
    std::string digest = c.digest.empty() ? sha256Of(c.body, path("digest")) : c.digest;
    PathOrError got = SolverSetup(settings(server.url(c.urlPath), digest)).locateOrInstall();
    // Only the start is compared, since the messages may go on with text that differs between
    // runs.
    EXPECT_EQ(got.error.substr(0, c.errorStart.size()), c.errorStart) << c.name << ": " << got.error;
    EXPECT_FALSE(fs::exists(path("outside"))) << c.name;
    // On a wrong digest nothing may be unpacked, so not even the install folder exists.
    if (c.name == "digest mismatch") {
      EXPECT_FALSE(fs::exists(installDir())) << c.name;
    }
  }
}

TEST_F(SetupTest, SuccessfulSetupChangesTheEnvironmentOnce) {
  touch(path("bin/glpsol"));
  EnvGuard onPath("PATH", path("bin") + ":/usr/bin");
  EnvGuard glpkPath("GLPK_PATH", "");
  SolverSetup setup(settings());
  EXPECT_FALSE(setup.ran());
  setup.ensure();
  EXPECT_TRUE(setup.ran());
  // The solver's folder is put in front of PATH even though PATH already holds it, so it appears
  // twice. A second ensure must not add a third copy.
  EXPECT_EQ(std::string(std::getenv("PATH")), path("bin") + ":" + path("bin") + ":/usr/bin");
  EXPECT_EQ(std::string(std::getenv("GLPK_PATH")), path("bin"));
  setup.ensure();
  EXPECT_EQ(std::string(std::getenv("PATH")), path("bin") + ":" + path("bin") + ":/usr/bin");
}

TEST_F(SetupTest, FailedSetupIsFatalOnceAndLeavesTheEnvironment) {
  EnvGuard noPath("PATH", path("empty-bin"));
  bool wasDontPanic = Config().GetDontPanicStatus();
  // The failure is logged at the fatal level. With this setting on, the test process carries on
  // and can read the entry from the error buffer.
  Config().SetDontPanic(true);
  SolverSetup setup(settings());
  // Several threads at once: one runs the set-up, the others wait for it and do not repeat it.
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { setup.ensure(); });
  for (auto& t : threads) t.join();
  Config().SetDontPanic(wasDontPanic);
  EXPECT_EQ(std::string(std::getenv("PATH")), path("empty-bin"));
  // Errors reach the buffer through a queue, so it must be drained before the entries are counted.
  internal::waitErrorQueueDrained();
  auto fatal = GetErrorsByLevel(LogLevelFatal);
  // Four threads called ensure, yet one entry is expected, which shows that the failed set-up ran
  // once.
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_EQ(fatal[0].FuncName, "init");
  EXPECT_EQ(fatal[0].Message.rfind("Failed to initialize: glpsol not found in " + installDir(), 0), 0u);
}

}  // namespace
}  // namespace moxela::lp
