// Opening an address with the system's handler for it, from a call thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/webview/tests/gui_support.h"
#include "platform/webview/window.h"

namespace platform::webview {
namespace {

namespace fs = std::filesystem;

// Checks that open_url hands an address unchanged to the handler registered for its scheme, and
// that an unknown scheme comes back as an error. A child process builds a private handler
// registry, runs a window and calls open_url from a second thread. The handler script writes its
// argument to a file; the child prints that file to stderr, where the parent matches it. The
// registry must be in place before anything in the process looks up a handler.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Registers a handler for the "brimvaletest" scheme that writes the address it gets to a file.
void install_scheme_handler(const fs::path& home) {
  fs::create_directories(home / "data/applications");
  fs::create_directories(home / "config");
  const fs::path handler = home / "handler.sh";
  // The script writes to a temporary name and then renames it, so opened.txt never appears half
  // written to the loop that polls for it.
  std::ofstream(handler) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << (home / "opened.tmp").string() << "\"\nmv \""
                         << (home / "opened.tmp").string() << "\" \"" << (home / "opened.txt").string() << "\"\n";
  fs::permissions(handler, fs::perms::owner_all);
  std::ofstream(home / "data/applications/brimvaletest.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test handler\nExec=" << handler.string()
      << " %u\nMimeType=x-scheme-handler/brimvaletest;\nNoDisplay=true\n";
  std::ofstream(home / "config/mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/brimvaletest=brimvaletest.desktop\n";
  // Both the user and the system search paths point into the test folder, so handlers installed on
  // the machine do not take part in the lookup.
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_DATA_DIRS", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (home / "config").c_str(), 1);
}

// Runs in a child process: the handler registry is read once per process.
int open_and_report(const fs::path& home, const std::string& url) {
  install_scheme_handler(home);
  Window window({.title = "open url", .start_url = "app://localhost/"});
  window.serve([](std::string_view) { return SchemeResponse{200, "text/html", "<p>x</p>", {}}; });
  std::optional<Error> known_failure, unknown_failure;
  std::thread caller;
  window.set_hooks({.on_dom_ready = [&](Window& w) {
    if (caller.joinable()) return;
    caller = std::thread([&] {
      // Both calls run off the loop thread while the loop is live, and their results are read only
      // after the join below.
      known_failure = w.open_url(url);
      unknown_failure = w.open_url("nosuchscheme-brimvale:whatever");
      w.close();
    });
  }});
  // Each failure has its own exit code, so the parent's report tells which step went wrong: 10 for
  // the run, 11 for the known scheme, 12 for the unknown one.
  if (window.run()) return 10;
  caller.join();
  if (known_failure) {
    std::fprintf(stderr, "open failed: %s\n", known_failure->message.c_str());
    return 11;
  }
  if (!unknown_failure) return 12;  // a failure must be reported, not swallowed
  // The handler is a separate process that may finish after open_url returns, so wait up to 100
  // times 100 ms, about ten seconds. If the file never comes, the text printed is empty and the
  // parent's match fails.
  for (int wait = 0; wait < 100 && !fs::exists(home / "opened.txt"); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "opened: %s\n", read_file(home / "opened.txt").c_str());
  return 0;
}

TEST(WindowOpenUrlDeathTest, TheSystemHandlerGetsTheAddressAsGiven) {
  if (!testing::display_available()) GTEST_SKIP() << "no display";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path home = fs::path(::testing::TempDir()) / ("open-url-" + std::to_string(::getpid()));
  fs::remove_all(home);
  // The '&' and "$(...)" would be acted on by a shell, so an unchanged result shows that none
  // interpreted the address. The pattern below escapes '?', '$' and the parentheses because it is
  // a regular expression.
  const std::string url = "brimvaletest://host/path?a=1&b=$(touch x)#frag";
  EXPECT_EXIT(std::exit(open_and_report(home, url)), ::testing::ExitedWithCode(0),
              "opened: brimvaletest://host/path\\?a=1&b=\\$\\(touch x\\)#frag");
  EXPECT_FALSE(fs::exists(home / "x")) << "the address was run as a command";
  fs::remove_all(home);
}

}  // namespace
}  // namespace platform::webview
