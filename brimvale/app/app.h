// App: the backend object whose bound methods the page calls, plus the window lifecycle hooks.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/webview/dialogs.h"
#include "brimvale/bridge/event_emitter.h"
#include "brimvale/bridge/method_registry.h"
#include "brimvale/app/symbols.h"
#include "brimvale/mcp/program_services.h"
#include "brimvale/mcp/server_options.h"
#include "brimvale/runner/script_evaluator.h"
#include "brimvale/runner/script_runner.h"
#include "brimvale/workspace/workspace.h"

namespace brimvale {

namespace mcp {
class MCPServer;
}
namespace runner {
class NotebookRunner;
}

// What the interpreter side supplies; every member may stay empty until it exists.
struct InterpreterHooks {
  runner::EvaluatorFactory make_evaluator;  // a fresh interpreter per script run
  SymbolTablesSource library_symbols;       // the library's bindings
  SymbolTablesSource standard_symbols;      // the interpreter's standard packages
  // The program that serves runs in kernel processes (this program, started with the kernel
  // argument). Empty: runs happen inside this process (tests of the backend alone).
  std::string kernel_program;
};

// One per process. The host creates it with its dialog implementation, subscribes to `events()`,
// routes page calls to `methods().call(name, args)` and calls the four hooks.
class App {
 public:
  explicit App(platform::webview::Dialogs& dialogs, InterpreterHooks interpreter = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  [[nodiscard]] const bridge::MethodRegistry& methods() const { return methods_; }
  [[nodiscard]] bridge::EventEmitter& events() { return events_; }

  // Lifecycle hooks, called by the host.
  void startup();       // the window exists: events flow from now on
  void dom_ready();     // the page is loaded: creates the temporary workspace
  bool before_close();  // true = keep the window open
  void shutdown();      // removes the temporary workspace

  // Shared with the other backend parts (notebook bridge, MCP server, runners).
  [[nodiscard]] workspace::WorkspaceHolder& workspace() { return workspace_; }
  [[nodiscard]] runner::ScriptRunner& runner() { return runner_; }
  [[nodiscard]] platform::webview::Dialogs& dialogs() { return dialogs_; }

  // Sends an event to the page; nothing happens before `startup`, as there is no window yet.
  void emit(std::string_view name, const nlohmann::json& payload);
  [[nodiscard]] bool has_window() const { return started_.load(); }

  // The MCP server (brimvale/app/mcp_hooks.cpp): options apply at the next `startup`; the server
  // exists from `startup` on, also when it failed to start.
  void set_mcp_options(mcp::ServerOptions options);
  [[nodiscard]] std::shared_ptr<mcp::MCPServer> mcp_server() const;
  // What the MCP server may use of the program.
  [[nodiscard]] mcp::ProgramServices mcp_services();

 private:
  void register_general_methods();
  void register_runner_methods();
  void register_workspace_methods();
  void register_transfer_methods();
  void register_gonote_methods();
  // A notebook run for the page: per-cell events, then the results (see gonote_methods.cpp).
  bridge::CallResult execute_gonote_cells(std::string_view notebook, std::int64_t index);
  void register_python_methods();
  // A workspace .py file's run with the editor's text: its HTML output, or why it could not run.
  brimvale::Result<std::string> execute_python_file_content(std::string_view path, std::string_view text);
  void register_mcp_methods();
  void start_mcp_server();
  void stop_mcp_server();

  platform::webview::Dialogs& dialogs_;
  InterpreterHooks interpreter_;
  bridge::MethodRegistry methods_;
  bridge::EventEmitter events_;
  workspace::WorkspaceHolder workspace_;
  std::shared_ptr<kernel::KernelPool> kernels_;  // null: runs happen in this process
  runner::ScriptRunner runner_;
  std::unique_ptr<runner::NotebookRunner> notebooks_;
  std::atomic<bool> started_{false};
  std::atomic<bool> keep_temp_folder_{false};  // the unsaved-work question could not be asked
  // Last, so it stops (and its waiting calls end) before the parts of App they use go away.
  mcp::ServerOptions mcp_options_;
  std::atomic<std::shared_ptr<mcp::MCPServer>> mcp_server_;
};

}  // namespace brimvale
