// The package tables as a whole: keys, names, and the runs that must end with the interpreter's error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "gointerp/interp/interpreter.h"
#include "govalue/context.h"
#include "moxela/datalist.h"
#include "moxela/init.h"

#include "moxela/bindings/symbols.h"
#include "moxela/module_path.h"
#include "moxela/tests/script_harness.h"

namespace moxela::testing {
namespace {

const bindings::PackageInfo* package(std::string_view name) {
  for (const auto& p : bindings::SymbolNames()) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

bool has(const bindings::PackageInfo& p, std::string_view name) {
  return std::find(p.names.begin(), p.names.end(), name) != p.names.end();
}

TEST(PackageTables, ThirteenKeysEndInTheirPackageNames) {
  const std::string prefix(kImportPrefix);
  std::vector<std::string> keys;
  for (const auto& [key, source] : bindings::Symbols()) {
    keys.push_back(key.substr(prefix.size()));
    EXPECT_EQ(key.substr(0, key.rfind('/')), source.path);
  }
  std::vector<std::string> want = {
      "moxela/csvxl/csvxl", "moxela/datafetch/datafetch", "moxela/gplot/gplot", "moxela/lp/lp",
      "moxela/lpgen/lpgen", "moxela/mkt/mkt",             "moxela/moxela",      "moxela/moxs/moxs",
      "moxela/parallel/parallel", "moxela/parquet/parquet", "moxela/plot/plot", "moxela/py/py",
      "moxela/stats/stats"};
  EXPECT_EQ(keys, want);
}

TEST(PackageTables, NamesHoldExportedEntriesAndWrappersOnly) {
  const bindings::PackageInfo* root = package("moxela");
  ASSERT_NE(root, nullptr);
  for (std::string_view name : {"NewDataList", "DataList", "IDataTable", "LogLevelWarning", "Version", "Config",
                                "ToFloat64", "ReadSlice2D", "_IDataList", "_IDataTable"}) {
    EXPECT_TRUE(has(*root, name)) << name;
  }
  // Natives, methods and unexported types are not entries.
  for (std::string_view name : {"dlSum", "Sum", "configStruct", "showable", "show"}) {
    EXPECT_FALSE(has(*root, name)) << name;
  }
  const bindings::PackageInfo* par = package("parallel");
  ASSERT_NE(par, nullptr);
  EXPECT_EQ(par->names, (std::vector<std::string>{"ParallelGroup", "GroupUp"}));
  const bindings::PackageInfo* gplot = package("gplot");
  ASSERT_NE(gplot, nullptr);
  std::vector<std::string> gplotNames = gplot->names;
  std::sort(gplotNames.begin(), gplotNames.end());
  EXPECT_EQ(gplotNames, (std::vector<std::string>{
                            "BarChartConfig", "CreateBarChart", "CreateFunctionPlot", "CreateHeatmapChart",
                            "CreateHistogram", "CreateLineChart", "CreateScatterPlot", "CreateStepChart",
                            "FunctionPlotConfig", "HeatmapChartConfig", "HistogramConfig", "LineChartConfig",
                            "SaveChart", "ScatterPlotConfig", "StepChartConfig"}));
}

// Runs that must end with the interpreter's error before any library function runs.
TEST(PackageTables, RefusedScriptsEndWithTheInterpretersError) {
  struct Case {
    const char* name;
    const char* body;
    const char* error;
  };
  const Case cases[] = {
      {"script type as a list",
       "type mine struct{}\nfunc (mine) Len() int { return 0 }\n"
       "func main() { moxela.NewDataList().AppendDataList(mine{}) }\n",
       "does not implement moxela.IDataList"},
      {"wrapper named by a script", "func main() { var w moxela._IDataList; _ = w }\n", "_IDataList"},
      {"unexported native", "func main() { moxela.dlSum(nil) }\n", "dlSum"},
      {"indirect of a list", "func main() { l := *moxela.NewDataList(1); _ = l }\n",
       "invalid indirect of a library object"},
  };
  for (const Case& c : cases) {
    std::string src = std::string("package main\n\nimport \"") + std::string(kModulePath) + "\"\n\n" + c.body;
    ScriptRun r = runScript(src);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    EXPECT_EQ(r.output, "") << c.name;
  }
}

std::string evalInFreshInterpreter(std::string_view src) {
  std::string out;
  gointerp::InterpreterOptions options;
  options.stdoutWriter = [&out](std::string_view s) { out += s; };
  gointerp::Interpreter interpreter(options);
  bindings::Load(interpreter);
  gointerp::EvalResult r = interpreter.Eval(govalue::context::Background(), src);
  return r.ok() ? out : r.errorText();
}

// A function that a script leaves in a library variable keeps working after the script's
// interpreter is gone: on library threads and in later runs. (In a child process: it changes
// the process's conversion for good.)
TEST(KeptFunctions, AFunctionInALibraryVariableOutlivesItsInterpreter) {
  // The child starts afresh rather than forking a process that may hold other threads' locks.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        EnsureStarted();
        std::string first = evalInFreshInterpreter(
            "package main\nimport \"" + std::string(kModulePath) +
            "\"\nfunc main() {\n"
            "  moxela.ToFloat64Safe = func(v any) (float64, bool) {\n"
            "    if s, ok := v.(string); ok { return float64(len(s)), true }\n"
            "    return 1, true\n"
            "  }\n}\n");
        double fromThread = 0;
        std::thread([&] { fromThread = NewDataList(vals("abc", 5))->Sum(); }).join();
        std::string later = evalInFreshInterpreter(
            "package main\nimport (\"fmt\"; \"" + std::string(kModulePath) +
            "\")\nfunc main() { fmt.Print(moxela.NewDataList(\"ab\", 7).Sum()) }\n");
        std::fprintf(stderr, "[%s] %g [%s]\n", first.c_str(), fromThread, later.c_str());
        std::exit(first.empty() && fromThread == 4 && later == "3" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The library formats a standard value (time.Time, whose String method is compiled from Go
// source) in every run, not only in the first interpreter that compiled the method.
TEST(KeptFunctions, StandardMethodsFormatInEveryLaterRun) {
  const std::string script = "package main\nimport (\"fmt\"; \"time\"; \"" + std::string(kModulePath) +
                             "\")\nfunc main() {\n"
                             "  t := time.Date(2024, 3, 1, 12, 0, 0, 0, time.UTC)\n"
                             "  fmt.Print(moxela.NewDataList(t).ToStringSlice())\n}\n";
  const std::string want = "[2024-03-01 12:00:00 +0000 UTC]";
  EXPECT_EQ(evalInFreshInterpreter(script), want);
  EXPECT_EQ(evalInFreshInterpreter(script), want);
}

// A shorthand list reaches the list's methods through its embedded field. Called through an
// interface in a later run, they run in that run's interpreter, not the closed first one's.
TEST(KeptFunctions, PromotedMethodsOfLibraryTypesWorkInEveryLaterRun) {
  const std::string script = "package main\nimport (\"fmt\"; \"" + bindings::importPathOf("moxs") +
                             "\")\ntype lengther interface{ Len() int }\nfunc main() {\n"
                             "  var l lengther = moxs.DL.Of(4, 5, 6)\n  fmt.Print(l.Len())\n}\n";
  EXPECT_EQ(evalInFreshInterpreter(script), "3");
  EXPECT_EQ(evalInFreshInterpreter(script), "3");
}

}  // namespace
}  // namespace moxela::testing
