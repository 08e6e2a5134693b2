// Native dialog seam: the desktop host answers with GTK dialogs, the test host with scripted answers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brimvale::bridge {

struct FileFilter {
  std::string display_name;  // "Go Files (*.go)"
  std::string pattern;       // "*.go"; several patterns separated by ";"
};

struct FileDialogOptions {
  std::string title;
  std::string default_directory;  // empty: the dialog's own choice
  std::string default_filename;   // save dialog only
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
  std::vector<std::string> buttons;  // empty: the platform's default buttons
  std::string default_button;
  std::string cancel_button;
};

// The answer of a dialog: a path, a button label, or "" for cancelled / closed.
// `error` is non-empty only when the dialog itself could not be shown.
struct DialogAnswer {
  std::string text;
  std::string error;

  [[nodiscard]] bool failed() const { return !error.empty(); }
  [[nodiscard]] bool cancelled() const { return error.empty() && text.empty(); }
};

// Implementations must be callable from any thread (the desktop host hops to its main loop).
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual DialogAnswer open_file(const FileDialogOptions& options) = 0;
  virtual DialogAnswer save_file(const FileDialogOptions& options) = 0;
  virtual DialogAnswer choose_folder(const FolderDialogOptions& options) = 0;
  // Answers the label of the pressed button ("" when the dialog was closed).
  virtual DialogAnswer message(const MessageDialogOptions& options) = 0;
  // Opens an address in the system browser.
  virtual void open_url(std::string_view url) = 0;
};

}  // namespace brimvale::bridge
