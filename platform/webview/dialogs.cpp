// Rules shared by every dialog implementation.
#include "platform/webview/dialogs.h"

namespace platform::webview {

std::vector<std::string> button_labels(const MessageDialogOptions& options) {
  if (!options.buttons.empty()) {
    return options.buttons;
  }
  if (options.kind == MessageKind::question) {
    return {"Yes", "No"};
  }
  return {"OK"};
}

}  // namespace platform::webview
