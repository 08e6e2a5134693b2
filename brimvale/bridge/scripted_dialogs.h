// Dialogs answered from a queue of scripted answers: the test host's and the tests' dialog seam.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "brimvale/bridge/dialogs.h"

namespace brimvale::bridge {

class ScriptedDialogs final : public Dialogs {
 public:
  // What a dialog asked, for checks.
  struct Shown {
    std::string kind;  // "open", "save", "folder", "message"
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
  };

  // Answers are consumed in order by every kind of dialog; an empty queue answers "" (cancelled).
  void push_answers(const std::vector<std::string>& answers);
  // The next dialog fails with this error instead of answering.
  void fail_next(std::string error);

  [[nodiscard]] std::vector<Shown> shown() const;
  [[nodiscard]] std::vector<std::string> opened_urls() const;

  DialogAnswer open_file(const FileDialogOptions& options) override;
  DialogAnswer save_file(const FileDialogOptions& options) override;
  DialogAnswer choose_folder(const FolderDialogOptions& options) override;
  DialogAnswer message(const MessageDialogOptions& options) override;
  void open_url(std::string_view url) override;

 private:
  DialogAnswer next(Shown shown);

  mutable std::mutex mutex_;
  std::deque<DialogAnswer> answers_;  // guarded by mutex_
  std::vector<Shown> shown_;          // guarded by mutex_
  std::vector<std::string> urls_;     // guarded by mutex_
};

}  // namespace brimvale::bridge
