// Shared pieces of the tool definitions: input schemas, argument copies and the page round trip.
#pragma once

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "brimvale/mcp/mcp_server.h"
#include "brimvale/mcp/protocol_server.h"

namespace brimvale::mcp::tool_support {

// One property of an input schema.
struct Property {
  std::string_view name;
  std::string_view type;  // "string" or "boolean"
  std::string_view description;
  bool required;
};

// {"type": "object", "properties": {...}, "required": [...]}; no properties at all also allows
// any extra key ("additionalProperties": true).
nlohmann::json object_schema(std::initializer_list<Property> properties);

// The keys of `properties` found in `arguments`, nothing else. Optional texts that are missing
// or not text become empty text; an optional boolean that is missing becomes false.
nlohmann::json copy_arguments(const nlohmann::json& arguments, std::initializer_list<Property> properties);

// A file or workspace tool: the page performs `name` and its answer is the result; no answer in
// time is an error result "<error_prefix><why>".
ToolDefinition ui_action_tool(MCPServer& server, std::string_view name, std::string_view description,
                              std::initializer_list<Property> properties, std::chrono::milliseconds timeout,
                              std::string_view error_prefix);

}  // namespace brimvale::mcp::tool_support
