// Python runs end to end with the stand-in uv and Debian's Python: how a child ends, results
// decoded into lists and tables, package operations, and the verified uv installer.
#include <httplib.h>

#include <atomic>
#include <thread>

#include "govalue/context.h"
#include "govalue/errors.h"
#include "govalue/json.h"
#include "govalue/strconv.h"
#include "moxela/lp/glpk_install.h"
#include "moxela/tests/lp_test_support.h"
#include "moxela/tests/py_test_support.h"

namespace moxela::testing {
namespace {

using govalue::Value;

class PyRun : public ::testing::Test {
 protected:
  // PyScratch::get() comes first because its constructor sets PATH, TMPDIR and the install folder
  // that pyEnvInit depends on. The environment is then built once and shared by the tests of this
  // suite.
  static void SetUpTestSuite() {
    PyScratch::get();
    Value e = py::internal::pyEnvInit();
    ASSERT_TRUE(e.isNil()) << errText(e);
  }
  // Checked after each test, so a run that fails, times out or is cancelled has to remove its
  // script just like one that succeeds.
  void TearDown() override { EXPECT_TRUE(PyScratch::get().leftScripts().empty()); }

  // Runs the code and keeps the raw result.
  static std::pair<Value, std::string> run(std::string_view code) {
    // The callback stores the decoded result and returns nil to accept it. If it is not called,
    // got keeps its default value, so callers look at the error text first.
    Value got;
    Value e = py::RunCode([&](const Value& r) { got = r; return Value(); }, code);
    return {got, errText(e)};
  }
};

TEST_F(PyRun, HowTheChildEnds) {
  struct Case {
    std::string name, code, wantResult, wantError;
  };
  // Leaving the script without a result, even through sys.exit(3), counts as success with null,
  // while code that Python cannot compile gives only the exit status. In the multi-line string the
  // expected "b" has four spaces in front that the code lacks: the code is indented inside the run
  // script, and the inside of a literal is indented with it.
  const Case cases[] = {
      {"returns a value", "moxela_return({'a': [1, 2.5, 'x', None, True]})\nprint('never')", R"({"a":[1,2.5,"x",null,true]})", ""},
      {"returns an error", "moxela_return(1, 'bad thing')", "", "bad thing"},
      {"returns an empty error", "moxela_return(None, '')", "", ""},
      {"raises", "raise ValueError('no such column: x')", "", "no such column: x"},
      {"falls through", "x = 1", "null", ""},
      {"SystemExit", "import sys\nsys.exit(3)", "null", ""},
      {"syntax error", "def (:", "", "exit status 1"},
      {"empty code", "\n\n", "", "exit status 1"},
      {"multi-line string", "s = '''a\nb'''\nmoxela_return(s)", R"("a\n    b")", ""},
      {"NaN in the result", "moxela_return([float('nan')])", "", "python process exited without returning a result"},
      {"unencodable result", "moxela_return(object())", "", "Object of type object is not JSON serializable"},
  };
  for (const auto& c : cases) {
    auto [result, error] = run(c.code);
    EXPECT_EQ(error, c.wantError) << c.name;
    // An empty error text normally means success here, but the named case returns an error whose
    // text is empty, so it has no result to compare. EmptyErrorTextStillFails covers it.
    if (c.wantError.empty() && c.name != "returns an empty error") {
      EXPECT_EQ(govalue::json::Marshal(result).text, c.wantResult) << c.name;
    }
  }
}

TEST_F(PyRun, EmptyErrorTextStillFails) {
  Value e = py::RunCode(nullptr, "moxela_return(None, '')");
  // errText gives "" both for nil and for an error without text, so only the nil check tells the
  // two apart.
  EXPECT_FALSE(e.isNil());
  EXPECT_EQ(errText(e), "");
}

TEST_F(PyRun, TimeoutKillsTheChildAndRemovesTheScript) {
  std::string marker = (PyScratch::get().root / "late-marker").string();
  auto started = std::chrono::steady_clock::now();
  // The limit of 300 ms falls well inside the script's sleep of 3 s, so the marker is written only
  // by a child that outlives its deadline.
  Value e = py::RunCodeWithTimeout(std::chrono::milliseconds(300), nullptr,
                                   "import time\ntime.sleep(3)\nopen(" + govalue::strconv::Quote(marker) + ", 'w').close()");
  EXPECT_TRUE(govalue::errors::Is(e, govalue::context::DeadlineExceeded()));
  EXPECT_EQ(errText(e), "context deadline exceeded");
  // Returned at the deadline, not when the script ended; generous for a loaded machine, and the
  // marker below shows whether the child went on.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  // Waits until 3.2 s after the start, past the script's sleep, so a surviving child has time to
  // show itself. If the run returned after 0.4 s this sleeps 2.8 s; if more than 3.2 s have
  // already gone, the duration is negative and it returns at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(3200) - (std::chrono::steady_clock::now() - started));
  EXPECT_FALSE(fs::exists(marker)) << "the child kept running";
}

TEST_F(PyRun, CancelledContext) {
  auto [ctx, cancel] = govalue::context::WithCancel(govalue::context::Background());
  // Cancels from a second thread, because RunCodeContext blocks this one until the child has ended
  // or the context is done.
  std::thread canceller([c = cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    c();
  });
  Value e = py::RunCodeContext(ctx, nullptr, "import time\ntime.sleep(5)");
  // Joined before the check, since the thread has to be finished before its object is destroyed.
  // The error has to be the cancellation and not a deadline, as this context has none.
  canceller.join();
  EXPECT_TRUE(govalue::errors::Is(e, govalue::context::Canceled()));
}

TEST_F(PyRun, ConcurrentRunsGetTheirOwnResults) {
  std::vector<std::thread> threads;
  // Atomic because the four threads raise it at the same time.
  std::atomic<int> right{0};
  for (int i = 0; i < 4; ++i) {
    // i is captured by value, since the loop goes on changing it while the threads run. Each
    // script returns its own number, so a result delivered to the wrong run lowers the count.
    threads.emplace_back([i, &right] {
      auto [r, e] = run("moxela_return(" + std::to_string(i) + ")");
      if (e.empty() && r.toFloat() == i) ++right;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(right.load(), 4);
}

TEST_F(PyRun, FormattedRunAndFileRun) {
  // The text holds both kinds of quotes, a newline and "$v2". It has to arrive as one Python
  // string, and the "$v2" inside it must not be replaced by the second argument, 5.
  std::vector<Value> args = {Value::String("it's \"$v2\"\n"), Value::Int(5)};
  Value got;
  Value e = py::RunCodef([&](const Value& r) { got = r; return Value(); }, "moxela_return([$v1, $v2])", args);
  ASSERT_TRUE(e.isNil()) << errText(e);
  EXPECT_EQ(govalue::json::Marshal(got).text, R"(["it's \"$v2\"\n",5])");

  std::string file = (PyScratch::get().root / "f.py").string();
  std::ofstream(file) << "moxela_return($v1 * 2)";
  // Code read from a file gets the same placeholders: $v1 becomes 21, so the script returns 42.
  e = py::RunFilef([&](const Value& r) { got = r; return Value(); }, file, std::vector<Value>{Value::Int(21)});
  ASSERT_TRUE(e.isNil()) << errText(e);
  EXPECT_EQ(got.toFloat(), 42);
  // Only the start of the message is compared, as the rest holds the path and the system's own
  // text.
  e = py::RunFile(nullptr, (PyScratch::get().root / "missing.py").string());
  EXPECT_EQ(errText(e).rfind("failed to read Python file: open ", 0), 0u) << errText(e);
}

TEST_F(PyRun, PandasFramesAndSeriesDecode) {
  // The script uses pd without importing it, so the run script has to provide that name. The name
  // attribute set on the frame becomes the table's name.
  auto [frame, e1] = run(
      "df = pd.DataFrame({'a': [1, 2], 'b': ['x', 'y']})\ndf.name = 'T'\nmoxela_return(df)");
  ASSERT_EQ(e1, "");
  auto [table, terr] = py::decodeDataTable(frame);
  ASSERT_TRUE(terr.isNil()) << errText(terr);
  EXPECT_EQ(table->ColNames(), (std::vector<std::string>{"a", "b"}));
  // The frame's default index 0, 1 arrives as text row names.
  EXPECT_EQ(table->RowNames(), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(table->GetName(), "T");
  // Both numbers count from zero, so this is the second row of column b.
  EXPECT_EQ(govalue::fmt::sprint(table->GetElementByNumberIndex(1, 1)), "y");

  auto [series, e2] = run("moxela_return(pd.Series([1.5, 2.5], name='s'))");
  ASSERT_EQ(e2, "");
  auto [list, lerr] = py::decodeDataList(series);
  ASSERT_TRUE(lerr.isNil());
  EXPECT_EQ(list->GetName(), "s");
  EXPECT_EQ(list->Len(), 2);
}

// A plain TEST and not part of PyRun: the decoders work on parsed JSON alone, so no environment or
// child process is needed.
TEST(PyDecode, ShapesAndErrors) {
  // The parse error is dropped, so the texts in the cases have to be valid JSON.
  auto parse = [](std::string_view json) { return govalue::json::Unmarshal(json).value; };
  struct Case {
    std::string name, json;
    bool table;
    std::string want;  // the shown shape or the error text
  };
  // An object with "_moxela_type" is a payload whose type has to suit the decoder; other values
  // are judged by their shape. JSON null gives neither a list nor an error. Row numbers in errors
  // count from zero. Named columns without rows make a 0x2 table, while rows without any cell are
  // refused.
  const Case cases[] = {
      {"numbers to a list", "[1,2,3]", false, "list 3"},
      {"null list", "null", false, "none"},
      {"text to a list", R"("x")", false, "unsupported datalist result: string"},
      {"series payload", R"({"_moxela_type":"series","data":[1],"name":"s"})", false, "list 1 s"},
      {"wrong list payload", R"({"_moxela_type":"datatable","data":[]})", false, "unsupported datalist payload type: datatable"},
      {"list payload without data", R"({"_moxela_type":"datalist"})", false, "missing datalist payload data"},
      {"empty columns only", R"({"_moxela_type":"datatable","data":[],"columns":["a","b"]})", true, "table 0x2 a,b"},
      {"object is one row", R"({"x":1,"y":2})", true, "table 1x2 x,y"},
      {"rows of objects", R"([{"x":1},{"x":2}])", true, "table 2x1 x"},
      {"row not a list", R"([[1,2],"x"])", true, "row 1: expected array, got string"},
      {"first row not a list", "[1,2]", true, "row 0: expected array, got float64"},
      {"object then not", R"([{"x":1},2])", true, "row 1 is not an object, got float64"},
      {"unknown table payload", R"({"_moxela_type":"series","data":[]})", true, "unsupported datatable payload type: series"},
      {"table payload without data", R"({"_moxela_type":"dataframe"})", true, "missing datatable payload data"},
      {"rows without columns", R"({"_moxela_type":"datatable","data":[[],[]]})", true, "first row cannot be empty"},
      {"text to a table", R"("x")", true, "unsupported datatable result: string"},
  };
  for (const auto& c : cases) {
    std::string got;
    if (c.table) {
      auto [t, e] = py::decodeDataTable(parse(c.json));
      if (!e.isNil()) got = errText(e);
      else if (!t) got = "none";
      else {
        got = "table " + std::to_string(t->NumRows()) + "x" + std::to_string(t->NumCols());
        std::string names;
        // The first name is preceded by a space and later ones by a comma, giving " x,y"; a table
        // without columns adds nothing.
        for (const auto& n : t->ColNames()) names += (names.empty() ? " " : ",") + n;
        got += names;
      }
    } else {
      auto [l, e] = py::decodeDataList(parse(c.json));
      // The error is looked at first, then the pointer, because a nil error can still come with no
      // list, as for "null".
      if (!e.isNil()) got = errText(e);
      else if (!l) got = "none";
      else got = "list " + std::to_string(l->Len()) + (l->GetName().empty() ? "" : " " + l->GetName());
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST_F(PyRun, PackagesListInstallRemove) {
  auto& scratch = PyScratch::get();
  // The set-up's own uv calls are in the log, and the exact comparison below needs it empty.
  scratch.clearUvLog();
  ASSERT_TRUE(py::PipInstall("numpy==1.26.4").isNil());
  auto [packages, e] = py::PipList();
  ASSERT_TRUE(e.isNil()) << errText(e);
  // The key is the whole text given to PipInstall, version included, so the removal below has to
  // use the same text.
  EXPECT_EQ(packages.count("numpy==1.26.4"), 1u);
  EXPECT_EQ(packages.count("pandas"), 1u);  // from the environment's set-up
  ASSERT_TRUE(py::PipUninstall("numpy==1.26.4").isNil());
  EXPECT_EQ(py::PipList().first.count("numpy==1.26.4"), 0u);
  std::string python = py::InterpreterPath();
  std::string dir = scratch.installDir();
  // The full list is compared, so an additional, missing or reordered uv command fails the test.
  // Each command names the interpreter, which ties it to this environment.
  EXPECT_EQ(scratch.uvCalls(), (std::vector<std::string>{
                                   dir + "|pip install numpy==1.26.4 --python " + python,
                                   dir + "|pip list --format=json --python " + python,
                                   dir + "|pip uninstall numpy==1.26.4 --python " + python,
                                   dir + "|pip list --format=json --python " + python,
                               }));

  EXPECT_EQ(errText(py::PipInstall("broken-pkg")), "failed to install dependency broken-pkg: exit status 1");
  EXPECT_EQ(errText(py::PipUninstall("never-installed")), "failed to uninstall dependency never-installed: exit status 1");
  // Emptied again so that the check below proves the refused names never started uv. A name
  // beginning with "-" would otherwise be taken by uv as an option.
  scratch.clearUvLog();
  EXPECT_EQ(errText(py::PipInstall("--index-url=http://example.invalid")),
            "failed to install dependency --index-url=http://example.invalid: invalid package name \"--index-url=http://example.invalid\": a name may not begin with \"-\"");
  EXPECT_NE(errText(py::PipUninstall("-r")).find("a name may not begin with"), std::string::npos);
  EXPECT_TRUE(scratch.uvCalls().empty()) << "an option-like name reached uv";

  auto [lines, ferr] = py::PipFreeze();
  ASSERT_TRUE(ferr.isNil());
  // "requests" is the first package of the set-up, so it leads the frozen list.
  EXPECT_EQ(lines.front(), "requests==1.0");
}

TEST_F(PyRun, ListingOutputThatIsNotJson) {
  struct Case {
    std::string name, output, wantError;
    size_t wantCount;
  };
  // Text that cannot be parsed leaves the map empty. Two entries with the same name fall on one
  // key, so the count is 1 and the version is that of the second.
  const Case cases[] = {
      {"empty list", "[]", "", 0},
      {"not JSON", "oops", "failed to parse pip list output: invalid character 'o' looking for beginning of value", 0},
      {"later entry wins", R"([{"name":"a","version":"1"},{"name":"a","version":"2"}])", "", 1},
  };
  for (const auto& c : cases) {
    // Overrides what the test uv prints for its listing, so the parser can be given text that a
    // real environment would not produce.
    EnvGuard list("MOXELA_TEST_UV_LIST", c.output);
    auto [packages, e] = py::PipList();
    EXPECT_EQ(errText(e), c.wantError) << c.name;
    EXPECT_EQ(packages.size(), c.wantCount) << c.name;
    if (c.name == "later entry wins") {
      EXPECT_EQ(packages["a"], "2");
    }
  }
}

}  // namespace
}  // namespace moxela::testing
