// The developer command: runs a Go script with the library's tables loaded.
//   moxela-run [--plain] FILE.go
// --plain (the tests' form): no colours, no log lines, the script's standard error on standard
// output; the run's error alone goes to standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "gointerp/interp/interpreter.h"
#include "govalue/context.h"
#include "moxela/bindings/symbols.h"
#include "moxela/config.h"
#include "moxela/init.h"
#include "moxela/logger.h"

int main(int argc, char** argv) {
  bool plain = argc == 3 && std::strcmp(argv[1], "--plain") == 0;
  if (argc != 2 && !plain) {
    std::fprintf(stderr, "usage: moxela-run [--plain] FILE.go\n");
    return 2;
  }
  const char* file = argv[argc - 1];
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file);
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  // Log lines (the start-up's welcome included) are not part of a plain run's output.
  if (plain) moxela::SetLogOutputFd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  moxela::EnsureStarted();
  if (plain) moxela::Config().SetUseColoredOutput(false);
  gointerp::InterpreterOptions options;
  auto write = [](std::FILE* f) {
    return [f](std::string_view s) {
      std::fwrite(s.data(), 1, s.size(), f);
      std::fflush(f);
    };
  };
  options.stdoutWriter = write(stdout);
  options.stderrWriter = write(plain ? stdout : stderr);
  gointerp::Interpreter interpreter(std::move(options));
  moxela::bindings::Load(interpreter);
  gointerp::EvalResult r = interpreter.Eval(govalue::context::Background(), text.str());
  if (r.ok()) return 0;
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", r.errorText().c_str());
  return r.exitCode > 0 ? r.exitCode : 1;
}
