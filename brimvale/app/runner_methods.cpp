// Bound methods of the Go script runner: runs, and saving or loading code and output.
#include "brimvale/app/app.h"
#include "brimvale/app/method_binding.h"
#include "brimvale/workspace/file_io.h"
#include "brimvale/workspace/workspace.h"

namespace brimvale {
namespace {

// Shared by SaveCode and LoadCode so that both dialogs offer the same choices, each a label
// followed by its pattern.
std::vector<platform::webview::FileFilter> code_filters() { return {{"Go Files (*.go)", "*.go"}, {"All Files (*.*)", "*.*"}}; }

}  // namespace

void App::register_runner_methods() {
  using binding::CallResult;
  using binding::Json;
  using binding::text_arg;
  // The second argument is fixed to "dark" here, while ExecuteCodeWithColorBG takes it from the
  // page. In both, whatever text the runner returns is sent as a success, so the page has to read
  // the text itself to learn how the run went.
  methods_.add("ExecuteCode", [this](const Json& args) {
    return CallResult::success(runner_.execute_go_code(text_arg(args, 0), "dark"));
  });
  methods_.add("ExecuteCodeWithColorBG", [this](const Json& args) {
    return CallResult::success(runner_.execute_go_code(text_arg(args, 0), text_arg(args, 1)));
  });
  // Stop of the page's Run: the file run in flight ends; true when there was one.
  methods_.add("StopExecution", [this](const Json&) { return CallResult::success(runner_.stop()); });
  methods_.add("SaveCode", [this](const Json& args) {
    // Read before the dialog opens, so a missing or non-text argument ends the call before the
    // user is asked for a path.
    std::string code = text_arg(args, 0);
    platform::webview::FileDialogOptions options;
    options.title = "Save Code";
    options.default_filename = "code.go";
    options.filters = code_filters();
    platform::webview::DialogAnswer answer = dialogs_.save_file(options);
    // The order of these tests matters: a dialog that failed is an error, while an empty path
    // without a failure means nothing was chosen, which counts as success with nothing written.
    if (answer.failed()) return CallResult::failure(answer.error);
    if (answer.text.empty()) return CallResult::success();
    // Code passes through go_disk_form before it is written; SaveResult below writes its text
    // exactly as received.
    return binding::from_status(workspace::write_file(answer.text, workspace::go_disk_form(code)));
  });
  methods_.add("LoadCode", [this](const Json&) {
    platform::webview::FileDialogOptions options;
    options.title = "Load Code";
    options.filters = code_filters();
    platform::webview::DialogAnswer answer = dialogs_.open_file(options);
    if (answer.failed()) return CallResult::failure(answer.error);
    // Answers with an empty text and not with a bare success, so the page gets a string whether or
    // not a file was picked.
    if (answer.text.empty()) return CallResult::success("");
    return binding::from_result(workspace::read_whole_file(answer.text));
  });
  methods_.add("SaveResult", [this](const Json& args) {
    std::string text = text_arg(args, 0);
    platform::webview::FileDialogOptions options;
    options.title = "Save Result";
    options.default_filename = "result.txt";
    options.filters = {{"Text Files (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}};
    platform::webview::DialogAnswer answer = dialogs_.save_file(options);
    if (answer.failed()) return CallResult::failure(answer.error);
    if (answer.text.empty()) return CallResult::success();
    return binding::from_status(workspace::write_file(answer.text, text));
  });
  // Unlike SaveResult this opens no dialog: the runner is given the workspace and the text, and
  // the value it returns on success goes back to the page.
  methods_.add("SaveResultToWorkspace", [this](const Json& args) {
    return binding::from_result(runner::save_result_to_workspace(workspace_, text_arg(args, 0)));
  });
}

}  // namespace brimvale
