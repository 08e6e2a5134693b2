// Tests of the Go script runner: range-loop rewrite, output capture order, failures, directory switch, result files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "brimvale/runner/range_loops.h"
#include "brimvale/runner/script_runner.h"
#include "brimvale/tests/test_support.h"

namespace brimvale::runner {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::ScratchDir;
using testing::use_folder;

// Checks the rewriting of Go integer range loops, the script runner's capture of output, and the
// saving of result files. Most runner tests inject a FakeEvaluator whose lambda writes to the run
// buffer, stdio or raw descriptors, then compare the text that run_to_text or execute_go_code
// returns. A run redirects descriptors 1 and 2 and changes the current directory, which belong to
// the whole process, so tests also check that they are put back and that overlapping runs stay
// apart.
TEST(RangeLoops, RewritesLoopsOverLiteralsThatOpenTheirLine) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // A loop is rewritten only if "for" comes first on its line after white space, there is at most
  // one variable declared with :=, and the bound is a plain integer followed by a brace.
  // Indentation is kept but spacing inside the header is normalised. Nested bare loops can share a
  // counter name because the inner declaration shadows the outer one, so n++ still runs 2 * 2 = 4
  // times.
  const std::vector<Case> cases = {
      {"with variable", "for i := range 3 {\n\tfmt.Println(i)\n}",
       "for i := 0; i < 3; i++ {\n\tfmt.Println(i)\n}"},
      {"indented, spaced", "func f() {\n\t  for  idx:=range   10{", "func f() {\n\t  for idx := 0; idx < 10; idx++ {"},
      {"bare", "for range 2 {", "for __gonote_i := 0; __gonote_i < 2; __gonote_i++ {"},
      {"nested bare loops both count __gonote_i", "for range 2 {\n\tfor range 2 {\n\t\tn++\n\t}\n}",
       "for __gonote_i := 0; __gonote_i < 2; __gonote_i++ {\n\tfor __gonote_i := 0; __gonote_i < 2; __gonote_i++ {\n\t\tn++\n\t}\n}"},
      {"not at line start", "x := 1; for i := range 3 {", "x := 1; for i := range 3 {"},
      {"over a variable", "for i := range n {", "for i := range n {"},
      {"two variables", "for i, v := range 3 {", "for i, v := range 3 {"},
      {"expression bound", "for i := range 3+1 {", "for i := range 3+1 {"},
      {"assignment, not declaration", "for i = range 3 {", "for i = range 3 {"},
      {"brace on the next line still matches", "for i := range 4\n{", "for i := 0; i < 4; i++ {"},
      {"blank lines before are kept", "\n\n  for range 1 {", "\n\n  for __gonote_i := 0; __gonote_i < 1; __gonote_i++ {"},
      {"identifier starting with a digit is no variable", "for 1x := range 3 {", "for 1x := range 3 {"},
      {"forx is no keyword", "forx := range 3 {", "forx := range 3 {"},
  };
  // The whole text is compared, so input that does not match has to come back unchanged.
  for (const auto& c : cases) EXPECT_EQ(normalize_go_range_loops(c.in), c.out) << c.name;
}

// Writes through every path a real run has: the interpreter buffer, stdio, and raw descriptors.
class FakeEvaluator final : public ScriptEvaluator {
 public:
  // Returns the error text of a failed script, or nullopt on success.
  std::function<std::optional<std::string>(std::string_view, RunBuffer&)> body;
  std::optional<std::string> evaluate(std::string_view code, RunBuffer& out) override { return body(code, out); }
};

// The factory makes a new evaluator at each call and copies the body into it. Whatever a body
// captures by reference must outlive the runner.
EvaluatorFactory fake(std::function<std::optional<std::string>(std::string_view, RunBuffer&)> body) {
  return [body] {
    auto e = std::make_unique<FakeEvaluator>();
    e->body = body;
    return e;
  };
}

// Goes around the stdio buffer, so the bytes reach the descriptor at once. A short write counts as
// a failure.
void write_fd(int fd, std::string_view s) { ASSERT_EQ(::write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size())); }

TEST(ScriptRunner, InterpreterOutputComesFirstThenEverythingWrittenToTheDescriptors) {
  workspace::WorkspaceHolder holder;
  // "fd1 " is written before the interpreter's text yet comes after it in the result: the run
  // buffer is placed first, then what came through the descriptors, with 1 and 2 in the order they
  // were written.
  ScriptRunner runner(holder, fake([](std::string_view code, RunBuffer& out) -> std::optional<std::string> {
    write_fd(1, "fd1 ");
    out.write("interp:" + std::string(code) + "\n");
    write_fd(2, "fd2 ");
    std::printf("stdio\n");  // left in the stdio buffer: the capture must flush it before restoring
    return std::nullopt;
  }));
  // The evaluator echoes its code, which shows that loops are rewritten before it sees them.
  EXPECT_EQ(runner.run_to_text("for range 2 {"),
            "interp:for __gonote_i := 0; __gonote_i < 2; __gonote_i++ {\nfd1 fd2 stdio\n");
  // The process's streams are back: this text is not captured by anything.
  EXPECT_EQ(::write(1, "", 0), 0);
}

TEST(ScriptRunner, OutputLargerThanThePipeBufferDoesNotBlockTheScript) {
  workspace::WorkspaceHolder holder;
  // 32 chunks of 64 KiB make 2 MiB, far more than a pipe normally holds. Unless the pipe is
  // drained while the script runs, a write would block and the run would never end.
  const std::string chunk(64 * 1024, 'z');
  ScriptRunner runner(holder, fake([&](std::string_view, RunBuffer&) -> std::optional<std::string> {
    for (int i = 0; i < 32; ++i) write_fd(1, chunk);
    return std::nullopt;
  }));
  EXPECT_EQ(runner.run_to_text("").size(), 32 * chunk.size());
}

TEST(ScriptRunner, FailuresFollowTheOutputOnTheirOwnLine) {
  workspace::WorkspaceHolder holder;
  struct Case {
    const char* name;
    std::function<std::optional<std::string>(std::string_view, RunBuffer&)> body;
    std::string text;
  };
  // A newline goes before the failure text only if there is output that does not end in one:
  // "partial" gets it, "line\n" and empty output do not. An exception is reported through its
  // what() text just like a returned error.
  const std::vector<Case> cases = {
      {"error after partial line",
       [](std::string_view, RunBuffer& out) -> std::optional<std::string> {
         out.write("partial");
         return "undefined: x";
       },
       "partial\nFailed to execute code: undefined: x"},
      {"error after full line",
       [](std::string_view, RunBuffer& out) -> std::optional<std::string> {
         out.write("line\n");
         return "boom";
       },
       "line\nFailed to execute code: boom"},
      {"panic as exception, output on the pipe",
       [](std::string_view, RunBuffer&) -> std::optional<std::string> {
         write_fd(1, "before");
         throw std::runtime_error("runtime error: index out of range [3] with length 3");
       },
       "before\nFailed to execute code: runtime error: index out of range [3] with length 3"},
      {"error with no output", [](std::string_view, RunBuffer&) -> std::optional<std::string> { return "e"; },
       "Failed to execute code: e"},
  };
  for (const auto& c : cases) {
    ScriptRunner runner(holder, fake(c.body));
    EXPECT_EQ(runner.run_to_text("x"), c.text) << c.name;
  }
}

TEST(ScriptRunner, HtmlIsTheSameForEveryBackgroundName) {
  workspace::WorkspaceHolder holder;
  ScriptRunner runner(holder, fake([](std::string_view, RunBuffer& out) -> std::optional<std::string> {
    out.write("<ok>\n");
    write_fd(1, "\x1b[1;32mgreen\x1b[0m\n");
    return std::nullopt;
  }));
  std::string dark = runner.execute_go_code("", "dark");
  // The script's own angle brackets are escaped while the colour codes become markup. "1;32" opens
  // two spans, bold outside green, and the reset closes both before the newline.
  EXPECT_EQ(dark, "&lt;ok&gt;\n<span class='ansi-bold'><span class='ansi-fg-32'>green</span></span>\n");
  EXPECT_EQ(runner.execute_go_code("", "light"), dark);
  EXPECT_EQ(runner.execute_go_code("", "sepia"), dark);
}

TEST(ScriptRunner, PlaceholderEvaluatorSaysTheInterpreterIsMissing) {
  workspace::WorkspaceHolder holder;
  // No factory is given: the run must answer with an ordinary failure text, not call an empty
  // function.
  ScriptRunner runner(holder, {});
  EXPECT_EQ(runner.execute_go_code("fmt.Println(1)", "dark"), "Failed to execute code: Go interpreter not available yet");
}

TEST(ScriptRunner, RunsInTheWorkspaceFolderAndRestoresTheDirectory) {
  ScratchDir dir;
  workspace::WorkspaceHolder holder;
  use_folder(holder, dir.str());
  // The current directory belongs to the process, so it is noted here to compare with after the
  // run.
  const fs::path before = fs::current_path();
  fs::path seen;
  ScriptRunner runner(holder, fake([&](std::string_view, RunBuffer&) -> std::optional<std::string> {
    seen = fs::current_path();
    std::ofstream("relative.txt") << "written";
    // Failing on purpose shows that the directory is restored after an unsuccessful run as well.
    return "fails after writing";
  }));
  runner.run_to_text("");
  // Canonical forms are compared because the temporary folder may itself be reached through a
  // symlink.
  EXPECT_EQ(fs::canonical(seen), fs::canonical(dir.path()));
  EXPECT_EQ(read_text(dir / "relative.txt"), "written");
  EXPECT_EQ(fs::current_path(), before);

  // A folder that cannot be entered: the run goes on where it is (and writes nothing there).
  use_folder(holder, (dir / "missing").string());
  // Uses the same holder, which now names a folder that does not exist.
  ScriptRunner staying(holder, fake([&](std::string_view, RunBuffer&) -> std::optional<std::string> {
    seen = fs::current_path();
    return "fails";
  }));
  staying.run_to_text("");
  EXPECT_EQ(seen, before);
  EXPECT_EQ(fs::current_path(), before);
}

TEST(ScriptRunner, AChildStillHoldingThePipeDoesNotKeepTheRunOpen) {
  workspace::WorkspaceHolder holder;
  pid_t child = -1;
  ScriptRunner runner(holder, fake([&](std::string_view, RunBuffer&) -> std::optional<std::string> {
    // The child inherits descriptor 1, the write end of the capture pipe, and sleep keeps it open
    // for 30 s. A reader that waited for end of file would therefore hang that long.
    child = ::fork();
    if (child == 0) {
      ::write(1, "child says hi\n", 14);
      ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Gives the child time to write its line before the script returns, since the run does not
    // wait for it afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::nullopt;
  }));
  auto start = std::chrono::steady_clock::now();
  std::string text = runner.run_to_text("");
  auto took = std::chrono::steady_clock::now() - start;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(text, "child says hi\n");
  // The limit lies well below the child's 30 s, so waiting for it would show, with room left for a
  // slow machine.
  EXPECT_LT(took, std::chrono::seconds(10)) << "the run waited for the child";
}

TEST(ScriptRunner, OverlappingRunsNeverCaptureEachOthersOutput) {
  workspace::WorkspaceHolder holder;
  auto body = [](std::string tag) {
    // The tag is captured by value because the factory outlives the call that builds it.
    return fake([tag](std::string_view, RunBuffer&) -> std::optional<std::string> {
      for (int i = 0; i < 5; ++i) {
        write_fd(1, tag);
        // The pauses leave gaps in which the other run's writes would mix in if both were captured
        // at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return std::nullopt;
    });
  };
  // Two separate runners, since descriptor 1 is shared by the process: keeping runs apart within
  // one runner would not be enough.
  ScriptRunner a(holder, body("A")), b(holder, body("B"));
  std::string out_a, out_b;
  std::thread ta([&] { out_a = a.run_to_text(""); });
  std::thread tb([&] { out_b = b.run_to_text(""); });
  ta.join();
  tb.join();
  EXPECT_EQ(out_a, "AAAAA");
  EXPECT_EQ(out_b, "BBBBB");
}

TEST(SaveResultToWorkspace, PicksTheFirstFreeName) {
  // A holder with no workspace and a workspace with an empty directory are different failures,
  // each with its own text.
  workspace::WorkspaceHolder none;
  EXPECT_EQ(save_result_to_workspace(none, "x").error(), "workspace not initialized");
  workspace::WorkspaceHolder no_dir;
  use_folder(no_dir, "");
  EXPECT_EQ(save_result_to_workspace(no_dir, "x").error(), "workspace directory not set");

  ScratchDir dir;
  workspace::WorkspaceHolder holder;
  use_folder(holder, dir.str());
  std::vector<std::string> names;
  // Each save finds the earlier files in place and must pick the next free name, not overwrite:
  // result.txt, result_1.txt, then result_2.txt.
  for (const char* text : {"one", "two", "three"}) {
    auto r = save_result_to_workspace(holder, text);
    ASSERT_TRUE(r.ok()) << r.error();
    names.push_back(fs::path(r.value()).filename().string());
    EXPECT_EQ(fs::path(r.value()).parent_path(), dir.path());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"result.txt", "result_1.txt", "result_2.txt"}));
  // Reading the last file back ties the chosen name to the text saved under it.
  EXPECT_EQ(read_text(dir / "result_2.txt"), "three");
}

}  // namespace
}  // namespace brimvale::runner
