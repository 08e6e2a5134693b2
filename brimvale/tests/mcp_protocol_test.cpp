// The MCP protocol core: JSON-RPC dispatch, the handshake, tool listing and calls with schema checks.
#include <gtest/gtest.h>

#include <stdexcept>

#include "brimvale/mcp/protocol_server.h"
#include "brimvale/mcp/tool_support.h"

namespace brimvale::mcp {
namespace {

using tool_support::Property;

// Feeds JSON-RPC messages straight into the protocol server, with no HTTP between, and checks the
// answer each one gets. The fixture registers a tool with a schema, which records the arguments it
// was called with, and one that takes nothing. handle() returns an optional that is empty when a
// message deserves no answer, so the tests either expect it empty or turn it into null and look
// inside. The last test checks on its own how call arguments are reduced to the keys of a schema.
Json request(const Json& id, std::string_view method, Json params = Json::object()) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

class ProtocolTest : public ::testing::Test {
 protected:
  ProtocolTest() : server({"brimvale", "1.0.0"}, "the instructions") {
    server.add_tool({"echo", "Echoes its text",
                     tool_support::object_schema({Property{"text", "string", "What to echo", true},
                                                  Property{"loud", "boolean", "Shout", false}}),
                     [this](const Json& args) {
                       // Recorded before anything else, so a test can tell from seen whether the
                       // handler ran, even when it fails or throws.
                       seen = args;
                       // The texts "fail" and "throw" choose the two ways to go wrong: a tool
                       // result marked as an error, and an exception.
                       if (args.at("text") == "fail") return ToolResult::failure("it failed");
                       if (args.at("text") == "throw") throw std::runtime_error("boom");
                       return ToolResult::success("echo: " + args.at("text").get<std::string>());
                     }});
    server.add_tool({"nothing", "Takes nothing", tool_support::object_schema({}),
                     [](const Json&) { return ToolResult::success("done"); }});
  }

  Json call(const Json& arguments) {
    auto response = server.handle(request(7, "tools/call", Json{{"name", "echo"}, {"arguments", arguments}}));
    // A missing answer becomes null, so the checks on it fail instead of reading an empty
    // optional.
    return response.value_or(Json());
  }

  ProtocolServer server;
  Json seen;
};

TEST_F(ProtocolTest, InitializeEchoesAKnownRevisionAndOffersTheNewestOtherwise) {
  struct Case {
    Json asked;
    std::string answered;
  };
  const std::string newest = ProtocolServer::protocol_versions().front();
  // A revision the server knows comes back unchanged. An unknown one, here "1999-01-01", and a
  // missing one both get the first in the server's list.
  for (const auto& c : {Case{"2024-11-05", "2024-11-05"}, Case{"2025-06-18", "2025-06-18"}, Case{"1999-01-01", newest},
                        Case{Json(), newest}}) {
    Json params = Json::object();
    if (!c.asked.is_null()) params["protocolVersion"] = c.asked;
    Json response = *server.handle(request("init", "initialize", params));
    EXPECT_EQ(response["id"], "init");
    EXPECT_EQ(response["result"]["protocolVersion"], c.answered) << c.asked;
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(response["result"]["serverInfo"], (Json{{"name", "brimvale"}, {"version", "1.0.0"}}));
    EXPECT_EQ(response["result"]["instructions"], "the instructions");
    EXPECT_TRUE(response["result"]["capabilities"].contains("tools"));
  }
}

// The first two messages have a method but no id, which makes them notifications. The third has an
// id and a result but no method, so it is a client's response.
TEST_F(ProtocolTest, NotificationsAndClientResponsesGetNoAnswer) {
  EXPECT_FALSE(server.handle(Json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
  EXPECT_FALSE(server.handle(Json{{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", 3}}}}));
  EXPECT_FALSE(server.handle(Json{{"jsonrpc", "2.0"}, {"id", 4}, {"result", Json::object()}}));
}

TEST_F(ProtocolTest, RequestsAnswerResultsOrErrorCodes) {
  struct Case {
    Json message;
    int error_code;  // 0 = a result
  };
  // A wrong envelope, such as a numeric method or an object as id, is an invalid request. A sound
  // envelope with an unknown tool, no tool name or non-object params is a matter of invalid
  // params.
  const Case cases[] = {
      {request(1, "ping"), 0},
      {request(2, "tools/list"), 0},
      {request(3, "resources/list"), rpc_error::method_not_found},
      {Json{{"id", 4}, {"method", "ping"}}, rpc_error::invalid_request},                       // no "jsonrpc"
      {Json{{"jsonrpc", "1.0"}, {"id", 5}, {"method", "ping"}}, rpc_error::invalid_request},   // wrong version
      {Json::array({request(6, "ping")}), rpc_error::invalid_request},                        // batches are not taken
      {Json{{"jsonrpc", "2.0"}, {"id", 7}, {"method", 12}}, rpc_error::invalid_request},
      {Json{{"jsonrpc", "2.0"}, {"id", Json::object()}, {"method", "ping"}}, rpc_error::invalid_request},
      {request(8, "tools/call", Json{{"name", "nope"}}), rpc_error::invalid_params},
      {request(9, "tools/call", Json::object()), rpc_error::invalid_params},
      {Json{{"jsonrpc", "2.0"}, {"id", 10}, {"method", "ping"}, {"params", 3}}, rpc_error::invalid_params},
  };
  for (const auto& c : cases) {
    // Even a refused message must get an answer here; none at all would become null and fail the
    // next check.
    Json response = server.handle(c.message).value_or(Json());
    ASSERT_TRUE(response.is_object()) << c.message;
    EXPECT_EQ(response["jsonrpc"], "2.0");
    if (c.error_code == 0) {
      EXPECT_TRUE(response.contains("result")) << response;
    } else {
      EXPECT_EQ(response["error"]["code"], c.error_code) << c.message << " -> " << response;
    }
  }
  EXPECT_EQ(ProtocolServer::parse_error_response()["error"]["code"], rpc_error::parse_error);
}

TEST_F(ProtocolTest, ToolListKeepsRegistrationOrderAndSchemas) {
  Json tools = server.tool_list()["tools"];
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(tools[0]["name"], "echo");
  // Only properties marked as required are listed; "loud" appears under properties alone.
  EXPECT_EQ(tools[0]["inputSchema"]["required"], Json::array({"text"}));
  EXPECT_EQ(tools[0]["inputSchema"]["properties"]["loud"]["type"], "boolean");
  // A schema with properties leaves this key out, while the empty schema below sets it to true.
  EXPECT_FALSE(tools[0]["inputSchema"].contains("additionalProperties"));
  EXPECT_EQ(tools[1]["inputSchema"],
            (Json{{"type", "object"}, {"properties", Json::object()}, {"required", Json::array()},
                  {"additionalProperties", true}}));
  // The name is already taken, so registering it again throws instead of replacing the first tool.
  EXPECT_THROW(server.add_tool({"echo", "again", tool_support::object_schema({}), nullptr}), std::invalid_argument);
}

TEST_F(ProtocolTest, SchemaRefusalsNeverReachTheHandler) {
  struct Case {
    Json arguments;
    std::string mentions;
  };
  for (const auto& c : {Case{Json::object(), "text"}, Case{Json{{"text", 5}}, "text"},
                        Case{Json{{"text", "a"}, {"loud", "yes"}}, "loud"}, Case{Json::array(), ""}}) {
    // Cleared for each case, so a value left by an earlier call cannot pass for a handler that
    // ran.
    seen = nullptr;
    Json response = call(c.arguments);
    EXPECT_EQ(response["error"]["code"], rpc_error::invalid_params) << c.arguments;
    EXPECT_NE(response["error"]["message"].get<std::string>().find(c.mentions), std::string::npos) << response;
    EXPECT_TRUE(seen.is_null()) << "handler ran for " << c.arguments;
  }
}

TEST_F(ProtocolTest, ToolResultsAreOneTextItemMarkedOnlyOnError) {
  // The key "extra" is not in the schema, yet the call goes through: unknown keys are no reason to
  // refuse.
  Json ok = call(Json{{"text", "hi"}, {"extra", 1}});
  EXPECT_EQ(ok["id"], 7);
  // The whole result is compared, so an isError key on a success would fail the test.
  EXPECT_EQ(ok["result"], (Json{{"content", Json::array({Json{{"type", "text"}, {"text", "echo: hi"}}})}}));
  Json failed = call(Json{{"text", "fail"}});
  EXPECT_EQ(failed["result"]["isError"], true);
  EXPECT_EQ(failed["result"]["content"][0]["text"], "it failed");
  // A failure the tool reports is a result with isError set, but an exception it throws becomes a
  // JSON-RPC error.
  Json thrown = call(Json{{"text", "throw"}});
  EXPECT_EQ(thrown["error"]["code"], rpc_error::internal_error);
  // Tools without arguments take a missing or null "arguments" as an empty object.
  for (const Json& params : {Json{{"name", "nothing"}}, Json{{"name", "nothing"}, {"arguments", nullptr}},
                             Json{{"name", "nothing"}, {"arguments", {{"anything", 1}}}}}) {
    Json r = *server.handle(request(1, "tools/call", params));
    EXPECT_EQ(r["result"]["content"][0]["text"], "done") << params;
  }
}

TEST(ToolArguments, OnlyTheSchemaKeysAreCopiedWithDefaultsForOptionalOnes) {
  const std::initializer_list<Property> props = {Property{"path", "string", "", true},
                                                 Property{"dir_path", "string", "", false},
                                                 Property{"force", "boolean", "", false}};
  struct Case {
    Json given;
    Json copied;
  };
  // An optional key that is missing or of the wrong type gets its type's default: a dir_path of 3
  // becomes an empty string. A missing required key stays missing, with no default to hide it, and
  // keys outside the schema are dropped.
  const Case cases[] = {
      {Json{{"path", "a.go"}}, Json{{"path", "a.go"}, {"dir_path", ""}, {"force", false}}},
      {Json{{"path", "a.go"}, {"dir_path", "data"}, {"force", true}, {"other", 1}},
       Json{{"path", "a.go"}, {"dir_path", "data"}, {"force", true}}},
      {Json{{"path", "a.go"}, {"dir_path", 3}}, Json{{"path", "a.go"}, {"dir_path", ""}, {"force", false}}},
      {Json::object(), Json{{"dir_path", ""}, {"force", false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(tool_support::copy_arguments(c.given, props), c.copied) << c.given;
}

}  // namespace
}  // namespace brimvale::mcp
