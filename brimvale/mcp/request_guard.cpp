// Which HTTP requests the MCP server accepts: loopback Host names only, and no foreign page's Origin.
#include "brimvale/mcp/request_guard.h"

#include <array>
#include <charconv>

namespace brimvale::mcp {
namespace {

// Decides from the Host and Origin headers whether a request may proceed. Host is split into name
// and port, and each part is checked; Origin is compared as a whole. Only the first argument here
// is lowered, so the second must already be lower case, as the loopback names are.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

bool RequestGuard::host_allowed(std::optional<std::string_view> host) const {
  if (!host) return true;
  std::string_view name = *host;
  std::string_view port_text;
  // Brackets keep an IPv6 address's colons apart from the port's: "[::1]:14320" splits into
  // "[::1]" and ":14320".
  if (!name.empty() && name.front() == '[') {
    auto close = name.find(']');
    if (close == std::string_view::npos) return false;
    port_text = name.substr(close + 1);
    name = name.substr(0, close + 1);
  } else if (auto colon = name.find(':'); colon != std::string_view::npos) {
    port_text = name.substr(colon);
    name = name.substr(0, colon);
  }
  if (!port_text.empty()) {
    if (port_text.front() != ':') return false;
    port_text.remove_prefix(1);
    int value = -1;
    auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
    // The whole text must be this port's number, so ":", ":14320x" and another port all fail.
    if (ec != std::errc() || end != port_text.data() + port_text.size() || value != port) return false;
  }
  static constexpr std::array<std::string_view, 3> kLoopbackNames = {"127.0.0.1", "localhost", "[::1]"};
  for (auto allowed : kLoopbackNames) {
    if (ascii_iequal(name, allowed)) return true;
  }
  return false;
}

bool RequestGuard::origin_allowed(std::optional<std::string_view> origin) const {
  // An empty page_origin matches nothing, so any Origin header is then refused.
  return !origin || (!page_origin.empty() && *origin == page_origin);
}

}  // namespace brimvale::mcp
