// The Python bridge: Python code run in a managed environment as child processes, one result
// per run brought back through a private local socket, and the environment's package management.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "govalue/context.h"
#include "govalue/value.h"
#include "moxela/datalist.h"
#include "moxela/datatable.h"

namespace moxela::py {

using Value = govalue::Value;

// Where a run's result goes: called with the decoded result, returns an error (nil on success).
// An empty sink drops the result.
using ResultSink = std::function<Value(const Value& result)>;

// Runs (Go error values; nil on success). A context ends the child when it ends.
Value RunCode(const ResultSink& out, std::string_view code);
Value RunCodef(const ResultSink& out, std::string_view tmpl, std::span<const Value> args);
Value RunCodeContext(const govalue::context::ContextPtr& ctx, const ResultSink& out, std::string_view code);
Value RunCodefContext(const govalue::context::ContextPtr& ctx, const ResultSink& out, std::string_view tmpl,
                      std::span<const Value> args);
// Polled by the waiting run about every 10 ms on the caller's thread; true kills the child.
using StopCheck = std::function<bool()>;
// A run that ends when the check says so; `stopped` tells whether it did.
Value RunCodeUntil(const StopCheck& stop, const ResultSink& out, std::string_view code, bool* stopped = nullptr);
Value RunCodeWithTimeout(std::chrono::nanoseconds timeout, const ResultSink& out, std::string_view code);
Value RunFile(const ResultSink& out, std::string_view path);
Value RunFilef(const ResultSink& out, std::string_view path, std::span<const Value> args);
Value RunFileContext(const govalue::context::ContextPtr& ctx, const ResultSink& out, std::string_view path);
Value RunFilefContext(const govalue::context::ContextPtr& ctx, const ResultSink& out, std::string_view path,
                      std::span<const Value> args);

// Package management of the managed environment.
Value PipInstall(std::string_view name);
Value PipUninstall(std::string_view name);
std::pair<std::map<std::string, std::string>, Value> PipList();
std::pair<std::vector<std::string>, Value> PipFreeze();
Value ReinstallPyEnv();

// Names the environment's folder for this process and the processes it starts (the IDE hands its
// own folder to its kernels this way, so runs that switch folders share one environment).
inline constexpr std::string_view kEnvDirVariable = "MOXELA_PY_ENV_DIR";

// Where the environment lives and where uv may come from. uv is downloaded only when both the
// installer address and its SHA-256 digest are set; by default neither is.
struct EnvSettings {
  std::string installDir;        // empty: kEnvDirVariable, else .moxela_env/py25c_linux_amd64
                                 // under the folder the process started in
  std::string uvInstallerUrl;    // the uv publisher's installer script (a shell script)
  std::string uvInstallerSha256; // its expected digest, lower-case hex
};
// Replaces the settings; takes effect for the environment's next preparation.
void ConfigureEnv(EnvSettings settings);
std::string InstallDir();
std::string InterpreterPath();

// Template placeholders $v1..$vN replaced by the arguments as Python literals, in one pass.
std::pair<std::string, Value> replacePlaceholders(std::string_view tmpl, std::span<const Value> args);
// JSON text with true, false and null outside strings written as Python's True, False, None.
std::string replaceJsonLiterals(std::string_view json);

// Result decoding: none for a null result.
std::pair<DataListRef, Value> decodeDataList(const Value& result);
std::pair<DataTableRef, Value> decodeDataTable(const Value& result);

}  // namespace moxela::py
