// The four run tools: run a Go or Python workspace file, or a piece of Go or Python code, in the page.
#include <unistd.h>

#include <chrono>

#include "brimvale/mcp/mcp_server.h"
#include "brimvale/mcp/tool_support.h"

namespace brimvale::mcp {
namespace {

using nlohmann::json;
using tool_support::Property;

// Makes `path` the active file and reads it the way the page would; the error text on failure.
std::optional<std::string> read_for_run(const ProgramServices& program, const std::string& path, std::string& content) {
  (void)program.methods.call("SetActiveFile", json::array({path}));
  bridge::CallResult read = program.methods.call("GetFileContent", json::array({path}));
  if (!read.ok) return read.error;
  content = read.value.is_string() ? read.value.get<std::string>() : read.value.dump();
  return std::nullopt;
}

// A run that brings no answer in time is no failure for the agent. The run the page started for
// the abandoned call is stopped, so it does not hold the kernel for every later run.
ToolResult run_answer(const ProgramServices& program, std::chrono::steady_clock::time_point dispatched, WaitOutcome outcome,
                      const std::string& dispatched_prefix) {
  if (outcome.ok()) return ToolResult::success(std::move(*outcome.answer));
  program.stop_runs_since(dispatched);
  return ToolResult::success(dispatched_prefix + outcome.error);
}

ToolDefinition file_run_tool(MCPServer& server, std::string name, std::string description, std::string path_description,
                             std::string event) {
  ToolDefinition tool;
  tool.input_schema = tool_support::object_schema({Property{"path", "string", path_description, true}});
  tool.name = name;
  tool.description = std::move(description);
  tool.handler = [&server, name, event](const json& arguments) {
    const std::string path = arguments.at("path").get<std::string>();
    std::string content;
    if (auto error = read_for_run(server.program(), path, content)) return ToolResult::failure("error reading file: " + *error);
    const auto dispatched = std::chrono::steady_clock::now();
    WaitOutcome outcome = server.rendezvous(server.options().tool_timeout, [&](const std::string& id) {
      json payload = server.event_payload(id);
      payload["path"] = path;
      payload["content"] = content;
      server.program().emit(event, payload);
    });
    return run_answer(server.program(), dispatched, std::move(outcome), "Dispatched " + name + " for " + path + " to the frontend (no result): ");
  };
  return tool;
}

}  // namespace

void MCPServer::register_code_execution_tools(ProtocolServer& server, const std::string& workspace_dir) {
  server.add_tool(file_run_tool(*this, "execute_go_file",
                                "Execute a Go file in the workspace using the Brimvale Go interpreter",
                                "Path to the Go file relative to workspace root", "mcp:execute_go_file"));
  server.add_tool(file_run_tool(*this, "execute_python_file", "Execute a Python file in the workspace",
                                "Path to the Python file relative to workspace root", "mcp:execute_python_file"));

  ToolDefinition go_code;
  go_code.name = "execute_go_code";
  go_code.description = "Execute Go code directly without a file";
  go_code.input_schema = tool_support::object_schema({Property{"code", "string", "Go code to execute", true}});
  go_code.handler = [this](const json& arguments) {
    const std::string code = arguments.at("code").get<std::string>();
    const auto dispatched = std::chrono::steady_clock::now();
    WaitOutcome outcome = rendezvous(options_.tool_timeout, [&](const std::string& id) {
      json payload = event_payload(id);
      payload["code"] = code;
      program_.emit("mcp:execute_go_code", payload);
    });
    return run_answer(program_, dispatched, std::move(outcome), "Dispatched execute_go_code to frontend (no result): ");
  };
  server.add_tool(std::move(go_code));

  ToolDefinition python_code;
  python_code.name = "execute_python_code";
  python_code.description = "Execute Python code directly without a file";
  python_code.input_schema = tool_support::object_schema({Property{"code", "string", "Python code to execute", true}});
  const std::string tmp_file = workspace_dir + "/.tmp_mcp_py_" + std::to_string(::getpid()) + ".py";
  python_code.handler = [this, tmp_file](const json& arguments) {
    const std::string code = arguments.at("code").get<std::string>();
    // The page runs the code from a workspace file of its own; "tmp_file" is informational.
    const auto dispatched = std::chrono::steady_clock::now();
    WaitOutcome outcome = rendezvous(options_.tool_timeout, [&](const std::string& id) {
      json payload = event_payload(id);
      payload["tmp_file"] = tmp_file;
      payload["code"] = code;
      program_.emit("mcp:execute_python_code", payload);
    });
    return run_answer(program_, dispatched, std::move(outcome), "Dispatched execute_python_code to frontend (no result): ");
  };
  server.add_tool(std::move(python_code));
}

}  // namespace brimvale::mcp
