// Conversion between Jupyter notebooks (nbformat 4) and gonote notebooks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gonote/errors.h"
#include "gonote/gonote.h"

namespace gonote {

// The Jupyter records. Members follow the JSON keys and are written in this order.
struct IPyNBKernelSpec {
  std::string display_name;
  std::string language;
  std::string name;
};

struct IPyNBLangInfo {
  std::string name;
  std::string version;  // left out when empty
};

struct IPyNBMetadata {
  std::optional<IPyNBKernelSpec> kernelspec;
  std::optional<IPyNBLangInfo> language_info;
};

struct IPyNBOutput {
  std::string output_type;            // "stream", "display_data", "execute_result", "error", ...
  std::optional<nlohmann::json> text;  // a text or a list of texts
  std::optional<nlohmann::json> data;  // media type -> content
  std::string name;                    // stream name
  std::string ename;
  std::string evalue;
  std::vector<std::string> traceback;
};

struct IPyNBCell {
  std::string cell_type;  // "code", "markdown" or "raw"
  std::string id;         // written for every cell, as nbformat 4.5 requires
  nlohmann::json source;  // a text or a list of texts
  std::vector<IPyNBOutput> outputs;
  std::optional<std::int64_t> execution_count;
  nlohmann::json metadata = nlohmann::json::object();
};

struct IPyNBNotebook {
  std::vector<IPyNBCell> cells;
  IPyNBMetadata metadata;
  std::int64_t nbformat = 4;
  std::int64_t nbformat_minor = 5;
};

// Reads a Jupyter document (any nbformat 4 minor version) into a valid gonote notebook; cells keep
// their sources, output texts and error texts.
Result<Notebook> ParseIPyNB(std::string_view data);

// The Jupyter text, as the editor holds it, converted to gonote text (two-space indentation).
Result<std::string> IPyNBToGonoteJSON(std::string_view data);

// Gonote text converted to Jupyter text: nbformat 4.5, one-space indentation.
Result<std::string> GonoteToIPyNBJSON(std::string_view data);

}  // namespace gonote
