// Steps shared by the bridge's source files; not for callers outside the package and its tests.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "govalue/value.h"
#include "platform/process/child_process.h"
#include "platform/process/errno_text.h"

namespace moxela::py::internal {

using Value = govalue::Value;

// The environment step of every run and package operation: starts the result server once and
// prepares the environment when its interpreter is missing (once per process).
Value pyEnvInit();
// Forgets that the environment was prepared and which folder it uses (tests only).
void resetEnvForTests();

// One uv command in the install folder; its outcome.
enum class UvOutput { Inherited, Captured };
// Captured: standard output is collected, standard error goes to the process's.
platform::process::Outcome runUv(std::vector<std::string> args, UvOutput output);
// The Go error of a failed child: its os/exec text.
Value processError(const platform::process::Outcome& outcome);

// The environment step, then the file's text ("failed to read Python file: %w").
std::pair<std::string, Value> readPythonFile(std::string_view path);

// The result server (started once, never stopped) and its store.
void startServerOnce();
// The socket's path once the server listens (waits for it).
std::string serverAddress();
std::string newExecutionId();
void storeResult(const std::string& id, Value result, Value error);

// The run script's text before the caller's code, for an execution id.
std::string scriptHead(std::string_view executionId, std::string_view address);
// The caller's code indented into the handler that always sends one result.
std::string scriptBody(std::string_view code);

}  // namespace moxela::py::internal
