/*
 * Fills the caller's response in place; the message is copied with a newline added, so a temporary
 * will do.
 */
#include "brimvale/mcp/http_replies.h"

#include <httplib.h>

#include <string>

namespace brimvale::mcp {

void plain_failure(httplib::Response& res, int status, std::string_view message) {
  res.status = status;
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(std::string(message) + "\n", "text/plain; charset=utf-8");
}

}  // namespace brimvale::mcp
