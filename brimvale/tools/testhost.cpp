// The loopback test host: the real backend behind 127.0.0.1 HTTP for browser tests of the page.
#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "brimvale/kernel/kernel_main.h"
#include "brimvale/runner/go_evaluator.h"
#include "brimvale/app/app.h"
#include "brimvale/app/interpreter_hooks.h"
#include "brimvale/mcp/mcp_server.h"
#include "platform/webview/scripted_dialogs.h"
#include "brimvale/testhost/loopback_server.h"

namespace {

int stop_pipe[2] = {-1, -1};

// Only wakes the main thread; the shutdown itself runs there.
extern "C" void on_stop_signal(int) {
  char byte = 1;
  (void)!::write(stop_pipe[1], &byte, 1);
}

// The value of `--name N` or `--name=N` as a port: `fallback` when absent, -1 when malformed.
int port_option(int argc, char** argv, const std::string& name, int fallback) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    if (arg == name && i + 1 < argc) {
      value = argv[++i];
    } else if (arg.rfind(name + "=", 0) == 0) {
      value = arg.substr(name.size() + 1);
    } else {
      continue;
    }
    char* end = nullptr;
    long port = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || *end != '\0' || port < 0 || port > 65535) return -1;
    return static_cast<int>(port);
  }
  return fallback;
}

// How long a stop waits for calls still running (a script in an endless loop never returns).
constexpr std::chrono::seconds kStopGrace{3};

}  // namespace

int main(int argc, char** argv) {
  if (brimvale::kernel::is_kernel_invocation(argc, argv)) return brimvale::kernel::serve(brimvale::runner::make_go_evaluator);
  const int port = port_option(argc, argv, "--port", 0);
  // Any free port unless asked: test hosts run side by side and must not take the desktop's port.
  const int mcp_port = port_option(argc, argv, "--mcp-port", 0);
  if (port < 0 || mcp_port < 0) {
    std::fprintf(stderr, "usage: brimvale-testhost [--port N] [--mcp-port N]\n");
    return 2;
  }
  // A handler rather than a blocked signal mask: child processes of scripts must not inherit
  // blocked signals.
  if (::pipe2(stop_pipe, O_CLOEXEC) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  platform::webview::ScriptedDialogs dialogs;
  brimvale::InterpreterHooks hooks = brimvale::go_interpreter_hooks();
  hooks.kernel_program = brimvale::kernel::this_program();  // runs happen in kernels of this program
  brimvale::App app(dialogs, std::move(hooks));
  brimvale::testhost::LoopbackServer server(app, dialogs);
  brimvale::mcp::ServerOptions mcp_options;
  mcp_options.port = mcp_port;
  app.set_mcp_options(mcp_options);
  app.startup();
  app.dom_ready();
  int bound = server.start(port);
  if (bound < 0) {
    std::fprintf(stderr, "Error: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  // The page is served from this host, so its answers to the MCP server come from this origin.
  if (auto mcp = app.mcp_server()) {
    mcp->set_page_origin("http://127.0.0.1:" + std::to_string(bound));
    const int mcp_bound = mcp->wait_until_listening(std::chrono::seconds(10));
    if (mcp_bound > 0) std::printf("mcp port %d\n", mcp_bound);
  }
  std::printf("listening on http://127.0.0.1:%d\n", bound);
  std::fflush(stdout);

  char byte = 0;
  while (::read(stop_pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  // A stop request is honoured even while a run goes on: the temporary workspace is removed
  // either way, and calls that are still stuck after the grace period end with the process.
  const bool calls_finished = server.stop(kStopGrace);
  app.shutdown();
  if (!calls_finished) {
    std::fflush(stdout);
    std::_Exit(0);
  }
  return 0;
}
