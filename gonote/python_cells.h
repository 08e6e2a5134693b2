// Python cells: each runs the driver script in a fresh Python child through the library's bridge,
// called from the executor's own interpreter (so its output lands in the cell's capture and Stop
// reaches it), with the carried state, the saved definitions and the shared variables; the
// payload it returns becomes the new state, definitions and shared (and Go) variables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gonote/executor.h"
#include "gonote/python_values.h"

namespace gonote {

// What the driver returns.
struct PythonRunPayload {
  std::vector<std::pair<std::string, govalue::Value>> vars;  // by name, sorted
  std::string error;                                         // the traceback; empty when none
  std::string state;                                         // base64 of the pickled globals, or empty
  std::vector<PythonDef> defs;                               // the cell's imports and definitions
};

class NotebookPythonCells : public PythonCells {
 public:
  CellOutcome runPythonCell(Executor& executor, std::string_view source) override;

  // The shared variables that go to Python, in name order.
  static std::vector<PythonBinding> buildPythonBindings(const std::map<std::string, govalue::Value>& shared);
  // The payload from the value the bridge decoded (the driver's JSON as map[string]any).
  static Result<PythonRunPayload> decodePythonPayload(const govalue::Value& v);
  // State, definitions, then each variable: shared, and written to Go when its name is a Go
  // identifier. Only a Go write failure other than an unsupported value is an error.
  std::optional<Error> applyPythonPayload(Executor& executor, const PythonRunPayload& payload);

 private:
  struct WrapperResult {
    PythonRunPayload payload;
    std::string output;
    std::optional<Error> error;
  };
  WrapperResult executePythonWrapper(Executor& executor, std::string_view code, std::string_view state,
                                     std::string_view defs, std::string_view bindings);

  PickleSeal seal_;
};

}  // namespace gonote
