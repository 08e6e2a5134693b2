// This file implements the private PostgreSQL server of the tests.
#include "platform/sql/testing/postgres_server.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace platform::sql::testing {

namespace {

// The folder of the server programs (initdb, pg_ctl), newest version first; empty when none.
std::string binDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string best;
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    fs::path bin = e.path() / "bin";
    if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && bin.string() > best) best = bin.string();
  }
  return best;
}

// The server refuses to run as root: run its programs as an unprivileged user then.
std::string asServerUser() { return geteuid() == 0 ? "runuser -u nobody -- " : ""; }

int run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

std::unique_ptr<PostgresServer> PostgresServer::start(std::string& whyNot) {
  std::string bin = binDir();
  if (bin.empty()) {
    whyNot = "PostgreSQL server programs not installed (/usr/lib/postgresql/*/bin)";
    return nullptr;
  }
  char tmpl[] = "/tmp/brimvale-pg-XXXXXX";
  if (!mkdtemp(tmpl)) {
    whyNot = "cannot make a temporary folder";
    return nullptr;
  }
  std::unique_ptr<PostgresServer> server(new PostgresServer(tmpl));
  const std::string& dir = server->dir_;
  if (geteuid() == 0) {
    passwd* pw = getpwnam("nobody");
    if (!pw || chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      whyNot = "cannot hand the server folder to user nobody";
      return nullptr;
    }
  }
  std::string user = asServerUser();
  // The server writes its own log as the server user; our shell writes the programs' output.
  std::string log = dir + "/server.log";
  std::string out = dir + "/programs.out";
  if (run(user + bin + "/initdb -D " + dir + "/data -A trust -U postgres -E UTF8 --no-sync >" + out + " 2>&1") != 0) {
    whyNot = "initdb failed: " + out;
    return nullptr;
  }
  std::string options = "-c listen_addresses='' -k " + dir + " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
  if (run(user + bin + "/pg_ctl -D " + dir + "/data -l " + log + " -w -t 60 -o \"" + options + "\" start >>" + out +
          " 2>&1") != 0) {
    whyNot = "the server did not start: " + log;
    return nullptr;
  }
  return server;
}

PostgresServer::~PostgresServer() {
  std::string bin = binDir();
  if (std::filesystem::exists(dir_ + "/data/postmaster.pid")) {
    run(asServerUser() + bin + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop >/dev/null 2>&1");
  }
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string PostgresServer::dataSourceName() const {
  return "host=" + dir_ + " user=postgres dbname=postgres sslmode=disable";
}

PostgresServer* sharedPostgresServer(std::string& whyNot) {
  struct Shared {
    std::unique_ptr<PostgresServer> server;
    std::string whyNot;
  };
  static Shared shared = [] {
    Shared s;
    s.server = PostgresServer::start(s.whyNot);
    return s;
  }();
  whyNot = shared.whyNot;
  return shared.server.get();
}

}  // namespace platform::sql::testing
