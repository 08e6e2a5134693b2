// Scripted dialog answers and the default buttons of message dialogs.
#include "platform/webview/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace platform::webview {
namespace {

// Checks the labels button_labels chooses, then drives ScriptedDialogs directly, with no display
// or loop thread. The script tests depend on call order: each expected text is the queue entry
// that should be at the front at that moment. The recorded requests are compared afterwards, which
// also shows that dialogs taking no answer were still noted.
TEST(Dialogs, DefaultButtonLabelsFollowTheKind) {
  struct Case {
    MessageKind kind;
    std::vector<std::string> given;
    std::vector<std::string> shown;
  };
  // Empty labels get defaults by kind, while given labels are kept unchanged whatever the kind.
  const Case cases[] = {
      {MessageKind::question, {}, {"Yes", "No"}},
      {MessageKind::error, {}, {"OK"}},
      {MessageKind::info, {}, {"OK"}},
      {MessageKind::warning, {}, {"OK"}},
      {MessageKind::question, {"Yes (Y)", "No (N)"}, {"Yes (Y)", "No (N)"}},
      {MessageKind::error, {"Retry", "Give up"}, {"Retry", "Give up"}},
  };
  for (const Case& c : cases) {
    MessageDialogOptions options;
    options.kind = c.kind;
    options.buttons = c.given;
    EXPECT_EQ(button_labels(options), c.shown);
  }
}

TEST(ScriptedDialogs, QuestionsAndFileDialogsTakeTheScriptInOrder) {
  ScriptedDialogs dialogs;
  dialogs.add_answers({"/tmp/in.csv", "No", "/tmp/out.go"});
  // A second batch is appended, so the queue now holds four entries and "/tmp/ws" is the last.
  dialogs.add_answers({"/tmp/ws"});

  EXPECT_EQ(dialogs.open_file({.title = "Import"}).text, "/tmp/in.csv");
  // An error box is acknowledged with its button and leaves the script alone.
  EXPECT_EQ(dialogs.message({.kind = MessageKind::error, .title = "Save Failed", .message = "disk full"}).text, "OK");
  // Getting "No", the second entry, proves that the error box before it consumed nothing.
  EXPECT_EQ(dialogs.message({.kind = MessageKind::question, .title = "Unsaved Changes"}).text, "No");
  EXPECT_EQ(dialogs.save_file({.title = "Export", .default_filename = "main.go"}).text, "/tmp/out.go");
  EXPECT_EQ(dialogs.choose_folder({.title = "Open"}).text, "/tmp/ws");
  EXPECT_EQ(dialogs.answers_left(), 0u);

  // Used up: every further dialog reads as cancelled, not failed.
  const DialogAnswer after = dialogs.choose_folder({.title = "Again"});
  EXPECT_TRUE(after.cancelled());
  EXPECT_FALSE(after.failed());

  const auto asked = dialogs.asked();
  // Six requests against four scripted answers: the error box took none, and the last folder
  // dialog came after the queue was empty.
  ASSERT_EQ(asked.size(), 6u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"open_file", "Import"}, {"error", "Save Failed"},  {"question", "Unsaved Changes"},
      {"save_file", "Export"}, {"choose_folder", "Open"}, {"choose_folder", "Again"}};
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(asked[i].kind, expected[i].first) << i;
    EXPECT_EQ(asked[i].title, expected[i].second) << i;
  }
  EXPECT_EQ(asked[1].message, "disk full");
  // For a save dialog the message field carries the proposed file name.
  EXPECT_EQ(asked[3].message, "main.go");
}

TEST(ScriptedDialogs, AScriptedFailureAndOpenedAddresses) {
  ScriptedDialogs dialogs;
  // The queue becomes the failure followed by "/tmp/a", so the first dialog that takes an answer
  // must fail and the second must succeed.
  dialogs.fail_next("no display");
  dialogs.add_answers({"/tmp/a"});
  // A message that takes no answer leaves the failure for the next dialog that does.
  EXPECT_EQ(dialogs.message({.kind = MessageKind::info, .title = "Done"}).text, "OK");
  const DialogAnswer failed = dialogs.open_file({.title = "Import"});
  EXPECT_TRUE(failed.failed());
  EXPECT_EQ(failed.error, "no display");
  // The failure used up exactly one entry, and the answer behind it is intact.
  EXPECT_EQ(dialogs.choose_folder({}).text, "/tmp/a");
  // False here means an empty optional, so no error was returned.
  EXPECT_FALSE(dialogs.open_url("https://example.org/a"));
  EXPECT_EQ(dialogs.opened_urls(), std::vector<std::string>{"https://example.org/a"});
  // The queue is empty by now, so the question gives an empty text and does not fall back to its
  // first button, "Keep".
  EXPECT_EQ(dialogs.message({.kind = MessageKind::question, .title = "Q", .buttons = {"Keep", "Drop"}}).text, "");
  EXPECT_EQ(dialogs.asked().back().buttons, (std::vector<std::string>{"Keep", "Drop"}));
}

}  // namespace
}  // namespace platform::webview
