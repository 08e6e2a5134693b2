// Tests of the notebook runner and its executors with the Go interpreter: cell outputs and shown
// values, REPL semantics across cells and runs, run modes, Stop and Reset.
#include "gonote/runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <nlohmann/json.hpp>

#include "moxela/bindings/symbols.h"

namespace gonote {
namespace {

// A notebook of Go cells (a leading "md:" or "py:" makes a Markdown or Python cell).
std::string Notebook(const std::vector<std::string>& sources) {
  nlohmann::json cells = nlohmann::json::array();
  for (const std::string& s : sources) {
    std::string lang = "go";
    std::string src = s;
    // The comma operator puts both assignments under the if. The prefixes are looked for in s, not
    // in the shortened src, so a cell "md:py:x" stays Markdown with the source "py:x".
    if (s.rfind("md:", 0) == 0) lang = "markdown", src = s.substr(3);
    if (s.rfind("py:", 0) == 0) lang = "python", src = s.substr(3);
    cells.push_back({{"language", lang}, {"source", src}});
  }
  // Dumping escapes the quotes and newlines, so the tests can write Go source as it is.
  return nlohmann::json{{"version", 1}, {"cells", cells}}.dump();
}

// Holds what a run returned beside what it reported on the way. The events keep the order of the
// callbacks, which can differ from the order of the cells.
struct Ran {
  std::vector<CellResult> results;
  std::optional<Error> error;
  std::vector<CellResult> events;
};

// Calls that leave the key at its default share one executor in a runner, so a test can define a
// name in one call and use it in the next.
Ran RunCells(Runner& runner, const std::vector<std::string>& cells, int mode = kRunAll, std::int64_t index = 0,
        std::string_view key = "k") {
  Ran ran;
  RunOutcome out = runner.Execute(Notebook(cells), key, mode, index, [&](const CellResult& r) { ran.events.push_back(r); });
  ran.results = out.results;
  ran.error = out.error;
  return ran;
}

std::string Output(Runner& runner, const std::string& cell, std::string_view key = "k") {
  Ran ran = RunCells(runner, {cell}, kRunAll, 0, key);
  // The message is evaluated just when the expectation fails, which is when there is an error to
  // dereference.
  EXPECT_FALSE(ran.error) << cell << ": " << ran.error->message();
  // Output and error text are joined, so a cell expected to print nothing also fails the
  // comparison when it carries an error.
  return ran.results.empty() ? "" : ran.results[0].output + ran.results[0].error;
}

TEST(NotebookRunner, CellOutputsAndShownValues) {
  Runner runner(nullptr, {WithDefaultGoImports({"fmt", "math"})});
  struct Case {
    const char* cell;
    const char* output;
  };
  // The cases share one executor and depend on their order: "x = 4" and "x += 1" need the x
  // declared before them. A final expression is shown with a newline, but the results of
  // fmt.Println, calls without a result and function values are not. In the import case the
  // interpreter prints a, the process stream gives b and the value 5 comes last, hence "ab5\n".
  const Case cases[] = {
      {"n := 42\nn", "42\n"},
      {"n := 42\nfmt.Println(\"printed\")", "printed\n"},
      {"func seven() int { return 7 }\nseven()", "7\n"},
      {"func nothing() {}\nnothing()", ""},
      {"f := func() {}\nf", ""},
      {"x := 1\nfunc() {}", ""},
      {"func() { fmt.Println(\"called\") }()", "called\n"},
      {"func(n int) int { return n * 2 }(21)", "42\n"},
      {"1 == 1", "true\n"},
      {"x := 3", ""},
      {"x = 4", ""},
      {"x += 1", ""},
      {"var y = 2", ""},
      {"math.Sqrt(16)", "4\n"},
      {"s := []int{1, 2}\ns", "[1 2]\n"},
      {"var e error\ne", "<nil>\n"},
      {"import \"os\"\nfmt.Print(\"a\"); os.Stdout.WriteString(\"b\"); 5", "ab5\n"},
      {"for i := range 3 {\n fmt.Print(i)\n}", "012"},
      {"\n  \n", ""},
  };
  for (const Case& c : cases) {
    Ran ran = RunCells(runner, {c.cell});
    ASSERT_EQ(ran.results.size(), 1u) << c.cell;
    EXPECT_EQ(ran.results[0].output, c.output) << c.cell;
    EXPECT_EQ(ran.results[0].language, "go");
  }
}

TEST(NotebookRunner, DefinitionsImportsAndRedeclarationPersistAcrossCellsAndRuns) {
  Runner runner(nullptr, {WithDefaultGoImports({"fmt"})});
  // Each cell builds on the one before: the variable, then a type with a method, then a value
  // using both. The result 2 is twice the x of the first cell.
  Ran first = RunCells(runner, {"import \"strings\"\nx := 1", "type P struct{ A int }\nfunc (p P) Twice() int { return 2 * p.A }",
                           "p := P{A: x}\np.Twice()"});
  ASSERT_FALSE(first.error) << first.error->message();
  EXPECT_EQ(first.results[2].output, "2\n");
  // A later run of the same key sees everything; the import is kept.
  EXPECT_EQ(Output(runner, "strings.ToUpper(\"go\")"), "GO\n");
  // Re-declaration replaces the earlier binding, also with another type.
  EXPECT_EQ(Output(runner, "x := \"now text\"\nx"), "now text\n");
  ASSERT_EQ(Output(runner, "func seven() int { return 7 }"), "");
  EXPECT_EQ(Output(runner, "func seven() string { return \"seven\" }\nseven()"), "seven\n");
  // An import under an alias of a path already imported is dropped.
  Ran alias = RunCells(runner, {"import s \"strings\"\ns.ToUpper(\"x\")"});
  ASSERT_TRUE(alias.error);
  EXPECT_NE(alias.error->message().find("undefined: s"), std::string::npos) << alias.error->message();
  // Another key has nothing of this.
  Ran other = RunCells(runner, {"x"}, kRunAll, 0, "other");
  ASSERT_TRUE(other.error);
  EXPECT_NE(other.error->message().find("undefined: x"), std::string::npos);
}

TEST(NotebookRunner, RunModesAndOrderOfResults) {
  Runner runner;
  // Reduces results to their cell numbers, so order and extent can be compared in one step.
  auto indices = [](const std::vector<CellResult>& rs) {
    std::vector<std::int64_t> out;
    for (const CellResult& r : rs) out.push_back(r.index);
    return out;
  };
  std::vector<std::string> cells = {"a := 1", "md:# title", "b := a + 1", "b"};
  Ran all = RunCells(runner, cells);
  EXPECT_EQ(indices(all.results), (std::vector<std::int64_t>{0, 1, 2, 3}));
  // Without Python cells the results are reported in the order in which they are returned.
  EXPECT_EQ(indices(all.events), indices(all.results));
  EXPECT_EQ(all.results[1].language, "markdown");
  EXPECT_EQ(all.results[3].output, "2\n");
  // Running through a cell includes that cell, so index 1 gives cells 0 and 1.
  EXPECT_EQ(indices(RunCells(runner, cells, kRunThrough, 1).results), (std::vector<std::int64_t>{0, 1}));
  // Cell 3 alone can show b because the full run above left b in the executor.
  EXPECT_EQ(indices(RunCells(runner, cells, kRunOne, 3).results), (std::vector<std::int64_t>{3}));
  // Index 4 is the number of cells, the first one past the end. Running one cell also refuses -1.
  for (auto [mode, index] : {std::pair{kRunThrough, 4}, std::pair{kRunOne, 4}, std::pair{kRunOne, -1}}) {
    Ran bad = RunCells(runner, cells, mode, index);
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(bad.error->message(), "cell index out of range: " + std::to_string(index));
    EXPECT_TRUE(bad.results.empty());
  }
  // The first failing cell ends the run; it carries its error text.
  Ran failing = RunCells(runner, {"q := 1", "undefinedName", "q"});
  ASSERT_TRUE(failing.error);
  // Of three cells two have results: the failing one is included, and the one after it does not
  // run.
  ASSERT_EQ(failing.results.size(), 2u);
  EXPECT_EQ(failing.results[1].error, failing.error->message());
  // A notebook that does not parse creates no executor.
  RunOutcome broken = runner.Execute("{", "fresh", kRunAll, 0);
  ASSERT_TRUE(broken.error);
  // The key has to be new here, since an executor left by an earlier run would hide the
  // difference.
  EXPECT_FALSE(runner.hasExecutor("fresh"));
}

TEST(NotebookRunner, PythonCellsGroupAroundMarkdownAndGoEndsAGroup) {
  // Takes the place of real Python: it notes the sources in the order they arrive and answers with
  // "py:" and the source, without an error.
  struct Recorder final : PythonCells {
    std::vector<std::string> ran;
    CellOutcome runPythonCell(Executor&, std::string_view source) override {
      ran.emplace_back(source);
      return {"py:" + std::string(source), std::nullopt};
    }
  };
  // The test keeps its own shared pointer so that it can read the recorded sources after the run.
  auto python = std::make_shared<Recorder>();
  Runner runner(nullptr, {WithPythonCells(python)});
  Ran ran = RunCells(runner, {"py:a", "md:m", "py:b", "1", "py:c"});
  ASSERT_FALSE(ran.error);
  std::vector<std::int64_t> order;
  for (const CellResult& r : ran.events) order.push_back(r.index);
  // Cells 0 and 2 form one group across the Markdown cell, which is reported after them. The Go
  // cell 3 ends that group, so cell 4 is reported after it.
  EXPECT_EQ(order, (std::vector<std::int64_t>{0, 2, 1, 3, 4}));
  EXPECT_EQ(python->ran, (std::vector<std::string>{"a", "b", "c"}));
  // Without a Python cell kind a Python cell fails with a clear message.
  Runner bare;
  Ran none = RunCells(bare, {"py:x = 1"});
  ASSERT_TRUE(none.error);
  EXPECT_EQ(none.error->message(), "python cells are not available");
}

TEST(NotebookRunner, PanicKeepsEarlierVariablesAndSharesAssignedNames) {
  Runner runner;
  // The slice is nil, so writing to index 3 panics after kept has been assigned. That value must
  // still be there for the next run.
  Ran ran = RunCells(runner, {"kept := 5\nvar boom []int\nboom[3] = 1\nlater := 1"});
  ASSERT_TRUE(ran.error);
  EXPECT_NE(ran.results[0].error.find("index out of range"), std::string::npos) << ran.results[0].error;
  EXPECT_EQ(Output(runner, "kept"), "5\n");
}

TEST(NotebookRunner, ExitAndFatalEndTheCellNotTheExecutor) {
  Runner runner(nullptr, {WithDefaultGoImports({"fmt", "log", "os"})});
  ASSERT_EQ(Output(runner, "alive := 1"), "");
  // A real os.Exit would end the test program itself, so reaching the checks below already shows
  // that the call was held inside the cell.
  for (const char* cell : {"os.Exit(3)", "log.Fatal(\"bad\")", "panic(fmt.Errorf(\"wrapped: %w\", os.ErrNotExist))"}) {
    Ran ran = RunCells(runner, {cell});
    ASSERT_TRUE(ran.error) << cell;
    EXPECT_FALSE(ran.results[0].error.empty()) << cell;
    EXPECT_EQ(Output(runner, "alive"), "1\n") << cell;
  }
}

TEST(NotebookRunner, StopEndsRunningCellsAndTheExecutorStaysUsable) {
  Runner runner(nullptr, {WithDefaultGoImports({"fmt", "time"})});
  ASSERT_EQ(Output(runner, "before := 11"), "");
  // Three ways to block: a loop that never yields a result, a long sleep, and a receive whose
  // sender sleeps for an hour.
  const char* blocking[] = {"for {}", "time.Sleep(time.Hour)",
                            "ch := make(chan int)\ngo func() { time.Sleep(time.Hour); ch <- 1 }()\n<-ch"};
  for (const char* cell : blocking) {
    std::thread stopper([&] {
      // The pause lets the cell start first. With this runner a stop that arrives before the run
      // is forgotten, and the cell would then block for good.
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      runner.Cancel("k");
    });
    auto started = std::chrono::steady_clock::now();
    Ran ran = RunCells(runner, {cell, "after := 1"});
    // Joining comes before the assertions because a failed one returns at once, and destroying a
    // thread that is still joinable terminates the program.
    stopper.join();
    ASSERT_TRUE(ran.error) << cell;
    EXPECT_TRUE(ran.error->Is(ErrExecutionStopped())) << cell << ": " << ran.error->message();
    // One result for two cells shows that the stop ended the whole run, not just the blocked cell.
    ASSERT_EQ(ran.results.size(), 1u) << cell;
    EXPECT_EQ(ran.results[0].error, "execution stopped");
    // The limit is generous for a slow machine yet far below the hour that two of the cells would
    // wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << cell;
    EXPECT_EQ(Output(runner, "before"), "11\n") << cell;
  }
  // A stop while nothing runs is forgotten by the next run.
  runner.Cancel("k");
  EXPECT_EQ(Output(runner, "before + 1"), "12\n");
  runner.Cancel("no such key");
  // Stopping an unknown key does not create an executor for it.
  EXPECT_FALSE(runner.hasExecutor("no such key"));
}

TEST(NotebookRunner, WithStopsForgottenByTheCallerAStopBeforeTheRunIsKept) {
  Runner runner(nullptr, {WithDefaultGoImports({"fmt"}), WithStopsForgottenByCaller()});
  ASSERT_EQ(Output(runner, "kept := 5"), "");
  // A stop that came after the caller took the request, before the run began, ends the run.
  runner.ForgetStop("k");
  runner.Cancel("k");
  // This loop has no end of its own, so the call returning at all depends on the earlier stop
  // having been kept.
  Ran ran = RunCells(runner, {"for {}"});
  ASSERT_TRUE(ran.error);
  EXPECT_TRUE(ran.error->Is(ErrExecutionStopped())) << ran.error->message();
  // Forgotten when the caller takes the next request.
  runner.ForgetStop("k");
  EXPECT_EQ(Output(runner, "kept"), "5\n");
}

TEST(NotebookRunner, ResetDiscardsTheExecutor) {
  Runner runner(nullptr, {WithDefaultGoImports({"fmt"})});
  ASSERT_EQ(Output(runner, "v := 1", ""), "");
  // The empty key and "default" reach the same executor: v is declared under one and read under
  // the other.
  EXPECT_EQ(Output(runner, "v", "default"), "1\n");
  EXPECT_FALSE(runner.Reset("default"));
  // Resetting a key that was never used gives the same result as resetting one that was.
  EXPECT_FALSE(runner.Reset("never made"));
  // The error has to be about v and not fmt: the default imports are there again in the new
  // executor, while its variables are gone.
  Ran ran = RunCells(runner, {"fmt.Sprint(v)"}, kRunAll, 0, "default");
  ASSERT_TRUE(ran.error);
  EXPECT_NE(ran.error->message().find("undefined: v"), std::string::npos);
  EXPECT_EQ(Output(runner, "fmt.Sprint(2)", "default"), "2\n");
}

TEST(NotebookRunner, CapturedProcessOutputFollowsInterpreterOutput) {
  Runner runner(nullptr, {WithDefaultGoImports({"fmt", "os"})});
  // The interpreter's own prints, then what went to the process's descriptors.
  EXPECT_EQ(Output(runner, "fmt.Print(\"i\")\nos.Stdout.WriteString(\"p\")\n"), "ip");
}

TEST(NotebookRunner, LateWritesOfBackgroundGoroutinesNeverCorruptLaterCells) {
  Runner runner(nullptr, {WithDefaultGoImports({"fmt", "os", "time"})});
  // A goroutine that outlives its cell writes through the interpreter and the process's streams
  // while later cells swap the streams for their captures.
  std::string started = Output(runner, "go func() {\n for i := 0; i < 400; i++ {\n  fmt.Print(\".\")\n  os.Stdout.WriteString(\".\")\n  time.Sleep(time.Millisecond)\n }\n}()");
  // The first cell may already catch some dots, so its output can be empty or dots, but nothing
  // else.
  EXPECT_EQ(started.find_first_not_of('.'), std::string::npos) << started;
  for (int i = 0; i < 30; ++i) {
    std::string marker = "cell" + std::to_string(i);
    std::string out = Output(runner, "fmt.Print(\"<" + marker + ">\")");
    // The marker is searched for as one piece: dots may stand before or after it, not inside it.
    EXPECT_NE(out.find("<" + marker + ">"), std::string::npos) << out;
    // Besides dots, just the characters of a marker may appear, so foreign text in a capture is
    // noticed.
    for (char c : out) ASSERT_TRUE(c == '.' || std::string("<>cell0123456789").find(c) != std::string::npos) << out;
  }
  EXPECT_NE(Output(runner, "fmt.Print(\"still fine\")").find("still fine"), std::string::npos);
}

TEST(NotebookRunner, ListsAndTablesShowTheirDisplay) {
  // Loads the library into an interpreter and returns no error; the other tests pass nullptr here
  // because they need no library.
  auto library = [](gointerp::Interpreter& in) -> std::optional<Error> {
    moxela::bindings::Load(in);
    return std::nullopt;
  };
  // The paths come from the bindings themselves, so the default imports match the names under
  // which the packages are known.
  std::string root = moxela::bindings::importPathOf("");
  std::string moxs = moxela::bindings::importPathOf("moxs");
  Runner runner(library, {WithDefaultGoImports({"fmt", root, moxs})});
  ASSERT_EQ(Output(runner, "l := moxela.NewDataList(1, 2, 3)\nt := moxela.NewDataTable()\nt.AppendCols(l)\nd := moxs.DL.Of(4, 5)"), "");
  struct Case {
    const char* value;
    const char* show;
  };
  for (const Case& c : {Case{"l", "l.Show()"}, Case{"t", "t.Show()"}, Case{"d", "d.Show()"}}) {
    std::string shown = Output(runner, c.value);
    // Checked on its own because two empty outputs would also pass the comparison that follows.
    EXPECT_FALSE(shown.empty()) << c.value;
    EXPECT_EQ(shown, Output(runner, c.show)) << c.value;
  }
}

TEST(NotebookRunner, TransformAppliesToOutputsButNotMarkdownOrErrors) {
  Runner runner;
  // The events callback is left out with nullptr; the transform puts angle brackets around the
  // text it receives, which makes its use visible.
  RunOutcome out = runner.Execute(Notebook({"md:x", "1", "undefinedName"}), "t", kRunAll, 0, nullptr,
                                  [](std::string_view s) { return "<" + std::string(s) + ">"; });
  ASSERT_EQ(out.results.size(), 3u);
  // Had the transform been applied here, the empty output would have become "<>".
  EXPECT_EQ(out.results[0].output, "");
  // The newline is inside the brackets, so the transform receives the value as it is shown, line
  // end included.
  EXPECT_EQ(out.results[1].output, "<1\n>");
  EXPECT_EQ(out.results[2].error.front(), 'm');  // "main.go:..." untransformed
}

}  // namespace
}  // namespace gonote
