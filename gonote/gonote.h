// The gonote notebook document: reading with validation, language names, and writing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "gonote/errors.h"

namespace gonote {

// One cell. Members follow the JSON keys; they are written in this order.
struct Cell {
  std::string id;        // "id", left out when empty; never read by the engine
  std::string language;  // "language": "go", "python" or "markdown" once read
  std::string source;    // "source", always written
  std::string output;    // "output", the last output; left out when empty
  std::string error;     // "error", the last error; left out when empty
};

// The document. Keys are written in member order.
struct Notebook {
  std::int64_t version = 0;  // "version": 0 or a missing key reads as 1
  std::vector<Cell> cells;   // "cells", at least one
  // "metadata", carried unread; left out when empty. Keys are written in ascending byte order.
  std::map<std::string, nlohmann::json> metadata;

  // Checks version, cell count and languages; the first failure is returned.
  std::optional<Error> Validate() const;
};

// Reads a notebook: empty input, bad JSON, then version 0 as 1, languages normalised in place,
// then Validate.
Result<Notebook> Parse(std::string_view data);

// Trims white space and lower-cases by Unicode rules; "md" and "py" become "markdown" and "python".
std::string NormalizeLanguage(std::string_view language);

// The notebook as gonote text: two-space indentation, no final line break. Fails only when a
// metadata value cannot be written as JSON (NaN or an infinity), with the writer's message.
Result<std::string> Marshal(const Notebook& notebook);

// The text of a new notebook: version 1 and one empty Go cell.
Result<std::string> DefaultNotebookJSON();

}  // namespace gonote
