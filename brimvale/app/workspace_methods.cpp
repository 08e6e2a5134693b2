// Bound methods of the workspace: listing, active file, content, summary and the file operations.
#include "brimvale/app/app.h"
#include "brimvale/app/default_code.h"
#include "brimvale/app/method_binding.h"
#include "brimvale/workspace/excel_preview.h"
#include "brimvale/workspace/file_operations.h"
#include "brimvale/workspace/jupyter.h"
#include "brimvale/workspace/queries.h"
#include "gonote/gonote.h"

namespace brimvale {
namespace {

// Translates the notebook library's error type into the program's own Result, which gives the
// function the shape that the new-file templates below accept.
brimvale::Result<std::string> default_notebook_text() {
  auto text = gonote::DefaultNotebookJSON();
  if (!text) return brimvale::Error{text.error().message()};
  return text.value();
}

}  // namespace

// Each handler only unpacks positional arguments, calls one workspace function and wraps its
// outcome. The method names and argument positions are what callers depend on, so changing either
// breaks them even though this code still compiles.
void App::register_workspace_methods() {
  using binding::CallResult;
  using binding::from_status;
  using binding::Json;
  using binding::text_arg;
  namespace ws = workspace;

  // Passes the same start script as the DOM-ready hook, so a workspace set up from the page and
  // one set up by the window begin with the same text.
  methods_.add("InitWorkspace", [this](const Json&) { return from_status(ws::init_workspace(workspace_, default_go_code())); });
  methods_.add("GetWorkspaceFiles", [this](const Json&) {
    // Created as an array so that a workspace without files gives [] and not null; entries keep
    // the order in which list_files returns them.
    Json list = Json::array();
    for (const auto& f : ws::list_files(workspace_)) list.push_back(ws::to_json(f));
    return CallResult::success(std::move(list));
  });
  // The plain return value is wrapped as a success, since this call has no error result to pass
  // on. GetFileContent below goes through from_result because its lookup can fail.
  methods_.add("GetActiveFile", [this](const Json&) { return CallResult::success(ws::get_active_file(workspace_)); });
  methods_.add("SetActiveFile",
               [this](const Json& a) { return from_status(ws::set_active_file(workspace_, text_arg(a, 0))); });
  methods_.add("GetFileContent",
               [this](const Json& a) { return binding::from_result(ws::get_file_content(workspace_, text_arg(a, 0))); });
  methods_.add("IsWorkspaceModified", [this](const Json&) { return CallResult::success(ws::is_modified(workspace_)); });
  methods_.add("GetWorkspaceInfo", [this](const Json&) { return CallResult::success(ws::workspace_info(workspace_)); });

  methods_.add("UpdateFileContent", [this](const Json& a) {
    return from_status(ws::update_file_content(workspace_, text_arg(a, 0), text_arg(a, 1)));
  });
  methods_.add("SaveFile", [this](const Json& a) { return from_status(ws::save_file(workspace_, text_arg(a, 0))); });
  methods_.add("SaveAllFiles", [this](const Json&) { return from_status(ws::save_all_files(workspace_)); });
  methods_.add("AutoSaveTempWorkspace",
               [this](const Json&) { return from_status(ws::auto_save_temp_workspace(workspace_)); });
  methods_.add("CreateNewFile", [this](const Json& a) {
    // The Go script is passed as finished text, but the notebook template as a function that is
    // not called here. Building the notebook can fail, and this way the failure comes up only if
    // create_new_file asks for that text.
    ws::NewFileTemplates templates{default_go_code(), default_notebook_text};
    return from_status(ws::create_new_file(workspace_, text_arg(a, 0), templates));
  });
  methods_.add("DeleteFile", [this](const Json& a) { return from_status(ws::delete_file(workspace_, text_arg(a, 0))); });
  methods_.add("RenameFile", [this](const Json& a) {
    return from_status(ws::rename_file(workspace_, text_arg(a, 0), text_arg(a, 1)));
  });
  methods_.add("CreateFolder", [this](const Json& a) { return from_status(ws::create_folder(workspace_, text_arg(a, 0))); });
  methods_.add("DeleteFolder", [this](const Json& a) { return from_status(ws::delete_folder(workspace_, text_arg(a, 0))); });
  methods_.add("RenameFolder", [this](const Json& a) {
    return from_status(ws::rename_folder(workspace_, text_arg(a, 0), text_arg(a, 1)));
  });

  methods_.add("GetExcelSheets",
               [this](const Json& a) { return binding::from_result(ws::excel_sheets(workspace_, text_arg(a, 0))); });
  // Arguments are path, sheet name and two integers at positions 2 and 3. at() throws when one is
  // missing and get<int>() throws on text, so a malformed call never reaches the preview code.
  methods_.add("GetExcelSheetPreview", [this](const Json& a) {
    return binding::from_result(ws::excel_sheet_preview(workspace_, text_arg(a, 0), text_arg(a, 1),
                                                        a.at(2).get<int>(), a.at(3).get<int>()));
  });
  // The same preview with an empty sheet name. As the page sends no sheet here, the two integers
  // move up to positions 1 and 2; copying the indexes from the method above would read the wrong
  // arguments.
  methods_.add("GetExcelPreview", [this](const Json& a) {
    return binding::from_result(
        ws::excel_sheet_preview(workspace_, text_arg(a, 0), "", a.at(1).get<int>(), a.at(2).get<int>()));
  });
  methods_.add("GetIPyNBAsGonoteContent",
               [this](const Json& a) { return binding::from_result(ws::ipynb_as_gonote(workspace_, text_arg(a, 0))); });
  // Returns a status only, so the page gets no new text back after an update, whereas
  // GetIPyNBAsGonoteContent and ConvertIPyNBToGonote both answer with a value.
  methods_.add("UpdateIPyNBContent", [this](const Json& a) {
    return from_status(ws::update_ipynb_content(workspace_, text_arg(a, 0), text_arg(a, 1)));
  });
  methods_.add("ConvertIPyNBToGonote", [this](const Json& a) {
    return binding::from_result(ws::convert_ipynb_to_gonote(workspace_, text_arg(a, 0)));
  });
}

}  // namespace brimvale
