// Checks tool arguments against a tool's JSON input schema, through valijson's nlohmann adapter.
#include "brimvale/mcp/schema_check.h"

#include <stdexcept>

#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

namespace brimvale::mcp {

// Compiles a JSON schema once, as draft 7, and checks values against it as often as needed. The
// constructor fills the schema object or throws; each check then reads it with a validator and
// result list of its own, so concurrent checks share no changing state. Failures come back as one
// line of text.
SchemaCheck::SchemaCheck(const nlohmann::json& schema) : schema_(std::make_unique<valijson::Schema>()) {
  valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
  valijson::adapters::NlohmannJsonAdapter adapter(schema);
  try {
    parser.populateSchema(adapter, *schema_);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("invalid input schema: ") + e.what());
  }
}

// Defaulted here because the header only forward-declares valijson::Schema, and unique_ptr needs
// the complete type to delete it.
SchemaCheck::~SchemaCheck() = default;
SchemaCheck::SchemaCheck(SchemaCheck&&) noexcept = default;
SchemaCheck& SchemaCheck::operator=(SchemaCheck&&) noexcept = default;

std::optional<std::string> SchemaCheck::violation(const nlohmann::json& value) const {
  // Strong types mean no conversion: the text "5" does not satisfy an integer property.
  valijson::Validator validator(valijson::Validator::kStrongTypes);
  valijson::ValidationResults results;
  valijson::adapters::NlohmannJsonAdapter adapter(value);
  if (validator.validate(*schema_, adapter, &results)) return std::nullopt;
  // The innermost failure names the property; the enclosing ones only repeat that it failed.
  std::string text;
  valijson::ValidationResults::Error error;
  // Each pop removes one failure; two of them join as "place: reason; place: reason".
  while (results.popError(error)) {
    std::string where;
    for (const auto& part : error.context) where += part;
    std::string line = where.empty() ? error.description : where + ": " + error.description;
    if (!text.empty()) text += "; ";
    text += line;
  }
  // Returning empty text would reject the value without giving the caller a reason.
  return text.empty() ? std::optional<std::string>("arguments do not match the input schema") : text;
}

}  // namespace brimvale::mcp
