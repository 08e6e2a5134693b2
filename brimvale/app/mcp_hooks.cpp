// The MCP server's place in App: started by the start-up hook, stopped by the shutdown hook, and the MCPExecutionResult method.
#include <cstdio>

#include "brimvale/app/app.h"
#include "brimvale/app/method_binding.h"
#include "brimvale/mcp/mcp_server.h"

namespace brimvale {
namespace {

void console(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

void App::set_mcp_options(mcp::ServerOptions options) { mcp_options_ = std::move(options); }

std::shared_ptr<mcp::MCPServer> App::mcp_server() const { return mcp_server_.load(); }

mcp::ProgramServices App::mcp_services() {
  return mcp::ProgramServices{
      .emit = [this](std::string_view name, const nlohmann::json& payload) { emit(name, payload); },
      .workspace = workspace_,
      .methods = methods_,
      .stop_runs_since = [this](std::chrono::steady_clock::time_point since) { runner_.stop(since); },
  };
}

void App::register_mcp_methods() {
  methods_.add("MCPExecutionResult", [this](const bridge::Json& args) {
    std::string request_id = binding::text_arg(args, 0);
    std::string result = binding::text_arg(args, 1);
    if (auto server = mcp_server_.load()) server->deliver_execution_result(request_id, std::move(result));
    return bridge::CallResult::success();
  });
}

void App::start_mcp_server() {
  // There is no restart: a second start-up keeps the server it has, running or not.
  if (mcp_server_.load()) return;
  auto server = std::make_shared<mcp::MCPServer>(mcp_services(), mcp_options_);
  mcp_server_.store(server);
  if (auto started = server->start(); !started) console("Failed to start MCP server: " + started.error() + "\n");
}

void App::stop_mcp_server() {
  auto server = mcp_server_.load();
  if (!server) return;
  if (auto stopped = server->stop(); !stopped) console("Error stopping MCP server: " + stopped.error() + "\n");
}

}  // namespace brimvale
