// Lifecycle hooks: their order and thread, a before-close hook that keeps the window open, and start failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "platform/webview/scripted_dialogs.h"
#include "platform/webview/tests/gui_support.h"
#include "platform/webview/window.h"

namespace platform::webview {
namespace {

using testing::Record;

// Runs windows on a blank page and checks when the lifecycle hooks fire, what the before-close
// hook can decide, and which errors come back once the window is gone or cannot start. Hooks run
// on the thread that called run(), so tests that need a second actor start a thread from a hook
// and join it after run() returns. Dialog questions are answered by a script in the first test.
// The start failure runs in a child process because it changes the environment.
std::optional<SchemeResponse> serve_blank(std::string_view path) {
  if (path == "/") return SchemeResponse{200, "text/html", "<!doctype html><p>blank</p>", {}};
  return std::nullopt;
}

TEST(WindowHooks, BeforeCloseAsksThroughTheDialogSeamAndMayKeepTheWindowOpen) {
  if (!testing::display_available()) GTEST_SKIP() << "no display";

  Window window({.title = "hooks", .start_url = "app://localhost/"});
  window.serve(serve_blank);
  auto script = std::make_shared<ScriptedDialogs>();
  // Used up in order: the first close is answered "No" and the second "Yes".
  script->add_answers({"No", "Yes"});
  window.use_dialogs(script);

  Record record;
  const auto loop_thread = std::this_thread::get_id();
  // The suffix makes a hook on the wrong thread break the exact comparison at the end, so one list
  // checks both order and thread.
  auto note = [&](const std::string& what) {
    record.add(std::this_thread::get_id() == loop_thread ? what : what + " (off the loop thread)");
  };
  std::thread driver;
  window.set_hooks({
      .on_startup = [&](Window&) { note("startup"); },
      .on_dom_ready =
          [&](Window& w) {
            note("dom-ready");
            if (driver.joinable()) return;
            driver = std::thread([&] {
              record.wait_for_line("dom-ready");
              w.close();
              // The first close has to be refused before the check below means anything; without
              // this wait it could run ahead of the hook.
              record.wait_for_line("before-close No");
              // Still open: the loop still answers and the window still exists.
              const bool open = testing::on_loop_wait([&] { return w.native_window() != nullptr; });
              record.add(open ? "still open" : "closed too early");
              w.close();
            });
          },
      .on_before_close =
          [&](Window& w) {
            const DialogAnswer answer = w.dialogs().message({.kind = MessageKind::question,
                                                             .title = "Unsaved Changes",
                                                             .message = "Close without saving?",
                                                             .buttons = {"Close Without Saving", "Cancel"}});
            note("before-close " + answer.text);
            // True keeps the window open. "No" gives true and the window stays; "Yes" gives false
            // and the close goes on.
            return answer.text != "Yes";
          },
      .on_shutdown =
          [&](Window& w) { note(w.native_window() == nullptr ? "shutdown" : "shutdown with the window still there"); },
  });

  const auto error = window.run();
  driver.join();
  ASSERT_FALSE(error.has_value()) << error->message;
  // The driver's "still open" must fall between the two before-close lines, which shows that the
  // refused close left the window usable.
  EXPECT_EQ(record.lines(), (std::vector<std::string>{"startup", "dom-ready", "before-close No", "still open",
                                                      "before-close Yes", "shutdown"}));
  const auto asked = script->asked();
  // One question for each of the two close() calls.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].kind, "question");
  EXPECT_EQ(asked[0].title, "Unsaved Changes");
  EXPECT_EQ(asked[0].message, "Close without saving?");
}

TEST(WindowHooks, WithoutABeforeCloseHookCloseEndsTheRun) {
  if (!testing::display_available()) GTEST_SKIP() << "no display";

  Window window({.title = "plain", .start_url = "app://localhost/"});
  window.serve(serve_blank);
  // A plain int is enough, because the hook runs on this same thread inside run().
  int shutdowns = 0;
  DialogAnswer late_question;
  window.set_hooks({.on_dom_ready = [](Window& w) { w.close(); },
                    .on_shutdown =
                        [&](Window& w) {
                          ++shutdowns;
                          // Asked on the loop thread itself, so a dialog call that waited for the
                          // loop here would never return.
                          late_question = w.dialogs().message({.kind = MessageKind::question, .message = "late"});
                        }});
  EXPECT_FALSE(window.run().has_value());
  EXPECT_EQ(shutdowns, 1);
  EXPECT_EQ(late_question.error, "the window is not open");

  // Once closed, requests that need the window say so instead of waiting.
  const DialogAnswer answer = window.dialogs().message({.kind = MessageKind::error, .message = "late"});
  EXPECT_TRUE(answer.failed());
  EXPECT_EQ(answer.error, "the window is not open");
  const auto opened = window.open_url("https://example.invalid/");
  // A value here means failure; the check comes first because the next line dereferences it.
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->message, "the window is not open");
  window.emit("late", "{}");  // dropped quietly
  window.close();
}

TEST(WindowHooks, ADialogStillWaitingWhenTheWindowGoesIsAnsweredBeforeTheShutdownHook) {
  if (!testing::display_available()) GTEST_SKIP() << "no display";

  Window window({.title = "late dialog", .start_url = "app://localhost/"});
  window.serve(serve_blank);
  std::thread asker;
  // The future lets the shutdown hook wait with a time limit, which joining the thread could not
  // do.
  std::promise<DialogAnswer> asked;
  // Keeps a hook that never ran apart from one that got an empty error.
  std::string seen_in_shutdown = "<not run>";
  window.set_hooks({
      .on_dom_ready = [](Window& w) { w.close(); },
      .on_before_close =
          [&](Window& w) {
            // A call thread asks for a dialog just as the window is going away.
            asker = std::thread([&] { asked.set_value(w.dialogs().message({.message = "too late"})); });
            // Holds the loop thread so that the asker has time to post its request while nothing
            // can serve it.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return false;
          },
      .on_shutdown =
          [&](Window&) {
            // The hook may need what the asking thread holds: it must not wait for a loop that has ended.
            auto answer = asked.get_future();
            // The ten-second limit turns a dialog that is never answered into a failed comparison
            // instead of a hook that blocks for good.
            seen_in_shutdown = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready
                                   ? answer.get().error
                                   : "still waiting";
          },
  });
  EXPECT_FALSE(window.run().has_value());
  asker.join();
  EXPECT_EQ(seen_in_shutdown, "the window is not open");
}

TEST(WindowDeathTest, RunWithoutADisplayReportsAnErrorValue) {
  // This style starts the test program afresh for the child, so no threads or GTK state from
  // earlier tests are carried over by a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in the child only, so removing the display variables does not affect other
  // tests. Exit code 3 stands for a reported error and 4 for none, and the message is matched on
  // stderr.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        Window window({.title = "no display"});
        const auto error = window.run();
        std::fprintf(stderr, "run: %s\n", error ? error->message.c_str() : "no error");
        std::exit(error ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "run: cannot open the display");
}

}  // namespace
}  // namespace platform::webview
