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

}  // namespace
}  // namespace brimvale::runner
