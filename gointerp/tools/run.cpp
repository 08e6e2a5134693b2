// "gointerp run FILE": runs a Go program in the interpreter with go run's streams and exit codes.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "gointerp/interp/interpreter.h"
#include "gointerp/tools/command.h"

namespace gointerp::tools {
namespace {

int Run(std::span<const char* const> args) {
  if (args.size() != 1) {
    PrintError("usage: gointerp run FILE\n");
    return 2;
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    PrintError(std::string("open ") + args[0] + ": no such file or directory\n");
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  InterpreterOptions opts;
  opts.stdoutWriter = [](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); };
  opts.stderrWriter = [](std::string_view s) {
    std::fflush(stdout);
    std::fwrite(s.data(), 1, s.size(), stderr);
  };
  Interpreter interp(opts);
  EvalResult r = interp.Eval(govalue::context::Background(), ss.str());
  std::fflush(stdout);
  int code = 0;
  if (!r.ok()) {
    std::string text = r.errorText();
    if (r.exitCode < 0) {
      // Compile errors, as go run reports them: 1 when a package is missing, 2 otherwise.
      PrintError("# command-line-arguments\n" + text + "\n");
      bool missing = text.find("could not import") != std::string::npos ||
                     text.find("cannot find package") != std::string::npos;
      code = missing ? 1 : 2;
    } else if (text.rfind("exit status ", 0) == 0) {
      code = r.exitCode;
    } else {
      PrintError(text + "\n");
      code = r.exitCode;
    }
  }
  std::fflush(stderr);
  // Goroutines still running end with the program, as in Go.
  _exit(code);
}

const bool registered = RegisterCommand({"run", "run a Go program in the interpreter", Run});

}  // namespace
}  // namespace gointerp::tools
