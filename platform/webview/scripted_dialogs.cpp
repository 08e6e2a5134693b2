// Scripted dialog answers: a queue consumed in order, and a record of what was asked.
#include "platform/webview/scripted_dialogs.h"

#include <utility>

namespace platform::webview {

namespace {

// Answers dialogs from a queue and keeps a record of them, with no window or loop thread involved.
// File dialogs, folder dialogs and questions go through take, which records the request and pops
// the front entry under one lock. Other messages are recorded directly and leave the queue alone.
// The getters return copies, so callers can read them without holding the mutex.
std::string kind_name(MessageKind kind) {
  switch (kind) {
    case MessageKind::info:
      return "info";
    case MessageKind::warning:
      return "warning";
    case MessageKind::error:
      return "error";
    case MessageKind::question:
      return "question";
  }
  return "info";
}

}  // namespace

void ScriptedDialogs::add_answers(const std::vector<std::string>& answers) {
  std::lock_guard lock(mutex_);
  // One lock covers the whole batch, so answers added by another thread cannot land in between.
  for (const auto& answer : answers) answers_.push_back({answer, {}});
}

void ScriptedDialogs::fail_next(std::string error) {
  std::lock_guard lock(mutex_);
  // The error joins the back of the queue, so entries added earlier are used up first.
  answers_.push_back({{}, std::move(error)});
}

std::vector<std::string> ScriptedDialogs::opened_urls() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

std::optional<Error> ScriptedDialogs::open_url(std::string_view url) {
  std::lock_guard lock(mutex_);
  urls_.emplace_back(url);
  return std::nullopt;
}

std::vector<ScriptedDialogs::Asked> ScriptedDialogs::asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

std::size_t ScriptedDialogs::answers_left() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

DialogAnswer ScriptedDialogs::take(Asked asked) {
  std::lock_guard lock(mutex_);
  // Recorded before the queue is checked, so a dialog asked after the script runs out still shows
  // up in asked().
  asked_.push_back(std::move(asked));
  if (answers_.empty()) {
    return {};
  }
  DialogAnswer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

DialogAnswer ScriptedDialogs::open_file(const FileDialogOptions& options) {
  return take({"open_file", options.title, {}, {}});
}

DialogAnswer ScriptedDialogs::save_file(const FileDialogOptions& options) {
  return take({"save_file", options.title, options.default_filename, {}});
}

DialogAnswer ScriptedDialogs::choose_folder(const FolderDialogOptions& options) {
  return take({"choose_folder", options.title, {}, {}});
}

DialogAnswer ScriptedDialogs::message(const MessageDialogOptions& options) {
  Asked asked{kind_name(options.kind), options.title, options.message, options.buttons};
  // take locks mutex_ itself and std::mutex is not recursive, so this branch must return before
  // the lock below.
  if (options.kind == MessageKind::question) {
    return take(std::move(asked));
  }
  std::lock_guard lock(mutex_);
  asked_.push_back(std::move(asked));
  // front() needs at least one label; an error box with no buttons given gets "OK" from
  // button_labels.
  return {button_labels(options).front(), {}};
}

}  // namespace platform::webview
