// The window lifecycle hooks: start-up, DOM ready, the unsaved-work question before close, shutdown.
#include <cstdio>
#include <string>

#include "brimvale/app/app.h"
#include "brimvale/app/default_code.h"
#include "brimvale/workspace/queries.h"
#include "brimvale/workspace/transfer.h"

namespace brimvale {
namespace {

constexpr std::string_view kTempCleanMessage =
    "You are working in a temporary workspace.\nClosing will discard these files.\n\n"
    "Do you want to create a workspace and save them first?\n\n"
    "Choose \"Yes (Y)\" to create a workspace and save.\nChoose \"No (N)\" to close without saving.";
constexpr std::string_view kTempModifiedMessage =
    "You have unsaved changes in a temporary workspace.\nClosing will discard these files.\n\n"
    "Do you want to create a workspace and save them first?\n\n"
    "Choose \"Yes (Y)\" to create a workspace and save.\nChoose \"No (N)\" to close without saving.";

bool means_yes(const std::string& a) { return a == "Yes (Y)" || a == "Y" || a == "Yes"; }
bool means_no(const std::string& a) { return a == "No (N)" || a == "N" || a == "No"; }

void console(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

void App::startup() {
  started_.store(true);
  console("Brimvale is starting...\n");
  // The script kernel gets ready while the page loads, so the first run does not wait for it.
  if (auto* kernels = runner_.kernels()) kernels->warm_up();
  start_mcp_server();
}

void App::dom_ready() {
  if (auto s = workspace::init_workspace(workspace_, default_go_code()); !s) {
    console("Failed to initialize workspace: " + s.error() + "\n");
  }
}

bool App::before_close() {
  auto ws = workspace_.get();
  if (!ws) return false;
  bool is_temp = false, any_modified = false;
  std::size_t entries = 0;
  {
    auto st = ws->read();
    is_temp = st->is_temp;
    entries = st->files.size();
    for (const auto& [key, f] : st->files) any_modified = any_modified || f.modified;
  }
  auto cleanup_and_close = [&] {
    (void)workspace::cleanup_workspace(workspace_);
    return false;
  };

  if (is_temp && entries == 0) return cleanup_and_close();
  if (is_temp) {
    platform::webview::MessageDialogOptions question;
    question.kind = platform::webview::MessageKind::question;
    question.title = "Save Workspace";
    question.message = any_modified ? kTempModifiedMessage : kTempCleanMessage;
    question.buttons = {"Yes (Y)", "No (N)"};
    platform::webview::DialogAnswer answer = dialogs_.message(question);
    if (answer.failed()) {
      // Nobody could be asked: the window closes, but the files stay where they are.
      console("Dialog error: " + answer.error + "\n");
      keep_temp_folder_.store(true);
      return false;
    }
    console("Dialog selection: '" + answer.text + "'\n");
    if (means_no(answer.text)) return cleanup_and_close();
    // Only an explicit No discards the files: Cancel or a closed dialog keeps the window open.
    if (!means_yes(answer.text)) return true;
    auto created = workspace::create_workspace(workspace_, dialogs_);
    if (!created) {
      // The files are still in the temporary workspace: keep the window so nothing is lost.
      platform::webview::MessageDialogOptions failed;
      failed.kind = platform::webview::MessageKind::error;
      failed.title = "Save Failed";
      failed.message = "Failed to create workspace: " + created.error();
      (void)dialogs_.message(failed);
      return true;
    }
    if (created.value().empty()) return true;  // the folder dialog was cancelled
    return cleanup_and_close();
  }
  if (!any_modified) return cleanup_and_close();

  platform::webview::MessageDialogOptions question;
  question.kind = platform::webview::MessageKind::question;
  question.title = "Unsaved Changes";
  question.message = "You have unsaved changes in the workspace.\n\nClose without saving?";
  question.buttons = {"Close Without Saving", "Cancel"};
  question.default_button = "Cancel";
  question.cancel_button = "Cancel";
  platform::webview::DialogAnswer answer = dialogs_.message(question);
  if (answer.failed()) {
    console("Dialog error: " + answer.error + "\n");
    return false;
  }
  // Only the answer that means "close" closes; Cancel, No or a dismissed dialog keep the window.
  if (answer.text == "Close Without Saving" || means_yes(answer.text)) return cleanup_and_close();
  return true;
}

void App::shutdown() {
  if (keep_temp_folder_.load()) {
    if (auto ws = workspace_.get()) {
      console("Temporary workspace kept at " + ws->work_dir() + "\n");
    }
  } else {
    (void)workspace::cleanup_workspace(workspace_);
  }
  stop_mcp_server();
  console("Brimvale is shutting down...\n");
}

}  // namespace brimvale
