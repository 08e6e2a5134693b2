// Checks Jupyter texts against the published nbformat 4.5 schema (committed under data/ipynb).
#include "gonote/tests/nbformat_check.h"

#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace gonote::test_support {
namespace {

// Validates Jupyter text in two passes, first against the nbformat 4.5 schema and then for
// repeated cell ids, and gathers the findings into one string. The schema is read from the source
// tree and parsed on first use, then kept in a static for later calls. An empty result means that
// neither pass found anything.
const valijson::Schema& Nbformat45Schema() {
  static const std::unique_ptr<valijson::Schema> schema = [] {
    auto s = std::make_unique<valijson::Schema>();
    std::ifstream in(std::filesystem::path(BRIMVALE_SOURCE_DIR) / "gonote/tests/data/ipynb/nbformat.v4.5.schema.json");
    const nlohmann::json doc = nlohmann::json::parse(in);
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft4);
    valijson::adapters::NlohmannJsonAdapter adapter(doc);
    parser.populateSchema(adapter, *s);
    return s;
  }();
  return *schema;
}

}  // namespace

std::string NbformatProblems(const std::string& text) {
  // With exceptions switched off, bad text gives a discarded value, which is reported as a problem
  // instead of ending the test with an exception.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return "not JSON\n";
  valijson::Validator validator;
  valijson::ValidationResults results;
  valijson::adapters::NlohmannJsonAdapter adapter(doc);
  std::string problems;
  if (!validator.validate(Nbformat45Schema(), adapter, &results)) {
    valijson::ValidationResults::Error e;
    while (results.popError(e)) {
      for (const auto& part : e.context) problems += part;
      problems += ": " + e.description + "\n";
    }
  }
  std::set<std::string> ids;
  for (const auto& cell : doc.value("cells", nlohmann::json::array())) {
    // insert() reports false for an id already in the set, so each repeat after the first use adds
    // a line: three cells named a give two.
    if (cell.contains("id") && cell["id"].is_string() && !ids.insert(cell["id"].get<std::string>()).second) {
      problems += "duplicate cell id " + cell["id"].get<std::string>() + "\n";
    }
  }
  return problems;
}

}  // namespace gonote::test_support
