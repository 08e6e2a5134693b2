// MCPServer: the loopback MCP server of the IDE, its result endpoint and the request-id rendezvous with the page.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "brimvale/mcp/pending_results.h"
#include "brimvale/mcp/program_services.h"
#include "brimvale/mcp/protocol_server.h"
#include "brimvale/mcp/server_options.h"
#include "brimvale/internal/status.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace brimvale::mcp {

inline constexpr std::string_view kImplementationName = "brimvale";
inline constexpr std::string_view kImplementationVersion = "1.0.0";
inline constexpr std::string_view kInstructions =
    "Brimvale MCP Server - AI agent workspace interaction with file operations, code execution, and notebook management";

// Every tool call becomes one event for the page; the page performs it like a user action and
// posts the answer to "/mcp/result", where it reaches the call waiting under its request id.
class MCPServer {
 public:
  MCPServer(ProgramServices program, ServerOptions options);
  ~MCPServer();
  MCPServer(const MCPServer&) = delete;
  MCPServer& operator=(const MCPServer&) = delete;

  // Builds the tools and starts listening on a thread of its own. Fails only when the workspace
  // folder cannot be made absolute; a failure to listen is logged and leaves the server down.
  brimvale::Status start();
  // Ends open streams and waiting calls, stops listening and waits for the server's threads.
  brimvale::Status stop();

  // The bound port once listening, or -1 when listening failed or `timeout` passed first.
  int wait_until_listening(std::chrono::milliseconds timeout) const;

  // The origin allowed to send requests with an Origin header (the page's own).
  void set_page_origin(std::string origin);
  [[nodiscard]] std::string page_origin() const;

  // The secret of this start that the page sends back with every answer (the events carry it
  // as "result_key"): a post without it did not come from the page and is refused.
  [[nodiscard]] const std::string& result_key() const { return result_key_; }
  // What every event to the page carries: "request_id" and "result_key".
  [[nodiscard]] nlohmann::json event_payload(const std::string& request_id) const;

  // One "mcp:ui_action" event carrying `arguments` plus "action", "request_id" and "result_key", then the wait.
  WaitOutcome dispatch_ui_action(std::string_view action, nlohmann::json arguments, std::chrono::milliseconds timeout);
  // Registers a fresh request id, lets `emit` send the event that carries it, then waits.
  template <typename Emit>
  WaitOutcome rendezvous(std::chrono::milliseconds timeout, Emit&& emit) {
    std::string id = pending().new_request_id();
    pending().add(id);
    emit(id);
    return wait_for_execution_result(id, timeout);
  }
  WaitOutcome wait_for_execution_result(const std::string& request_id, std::chrono::milliseconds timeout);
  void deliver_execution_result(std::string_view request_id, std::string result);

  // The HTTP handler of "/mcp/result".
  void handle_mcp_result(const httplib::Request& req, httplib::Response& res);

  [[nodiscard]] const ProgramServices& program() const { return program_; }
  [[nodiscard]] const ServerOptions& options() const { return options_; }
  [[nodiscard]] PendingResults& pending();

 private:
  void register_file_tools(ProtocolServer& server, const std::string& workspace_dir);
  void register_code_execution_tools(ProtocolServer& server, const std::string& workspace_dir);
  void register_workspace_tools(ProtocolServer& server, const std::string& workspace_dir);

  struct State;
  ProgramServices program_;
  ServerOptions options_;
  const std::string result_key_;
  std::shared_ptr<State> state_;
};

}  // namespace brimvale::mcp
