// The MCP protocol core: JSON-RPC 2.0 dispatch, the initialize handshake, the tool list and tool calls.
#include "brimvale/mcp/protocol_server.h"

#include <exception>
#include <stdexcept>

namespace brimvale::mcp {
namespace {

// Turns one decoded JSON-RPC message into its response, or into nothing when none is due. The
// message passes envelope, method, id and params checks in that order before it is dispatched by
// method name; a tool call then goes through name lookup, schema check and handler. Tools sit in a
// vector that keeps their order for listing, with a map from name to index beside it. Registration
// changes both, while handling only reads them, so tools must be added before messages are
// handled.
bool valid_id(const Json& id) { return id.is_string() || id.is_number_integer() || id.is_number_unsigned(); }

Json text_content(std::string_view text) { return Json::array({Json{{"type", "text"}, {"text", text}}}); }

}  // namespace

Json rpc_result(const Json& id, Json result) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

Json rpc_error_response(const Json& id, int code, std::string_view message) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", Json{{"code", code}, {"message", message}}}};
}

const std::vector<std::string>& ProtocolServer::protocol_versions() {
  static const std::vector<std::string> versions = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
  return versions;
}

ProtocolServer::ProtocolServer(Implementation implementation, std::string instructions)
    : implementation_(std::move(implementation)), instructions_(std::move(instructions)) {}

void ProtocolServer::add_tool(ToolDefinition tool) {
  if (by_name_.count(tool.name) != 0) throw std::invalid_argument("tool registered twice: " + tool.name);
  // Compiled before either container changes, so a schema that throws leaves nothing half
  // registered.
  SchemaCheck schema(tool.input_schema);
  // The size before the push is the new tool's index: 0 for the first, 1 for the second. An index
  // stays valid when the vector reallocates.
  by_name_.emplace(tool.name, tools_.size());
  tools_.push_back(RegisteredTool{std::move(tool), std::move(schema)});
}

Json ProtocolServer::parse_error_response() { return rpc_error_response(nullptr, rpc_error::parse_error, "parse error"); }

Json ProtocolServer::too_deep_response() {
  return rpc_error_response(nullptr, rpc_error::parse_error, "parse error: JSON nested more than 512 levels deep");
}

bool ProtocolServer::is_long_request(const Json& message) {
  // Without an id the message is a notification, which handle() drops without running the tool, so
  // it needs no thread.
  return message.is_object() && message.contains("id") && message.value("method", Json()) == "tools/call";
}

std::optional<Json> ProtocolServer::handle(const Json& message) const {
  // The object test must come first, because value() throws on other JSON types. A batch array
  // therefore ends here, answered with a null id.
  if (!message.is_object() || message.value("jsonrpc", Json()) != "2.0") {
    return rpc_error_response(message.is_object() && message.contains("id") ? message["id"] : Json(),
                              rpc_error::invalid_request, "invalid request: expected a JSON-RPC 2.0 object");
  }
  auto method_it = message.find("method");
  if (method_it == message.end()) return std::nullopt;  // the client's response to us: nothing to answer
  if (!method_it->is_string()) {
    return rpc_error_response(message.value("id", Json()), rpc_error::invalid_request, "invalid request: method is not text");
  }
  const std::string& method = method_it->get_ref<const std::string&>();
  auto id_it = message.find("id");
  // Returns before dispatch, so even a tools/call without an id runs nothing.
  if (id_it == message.end()) return std::nullopt;  // notifications (initialized, cancelled, ...) need no answer
  const Json& id = *id_it;
  // An id such as 1.5, true or null is not echoed; the error carries a null id instead.
  if (!valid_id(id)) return rpc_error_response(nullptr, rpc_error::invalid_request, "invalid request: bad id");

  // The default covers only a missing member: an explicit null stays null and is refused below.
  Json params = message.value("params", Json::object());
  if (!params.is_object()) return rpc_error_response(id, rpc_error::invalid_params, "params must be an object");

  if (method == "initialize") return rpc_result(id, initialize(params));
  if (method == "ping") return rpc_result(id, Json::object());
  if (method == "tools/list") return rpc_result(id, tool_list());
  if (method == "tools/call") return call_tool(id, params);
  return rpc_error_response(id, rpc_error::method_not_found, "method not found: " + method);
}

Json ProtocolServer::initialize(const Json& params) const {
  const auto& versions = protocol_versions();
  // Starts from the newest revision and changes only on an exact match: a request for 2025-03-26
  // gets it back, while an unknown, missing or non-text version gets 2025-11-25.
  std::string version = versions.front();
  if (auto asked = params.find("protocolVersion"); asked != params.end() && asked->is_string()) {
    for (const auto& v : versions) {
      if (v == asked->get_ref<const std::string&>()) version = v;
    }
  }
  return Json{{"protocolVersion", version},
              {"capabilities", Json{{"tools", Json{{"listChanged", false}}}}},
              {"serverInfo", Json{{"name", implementation_.name}, {"version", implementation_.version}}},
              {"instructions", instructions_}};
}

Json ProtocolServer::tool_list() const {
  Json tools = Json::array();
  for (const auto& t : tools_) {
    tools.push_back(Json{{"name", t.definition.name},
                         {"description", t.definition.description},
                         {"inputSchema", t.definition.input_schema}});
  }
  return Json{{"tools", std::move(tools)}};
}

Json ProtocolServer::call_tool(const Json& id, const Json& params) const {
  auto name_it = params.find("name");
  if (name_it == params.end() || !name_it->is_string()) {
    return rpc_error_response(id, rpc_error::invalid_params, "tool name missing");
  }
  const std::string& name = name_it->get_ref<const std::string&>();
  auto found = by_name_.find(name);
  if (found == by_name_.end()) return rpc_error_response(id, rpc_error::invalid_params, "unknown tool: " + name);
  const RegisteredTool& tool = tools_[found->second];

  Json arguments = params.value("arguments", Json::object());
  // An explicit null counts as no arguments, so a schema that expects an object sees an empty one.
  if (arguments.is_null()) arguments = Json::object();
  if (auto wrong = tool.schema.violation(arguments)) {
    return rpc_error_response(id, rpc_error::invalid_params, "invalid arguments for tool " + name + ": " + *wrong);
  }
  ToolResult result;
  try {
    result = tool.definition.handler(arguments);
  } catch (const std::exception& e) {
    // An exception becomes a JSON-RPC error, whereas a failure the tool itself returns is a normal
    // result marked with isError.
    return rpc_error_response(id, rpc_error::internal_error, std::string("tool failed: ") + e.what());
  }
  Json body{{"content", text_content(result.text)}};
  if (result.is_error) body["isError"] = true;
  return rpc_result(id, std::move(body));
}

}  // namespace brimvale::mcp
