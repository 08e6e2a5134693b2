// Dialogs answered from a queue of scripted answers: the test host's and the tests' dialog seam.
#include "brimvale/bridge/scripted_dialogs.h"

namespace brimvale::bridge {

// New answers go behind those still waiting. An empty string among them plays a cancelled dialog.
void ScriptedDialogs::push_answers(const std::vector<std::string>& answers) {
  std::lock_guard lock(mutex_);
  for (const auto& a : answers) answers_.push_back({a, {}});
}

// The failure joins the back of the same queue: with two answers waiting, it is the third dialog
// that fails.
void ScriptedDialogs::fail_next(std::string error) {
  std::lock_guard lock(mutex_);
  answers_.push_back({{}, std::move(error)});
}

// Returns a copy taken under the lock, so a check can read it while other threads show dialogs.
std::vector<ScriptedDialogs::Shown> ScriptedDialogs::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<std::string> ScriptedDialogs::opened_urls() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

// The request is recorded even when no answer is left. One lock spans recording and answering, so
// requests and answers pair up in the same order across threads.
DialogAnswer ScriptedDialogs::next(Shown shown) {
  std::lock_guard lock(mutex_);
  shown_.push_back(std::move(shown));
  if (answers_.empty()) return {};
  DialogAnswer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

DialogAnswer ScriptedDialogs::open_file(const FileDialogOptions& o) { return next({"open", o.title, {}, {}}); }
DialogAnswer ScriptedDialogs::save_file(const FileDialogOptions& o) { return next({"save", o.title, {}, {}}); }
DialogAnswer ScriptedDialogs::choose_folder(const FolderDialogOptions& o) { return next({"folder", o.title, {}, {}}); }
DialogAnswer ScriptedDialogs::message(const MessageDialogOptions& o) {
  return next({"message", o.title, o.message, o.buttons});
}

// Only records the address; no answer is consumed.
void ScriptedDialogs::open_url(std::string_view url) {
  std::lock_guard lock(mutex_);
  urls_.emplace_back(url);
}

}  // namespace brimvale::bridge
