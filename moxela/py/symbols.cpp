// This file implements the py package's natives for scripts: runs that end with the script's
// run, placeholders, result decoding and the package operations.
#include "gointerp/vm/runtime.h"
#include "govalue/fmt.h"
#include "moxela/bindings/convert.h"
#include "moxela/bindings/symbols.h"
#include "moxela/py/internal.h"
#include "moxela/py/py.h"

namespace moxela::py {
namespace {

using Strings = std::vector<std::string>;

void natives(gointerp::bind::Registry& r) {
  r.fn("runCode", [](std::string_view code, std::function<bool()> stopped) {
    // The child is killed when the script's context ends or its run is stopped.
    gointerp::vm::Goroutine* g = gointerp::vm::Goroutine::current();
    // Stays nil when RunCodeUntil never calls the second callback, so a failed run gives the
    // script a nil result beside its error.
    Value result;
    // Either source ends the run: a stop request on the current goroutine, or the script's own
    // function. Both are tested for presence first, because g may be null and calling an empty
    // std::function throws.
    Value err = RunCodeUntil([&] { return (g && g->stopRequested()) || (stopped && stopped()); },
                             [&](const Value& v) {
                               result = v;
                               return Value();
                             },
                             code);
    if (g) g->checkStop();
    return std::pair<Value, Value>{result, err};
  });
  r.fn("formatCode", [](std::string_view tmpl, std::vector<Value> args) {
    // The vector is this lambda's own, so its elements can be replaced in place before the
    // placeholders are filled.
    for (Value& a : args) a = bindings::libraryValue(a);
    auto [code, err] = replacePlaceholders(tmpl, args);
    // The %w verb keeps the cause reachable for the script's error checks; the text is empty
    // whenever an error is returned.
    if (!err.isNil()) return std::pair<std::string, Value>{"", govalue::fmt::errorf("failed to format code: %w", err)};
    return std::pair<std::string, Value>{code, Value()};
  });
  r.fn("readPythonFile", [](std::string_view path) { return internal::readPythonFile(path); });
  r.fn("decodeDataList", [](const Value& result) { return decodeDataList(result); });
  r.fn("decodeDataTable", [](const Value& result) { return decodeDataTable(result); });
  r.fn("pipList", [] {
    auto [packages, err] = PipList();
    Strings pairs;
    // The pairs are flattened into one list: (a, 1) and (b, 2) become a, 1, b, 2. A reader finds
    // the name of package i at index 2i and its version at 2i + 1.
    for (const auto& [name, version] : packages) {
      pairs.push_back(name);
      pairs.push_back(version);
    }
    return std::pair<Strings, Value>{pairs, err};
  });
  r.fn("PipInstall", [](std::string_view name) { return PipInstall(name); });
  r.fn("PipUninstall", [](std::string_view name) { return PipUninstall(name); });
  r.fn("PipFreeze", [] { return PipFreeze(); });
  r.fn("ReinstallPyEnv", [] { return ReinstallPyEnv(); });
}

}  // namespace

bindings::PackageNatives symbols() { return {"py", natives}; }

}  // namespace moxela::py
