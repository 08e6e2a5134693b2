// Tests of script runs on the embedded Go interpreter, through the script runner.
#include <gtest/gtest.h>

#include "brimvale/runner/go_evaluator.h"
#include "brimvale/runner/script_runner.h"

namespace brimvale::runner {
namespace {

TEST(GoScriptRun, PrintsPanicsAndMainRunThroughTheRunner) {
  workspace::WorkspaceHolder holder;
  ScriptRunner runner(holder, make_go_evaluator);
  struct Case {
    std::string code;
    std::string want;  // the start of the output text
  } cases[] = {
      {"x := 2\nprintln(\"x is\", x*21)\n", "x is 42\n"},
      {"func main() {\n\tfor i := range 3 {\n\t\tprint(i)\n\t}\n}\n", "012"},
      {"for range 2 {\n\tprint(\"a\")\n}\n", "aa"},
      {"var s []int\n_ = s[5]\n", "Failed to execute code: "},
      {"panic(\"boom\")\n", "Failed to execute code: "},
      {"x := \n", "Failed to execute code: "},
  };
  for (const auto& c : cases) {
    std::string out = runner.run_to_text(c.code);
    EXPECT_EQ(out.substr(0, c.want.size()), c.want) << "code:\n" << c.code << "\noutput:\n" << out;
  }
  EXPECT_NE(runner.run_to_text("var s []int\n_ = s[5]\n").find("index out of range [5] with length 0"),
            std::string::npos);
  // A panic's run error is the panic value: an error's own text, or the value printed with %v.
  EXPECT_EQ(runner.run_to_text("print(\"partial\")\npanic(\"boom\")\n"), "partial\nFailed to execute code: boom");
  EXPECT_EQ(runner.run_to_text("var s []int\n_ = s[5]\n"),
            "Failed to execute code: runtime error: index out of range [5] with length 0");
  EXPECT_EQ(runner.run_to_text("panic(42)\n"), "Failed to execute code: 42");
  // Errors point at the line and column of the text the user wrote.
  for (const auto& [code, place] : std::vector<std::pair<std::string, std::string>>{
           {"x := 1\nprintln(x)\nprintln(undefinedThing)\n", "main.go:3:9: undefined: undefinedThing"},
           {"x := 1\ny := missing + 2\n", "main.go:2:6: undefined: missing"},
           {"func f() int {\n\treturn nope\n}\nprintln(f())\n", "main.go:2:9: undefined: nope"},
           {"println(1)\nprintln(2)\nprintln(gone)\n", "main.go:3:9: undefined: gone"},
       }) {
    std::string out = runner.run_to_text(code);
    EXPECT_NE(out.find(place), std::string::npos) << out;
  }
}

// The packages a prepared evaluator loaded ahead are there for a text that imports them, and
// invisible to one that does not, as in any Go file.
TEST(GoScriptRun, PackagesLoadedAheadNeedAnImportAsAnyOther) {
  struct Case {
    std::string code;
    std::optional<std::string> error;
    std::string output;
  } cases[] = {
      {"fmt.Println(1)\n", "main.go:1:1: undefined: fmt", ""},
      {"println(moxela.Version != \"\")\n", "main.go:1:9: undefined: moxela", ""},
      {"import \"fmt\"\nfmt.Println(\"one\")\n", std::nullopt, "one\n"},
      {"package main\n\nimport (\n\t\"fmt\"\n\n\t\"github.com/brimvale-works/moxela\"\n)\n\n"
       "func main() { fmt.Println(moxela.NewDataList(1, 2, 3).Len()) }\n",
       std::nullopt, "3\n"},
      // A name of its own where a loaded package's would be.
      {"package main\n\nfunc fmt() string { return \"mine\" }\n\nfunc main() { println(fmt()) }\n", std::nullopt,
       "mine\n"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<ScriptEvaluator> evaluator = make_go_evaluator();
    evaluator->prepare();
    RunBuffer output;
    EXPECT_EQ(evaluator->evaluate(c.code, output), c.error) << c.code;
    EXPECT_EQ(output.text(), c.output) << c.code;
  }
  // One evaluator, one run.
  std::unique_ptr<ScriptEvaluator> evaluator = make_go_evaluator();
  RunBuffer first, second;
  EXPECT_EQ(evaluator->evaluate("print(\"once\")\n", first), std::nullopt);
  EXPECT_EQ(first.text(), "once");
  EXPECT_EQ(evaluator->evaluate("print(\"twice\")\n", second), "an evaluator runs one text");
  EXPECT_EQ(second.text(), "");
}

}  // namespace
}  // namespace brimvale::runner
