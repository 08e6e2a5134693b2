// Checks tool arguments against a tool's JSON input schema.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace valijson {
class Schema;
}

namespace brimvale::mcp {

// A compiled input schema. Compiling an invalid schema throws std::runtime_error; checking is
// safe from many threads at once.
class SchemaCheck {
 public:
  explicit SchemaCheck(const nlohmann::json& schema);
  ~SchemaCheck();
  SchemaCheck(SchemaCheck&&) noexcept;
  SchemaCheck& operator=(SchemaCheck&&) noexcept;

  // Nothing when `value` satisfies the schema, else what is wrong with it.
  [[nodiscard]] std::optional<std::string> violation(const nlohmann::json& value) const;

 private:
  std::unique_ptr<valijson::Schema> schema_;
};

}  // namespace brimvale::mcp
