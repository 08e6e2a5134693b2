// The "/mcp/result" endpoint: the page posts each answer here, and it is handed to the call waiting under its request id.
#include <httplib.h>

#include "brimvale/bridge/bounded_json.h"
#include "brimvale/mcp/http_replies.h"
#include "brimvale/mcp/mcp_server.h"
#include "brimvale/mcp/random_token.h"

namespace brimvale::mcp {
namespace {

// A JSON text field: absent or null reads as empty text, any other non-text value is refused.
bool read_text_field(const nlohmann::json& body, const char* key, std::string& out) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

void MCPServer::handle_mcp_result(const httplib::Request& req, httplib::Response& res) {
  res.set_header("Access-Control-Allow-Origin", page_origin());
  res.set_header("Access-Control-Allow-Methods", "POST, OPTIONS");
  res.set_header("Access-Control-Allow-Headers", "Content-Type");

  if (req.method == "OPTIONS") {
    res.status = 204;
    return;
  }
  if (req.method != "POST") return plain_failure(res, 405, "method not allowed");

  const bridge::BoundedJson parsed = bridge::parse_bounded_json(req.body);
  const nlohmann::json& body = parsed.value;
  if (!parsed.ok() || !(body.is_object() || body.is_null())) return plain_failure(res, 400, "invalid json");
  std::string request_id;
  std::string result;
  std::string key;
  if (body.is_object() && (!read_text_field(body, "request_id", request_id) || !read_text_field(body, "result", result) ||
                           !read_text_field(body, "result_key", key))) {
    return plain_failure(res, 400, "invalid json");
  }
  if (request_id.empty()) return plain_failure(res, 400, "missing request_id");
  // Only the page knows this start's key: any other local process could otherwise answer a
  // waiting call in the page's name.
  if (!same_secret(key, result_key())) return plain_failure(res, 403, "forbidden");
  pending().deliver(request_id, std::move(result));
  res.status = 204;
}

}  // namespace brimvale::mcp
