// The MCP protocol core: JSON-RPC 2.0 requests (initialize, ping, tools/list, tools/call) over registered tools.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "brimvale/mcp/schema_check.h"

namespace brimvale::mcp {

using Json = nlohmann::json;

// What a tool hands back: one text item, marked as an error or not.
struct ToolResult {
  std::string text;
  bool is_error = false;

  static ToolResult success(std::string t) { return {std::move(t), false}; }
  static ToolResult failure(std::string t) { return {std::move(t), true}; }
};

// Receives the call's arguments, already checked against the tool's input schema.
using ToolHandler = std::function<ToolResult(const Json& arguments)>;

struct ToolDefinition {
  std::string name;
  std::string description;
  Json input_schema;
  ToolHandler handler;
};

struct Implementation {
  std::string name;
  std::string version;
};

// JSON-RPC error codes the server answers with.
namespace rpc_error {
inline constexpr int parse_error = -32700;
inline constexpr int invalid_request = -32600;
inline constexpr int method_not_found = -32601;
inline constexpr int invalid_params = -32602;
inline constexpr int internal_error = -32603;
}  // namespace rpc_error

// Tools are added before serving starts; afterwards the object is only read, from any thread.
class ProtocolServer {
 public:
  ProtocolServer(Implementation implementation, std::string instructions);

  // Adds a tool after the ones already there; its schema is compiled now (throws when invalid).
  void add_tool(ToolDefinition tool);

  // Answers one decoded JSON-RPC message. Requests get a response; notifications and the
  // client's own responses get nothing. "tools/call" runs the tool on the calling thread.
  [[nodiscard]] std::optional<Json> handle(const Json& message) const;

  // The response to a body that was not JSON at all.
  [[nodiscard]] static Json parse_error_response();
  // The response to a body nested deeper than the server reads.
  [[nodiscard]] static Json too_deep_response();

  // True for a request that may block for long (a tool call): the transport runs it on its own thread.
  [[nodiscard]] static bool is_long_request(const Json& message);

  [[nodiscard]] Json tool_list() const;
  [[nodiscard]] const Implementation& implementation() const { return implementation_; }

  // Protocol revisions this server speaks, newest first.
  static const std::vector<std::string>& protocol_versions();

 private:
  struct RegisteredTool {
    ToolDefinition definition;
    SchemaCheck schema;
  };

  [[nodiscard]] Json initialize(const Json& params) const;
  [[nodiscard]] Json call_tool(const Json& id, const Json& params) const;

  Implementation implementation_;
  std::string instructions_;
  std::vector<RegisteredTool> tools_;                     // in registration order
  std::map<std::string, std::size_t, std::less<>> by_name_;  // index into tools_
};

// JSON-RPC envelopes.
Json rpc_result(const Json& id, Json result);
Json rpc_error_response(const Json& id, int code, std::string_view message);

}  // namespace brimvale::mcp
