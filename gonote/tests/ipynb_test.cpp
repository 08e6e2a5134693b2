// Tests of the Jupyter conversion: reading any nbformat 4 file, writing valid nbformat 4.5.
#include "gonote/ipynb.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "gonote/tests/nbformat_check.h"
#include "gonote/tests/test_files.h"

namespace gonote {
namespace {

using test_support::NbformatProblems;
using test_support::ReadFile;

// Checks the conversion between Jupyter and gonote texts in both directions. ParseIPyNB and
// IPyNBToGonoteJSON read Jupyter text leniently, reducing its outputs to one output text and one
// error text per cell, while GonoteToIPyNBJSON parses and validates gonote text before it writes.
// Tests that expect written Jupyter text go through ToIPyNB, which also runs the result past the
// nbformat 4.5 schema. Several tests then read that text back, to show what survives the round
// trip and what is lost, such as the language of a single cell.
std::filesystem::path DataDir() { return std::filesystem::path(BRIMVALE_SOURCE_DIR) / "gonote/tests/data/ipynb"; }

// Converts text that must be accepted and checks the result against the schema, so a caller gets
// that check without asking for it. It uses EXPECT because the ASSERT macros work only in
// functions returning void; after a failed conversion it therefore returns an empty string itself.
std::string ToIPyNB(std::string_view gonote_text) {
  Result<std::string> text = GonoteToIPyNBJSON(gonote_text);
  EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error().message());
  if (!text.ok()) return "";
  EXPECT_EQ(NbformatProblems(text.value()), "") << text.value();
  return text.value();
}

TEST(IPyNB, SchemaCheckRejectsWhatJupyterRejects) {
  // A code cell without "outputs" and a cell without "id": both invalid in 4.5.
  const std::string missing = R"({"cells":[{"cell_type":"code","id":"a","source":[],"execution_count":null,"metadata":{}},
    {"cell_type":"markdown","source":[],"metadata":{}}],"metadata":{},"nbformat":4,"nbformat_minor":5})";
  const std::string problems = NbformatProblems(missing);
  EXPECT_NE(problems.find("outputs"), std::string::npos) << problems;
  EXPECT_NE(problems.find("id"), std::string::npos) << problems;
  // A file that must pass shows that the check does not simply report problems for whatever it is
  // given.
  EXPECT_EQ(NbformatProblems(ReadFile(DataDir() / "analysis.ipynb")), "");
}

// A file as Jupyter writes it (one-space indentation, sorted keys, final line break) converts
// to the expected notebook, is written back as valid nbformat 4.5, and converts back the same.
TEST(IPyNB, JupyterFileConvertsAndComesBack) {
  const std::string expected_gonote = ReadFile(DataDir() / "analysis.gonote");
  Result<std::string> gonote_text = IPyNBToGonoteJSON(ReadFile(DataDir() / "analysis.ipynb"));
  ASSERT_TRUE(gonote_text.ok()) << gonote_text.error().message();
  EXPECT_EQ(gonote_text.value(), expected_gonote);

  const std::string ipynb_text = ToIPyNB(gonote_text.value());
  // The text written back has its own expected file, since it need not equal the Jupyter input
  // byte for byte. Only the gonote text must come back unchanged.
  EXPECT_EQ(ipynb_text, ReadFile(DataDir() / "analysis.roundtrip.ipynb"));

  Result<std::string> again = IPyNBToGonoteJSON(ipynb_text);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), expected_gonote);
}

std::string WithMetadata(const std::string& metadata) {
  return R"({"cells":[{"cell_type":"code","source":"x"}],"metadata":)" + metadata + R"(,"nbformat":4})";
}

TEST(IPyNB, NotebookLanguageFromKernelSpecThenLanguageInfo) {
  // The kernelspec language is tried first, then the language_info name, and python is the
  // fallback. With julia as kernel and go as language_info, the first is not recognised and go
  // wins; with julia in both, the result is python. Letter case is ignored, but blanks are not
  // trimmed as NormalizeLanguage would, so " go" is not recognised either.
  const std::pair<std::string, const char*> cases[] = {
      {R"({"kernelspec":{"language":"Python3"}})", "python"},
      {R"({"kernelspec":{"language":"PYTHON"}})", "python"},
      {R"({"kernelspec":{"language":"python2"}})", "python"},
      {R"({"kernelspec":{"language":"Golang"}})", "go"},
      {R"({"kernelspec":{"language":"go"},"language_info":{"name":"python"}})", "go"},
      {R"({"kernelspec":{"language":"julia"},"language_info":{"name":"go"}})", "go"},
      {R"({"kernelspec":{"language":"julia"},"language_info":{"name":"julia"}})", "python"},
      {R"({"kernelspec":null,"language_info":{"name":"GO"}})", "go"},
      {R"({"kernelspec":{"language":" go"}})", "python"},  // no trimming
      {R"({})", "python"},
      {R"(null)", "python"},
  };
  for (const auto& [metadata, language] : cases) {
    Result<Notebook> nb = ParseIPyNB(WithMetadata(metadata));
    ASSERT_TRUE(nb.ok()) << metadata << ": " << nb.error().message();
    EXPECT_EQ(nb.value().cells.at(0).language, language) << metadata;
  }
  Result<Notebook> bare = ParseIPyNB(R"({"cells":[{"cell_type":"code","source":"x"}]})");
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare.value().cells.at(0).language, "python");
}

struct CellCase {
  const char* name;
  std::string cell;  // one Jupyter cell in a Go-kernel notebook
  Cell want;
};

TEST(IPyNB, CellsKeepSourceOutputTextAndErrorText) {
  // These are the six characters of a JSON escape, not the ESC byte itself. The JSON reader makes
  // the byte from them, since a raw control character in a string would be refused.
  const std::string esc = "\\u001b";
  // Texts of a cell's outputs are gathered in order and line feeds at the end are dropped: "1\n"
  // and "2\n\n" give "1\n2", and the image adds nothing. Only line feeds go, so "b\r\n\n" keeps
  // its carriage return.
  const CellCase cases[] = {
      {"source list skips non-texts", R"({"cell_type":"code","source":["a\n",5,"b"]})",
       {.language = "go", .source = "a\nb"}},
      {"source of another kind", R"({"cell_type":"code","source":{"x":1}})", {.language = "go"}},
      {"stream, result, image only",
       R"({"cell_type":"code","source":"","outputs":[{"output_type":"stream","name":"stdout","text":"1\n"},
          {"output_type":"execute_result","data":{"text/plain":"2\n\n"}},
          {"output_type":"display_data","data":{"image/png":"AAAA"}}]})",
       {.language = "go", .output = "1\n2"}},
      {"stderr counts, carriage returns stay",
       R"({"cell_type":"code","source":"","outputs":[{"output_type":"stream","name":"stderr","text":["a\r\n","b\r\n\n"]}]})",
       {.language = "go", .output = "a\r\nb\r"}},
      {"data that is no object", R"({"cell_type":"code","source":"","outputs":[{"output_type":"execute_result","data":"x"}]})",
       {.language = "go"}},
      {"traceback without colours",
       R"({"cell_type":"code","source":"","outputs":[{"output_type":"error","ename":"E","evalue":"v","traceback":[")" +
           esc + "[0;31mValueError" + esc + R"([0m","x"]}]})",
       {.language = "go", .error = "ValueError\nx"}},
      {"ename and evalue without traceback",
       R"({"cell_type":"code","source":"","outputs":[{"output_type":"error","ename":"KeyError","evalue":"'a'","traceback":[]}]})",
       {.language = "go", .error = "KeyError: 'a'"}},
      {"first error output that yields text",
       R"({"cell_type":"code","source":"","outputs":[{"output_type":"error"},
          {"output_type":"error","ename":"B","evalue":"2"},{"output_type":"error","ename":"C","evalue":"3"}]})",
       {.language = "go", .error = "B: 2"}},
      {"unfinished sequence drops the rest of its line",
       R"({"cell_type":"code","source":"","outputs":[{"output_type":"error","traceback":["ab)" + esc +
           R"([12;","c)" + esc + "[" + esc + R"([1mX"]}]})",
       {.language = "go", .error = "ab\ncX"}},
      {"raw cell is Markdown without outputs",
       R"({"cell_type":"raw","source":"r","outputs":[{"output_type":"stream","text":"o"}]})",
       {.language = "markdown", .source = "r"}},
  };
  // In the unfinished-sequence case the first traceback line has no letter to end its sequence, so
  // all after "ab" is lost. In the second line the skipping ends at the m, which leaves "c" and
  // "X".
  for (const CellCase& c : cases) {
    const std::string doc = R"({"cells":[)" + c.cell + R"(],"metadata":{"kernelspec":{"language":"go"}},"nbformat":4})";
    Result<Notebook> nb = ParseIPyNB(doc);
    ASSERT_TRUE(nb.ok()) << c.name << ": " << nb.error().message();
    ASSERT_EQ(nb.value().cells.size(), 1u) << c.name;
    const Cell& got = nb.value().cells[0];
    EXPECT_EQ(got.language, c.want.language) << c.name;
    EXPECT_EQ(got.source, c.want.source) << c.name;
    EXPECT_EQ(got.output, c.want.output) << c.name;
    EXPECT_EQ(got.error, c.want.error) << c.name;
    // The reader does not make up an id for a cell that has none; ids are filled in when Jupyter
    // text is written.
    EXPECT_EQ(got.id, "") << c.name;
  }
}

TEST(IPyNB, NotebooksWithoutUsableCellsGetOneEmptyCell) {
  // Validation demands at least one cell, so a notebook that yields none gets an empty code cell
  // in the notebook's language. A cell of unknown type, such as heading, is dropped and does not
  // count.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"cells":[],"metadata":{"kernelspec":{"language":"go"}},"nbformat":4})", "go"},
      {R"({"cells":[{"cell_type":"heading","source":"h"}],"nbformat":4})", "python"},
      {R"({"nbformat":4,"nbformat_minor":2})", "python"},
  };
  for (const auto& [doc, language] : cases) {
    Result<Notebook> nb = ParseIPyNB(doc);
    ASSERT_TRUE(nb.ok()) << doc;
    ASSERT_EQ(nb.value().cells.size(), 1u) << doc;
    EXPECT_EQ(nb.value().cells[0].language, language) << doc;
    EXPECT_EQ(nb.value().cells[0].source, "") << doc;
    EXPECT_TRUE(nb.value().Validate() == std::nullopt);
  }
}

TEST(IPyNB, ConvertedNotebookMetadataIsExactlyTheSourceMarks) {
  Result<std::string> with_format = IPyNBToGonoteJSON(R"({"cells":[],"nbformat":4,"nbformat_minor":1})");
  ASSERT_TRUE(with_format.ok());
  EXPECT_EQ(with_format.value(),
            "{\n  \"version\": 1,\n  \"cells\": [\n    {\n      \"language\": \"python\",\n      \"source\": \"\"\n"
            "    }\n  ],\n  \"metadata\": {\n    \"ipynb_format\": 4,\n    \"ipynb_source\": true\n  }\n}");
  Result<Notebook> without = ParseIPyNB(R"({"cells":[]})");
  ASSERT_TRUE(without.ok());
  // The format mark is written only when the source gives nbformat. The minor version is not
  // recorded in either case.
  EXPECT_EQ(without.value().metadata.size(), 1u);
  EXPECT_EQ(without.value().metadata.at("ipynb_source"), true);
}

TEST(IPyNB, ReadingErrorsAndLeniency) {
  const std::pair<const char*, const char*> failures[] = {
      {"", "empty ipynb content"},
      {"  ", "invalid ipynb json: unexpected end of JSON input"},
      {R"({"cells":{}})",
       "invalid ipynb json: json: cannot unmarshal object into Go struct field IPyNBNotebook.cells of type "
       "[]gonote.IPyNBCell"},
      {R"({"nbformat":"4"})",
       "invalid ipynb json: json: cannot unmarshal string into Go struct field IPyNBNotebook.nbformat of type int"},
      {R"({"cells":[{"cell_type":"code","outputs":[{"output_type":"error","traceback":[1]}]}]})",
       "invalid ipynb json: json: cannot unmarshal number into Go struct field IPyNBOutput.cells.outputs.traceback "
       "of type string"},
      {"[]", "invalid ipynb json: json: cannot unmarshal array into Go value of type gonote.IPyNBNotebook"},
  };
  for (const auto& [doc, message] : failures) {
    Result<Notebook> nb = ParseIPyNB(doc);
    ASSERT_FALSE(nb.ok()) << doc;
    EXPECT_EQ(nb.error().message(), message) << doc;
    // Both entry points must give the same message, so IPyNBToGonoteJSON passes the parse error on
    // without a prefix of its own.
    Result<std::string> text = IPyNBToGonoteJSON(doc);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().message(), message) << doc;
  }
  Result<Notebook> syntax = ParseIPyNB("{\"cells\": [");
  ASSERT_FALSE(syntax.ok());
  ASSERT_NE(syntax.error().cause(), nullptr);
  EXPECT_EQ(syntax.error().message(), "invalid ipynb json: " + syntax.error().cause()->message());

  // Members the conversion ignores are not checked: other writers' files still open.
  Result<Notebook> lenient = ParseIPyNB(
      R"({"cells":[{"cell_type":"code","id":5,"execution_count":"7","metadata":[],"source":"x"}],
          "metadata":{"kernelspec":{"display_name":1,"language":"go"},"language_info":{"name":"go","version":3.11}},
          "nbformat":4,"nbformat_minor":"5"})");
  // The id, execution_count, cell metadata, display_name, version and nbformat_minor all have
  // unusual types here, and none of them stops the read. The major nbformat is different: as a
  // string it fails above.
  ASSERT_TRUE(lenient.ok()) << lenient.error().message();
  EXPECT_EQ(lenient.value().cells.at(0).source, "x");
}

nlohmann::json Parsed(const std::string& text) { return nlohmann::json::parse(text); }

TEST(IPyNB, WritesGoKernelAndNumbersCodeCells) {
  const std::string text = ToIPyNB(R"({"version":1,"cells":[{"language":"md","source":"# t"},
      {"language":"go","source":"x"},{"language":"python","source":"y"}]})");
  const nlohmann::json doc = Parsed(text);
  EXPECT_EQ(doc["metadata"]["kernelspec"], (nlohmann::json{{"display_name", "Go"}, {"language", "go"}, {"name", "go"}}));
  EXPECT_EQ(doc["metadata"]["language_info"], (nlohmann::json{{"name", "go"}}));
  EXPECT_FALSE(doc["cells"][0].contains("execution_count"));
  EXPECT_FALSE(doc["cells"][0].contains("outputs"));
  // The count runs over code cells, not positions: the Markdown cell takes no number, so the
  // second cell gets 1 and the third gets 2.
  EXPECT_EQ(doc["cells"][1]["execution_count"], 1);
  EXPECT_EQ(doc["cells"][2]["execution_count"], 2);
  for (const auto& cell : doc["cells"]) EXPECT_EQ(cell["metadata"], nlohmann::json::object());

  // The per-cell language is not kept: both code cells come back as Go.
  Result<Notebook> back = ParseIPyNB(text);
  ASSERT_TRUE(back.ok());
  ASSERT_EQ(back.value().cells.size(), 3u);
  // Markdown survives because it is a cell type in Jupyter. The alias md comes back under its full
  // name.
  EXPECT_EQ(back.value().cells[0].language, "markdown");
  EXPECT_EQ(back.value().cells[1].language, "go");
  EXPECT_EQ(back.value().cells[2].language, "go");
}

TEST(IPyNB, MarkdownOnlyNotebookGetsPythonKernelAndNoCounts) {
  const nlohmann::json doc = Parsed(ToIPyNB(R"({"cells":[{"language":"markdown","source":"a"},{"language":"md","source":""}]})"));
  // Without a code cell there is no language to take the kernel from, so Python is written, the
  // same fallback the reader uses.
  EXPECT_EQ(doc["metadata"]["kernelspec"]["display_name"], "Python");
  for (const auto& cell : doc["cells"]) EXPECT_FALSE(cell.contains("execution_count"));
}

TEST(IPyNB, WrittenTextOfCellsWithAndWithoutResults) {
  const std::string text = ToIPyNB(R"({"version":1,"cells":[
      {"id":"gonote-1","language":"go","source":""},
      {"id":"gonote-2","language":"go","source":"a\nb\n","output":"x\n","error":"a\nb"}]})");
  // The comparison covers key order and the one-space indentation. Source and output are split
  // after each line feed, so "a\nb\n" becomes "a\n", "b\n" and "", which join to the same text
  // again; empty source becomes an empty list. The error is kept whole in evalue, while the
  // traceback holds its lines without line feeds.
  EXPECT_EQ(text, R"({
 "cells": [
  {
   "cell_type": "code",
   "id": "gonote-1",
   "source": [],
   "outputs": [],
   "execution_count": 1,
   "metadata": {}
  },
  {
   "cell_type": "code",
   "id": "gonote-2",
   "source": [
    "a\n",
    "b\n",
    ""
   ],
   "outputs": [
    {
     "output_type": "stream",
     "text": [
      "x\n",
      ""
     ],
     "name": "stdout"
    },
    {
     "output_type": "error",
     "ename": "Error",
     "evalue": "a\nb",
     "traceback": [
      "a",
      "b"
     ]
    }
   ],
   "execution_count": 2,
   "metadata": {}
  }
 ],
 "metadata": {
  "kernelspec": {
   "display_name": "Go",
   "language": "go",
   "name": "go"
  },
  "language_info": {
   "name": "go"
  }
 },
 "nbformat": 4,
 "nbformat_minor": 5
})");
}

TEST(IPyNB, CellIDsAreKeptWhenValidAndUniqueOtherwiseByPosition) {
  const std::string long_id(65, 'a');
  const std::string text = ToIPyNB(R"({"cells":[{"id":"gonote-1","language":"go"},{"language":"go"},
      {"id":"bad id!","language":"go"},{"id":"gonote-1","language":"go"},{"id":"cell-3","language":"go"},
      {"id":")" + long_id + R"(","language":"go"}]})");
  const nlohmann::json doc = Parsed(text);
  std::vector<std::string> ids;
  for (const auto& cell : doc["cells"]) ids.push_back(cell["id"]);
  // Usable ids are reserved before new ones are made. The third id has characters that are not
  // allowed and would become cell-3, but the fifth cell holds that name, so it gets cell-3-2. The
  // fourth repeats gonote-1 and becomes cell-4. The last has 65 characters, one above the limit of
  // 64, and becomes cell-6.
  EXPECT_EQ(ids, (std::vector<std::string>{"gonote-1", "cell-2", "cell-3-2", "cell-4", "cell-3", "cell-6"}));
  // The same notebook always gives the same text.
  EXPECT_EQ(ToIPyNB(R"({"cells":[{"language":"go"}]})"), ToIPyNB(R"({"cells":[{"language":"go"}]})"));
}

TEST(IPyNB, GonoteErrorsAreWrapped) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty gonote content"},
      {R"({"version":1,"cells":[]})", "gonote must contain at least one cell"},
      {R"({"version":-2,"cells":[{"language":"go"}]})", "invalid gonote version: -2"},
      {R"({"cells":[{"language":"r"}]})", "cell 1 has unsupported language: r"},
  };
  for (const auto& [doc, cause] : cases) {
    Result<std::string> text = GonoteToIPyNBJSON(doc);
    ASSERT_FALSE(text.ok()) << doc;
    // The outer message is the prefix plus the cause's message, and the cause keeps its own text,
    // so a caller can still get at the plain gonote error.
    EXPECT_EQ(text.error().message(), std::string("failed to parse gonote: ") + cause);
    ASSERT_NE(text.error().cause(), nullptr);
    EXPECT_EQ(text.error().cause()->message(), cause);
  }
  Result<std::string> bad_json = GonoteToIPyNBJSON("{");
  ASSERT_FALSE(bad_json.ok());
  EXPECT_TRUE(bad_json.error().message().starts_with("failed to parse gonote: invalid gonote json: "));
}

}  // namespace
}  // namespace gonote
