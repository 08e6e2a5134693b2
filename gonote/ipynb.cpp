// Jupyter notebooks to gonote notebooks and back; what Jupyter stores beyond texts is dropped.
#include "gonote/ipynb.h"

#include <set>

#include "gonote/go_strings.h"
#include "gonote/json_io.h"
#include "govalue/json_writer.h"

namespace gonote {
namespace {

using json_io::Decoder;
using json_io::Doc;

// ---- Reading ----------------------------------------------------------------------------
// Only the members the conversion uses are type-checked; ids, execution counts, cell metadata,
// the minor version and the other metadata keys are skipped whatever they hold.

IPyNBOutput DecodeOutput(Decoder& d, const Doc& v) {
  // text and data are kept as raw JSON because Jupyter stores a text either as one string or as a
  // list of strings; JoinedText settles that later. Errors gather in d and surface in DecodeIPyNB.
  IPyNBOutput out;
  if (!d.Object(v, {"IPyNBCell", "cells.outputs"}, "gonote.IPyNBOutput")) return out;
  d.Fields(v, {"output_type", "text", "data", "name", "ename", "evalue", "traceback"},
           [&](std::size_t field, const Doc& value) {
             // Builds the place named in a mismatch error, so "text" style keys appear with their
             // full path, as in "cells.outputs.name".
             auto site = [](std::string_view key) {
               return Decoder::Site{"IPyNBOutput", "cells.outputs." + std::string(key)};
             };
             switch (field) {
               case 0: d.String(value, out.output_type, site("output_type")); break;
               case 1: out.text = json_io::ToAny(value); break;
               case 2: out.data = json_io::ToAny(value); break;
               case 3: d.String(value, out.name, site("name")); break;
               case 4: d.String(value, out.ename, site("ename")); break;
               case 5: d.String(value, out.evalue, site("evalue")); break;
               case 6:
                 out.traceback.clear();
                 if (d.Array(value, site("traceback"), "[]string")) {
                   // The element is added before it is decoded, so a line that d.String does not
                   // fill remains as an empty string.
                   for (const Doc& line : value) d.String(line, out.traceback.emplace_back(), site("traceback"));
                 }
                 break;
             }
           });
  return out;
}

IPyNBCell DecodeCell(Decoder& d, const Doc& v) {
  IPyNBCell cell;
  if (!d.Object(v, {"IPyNBNotebook", "cells"}, "gonote.IPyNBCell")) return cell;
  d.Fields(v, {"cell_type", "source", "outputs"}, [&](std::size_t field, const Doc& value) {
    switch (field) {
      case 0: d.String(value, cell.cell_type, {"IPyNBCell", "cells.cell_type"}); break;
      // Like output text, a source may be a string or a list, so its type is not checked here.
      case 1: cell.source = json_io::ToAny(value); break;
      case 2:
        cell.outputs.clear();
        if (d.Array(value, {"IPyNBCell", "cells.outputs"}, "[]gonote.IPyNBOutput")) {
          for (const Doc& o : value) cell.outputs.push_back(DecodeOutput(d, o));
        }
        break;
    }
  });
  return cell;
}

// Each of the two members stays unset when its key is absent or its value is refused, and
// DetectLanguage relies on that to skip it.
IPyNBMetadata DecodeMetadata(Decoder& d, const Doc& v) {
  IPyNBMetadata meta;
  if (!d.Object(v, {"IPyNBNotebook", "metadata"}, "gonote.IPyNBMetadata")) return meta;
  d.Fields(v, {"kernelspec", "language_info"}, [&](std::size_t field, const Doc& value) {
    if (field == 0) {
      if (!d.Object(value, {"IPyNBMetadata", "metadata.kernelspec"}, "gonote.IPyNBKernelSpec")) return;
      // emplace starts from a fresh value, so nothing from an earlier visit to the key remains.
      IPyNBKernelSpec& spec = meta.kernelspec.emplace();
      d.Fields(value, {"language"}, [&](std::size_t, const Doc& lang) {
        d.String(lang, spec.language, {"IPyNBKernelSpec", "metadata.kernelspec.language"});
      });
    } else {
      if (!d.Object(value, {"IPyNBMetadata", "metadata.language_info"}, "gonote.IPyNBLangInfo")) return;
      IPyNBLangInfo& info = meta.language_info.emplace();
      d.Fields(value, {"name"}, [&](std::size_t, const Doc& name) {
        d.String(name, info.name, {"IPyNBLangInfo", "metadata.language_info.name"});
      });
    }
  });
  return meta;
}

Result<IPyNBNotebook> DecodeIPyNB(const Doc& doc) {
  Decoder d;
  IPyNBNotebook nb;
  // Zero stands for a format number that was not given; ParseIPyNB then leaves "ipynb_format" out
  // of the metadata.
  nb.nbformat = 0;
  if (doc.is_null()) return nb;
  if (!doc.is_object()) {
    d.TopLevelMismatch(doc, "gonote.IPyNBNotebook");
    return *d.error();
  }
  d.Fields(doc, {"cells", "metadata", "nbformat"}, [&](std::size_t field, const Doc& value) {
    switch (field) {
      case 0:
        nb.cells.clear();
        if (d.Array(value, {"IPyNBNotebook", "cells"}, "[]gonote.IPyNBCell")) {
          for (const Doc& c : value) nb.cells.push_back(DecodeCell(d, c));
        }
        break;
      case 1: nb.metadata = DecodeMetadata(d, value); break;
      case 2: d.Int(value, nb.nbformat, {"IPyNBNotebook", "nbformat"}, "int"); break;
    }
  });
  // The decoding functions above return plain values even on a mismatch, so this check is what
  // turns a recorded error into a failure.
  if (d.error()) return *d.error();
  return nb;
}

// A text, or the texts of a list joined with nothing between them; anything else is empty.
std::string JoinedText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  std::string out;
  if (v.is_array()) {
    for (const auto& part : v) {
      if (part.is_string()) out += part.get_ref<const std::string&>();
    }
  }
  return out;
}

std::optional<std::string> LanguageFromName(std::string_view name) {
  const std::string lower = ToLower(name);
  // The prefix test also takes names such as "python3", while Go must match in full, so that other
  // names beginning with "go" are not taken for it.
  if (lower.starts_with("python")) return "python";
  if (lower == "go" || lower == "golang") return "go";
  return std::nullopt;
}

// The kernel's language comes first. A language that is neither Python nor Go does not settle the
// matter: language_info is asked next, and Python is the fallback.
std::string DetectLanguage(const IPyNBMetadata& meta) {
  if (meta.kernelspec) {
    if (auto lang = LanguageFromName(meta.kernelspec->language)) return *lang;
  }
  if (meta.language_info) {
    if (auto lang = LanguageFromName(meta.language_info->name)) return *lang;
  }
  return "python";
}

// Joins streams and plain-text results in their stored order, whatever the stream's name. Outputs
// of type "error" add nothing here; ErrorText reads them.
std::string OutputText(const std::vector<IPyNBOutput>& outputs) {
  std::string text;
  for (const IPyNBOutput& o : outputs) {
    if (o.output_type == "stream") {
      if (o.text) text += JoinedText(*o.text);
    } else if (o.output_type == "display_data" || o.output_type == "execute_result") {
      // at() throws on a missing key, so the object and key tests must come first. Other forms,
      // such as images or HTML, are not read.
      if (o.data && o.data->is_object() && o.data->contains("text/plain")) text += JoinedText(o.data->at("text/plain"));
    }
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Drops terminal escape sequences: from ESC through the next ASCII letter.
std::string WithoutEscapes(std::string_view line) {
  std::string out;
  bool in_sequence = false;
  for (char c : line) {
    if (c == '\x1b') {
      in_sequence = true;
    } else if (in_sequence) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) in_sequence = false;
    } else {
      out += c;
    }
  }
  return out;
}

// Uses the first error output that has a traceback or a name and ignores later ones; an error
// output with neither is passed over.
std::string ErrorText(const std::vector<IPyNBOutput>& outputs) {
  for (const IPyNBOutput& o : outputs) {
    if (o.output_type != "error") continue;
    if (!o.traceback.empty()) {
      std::string text;
      for (std::size_t i = 0; i < o.traceback.size(); ++i) {
        if (i > 0) text += '\n';
        // Tracebacks usually carry terminal colours, which would show up as stray characters in
        // the cell's error text.
        text += WithoutEscapes(o.traceback[i]);
      }
      return text;
    }
    if (!o.ename.empty()) return o.ename + ": " + o.evalue;
  }
  return "";
}

// ---- Writing ----------------------------------------------------------------------------

// The text cut after every line feed; a text ending in a line feed ends in an empty line.
nlohmann::json Lines(std::string_view text) {
  nlohmann::json lines = nlohmann::json::array();
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
    lines.push_back(std::string(text.substr(start, nl + 1 - start)));
  }
  lines.push_back(std::string(text.substr(start)));
  return lines;
}

// Unlike Lines, leaves the line feeds out, because ErrorText puts '\n' between traceback entries
// when the notebook is read back.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
    pieces.emplace_back(text.substr(start, nl - start));
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

// nbformat 4.5 cell ids: 1 to 64 letters, digits, '-' or '_'.
bool IsValidCellID(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Each cell keeps its own id when Jupyter can take it and no earlier cell has it; the others get
// "cell-" and their position, so the same notebook always gives the same text.
std::vector<std::string> CellIDs(const std::vector<Cell>& cells) {
  std::vector<std::string> ids(cells.size());
  std::set<std::string> used;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The validity test comes first, so refused ids never enter used. insert reports false for a
    // duplicate, which leaves that cell's id empty for the second pass.
    if (IsValidCellID(cells[i].id) && used.insert(cells[i].id).second) ids[i] = cells[i].id;
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!ids[i].empty()) continue;
    std::string id = "cell-" + std::to_string(i + 1);
    // Tries the suffixes -2, -3 and so on until the id is free.
    for (int n = 2; used.count(id) > 0; ++n) id = "cell-" + std::to_string(i + 1) + "-" + std::to_string(n);
    used.insert(id);
    ids[i] = id;
  }
  return ids;
}

// Members that are unset or empty are left out, so a stream output gets no error keys and an error
// output gets no text.
void WriteOutput(govalue::json::Writer& w, const IPyNBOutput& o) {
  w.BeginObject();
  w.Key("output_type");
  w.String(o.output_type);
  if (o.text) {
    w.Key("text");
    json_io::WriteAny(w, *o.text);
  }
  if (o.data) {
    w.Key("data");
    json_io::WriteAny(w, *o.data);
  }
  const std::pair<const char*, const std::string*> texts[] = {
      {"name", &o.name}, {"ename", &o.ename}, {"evalue", &o.evalue}};
  for (const auto& [key, value] : texts) {
    if (value->empty()) continue;
    w.Key(key);
    w.String(*value);
  }
  if (!o.traceback.empty()) {
    w.Key("traceback");
    w.BeginArray();
    for (const std::string& line : o.traceback) w.String(line);
    w.EndArray();
  }
  w.EndObject();
}

void WriteCell(govalue::json::Writer& w, const IPyNBCell& cell) {
  const bool code = cell.cell_type == "code";
  w.BeginObject();
  w.Key("cell_type");
  w.String(cell.cell_type);
  w.Key("id");
  w.String(cell.id);
  w.Key("source");
  json_io::WriteAny(w, cell.source);
  // nbformat 4.5 requires both on code cells and allows neither elsewhere.
  if (code || !cell.outputs.empty()) {
    w.Key("outputs");
    w.BeginArray();
    for (const IPyNBOutput& o : cell.outputs) WriteOutput(w, o);
    w.EndArray();
  }
  // A code cell that has not been run still needs the key, and null is its value then.
  if (code || cell.execution_count) {
    w.Key("execution_count");
    if (cell.execution_count) {
      w.Int(*cell.execution_count);
    } else {
      w.Null();
    }
  }
  w.Key("metadata");
  json_io::WriteAny(w, cell.metadata);
  w.EndObject();
}

// Calls return no status; a value that cannot be written leaves its error in the writer, which is
// checked once at the end.
Result<std::string> WriteIPyNB(const IPyNBNotebook& nb) {
  govalue::json::Writer w("", " ");
  w.BeginObject();
  w.Key("cells");
  w.BeginArray();
  for (const IPyNBCell& cell : nb.cells) WriteCell(w, cell);
  w.EndArray();
  w.Key("metadata");
  w.BeginObject();
  if (const auto& spec = nb.metadata.kernelspec) {
    w.Key("kernelspec");
    w.BeginObject();
    w.Key("display_name");
    w.String(spec->display_name);
    w.Key("language");
    w.String(spec->language);
    w.Key("name");
    w.String(spec->name);
    w.EndObject();
  }
  if (const auto& info = nb.metadata.language_info) {
    w.Key("language_info");
    w.BeginObject();
    w.Key("name");
    w.String(info->name);
    // ToIPyNB gives an empty version, so its notebooks carry only the language name.
    if (!info->version.empty()) {
      w.Key("version");
      w.String(info->version);
    }
    w.EndObject();
  }
  w.EndObject();
  w.Key("nbformat");
  w.Int(nb.nbformat);
  w.Key("nbformat_minor");
  w.Int(nb.nbformat_minor);
  w.EndObject();
  if (!w.ok()) return Error(w.error());
  return w.Take();
}

// Compares language names exactly, so it expects a notebook that Parse has normalised. Each cell
// that is not markdown becomes a code cell.
IPyNBNotebook ToIPyNB(const Notebook& notebook) {
  // A Jupyter notebook names one kernel, so the first Go or Python cell decides for all of them.
  // In a mixed notebook the languages of the other code cells are not recorded. With markdown
  // cells only, Python stays.
  std::string language = "python";
  for (const Cell& cell : notebook.cells) {
    if (cell.language == "go" || cell.language == "python") {
      language = cell.language;
      break;
    }
  }
  IPyNBNotebook nb;
  nb.metadata.kernelspec = IPyNBKernelSpec{language == "go" ? "Go" : "Python", language, language};
  nb.metadata.language_info = IPyNBLangInfo{language, ""};
  const std::vector<std::string> ids = CellIDs(notebook.cells);
  std::int64_t execution_count = 1;
  for (std::size_t i = 0; i < notebook.cells.size(); ++i) {
    const Cell& cell = notebook.cells[i];
    IPyNBCell& out = nb.cells.emplace_back();
    out.id = ids[i];
    out.source = Lines(cell.source);
    if (cell.language == "markdown") {
      out.cell_type = "markdown";
      continue;
    }
    out.cell_type = "code";
    // Advances only for code cells, so they are numbered 1, 2, 3 without gaps even with markdown
    // between them.
    out.execution_count = execution_count++;
    if (!cell.output.empty()) {
      IPyNBOutput& stream = out.outputs.emplace_back();
      stream.output_type = "stream";
      stream.name = "stdout";
      stream.text = Lines(cell.output);
    }
    if (!cell.error.empty()) {
      // This second emplace_back may move the vector's elements, so the stream reference above
      // must not be used after its own block.
      IPyNBOutput& error = out.outputs.emplace_back();
      error.output_type = "error";
      error.ename = "Error";
      error.evalue = cell.error;
      // The message is stored twice: whole in evalue and as lines in traceback. ErrorText prefers
      // the traceback, so the "Error" name does not get into the text on the way back.
      error.traceback = SplitLines(cell.error);
    }
  }
  return nb;
}

}  // namespace

// The result meets Notebook::Validate without a call to it: version 1, at least one cell, and
// languages limited to "go", "python" and "markdown".
Result<Notebook> ParseIPyNB(std::string_view data) {
  if (data.empty()) return Error("empty ipynb content");
  Result<Doc> doc = json_io::ParseDocument(data);
  if (!doc) return Error::Wrap("invalid ipynb json: ", doc.error());
  Result<IPyNBNotebook> decoded = DecodeIPyNB(doc.value());
  if (!decoded) return Error::Wrap("invalid ipynb json: ", decoded.error());
  // Refers into decoded, which must stay alive until the cells have been copied.
  const IPyNBNotebook& ipynb = decoded.value();

  // The format has no language per cell here, so one language found in the metadata applies to all
  // code cells.
  const std::string language = DetectLanguage(ipynb.metadata);
  Notebook nb;
  nb.version = 1;
  nb.cells.reserve(ipynb.cells.size());
  nb.metadata["ipynb_source"] = true;
  if (ipynb.nbformat > 0) nb.metadata["ipynb_format"] = ipynb.nbformat;
  for (const IPyNBCell& cell : ipynb.cells) {
    if (cell.cell_type == "code") {
      nb.cells.push_back(Cell{.language = language,
                              .source = JoinedText(cell.source),
                              .output = OutputText(cell.outputs),
                              .error = ErrorText(cell.outputs)});
    } else if (cell.cell_type == "markdown" || cell.cell_type == "raw") {
      nb.cells.push_back(Cell{.language = "markdown", .source = JoinedText(cell.source)});
    }
  }
  // Parse refuses a notebook without cells, so an empty or fully skipped input gets one empty cell
  // in the detected language.
  if (nb.cells.empty()) nb.cells.push_back(Cell{.language = language});
  return nb;
}

Result<std::string> IPyNBToGonoteJSON(std::string_view data) {
  Result<Notebook> nb = ParseIPyNB(data);
  // Passed on without a prefix, since ParseIPyNB has already worded the error for ipynb input.
  if (!nb) return nb.error();
  Result<std::string> text = Marshal(nb.value());
  if (!text) return Error::Wrap("failed to marshal gonote: ", text.error());
  return text;
}

Result<std::string> GonoteToIPyNBJSON(std::string_view data) {
  // Parse also checks and normalises the languages, which ToIPyNB depends on, so this step cannot
  // be replaced by plain decoding.
  Result<Notebook> nb = Parse(data);
  if (!nb) return Error::Wrap("failed to parse gonote: ", nb.error());
  Result<std::string> text = WriteIPyNB(ToIPyNB(nb.value()));
  if (!text) return Error::Wrap("failed to marshal ipynb: ", text.error());
  return text;
}

}  // namespace gonote
