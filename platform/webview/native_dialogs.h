// Dialogs shown with GTK: file choosers and message boxes over the window.
#pragma once

#include <functional>
#include <memory>

#include "platform/webview/dialogs.h"
#include "platform/webview/main_thread.h"

struct _GtkWindow;

namespace platform::webview {

// Calls from other threads are carried to the loop thread and wait there for the answer.
class NativeDialogs final : public Dialogs {
 public:
  // `parent` is read on the loop thread; null means the window is gone.
  NativeDialogs(std::shared_ptr<MainThread> main, std::function<_GtkWindow*()> parent);

  DialogAnswer open_file(const FileDialogOptions& options) override;
  DialogAnswer save_file(const FileDialogOptions& options) override;
  DialogAnswer choose_folder(const FolderDialogOptions& options) override;
  DialogAnswer message(const MessageDialogOptions& options) override;
  std::optional<Error> open_url(std::string_view url) override;

 private:
  template <class Show>
  DialogAnswer on_loop_thread(Show show);

  std::shared_ptr<MainThread> main_;
  std::function<_GtkWindow*()> parent_;
};

}  // namespace platform::webview
