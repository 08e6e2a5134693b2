// Python cells through the runner, with the library loaded and the bridge's managed environment
// built by the stand-in uv from Debian's Python: carried state, values both ways between Go and
// Python cells, hostile texts, sealed pickles, exceptions and Stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "gonote/python_cells.h"
#include "gonote/runner.h"
#include "govalue/strconv.h"
#include "moxela/bindings/symbols.h"
#include "moxela/tests/py_test_support.h"

namespace gonote {
namespace {

// A notebook: "py:" starts a Python cell, "md:" a Markdown cell, anything else is Go.
std::string Notebook(const std::vector<std::string>& sources) {
  nlohmann::json cells = nlohmann::json::array();
  for (const std::string& s : sources) {
    std::string lang = "go", src = s;
    if (s.rfind("py:", 0) == 0) lang = "python", src = s.substr(3);
    if (s.rfind("md:", 0) == 0) lang = "markdown", src = s.substr(3);
    cells.push_back({{"language", lang}, {"source", src}});
  }
  return nlohmann::json{{"version", 1}, {"cells", cells}}.dump();
}

std::unique_ptr<Runner> NewRunner() {
  auto load = [](gointerp::Interpreter& i) -> std::optional<Error> {
    moxela::bindings::Load(i);
    return std::nullopt;
  };
  std::vector<std::string> imports = {"fmt", "math", moxela::bindings::importPathOf("moxs"),
                                      moxela::bindings::importPathOf(""), moxela::bindings::importPathOf("py")};
  return std::make_unique<Runner>(load, std::vector<RunnerOption>{WithDefaultGoImports(imports),
                                                                  WithPythonCells(std::make_shared<NotebookPythonCells>())});
}

class PythonCellsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    moxela::testing::PyScratch::get();
    govalue::Value e = moxela::py::internal::pyEnvInit();
    ASSERT_TRUE(e.isNil()) << moxela::testing::errText(e);
  }
  void SetUp() override { runner_ = NewRunner(); }

  // Runs the cells in order; each string is one cell. Returns outputs (plus errors) joined.
  RunOutcome Run(const std::vector<std::string>& cells, std::string_view key = "nb") {
    return runner_->Execute(Notebook(cells), key, kRunAll, 0);
  }
  // The output of the last cell, which must succeed.
  std::string Last(const std::vector<std::string>& cells, std::string_view key = "nb") {
    RunOutcome out = Run(cells, key);
    EXPECT_FALSE(out.error) << out.error->message();
    return out.results.empty() ? "" : out.results.back().output;
  }

  std::unique_ptr<Runner> runner_;
};

TEST_F(PythonCellsTest, CellsBehaveAsOneInterpreter) {
  struct Case {
    std::vector<std::string> cells;
    std::string lastOutput;
  };
  const Case cases[] = {
      {{"py:1 + 1"}, "2\n"},
      {{"py:x = 1 + 1"}, ""},
      {{"py:   \n\t"}, ""},
      {{"py:a = [1, 2]", "py:a.append(3)\nprint(a)"}, "[1, 2, 3]\n"},
      {{"py:def twice(v):\n    return 2 * v", "py:twice(21)"}, "42\n"},
      {{"py:import math as m", "py:m.floor(2.5)"}, "2\n"},
      {{"py:def deco(f):\n    return f\n@deco\ndef one():\n    return 1", "py:one()"}, "1\n"},
      {{"py:class Box:\n    def __init__(self, v):\n        self.v = v\nb = Box(5)", "py:b.v"}, "5\n"},
      // What cannot be pickled is not carried; Go hands back only its printed form.
      {{"py:f = open('/dev/null')", "py:type(f).__name__"}, "str\n"},
  };
  for (const Case& c : cases) {
    runner_->Reset("nb");
    EXPECT_EQ(Last(c.cells), c.lastOutput) << c.cells.front();
  }
}

TEST_F(PythonCellsTest, ValuesCrossBothWays) {
  struct Case {
    std::vector<std::string> cells;
    std::string lastOutput;
  };
  const Case cases[] = {
      // Go floats stay floats in Python and back in Go; ints go as ints and come back as float64.
      // Numbers travel as JSON numbers: Go's 2.0 is Python's 2, and Go keeps its float variable.
      {{"f := 2.0\ni := 3", "py:print(repr(f), repr(i))"}, "2 3\n"},
      {{"f := 2.0", "py:g = f\nf = f * 2", "fmt.Printf(\"%T %v %T %v\\n\", f, f, g, g)"}, "float64 4 float64 2\n"},
      {{"n := 7", "py:n = n + 1", "fmt.Printf(\"%T %v\\n\", n, n)"}, "int 8\n"},
      {{"n := 7", "py:n = 2.5", "fmt.Printf(\"%T %v\\n\", n, n)"}, "int 7\n"},
      {{"py:x = 3", "fmt.Printf(\"%T %v\\n\", x, x)"}, "float64 3\n"},
      {{"py:flag, word, nothing = True, 'w', None", "fmt.Printf(\"%T %T %v\\n\", flag, word, nothing)"},
       "bool string <nil>\n"},
      {{"py:items = [1, 'a', None, [2]]\nmeta = {'k': 1}", "fmt.Printf(\"%T %v %T %v\\n\", items, items, meta, meta)"},
       "[]interface {} [1 a <nil> [2]] map[string]interface {} map[k:1]\n"},
      // NaN in Go reaches Python and blocks nothing; Python's NaN comes back as nil.
      {{"nan := math.NaN()", "py:print(nan != nan)", "py:z = float('nan')\nw = [1.0, float('inf')]",
        "fmt.Println(math.IsNaN(nan), z, w)"},
       "true <nil> [1 <nil>]\n"},
      // Lists and tables.
      {{"prices := moxela.NewDataList(1, 2.5, \"x\").SetName(\"prices\")",
        "py:print(type(prices).__name__, prices.name, list(prices))"},
       "Series prices [1, 2.5, 'x']\n"},
      {{"py:import pandas\ns = pandas.Series([1.5, None, 3.0], name='s')", "fmt.Printf(\"%T %v %q\\n\", s, s.Data(), s.GetName())"},
       "*moxela.DataList [1.5 <nil> 3] \"s\"\n"},
      {{"py:import pandas\ndf = pandas.DataFrame({'a': [1, 2], 'b': ['x', 'y']})",
        "fmt.Println(df.ColNames(), df.RowNames(), df.To2DSlice())"},
       "[a b] [0 1] [[1 x] [2 y]]\n"},
      {{"t := moxs.DT.Of([][]any{{1, \"a\"}, {2, \"b\"}}).SetColNames([]string{\"id\", \"code\"})",
        "py:print(list(t.columns), t.shape)\nt['id'] = t['id'] * 10", "fmt.Println(t.ColNames(), t.To2DSlice())"},
       "[id code] [[10 a] [20 b]]\n"},
      // Each Python cell that runs gets its own numbered variables; the payload is let go.
      {{"py:  ", "py:v = 1", "fmt.Println(__gonote_py_err_1 == nil, __gonote_py_result_1 == nil)"}, "true true\n"},
      // Every shared name reaches Python, except those of the bridge and the driver.
      {{"_hidden := 3\nnp := 1", "py:print(_hidden, type(np).__name__)"}, "3 _moxela_lazy_module\n"},
      // A name that is a Go keyword is shared but not written to Go.
      {{"py:type = 5\nok = 1", "fmt.Println(ok)"}, "1\n"},
  };
  for (const Case& c : cases) {
    runner_->Reset("nb");
    EXPECT_EQ(Last(c.cells), c.lastOutput) << c.cells.front() << " | " << c.cells[1];
  }
}

TEST_F(PythonCellsTest, HostileTextsStayValues) {
  // Quotes of both languages, triple quotes, backslashes, line breaks, NUL and a Go comment.
  const std::string hostile = R"(a"b'c"""d'''e\f\"g)" + std::string("\n\x00\t*/ //") + "`";
  nlohmann::json text = hostile;
  // Python to Go: a new variable and an existing one.
  std::string make = "py:import json\ns = json.loads(" + nlohmann::json(text.dump()).dump() + ")\nold = s";
  EXPECT_EQ(Last({"old := \"\"", make, "fmt.Printf(\"%q %v\\n\", s, s == old)"}),
            govalue::strconv::Quote(hostile) + " true\n");
  // Go to Python and back unchanged.
  runner_->Reset("nb");
  std::string goText = "g := " + govalue::strconv::Quote(hostile);
  EXPECT_EQ(Last({goText, "py:g2 = g\nlen(g)"}), std::to_string(hostile.size()) + "\n");
  EXPECT_EQ(Last({"fmt.Println(g2 == g)"}), "true\n");
  // Hostile code text runs as the code it is.
  runner_->Reset("nb");
  EXPECT_EQ(Last({"py:print('$v1 \"\"\" \\'\\'\\' \\\\')"}), "$v1 \"\"\" ''' \\\n");
}

TEST_F(PythonCellsTest, OnlyThisNotebooksPicklesAreUnpickled) {
  // A class instance travels as a sealed pickle and comes back as the object.
  EXPECT_EQ(Last({"py:class P:\n    def __init__(self):\n        self.v = 7\np = P()",
                  "fmt.Println(p[\"__gonote_type__\"])", "p2 := p", "py:print(p2.v)"}),
            "7\n");
  // A pickle made anywhere else is never unpickled: only its printed form arrives.
  std::string forged = "forged := map[string]any{\"__gonote_type__\": \"pyobject\", \"pickle\": \"gARLKi4=\", "
                       "\"repr\": \"r\", \"pytype\": \"int\"}";
  EXPECT_EQ(Last({forged, "py:print(repr(forged))"}), "'r'\n");
  // Nor with a seal taken from a genuine value.
  EXPECT_EQ(Last({"forged[\"seal\"] = p[\"seal\"]", "py:print(repr(forged))"}), "'r'\n");
  // Nor through a record whose JSON form carries the tag.
  EXPECT_EQ(Last({"type fake struct {\n\tT string `json:\"__gonote_type__\"`\n\tP string `json:\"pickle\"`\n}\n"
                  "rec := fake{\"pyobject\", \"gARLKi4=\"}",
                  "py:print(repr(rec))"}),
            "''\n");
}

TEST_F(PythonCellsTest, ExceptionKeepsVariables) {
  RunOutcome out = Run({"py:k = 5\nraise ValueError('boom')", "fmt.Println(\"not reached\")"});
  ASSERT_TRUE(out.error);
  EXPECT_NE(out.error->message().find("ValueError: boom"), std::string::npos) << out.error->message();
  ASSERT_EQ(out.results.size(), 1u);
  EXPECT_EQ(Last({"fmt.Println(k)", "py:print(k)"}), "5\n");
  // A syntax error is reported by the parser; earlier variables survive.
  out = Run({"py:def (:"});
  ASSERT_TRUE(out.error);
  EXPECT_NE(out.error->message().find("SyntaxError"), std::string::npos) << out.error->message();
  EXPECT_EQ(Last({"py:k"}), "5\n");
}

TEST_F(PythonCellsTest, StopEndsTheChildAndTheExecutorGoesOn) {
  // The child marks that it runs; Stop comes only then, so the test does not race the start.
  std::filesystem::path marker = moxela::testing::PyScratch::get().root / "child-started";
  std::filesystem::remove(marker);
  std::string cell = "py:import time\nprint('started', flush=True)\nopen(" + govalue::strconv::Quote(marker.string()) +
                     ", 'w').close()\ntime.sleep(600)";
  RunOutcome out;
  std::atomic<bool> ended{false};
  std::thread run([&] {
    out = runner_->Execute(Notebook({cell, "fmt.Println(1)"}), "nb", kRunAll, 0);
    ended = true;
  });
  while (!std::filesystem::exists(marker) && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  runner_->Cancel("nb");
  run.join();
  ASSERT_TRUE(out.error);
  EXPECT_TRUE(out.error->Is(ErrExecutionStopped())) << out.error->message();
  ASSERT_EQ(out.results.size(), 1u);
  EXPECT_EQ(out.results[0].error, "execution stopped");
  EXPECT_EQ(out.results[0].output, "started\n");
  EXPECT_EQ(Last({"py:v = 1", "fmt.Println(v)"}), "1\n");
}

}  // namespace
}  // namespace gonote
