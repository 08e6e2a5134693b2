// Runs the conformance programs through the embedding API and compares them with go run's outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "gointerp/interp/interpreter.h"

namespace gointerp {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Standard error up to the goroutine trace of a panic or fatal error.
std::string untilTrace(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("goroutine ", 0) == 0 || line.rfind("[signal ", 0) == 0 || line.rfind("runtime stack:", 0) == 0)
      break;
    if (line.rfind("runtime: sp=", 0) == 0) continue;  // addresses of the real runtime's stack
    out += line + "\n";
  }
  while (out.size() >= 2 && out.substr(out.size() - 2) == "\n\n") out.pop_back();
  return out;
}

struct Outcome {
  std::string out, err;
  int exit = 0;
  bool compileError = false;
};

Outcome runProgram(const std::string& src) {
  // The writers capture mu and o by reference, so both are declared before the interpreter and
  // outlive it. One lock covers both streams.
  std::mutex mu;
  Outcome o;
  InterpreterOptions opts;
  opts.stdoutWriter = [&](std::string_view s) {
    std::lock_guard<std::mutex> l(mu);
    o.out += s;
  };
  opts.stderrWriter = [&](std::string_view s) {
    std::lock_guard<std::mutex> l(mu);
    o.err += s;
  };
  Interpreter interp(opts);
  EvalResult r = interp.Eval(govalue::context::Background(), src);
  if (!r.ok()) {
    // A negative exit code is taken as a compile error and recorded as exit 2.
    if (r.exitCode < 0) {
      o.compileError = true;
      o.exit = 2;
    } else {
      o.exit = r.exitCode;
      std::string text = r.errorText();
      // Text such as "exit status 3" only repeats the exit code, so it is dropped; other text,
      // such as a panic's, joins the error stream.
      if (text.rfind("exit status ", 0) != 0) o.err += text + "\n";
    }
  }
  return o;
}

// Every program of the committed set, with the outputs recorded from go run.
TEST(CompilePrograms, MatchGoRunOutputs) {
  fs::path dir = fs::path(BRIMVALE_SOURCE_DIR) / "gointerp/tests/conformance/programs";
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".go") continue;
    fs::path base = entry.path();
    base.replace_extension();
    std::string name = base.filename().string();
    // readFile returns an empty string for a missing file, and stoi throws on that, so a program
    // without a recorded exit code fails the test.
    int wantExit = std::stoi(readFile(base.string() + ".exit"));
    std::string wantErr = readFile(base.string() + ".err");
    Outcome got = runProgram(readFile(entry.path()));
    ++checked;
    bool wantCompileError = wantErr.rfind("# command-line-arguments", 0) == 0 || wantErr.rfind("prog.go:", 0) == 0;
    if (wantCompileError) {
      EXPECT_TRUE(got.compileError) << name;
      continue;
    }
    if (got.compileError) {
      ADD_FAILURE() << name << ": " << got.err;
      continue;
    }
    EXPECT_EQ(got.exit, wantExit) << name << "\n" << got.err;
    EXPECT_EQ(got.out, readFile(base.string() + ".out")) << name;
    EXPECT_EQ(untilTrace(got.err), untilTrace(wantErr)) << name;
  }
  // Keeps the test from passing when the directory holds few or no programs to compare.
  EXPECT_GT(checked, 20);
}

}  // namespace
}  // namespace gointerp
