// Which HTTP requests the MCP server accepts: loopback Host names only, and no foreign page's Origin.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimvale::mcp {

// A page on another site must not reach the server, not even through a name that it made
// resolve to 127.0.0.1 (DNS rebinding): such a request carries a foreign Host or Origin.
struct RequestGuard {
  int port = 0;             // the port the server listens on
  std::string page_origin;  // the IDE page's own origin, the only one allowed to send an Origin

  // True when the Host header (absent = not a browser) names a loopback host, with this port if any.
  [[nodiscard]] bool host_allowed(std::optional<std::string_view> host) const;
  // True when there is no Origin header or it is exactly the page's own origin.
  [[nodiscard]] bool origin_allowed(std::optional<std::string_view> origin) const;
};

}  // namespace brimvale::mcp
