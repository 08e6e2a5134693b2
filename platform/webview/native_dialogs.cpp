// GTK dialogs: native file choosers and message boxes, always run on the loop thread.
#include "platform/webview/native_dialogs.h"

#include <gtk/gtk.h>

#include <string_view>
#include <utility>

namespace platform::webview {

namespace {

// Shows file choosers, message boxes and web addresses through GTK on the loop thread, and hands
// back what the person picked. The dialog methods wrap a run_chooser or run_message call in a
// lambda and give it to on_loop_thread, which looks up the parent window there and reports an
// error if it is gone. Closing or cancelling is no error: it gives an empty text or the cancel
// label. open_url makes its own trip through main_, because it returns only an optional error and
// shows no dialog.
constexpr const char* kWindowGone = "the window is not open";

// Returns a view into the caller's text, so that text must outlive the result. For " *.tsv" the
// first kept index is 1 and the last is 5, giving length 5 - 1 + 1 = 5.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // Blank text has no first index, and substr would throw on npos.
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& wanted : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.display_name.c_str());
    std::string_view rest = wanted.pattern;
    // Splits on semicolons: "*.csv; *.tsv" is cut at 5, giving "*.csv", then the remaining "
    // *.tsv" is trimmed to "*.tsv". Empty pieces, as from a trailing semicolon, add no pattern.
    while (!rest.empty()) {
      const auto cut = rest.find(';');
      const std::string pattern(trim(rest.substr(0, cut)));
      if (!pattern.empty()) {
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
      // The last piece needs its own case: npos + 1 wraps to 0, so rest would never shrink and the
      // loop would not end.
      rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// Holds references to the caller's options, so it may live only as long as the run_chooser call it
// is built for.
struct ChooserSetup {
  GtkFileChooserAction action;
  const char* accept_label;
  const std::string& title;
  const std::string& default_directory;
  const std::string& default_filename;
  const std::vector<FileFilter>& filters;
};

std::string run_chooser(GtkWindow* parent, const ChooserSetup& setup) {
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(setup.title.c_str(), parent, setup.action, setup.accept_label, "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  if (!setup.default_directory.empty()) {
    gtk_file_chooser_set_current_folder(chooser, setup.default_directory.c_str());
  }
  if (setup.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    // Never replace a file silently.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!setup.default_filename.empty()) {
      gtk_file_chooser_set_current_name(chooser, setup.default_filename.c_str());
    }
  }
  add_filters(chooser, setup.filters);

  std::string path;
  // Blocks in a nested main loop until the dialog is answered. Any response but accept leaves path
  // empty.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(native)) == GTK_RESPONSE_ACCEPT) {
    // GTK returns null when the choice has no local path, and otherwise a string the caller must
    // free.
    if (gchar* chosen = gtk_file_chooser_get_filename(chooser)) {
      path = chosen;
      g_free(chosen);
    }
  }
  g_object_unref(native);
  return path;
}

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::info:
      return GTK_MESSAGE_INFO;
    case MessageKind::warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::error:
      return GTK_MESSAGE_ERROR;
    case MessageKind::question:
      return GTK_MESSAGE_QUESTION;
  }
  return GTK_MESSAGE_INFO;
}

// Uses each label's index as its GTK response id. GTK's own responses are negative, so the two
// ranges cannot collide.
std::string run_message(GtkWindow* parent, const MessageDialogOptions& options) {
  const std::vector<std::string> labels = button_labels(options);
  // The message goes in as an argument of "%s", so a percent sign in it is shown as text and not
  // read as a format.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             message_type(options.kind), GTK_BUTTONS_NONE, "%s", options.message.c_str());
  g_object_ref(dialog);  // kept valid even if it is destroyed while it runs
  gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  // The first button stays the default when default_button matches no label. If several labels
  // match, the last one wins.
  int default_response = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), labels[i].c_str(), static_cast<int>(i));
    gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);  // labels are shown as given
    if (labels[i] == options.default_button) {
      default_response = static_cast<int>(i);
    }
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), default_response);

  // Like a system message box: with several buttons and no cancel button, one must be chosen.
  const bool closable = !options.cancel_button.empty() || labels.size() == 1;
  // This only hides the close button as a hint to the window manager. Escape can still produce a
  // delete event, so the loop below has to handle it too.
  gtk_window_set_deletable(GTK_WINDOW(dialog), closable);

  std::string answer;
  for (;;) {
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    if (response >= 0 && static_cast<std::size_t>(response) < labels.size()) {
      answer = labels[static_cast<std::size_t>(response)];
      break;
    }
    // The dialog is still alive after a delete event, so it can simply be run again until a button
    // is pressed.
    if (response == GTK_RESPONSE_DELETE_EVENT && !closable) {
      continue;
    }
    // A single-button box without a cancel label gives an empty answer here, not its button's
    // label.
    if (response == GTK_RESPONSE_DELETE_EVENT) {
      answer = options.cancel_button;
    }
    break;  // destroyed under us (GTK_RESPONSE_NONE): no answer
  }
  // Needs the reference taken above, since the dialog may already have been destroyed along with
  // its parent. The unref must come last.
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  return answer;
}

}  // namespace

NativeDialogs::NativeDialogs(std::shared_ptr<MainThread> main, std::function<_GtkWindow*()> parent)
    : main_(std::move(main)), parent_(std::move(parent)) {}

// Two failures give the same error: the parent is null on the loop thread, or call returns nothing
// because the task never ran. The lambdas capture options by reference, which works because call
// waits for the result before the caller's frame goes away.
template <class Show>
DialogAnswer NativeDialogs::on_loop_thread(Show show) {
  std::optional<DialogAnswer> answer = main_->call([&]() -> DialogAnswer {
    GtkWindow* parent = parent_();
    if (parent == nullptr) {
      return {{}, kWindowGone};
    }
    return {show(parent), {}};
  });
  if (!answer) {
    return {{}, kWindowGone};
  }
  return std::move(*answer);
}

DialogAnswer NativeDialogs::open_file(const FileDialogOptions& options) {
  return on_loop_thread([&](GtkWindow* parent) {
    return run_chooser(parent, {GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", options.title, options.default_directory,
                                options.default_filename, options.filters});
  });
}

DialogAnswer NativeDialogs::save_file(const FileDialogOptions& options) {
  return on_loop_thread([&](GtkWindow* parent) {
    return run_chooser(parent, {GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", options.title, options.default_directory,
                                options.default_filename, options.filters});
  });
}

DialogAnswer NativeDialogs::choose_folder(const FolderDialogOptions& options) {
  // ChooserSetup stores only references, so the unused name and filters need real objects to refer
  // to.
  static const std::string no_name;
  static const std::vector<FileFilter> no_filters;
  return on_loop_thread([&](GtkWindow* parent) {
    return run_chooser(parent, {GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", options.title,
                                options.default_directory, no_name, no_filters});
  });
}

DialogAnswer NativeDialogs::message(const MessageDialogOptions& options) {
  return on_loop_thread([&](GtkWindow* parent) { return run_message(parent, options); });
}

std::optional<Error> NativeDialogs::open_url(std::string_view url) {
  // The address is copied into a string because a string_view need not end in a null, which
  // c_str() guarantees. The result is nested: an empty outer optional means the task never ran, an
  // empty inner one means the launch succeeded.
  auto outcome = main_->call([this, address = std::string(url)]() -> std::optional<Error> {
    if (parent_() == nullptr) {
      return Error{kWindowGone};
    }
    GError* failure = nullptr;
    // No parent on purpose: with one, GTK launches later, keeps using the window after it may be
    // gone, and never reports a failure.
    if (!gtk_show_uri_on_window(nullptr, address.c_str(), GDK_CURRENT_TIME, &failure)) {
      // The message is copied into the Error before g_clear_error frees it.
      Error error{failure != nullptr ? failure->message : "cannot open " + address};
      g_clear_error(&failure);
      return error;
    }
    return std::nullopt;
  });
  return outcome ? *outcome : Error{kWindowGone};
}

}  // namespace platform::webview
