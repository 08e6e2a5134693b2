// Reading, validating and writing gonote notebook documents.
#include "gonote/gonote.h"

#include "gonote/go_strings.h"
#include "gonote/json_io.h"
#include "govalue/json_writer.h"

namespace gonote {
namespace {

using json_io::Decoder;
using json_io::Doc;

// A type mismatch is not returned from here: errors gather in d, which DecodeNotebook checks once
// at the end. A value that d.Object refuses gives an empty cell.
Cell DecodeCell(Decoder& d, const Doc& v) {
  Cell cell;
  if (!d.Object(v, {"Notebook", "cells"}, "gonote.Cell")) return cell;
  d.Fields(v, {"id", "language", "source", "output", "error"}, [&](std::size_t field, const Doc& value) {
    static constexpr std::string_view kPaths[] = {"cells.id", "cells.language", "cells.source", "cells.output",
                                                  "cells.error"};
    // field is the position in the key list above, so that list, kPaths and targets must stay in
    // the same order.
    std::string* targets[] = {&cell.id, &cell.language, &cell.source, &cell.output, &cell.error};
    d.String(value, *targets[field], {"Cell", std::string(kPaths[field])});
  });
  return cell;
}

// The document as Go's decoder fills the struct, or the decoder's first error.
Result<Notebook> DecodeNotebook(const Doc& doc) {
  Decoder d;
  Notebook nb;
  // A null document gives version 0 and no cells; Parse then sets the version to 1 and fails on
  // the missing cells.
  if (doc.is_null()) return nb;
  if (!doc.is_object()) {
    d.TopLevelMismatch(doc, "gonote.Notebook");
    return *d.error();
  }
  d.Fields(doc, {"version", "cells", "metadata"}, [&](std::size_t field, const Doc& value) {
    switch (field) {
      case 0:
        d.Int(value, nb.version, {"Notebook", "version"}, "int64");
        break;
      case 1:
        // Clearing first makes a repeated visit to this field replace the cells rather than append
        // to them. Metadata entries are instead added to the map already there.
        nb.cells.clear();
        if (d.Array(value, {"Notebook", "cells"}, "[]gonote.Cell")) {
          for (const Doc& cell : value) nb.cells.push_back(DecodeCell(d, cell));
        }
        break;
      case 2:
        if (d.Object(value, {"Notebook", "metadata"}, "map[string]interface {}")) {
          for (auto it = value.begin(); it != value.end(); ++it) nb.metadata[it.key()] = json_io::ToAny(it.value());
        }
        break;
    }
  });
  // One check covers every field and cell, and the partly filled notebook is dropped on an error.
  if (d.error()) return *d.error();
  return nb;
}

}  // namespace

// " PY " is trimmed and lower-cased to "py" and comes back as "python". Unknown names come back
// lower-cased, and it is Validate that refuses them.
std::string NormalizeLanguage(std::string_view language) {
  std::string lower = ToLower(TrimSpace(language));
  if (lower == "md") return "markdown";
  if (lower == "py") return "python";
  return lower;
}

std::optional<Error> Notebook::Validate() const {
  if (version <= 0) return Error("invalid gonote version: " + std::to_string(version));
  if (cells.empty()) return Error("gonote must contain at least one cell");
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Normalises a copy, so a notebook built in code with "PY" passes although the cell keeps that
    // spelling.
    const std::string lang = NormalizeLanguage(cells[i].language);
    // Messages count cells from 1.
    const std::string number = std::to_string(i + 1);
    if (lang.empty()) return Error("cell " + number + " has empty language");
    if (lang != "go" && lang != "python" && lang != "markdown") {
      return Error("cell " + number + " has unsupported language: " + cells[i].language);
    }
  }
  return std::nullopt;
}

Result<Notebook> Parse(std::string_view data) {
  if (data.empty()) return Error("empty gonote content");
  Result<Doc> doc = json_io::ParseDocument(data);
  if (!doc) return Error::Wrap("invalid gonote json: ", doc.error());
  Result<Notebook> decoded = DecodeNotebook(doc.value());
  if (!decoded) return Error::Wrap("invalid gonote json: ", decoded.error());
  Notebook nb = std::move(decoded).value();
  // Must come before Validate, which refuses 0 as well as negative versions.
  if (nb.version == 0) nb.version = 1;
  // Stored in normal form because later code, such as the Jupyter conversion, compares with "go"
  // and "markdown" exactly.
  for (Cell& cell : nb.cells) cell.language = NormalizeLanguage(cell.language);
  if (auto err = nb.Validate()) return *err;
  return nb;
}

// Does not call Validate: a notebook without cells is written with an empty array, which Parse
// would refuse.
Result<std::string> Marshal(const Notebook& notebook) {
  govalue::json::Writer w("", "  ");
  w.BeginObject();
  w.Key("version");
  w.Int(notebook.version);
  w.Key("cells");
  w.BeginArray();
  for (const Cell& cell : notebook.cells) {
    w.BeginObject();
    if (!cell.id.empty()) {
      w.Key("id");
      w.String(cell.id);
    }
    w.Key("language");
    w.String(cell.language);
    w.Key("source");
    w.String(cell.source);
    if (!cell.output.empty()) {
      w.Key("output");
      w.String(cell.output);
    }
    if (!cell.error.empty()) {
      w.Key("error");
      w.String(cell.error);
    }
    w.EndObject();
  }
  w.EndArray();
  if (!notebook.metadata.empty()) {
    w.Key("metadata");
    w.BeginObject();
    for (const auto& [key, value] : notebook.metadata) {
      w.Key(key);
      json_io::WriteAny(w, value);
    }
    w.EndObject();
  }
  w.EndObject();
  // The writer's state is checked once here, after all values have been written, instead of after
  // each call.
  if (!w.ok()) return Error(w.error());
  return w.Take();
}

Result<std::string> DefaultNotebookJSON() {
  Notebook nb;
  nb.version = 1;
  // The other members stay empty, so the cell is written with only its language and an empty
  // source.
  nb.cells.push_back(Cell{.language = "go"});
  return Marshal(nb);
}

}  // namespace gonote
