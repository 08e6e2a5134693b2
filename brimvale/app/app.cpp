// App: construction, method registration and event delivery.
#include "brimvale/app/app.h"
#include "brimvale/app/library_startup.h"
#include "brimvale/runner/notebook_runner.h"
#include "moxela/py/py.h"

namespace brimvale {
namespace {

std::shared_ptr<kernel::KernelPool> make_kernel_pool(const std::string& program) {
  if (program.empty()) return nullptr;
  // Kernels run in the workspace folder; the Python environment stays the one of the IDE's start.
  std::string python_env = std::string(moxela::py::kEnvDirVariable) + "=" + moxela::py::InstallDir();
  return std::make_shared<kernel::KernelPool>(kernel::KernelOptions{.program = program, .extra_env = {python_env}});
}

}  // namespace

App::App(platform::webview::Dialogs& dialogs, InterpreterHooks interpreter)
    : dialogs_(dialogs),
      interpreter_(std::move(interpreter)),
      kernels_(make_kernel_pool(interpreter_.kernel_program)),
      runner_(workspace_, interpreter_.make_evaluator, kernels_),
      notebooks_(std::make_unique<runner::NotebookRunner>(kernels_)) {
  start_library();
  register_general_methods();
  register_runner_methods();
  register_workspace_methods();
  register_transfer_methods();
  register_gonote_methods();
  register_python_methods();
  register_mcp_methods();
}

App::~App() = default;

void App::emit(std::string_view name, const nlohmann::json& payload) {
  if (!started_.load()) return;
  events_.emit(name, payload);
}

}  // namespace brimvale
