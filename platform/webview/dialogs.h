// Native dialog interface of the window: file choosers and message boxes, callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/webview/error.h"

namespace platform::webview {

struct FileFilter {
  std::string display_name;  // "Go Files (*.go)"
  std::string pattern;       // "*.go"; several patterns separated by ";"
};

struct FileDialogOptions {
  std::string title;
  std::string default_directory;  // empty: the dialog's own choice
  std::string default_filename;   // the name proposed by a save dialog
  std::vector<FileFilter> filters;
};

struct FolderDialogOptions {
  std::string title;
  std::string default_directory;
};

enum class MessageKind { info, warning, error, question };

struct MessageDialogOptions {
  MessageKind kind = MessageKind::info;
  std::string title;
  std::string message;
  // Button labels in order; empty gives "Yes" and "No" for a question, else "OK".
  std::vector<std::string> buttons;
  std::string default_button;  // the button that Return presses; empty: the first
  // The answer when the dialog is closed without a button. Empty: a dialog with several buttons
  // cannot be closed that way (one must be chosen); a one-button dialog then answers "".
  std::string cancel_button;
};

// A chosen path or pressed button label; "" when cancelled. `error` is set only when the dialog
// could not be shown at all (for example, the window is already gone).
struct DialogAnswer {
  std::string text;
  std::string error;

  [[nodiscard]] bool failed() const { return !error.empty(); }
  [[nodiscard]] bool cancelled() const { return error.empty() && text.empty(); }
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual DialogAnswer open_file(const FileDialogOptions& options) = 0;
  virtual DialogAnswer save_file(const FileDialogOptions& options) = 0;
  virtual DialogAnswer choose_folder(const FolderDialogOptions& options) = 0;
  virtual DialogAnswer message(const MessageDialogOptions& options) = 0;
  // Opens an address in the system browser; the error when it could not.
  virtual std::optional<Error> open_url(std::string_view url) = 0;
};

// The labels a message dialog shows: the given ones, or the defaults of its kind.
[[nodiscard]] std::vector<std::string> button_labels(const MessageDialogOptions& options);

}  // namespace platform::webview
