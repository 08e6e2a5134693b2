// Dialogs that answer from a script instead of asking a person, for tests and automation.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/webview/dialogs.h"

namespace platform::webview {

// File dialogs and questions take the next scripted answer in order ("" once the script is used
// up, which reads as cancelled). A message that is not a question answers its first button
// without taking an answer. Every dialog asked is recorded. Thread-safe.
class ScriptedDialogs final : public Dialogs {
 public:
  struct Asked {
    std::string kind;  // "open_file", "save_file", "choose_folder", "info", "warning", "error", "question"
    std::string title;
    std::string message;  // the message text, or the default file name of a save dialog
    std::vector<std::string> buttons;  // a message's own labels, as given
  };

  void add_answers(const std::vector<std::string>& answers);
  // The next dialog that takes an answer fails with this error instead (as when none can be shown).
  void fail_next(std::string error);
  [[nodiscard]] std::vector<Asked> asked() const;
  [[nodiscard]] std::size_t answers_left() const;
  [[nodiscard]] std::vector<std::string> opened_urls() const;

  DialogAnswer open_file(const FileDialogOptions& options) override;
  DialogAnswer save_file(const FileDialogOptions& options) override;
  DialogAnswer choose_folder(const FolderDialogOptions& options) override;
  DialogAnswer message(const MessageDialogOptions& options) override;
  std::optional<Error> open_url(std::string_view url) override;  // recorded, never fails

 private:
  DialogAnswer take(Asked asked);

  mutable std::mutex mutex_;
  std::deque<DialogAnswer> answers_;  // guarded by mutex_
  std::vector<Asked> asked_;          // guarded by mutex_
  std::vector<std::string> urls_;     // guarded by mutex_
};

}  // namespace platform::webview
