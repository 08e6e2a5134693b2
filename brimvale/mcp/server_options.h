// Settings of the MCP server: port, the page's origin, tool time-outs and body limits.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace brimvale::mcp {

struct ServerOptions {
  int port = 14320;  // 0 = any free port (tests)
  // The origin the desktop window serves the page from; the only origin allowed to post answers.
  std::string page_origin = "app://localhost";
  std::chrono::milliseconds tool_timeout{30'000};       // most tools
  std::chrono::milliseconds long_tool_timeout{60'000};  // import, open, save workspace, save all
  // Large enough for a file at the workspace's size limit as base64 inside JSON.
  std::size_t max_body_bytes = std::size_t{128} << 20;
  std::size_t max_sessions = 128;
  std::size_t max_sessions_per_process = 64;
  std::size_t max_connection_threads = 512;
};

}  // namespace brimvale::mcp
