// What the MCP server needs of the program: handed in at construction, so the server never sees
// the program object itself.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "brimvale/bridge/method_registry.h"
#include "brimvale/workspace/workspace.h"

namespace brimvale::mcp {

struct ProgramServices {
  // Sends an event to the page (nothing happens before the program has started).
  std::function<void(std::string_view name, const nlohmann::json& payload)> emit;
  // The workspace the tools work in; before one exists the process's folder stands in.
  workspace::WorkspaceHolder& workspace;
  // The page's own calls, made the way the page makes them.
  const bridge::MethodRegistry& methods;
  // Stops the file runs started at or after the moment (a run tool whose call was abandoned).
  std::function<void(std::chrono::steady_clock::time_point since)> stop_runs_since;
};

}  // namespace brimvale::mcp
