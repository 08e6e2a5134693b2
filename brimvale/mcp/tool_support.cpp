// Shared pieces of the tool definitions: input schemas, argument copies and the page round trip.
#include "brimvale/mcp/tool_support.h"

#include <vector>

namespace brimvale::mcp::tool_support {

nlohmann::json object_schema(std::initializer_list<Property> properties) {
  nlohmann::json props = nlohmann::json::object();
  nlohmann::json required = nlohmann::json::array();
  for (const auto& p : properties) {
    props[std::string(p.name)] = nlohmann::json{{"type", p.type}, {"description", p.description}};
    if (p.required) required.push_back(p.name);
  }
  // With nothing required, "required" is still present, as an empty array.
  nlohmann::json schema{{"type", "object"}, {"properties", std::move(props)}, {"required", std::move(required)}};
  if (properties.size() == 0) schema["additionalProperties"] = true;
  return schema;
}

// Required keys keep whatever type they came with, and a missing one stays missing in the result.
// When `arguments` is not an object no key is found, yet the optional ones still get their
// defaults.
nlohmann::json copy_arguments(const nlohmann::json& arguments, std::initializer_list<Property> properties) {
  nlohmann::json copy = nlohmann::json::object();
  for (const auto& p : properties) {
    const std::string key(p.name);
    auto it = arguments.is_object() ? arguments.find(key) : arguments.end();
    const bool present = arguments.is_object() && it != arguments.end();
    if (p.required) {
      if (present) copy[key] = *it;
    } else if (p.type == "boolean") {
      copy[key] = present ? *it : nlohmann::json(false);
    } else {
      // An optional text sent as the number 7 becomes "", while a boolean in the branch above is
      // passed on whatever its type.
      copy[key] = present && it->is_string() ? *it : nlohmann::json("");
    }
  }
  return copy;
}

ToolDefinition ui_action_tool(MCPServer& server, std::string_view name, std::string_view description,
                              std::initializer_list<Property> properties, std::chrono::milliseconds timeout,
                              std::string_view error_prefix) {
  // The handler outlives this call but the initializer_list's array does not, so the properties
  // are copied. The copies still hold string views, so the texts they point to must live as long
  // as the tool; literals do.
  std::vector<Property> props(properties);
  ToolDefinition tool;
  tool.name = std::string(name);
  tool.description = std::string(description);
  tool.input_schema = object_schema(properties);
  // `server` is held by reference and must outlive the tool.
  tool.handler = [&server, action = std::string(name), props, timeout,
                  prefix = std::string(error_prefix)](const nlohmann::json& arguments) {
    nlohmann::json copy = nlohmann::json::object();
    // An initializer_list cannot be made from a vector of run-time length, so each property is
    // copied alone and merged in.
    for (const auto& p : props) copy.update(copy_arguments(arguments, {p}));
    WaitOutcome outcome = server.dispatch_ui_action(action, std::move(copy), timeout);
    if (!outcome.ok()) return ToolResult::failure(prefix + outcome.error);
    return ToolResult::success(std::move(*outcome.answer));
  };
  return tool;
}

}  // namespace brimvale::mcp::tool_support
