// Bound methods of Python: a workspace .py file run through the Go runner as a generated program
// calling the library's bridge, and the package dialog's operations on the managed environment.
#include <mutex>
#include <shared_mutex>

#include "brimvale/app/app.h"
#include "brimvale/app/default_code.h"
#include "brimvale/app/method_binding.h"
#include "brimvale/workspace/workspace.h"
#include "govalue/fmt.h"
#include "govalue/strconv.h"
#include "moxela/py/py.h"

namespace brimvale {
namespace {

// Python writes UTF-8 into the captured streams on every platform; characters it cannot encode
// are replaced instead of failing the run.
constexpr std::string_view kEncodingPreamble =
    "# -*- coding: utf-8 -*-\n"
    "import sys\n"
    "if sys.platform == \"win32\":\n"
    "    if hasattr(sys.stdout, \"reconfigure\"):\n"
    "        sys.stdout.reconfigure(encoding=\"utf-8\", errors=\"replace\")\n"
    "    if hasattr(sys.stderr, \"reconfigure\"):\n"
    "        sys.stderr.reconfigure(encoding=\"utf-8\", errors=\"replace\")\n"
    "# End of encoding setup\n";

// Strips only these six ASCII characters, compared directly, so bytes of UTF-8 text are never
// taken for spaces. A text of nothing but spaces comes back empty, which the package methods below
// rely on to refuse it; " numpy\n" becomes "numpy".
std::string trimmed(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string errorText(const govalue::Value& e) { return govalue::fmt::sprint(e); }

// For bridge calls whose only outcome is an error value: nil means success without a value,
// anything else becomes the failure message, printed the way Go would print it.
binding::CallResult fromError(const govalue::Value& e) {
  return e.isNil() ? binding::CallResult::success() : binding::CallResult::failure(errorText(e));
}

// The generated Go program: the Python text in one string literal, the bridge's error printed.
std::string build_python_file_runner(std::string_view python) {
  // The last quote is left open on purpose: the import prefix and "moxela/py" are appended to it
  // to form a single import path.
  std::string s = "import (\n\t\"fmt\"\n\n\t\"";
  s += kLibraryImportPrefix;
  s += "moxela/py\"\n)\n\nfunc main() {\n\tif err := py.RunCode(nil, ";
  // One Go string literal on one line: the text is never read as Go.
  s += govalue::strconv::Quote(python);
  // The generated program prints a bridge error itself and main then returns normally, so a
  // failing script shows up in what the run prints and not as a Go panic.
  s += "); err != nil {\n\t\tfmt.Println(err)\n\t}\n}\n";
  return s;
}

}  // namespace

// Runs the text handed in, not the content stored for the file: the path serves only to find the
// workspace entry and check that it may be run. The error results made here are refusals, given
// before anything is executed.
brimvale::Result<std::string> App::execute_python_file_content(std::string_view path, std::string_view text) {
  auto target = workspace::resolve_entry(workspace_, path);
  if (!target) return brimvale::Error{target.error()};
  // Both references point into target, so target has to stay alive and unchanged until the
  // function ends.
  const std::string& key = target.value().key;
  const auto& ws = target.value().ws;
  // The lower-case copy is only for the extension test, so "Plot.PY" is accepted; the map lookup
  // below still needs the key in its own case. The cast matters because tolower is undefined for
  // negative char values.
  std::string lower = key;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  // The length is tested first because size() - 3 would wrap round for a shorter key and compare
  // would throw. With "a.pyw" the last three characters are "pyw", so it is refused.
  if (lower.size() < 3 || lower.compare(lower.size() - 3, 3, ".py") != 0)
    return brimvale::Error{"only .py files can be executed"};
  {
    // The state handle lives only inside this block and is gone before the script starts, so a
    // long run does not hold on to the workspace state. The checks therefore describe the entry as
    // it was at this moment.
    auto st = ws->read();
    if (!st->initialized) return brimvale::Error{workspace::kNotInitialized};
    auto it = st->files.find(key);
    if (it == st->files.end()) return brimvale::Error{"file not found: " + key};
    if (it->second.is_dir) return brimvale::Error{"path is a directory: " + key};
    if (it->second.too_large) return brimvale::Error{"file too large to execute"};
    if (it->second.is_binary) return brimvale::Error{"binary files cannot be executed"};
    if (st->work_dir.empty()) return brimvale::Error{"workspace directory not set"};
  }
  std::string python = std::string(kEncodingPreamble) + std::string(text);
  return runner_.execute_go_code(build_python_file_runner(python), "dark");
}

void App::register_python_methods() {
  using binding::CallResult;
  using binding::Json;
  using binding::text_arg;
  methods_.add("ExecutePythonFileContent", [this](const Json& args) {
    return binding::from_result(execute_python_file_content(text_arg(args, 0), text_arg(args, 1)));
  });
  // Same run as ExecutePythonFileContent, but a refusal such as "file not found" is returned as
  // ordinary result text, so the caller cannot tell it from output by the call's status. Missing
  // or non-text arguments still throw.
  methods_.add("ExecutePythonFile", [this](const Json& args) {
    auto r = execute_python_file_content(text_arg(args, 0), text_arg(args, 1));
    return CallResult::success(r ? r.value() : r.error());
  });
  methods_.add("PipList", [](const Json&) {
    auto [packages, err] = moxela::py::PipList();
    if (!err.isNil()) return CallResult::failure(errorText(err));
    // Starts as an object and not as a default Json value, so an empty package list reaches the
    // page as {} instead of null.
    Json out = Json::object();
    for (const auto& [name, version] : packages) out[name] = version;
    return CallResult::success(out);
  });
  methods_.add("PipInstall", [](const Json& args) {
    // Trimming comes before the emptiness test, so a name of only spaces is refused here and pip
    // is never started for it.
    std::string name = trimmed(text_arg(args, 0));
    if (name.empty()) return CallResult::failure("package name cannot be empty");
    return fromError(moxela::py::PipInstall(name));
  });
  methods_.add("PipUninstall", [](const Json& args) {
    std::string name = trimmed(text_arg(args, 0));
    if (name.empty()) return CallResult::failure("package name cannot be empty");
    return fromError(moxela::py::PipUninstall(name));
  });
  methods_.add("ReinstallPyEnv", [](const Json&) { return fromError(moxela::py::ReinstallPyEnv()); });
}

}  // namespace brimvale
