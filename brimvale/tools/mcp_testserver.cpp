// A backend with its MCP server on a free loopback port, for driving by external MCP clients in tests.
//
// Prints {"port": N} once listening, then every event the backend sends to the page as one JSON
// line {"event": name, "payload": ...}; a test plays the page by posting answers to /mcp/result.
// Ends when standard input closes.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "brimvale/app/app.h"
#include "platform/webview/scripted_dialogs.h"
#include "brimvale/mcp/mcp_server.h"

namespace {

long option(int argc, char** argv, const std::string& name, long fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return std::strtol(argv[i + 1], nullptr, 10);
  }
  return fallback;
}

void write_line(const std::string& line) {
  std::string out = line + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  brimvale::mcp::ServerOptions options;
  options.port = 0;
  options.page_origin = "http://127.0.0.1";
  options.tool_timeout = std::chrono::milliseconds(option(argc, argv, "--timeout-ms", 30'000));
  options.long_tool_timeout = std::chrono::milliseconds(option(argc, argv, "--long-timeout-ms", 60'000));

  platform::webview::ScriptedDialogs dialogs;
  brimvale::App app(dialogs);
  app.set_mcp_options(options);
  app.events().subscribe([](std::string_view name, const nlohmann::json& payload) {
    write_line(nlohmann::json{{"event", name}, {"payload", payload}}.dump(-1, ' ', false,
                                                                          nlohmann::json::error_handler_t::replace));
  });
  app.startup();
  app.dom_ready();
  int port = app.mcp_server()->wait_until_listening(std::chrono::seconds(10));
  if (port < 0) {
    std::fprintf(stderr, "Error: the MCP server is not listening\n");
    return 1;
  }
  write_line(nlohmann::json{{"port", port}}.dump());

  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  app.shutdown();
  return 0;
}
