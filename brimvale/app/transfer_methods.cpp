// Bound methods that open, create, import and export workspaces and files.
#include "brimvale/app/app.h"
#include "brimvale/app/method_binding.h"
#include "brimvale/workspace/transfer.h"

namespace brimvale {

void App::register_transfer_methods() {
  using binding::from_result;
  using binding::from_status;
  using binding::Json;
  using binding::text_arg;
  namespace ws = workspace;

  // Progress events go to the page only once a window exists.
  auto sink = [this]() -> ws::EventSink {
    // An empty sink stands for "no events". The test runs each time sink() is called, not at
    // registration, so methods registered before the window exists still report progress once it
    // does.
    if (!has_window()) return {};
    return [this](std::string_view name, const nlohmann::json& payload) { emit(name, payload); };
  };

  // The handler keeps its own copy of the sink factory, because the local variable is gone when
  // the page calls. It calls the factory anew for each request to get a sink that fits the
  // window's present state.
  methods_.add("OpenWorkspace", [this, sink](const Json&) { return from_result(ws::open_workspace(workspace_, dialogs_, sink())); });
  // The variants ending in "At" take the path from the page and are given no dialogs, so they can
  // run without asking the user.
  methods_.add("OpenWorkspaceAt",
               [this](const Json& a) { return from_result(ws::open_workspace_at(workspace_, text_arg(a, 0))); });
  methods_.add("CreateWorkspace", [this](const Json&) { return from_result(ws::create_workspace(workspace_, dialogs_)); });
  methods_.add("CreateWorkspaceAt",
               [this](const Json& a) { return from_result(ws::create_workspace_at(workspace_, text_arg(a, 0))); });
  methods_.add("ImportFileToWorkspace", [this, sink](const Json&) {
    return from_status(ws::import_file_to_workspace_at(workspace_, dialogs_, "", sink()));
  });
  // Differs from ImportFileToWorkspace only in the target, which comes from the page instead of
  // being empty; the source file is still chosen through the dialogs.
  methods_.add("ImportFileToWorkspaceAt", [this, sink](const Json& a) {
    return from_status(ws::import_file_to_workspace_at(workspace_, dialogs_, text_arg(a, 0), sink()));
  });
  methods_.add("ImportSpecificFileToWorkspace", [this](const Json& a) {
    return from_status(ws::import_specific_file_to_workspace(workspace_, text_arg(a, 0), text_arg(a, 1)));
  });
  methods_.add("ExportCurrentFile", [this](const Json&) { return from_status(ws::export_current_file(workspace_, dialogs_)); });
}

}  // namespace brimvale
