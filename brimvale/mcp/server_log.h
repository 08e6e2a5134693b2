// The MCP server's log lines: standard error, each line led by the local date and time.
#pragma once

#include <string_view>

namespace brimvale::mcp {

void log_line(std::string_view message);

}  // namespace brimvale::mcp
