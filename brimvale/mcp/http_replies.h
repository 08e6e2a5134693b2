// Short plain-text answers of the MCP server's HTTP endpoints.
#pragma once

#include <string_view>

namespace httplib {
struct Response;
}

namespace brimvale::mcp {

// A failure answer: the status, and the message as a line of plain text that browsers must not sniff.
void plain_failure(httplib::Response& res, int status, std::string_view message);

}  // namespace brimvale::mcp
