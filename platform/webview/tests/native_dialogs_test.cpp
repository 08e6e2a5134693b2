// Native dialogs asked from worker threads and answered on screen, as a person would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/webview/tests/gui_support.h"
#include "platform/webview/window.h"

namespace platform::webview {
namespace {

namespace fs = std::filesystem;

// What the person does with the dialog once it is on screen.
struct Act {
  int press = -1;            // a button index or a GtkResponseType; -1: none
  bool close_first = false;  // try the window's close first, then press
  std::string folder;        // file dialogs: go to this folder
  std::string file;          // file dialogs: pick this file
};

// What the dialog looked like when it was shown.
struct Seen {
  std::string title;
  std::string text;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  bool over_main_window = false;
  bool modal = false;
  std::string current_name;
  std::vector<std::string> filters;
  std::vector<std::string> tsv_matched_by;  // names of filters that accept "table.tsv"
};

// Polls the toplevels on the loop thread until a dialog shows, then acts on it. Gives up after
// a few seconds so a dialog that never shows fails the test instead of hanging it.
class Person {
 public:
  Person(GtkWindow* main_window, Act act) : main_window_(main_window), act_(std::move(act)) {
    g_timeout_add(50, &Person::poll, this);
  }

  // Waits (from a worker thread) until the person is done.
  Seen seen() {
    std::unique_lock lock(mutex_);
    done_cv_.wait(lock, [&] { return done_; });
    return seen_;
  }

 private:
  static gboolean poll(gpointer data) {
    auto& self = *static_cast<Person*>(data);
    GtkWindow* dialog = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
      auto* candidate = GTK_WINDOW(item->data);
      if (candidate != self.main_window_ && GTK_IS_DIALOG(candidate) && gtk_widget_get_visible(GTK_WIDGET(candidate))) {
        dialog = candidate;
      }
    }
    g_list_free(toplevels);
    if (dialog == nullptr) {
      // Done once the dialog has come and gone; give up if it never comes.
      return self.polls_with_dialog_ > 0 || ++self.polls_ >= 200 ? self.finish() : G_SOURCE_CONTINUE;
    }
    if (self.polls_with_dialog_++ == 0) {
      // First sight: look, and set up the way a person would before pressing anything.
      self.look(dialog);
      if (GTK_IS_FILE_CHOOSER(dialog)) {
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        if (!self.act_.folder.empty()) gtk_file_chooser_set_current_folder(chooser, self.act_.folder.c_str());
        if (!self.act_.file.empty()) gtk_file_chooser_select_filename(chooser, self.act_.file.c_str());
      }
      if (self.act_.close_first) gtk_window_close(dialog);
      return G_SOURCE_CONTINUE;
    }
    // Pressed again while it stays up: a file chooser may still be busy reading the folder.
    if (self.act_.press != -1 && self.polls_with_dialog_ % 4 == 2) {
      gtk_dialog_response(GTK_DIALOG(dialog), self.act_.press);
    }
    return self.polls_with_dialog_ < 200 ? G_SOURCE_CONTINUE : self.finish();
  }

  void look(GtkWindow* dialog) {
    seen_.title = gtk_window_get_title(dialog) != nullptr ? gtk_window_get_title(dialog) : "";
    seen_.over_main_window = gtk_window_get_transient_for(dialog) == main_window_;
    seen_.modal = gtk_window_get_modal(dialog);
    if (GTK_IS_MESSAGE_DIALOG(dialog)) {
      gchar* text = nullptr;
      g_object_get(dialog, "text", &text, "message-type", &seen_.type, nullptr);
      seen_.text = text != nullptr ? text : "";
      g_free(text);
    }
    if (GTK_IS_FILE_CHOOSER(dialog)) {
      auto* chooser = GTK_FILE_CHOOSER(dialog);
      if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        seen_.current_name = name != nullptr ? name : "";
        g_free(name);
      }
      GSList* filters = gtk_file_chooser_list_filters(chooser);
      for (GSList* item = filters; item != nullptr; item = item->next) {
        auto* filter = GTK_FILE_FILTER(item->data);
        seen_.filters.emplace_back(gtk_file_filter_get_name(filter));
        GtkFileFilterInfo info{};
        info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        info.display_name = "table.tsv";
        if (gtk_file_filter_filter(filter, &info)) seen_.tsv_matched_by.emplace_back(gtk_file_filter_get_name(filter));
      }
      g_slist_free(filters);
    }
  }

  gboolean finish() {
    std::lock_guard lock(mutex_);
    done_ = true;
    done_cv_.notify_all();
    return G_SOURCE_REMOVE;
  }

  GtkWindow* main_window_;
  Act act_;
  int polls_ = 0;
  int polls_with_dialog_ = 0;
  Seen seen_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
};

// Opens a window, and from a worker thread asks each dialog while a person answers it.
class NativeDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::display_available()) GTEST_SKIP() << "no display";
    folder_ = fs::path(::testing::TempDir()) / ("dialogs-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    std::ofstream(folder_ / "data.csv") << "a,b\n";
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs `ask(window)` on a worker thread while `act` answers the dialog it shows.
  template <class Ask>
  std::pair<DialogAnswer, Seen> ask_and_answer(Act act, Ask ask) {
    Window window({.title = "dialogs", .start_url = "app://localhost/"});
    window.serve([](std::string_view) { return SchemeResponse{200, "text/html", "<p>dialogs</p>", {}}; });
    DialogAnswer answer;
    Seen seen;
    std::thread worker;
    window.set_hooks({.on_dom_ready = [&](Window& w) {
      if (worker.joinable()) return;
      auto person = std::make_shared<Person>(w.native_window(), act);
      worker = std::thread([&w, &answer, &seen, person, ask] {
        answer = ask(w);
        seen = person->seen();
        w.close();
      });
    }});
    EXPECT_FALSE(window.run().has_value());
    worker.join();
    return {answer, seen};
  }

  fs::path folder_;
};

TEST_F(NativeDialogsTest, MessageDialogsAnswerTheLabelOfThePressedButton) {
  struct Case {
    const char* name;
    MessageDialogOptions options;
    Act act;
    std::string answer;
    GtkMessageType type;
  };
  const Case cases[] = {
      {"default question buttons",
       {.kind = MessageKind::question, .title = "Q", .message = "Go on?"},
       {.press = 0},
       "Yes",
       GTK_MESSAGE_QUESTION},
      {"closing a two-button question is ignored until a button is pressed",
       {.kind = MessageKind::question,
        .title = "Save Workspace",
        .message = "Save first?",
        .buttons = {"Yes (Y)", "No (N)"}},
       {.press = 1, .close_first = true},
       "No (N)",
       GTK_MESSAGE_QUESTION},
      {"closing answers the cancel button",
       {.kind = MessageKind::question,
        .title = "Unsaved Changes",
        .message = "Close without saving?",
        .buttons = {"Close Without Saving", "Cancel"},
        .cancel_button = "Cancel"},
       {.close_first = true},
       "Cancel",
       GTK_MESSAGE_QUESTION},
      {"an error box is confirmed with OK",
       {.kind = MessageKind::error, .title = "Save Failed", .message = "Failed to create workspace: disk full"},
       {.press = 0},
       "OK",
       GTK_MESSAGE_ERROR},
      {"closing a one-button box answers nothing",
       {.kind = MessageKind::warning, .title = "Careful", .message = "Mind the gap"},
       {.close_first = true},
       "",
       GTK_MESSAGE_WARNING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [answer, seen] = ask_and_answer(c.act, [&](Window& w) { return w.dialogs().message(c.options); });
    EXPECT_FALSE(answer.failed()) << answer.error;
    EXPECT_EQ(answer.text, c.answer);
    EXPECT_EQ(seen.title, c.options.title);
    EXPECT_EQ(seen.text, c.options.message);
    EXPECT_EQ(seen.type, c.type);
    EXPECT_TRUE(seen.over_main_window);
    EXPECT_TRUE(seen.modal);
  }
}

TEST_F(NativeDialogsTest, FileDialogsAnswerThePathOrNothing) {
  const std::vector<FileFilter> filters = {{"Tables (*.csv;*.tsv)", "*.csv; *.tsv"}, {"All Files (*.*)", "*"}};

  {
    SCOPED_TRACE("save proposes the name and answers the chosen path");
    auto [answer, seen] = ask_and_answer({.press = GTK_RESPONSE_ACCEPT, .folder = folder_.string()}, [&](Window& w) {
      return w.dialogs().save_file({.title = "Save Result", .default_filename = "result.txt", .filters = filters});
    });
    EXPECT_EQ(answer.text, (folder_ / "result.txt").string());
    EXPECT_EQ(seen.title, "Save Result");
    EXPECT_EQ(seen.current_name, "result.txt");
    EXPECT_EQ(seen.filters, (std::vector<std::string>{"Tables (*.csv;*.tsv)", "All Files (*.*)"}));
    EXPECT_EQ(seen.tsv_matched_by, (std::vector<std::string>{"Tables (*.csv;*.tsv)", "All Files (*.*)"}));
    EXPECT_TRUE(seen.over_main_window);
  }
  {
    SCOPED_TRACE("open answers the picked file");
    const std::string file = (folder_ / "data.csv").string();
    auto [answer, seen] = ask_and_answer({.press = GTK_RESPONSE_ACCEPT, .file = file}, [&](Window& w) {
      return w.dialogs().open_file({.title = "Import File", .default_directory = folder_.string(), .filters = filters});
    });
    EXPECT_EQ(answer.text, file);
    EXPECT_EQ(seen.title, "Import File");
  }
  {
    SCOPED_TRACE("cancel answers nothing");
    auto [answer, seen] = ask_and_answer({.press = GTK_RESPONSE_CANCEL},
                                         [&](Window& w) { return w.dialogs().open_file({.title = "Import File"}); });
    EXPECT_TRUE(answer.cancelled());
  }
  {
    SCOPED_TRACE("a folder is chosen");
    auto [answer, seen] = ask_and_answer({.press = GTK_RESPONSE_ACCEPT, .folder = folder_.string()}, [&](Window& w) {
      return w.dialogs().choose_folder(
          {.title = "Open Workspace", .default_directory = folder_.parent_path().string()});
    });
    EXPECT_EQ(answer.text, folder_.string());
    EXPECT_EQ(seen.title, "Open Workspace");
  }
}

}  // namespace
}  // namespace platform::webview
