// The page's local storage: kept in the data directory between runs, kept nowhere without one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/webview/tests/gui_support.h"
#include "platform/webview/window.h"

namespace platform::webview {
namespace {

// Opens a real window several times on a page that reads a counter from local storage, raises it
// and posts the old value back. stored_value() serves that page, takes the posted text in its
// bound call and closes the window from there, which lets run() return with the result. A first
// visit posts "nothing" and stores "kept 1", so the next visit shows whether the storage survived.
constexpr std::string_view kStoragePage = R"(<!doctype html><script>
const before = localStorage.getItem('test.key');
localStorage.setItem('test.key', 'kept ' + (Number((before || 'kept 0').split(' ')[1]) + 1));
window.webkit.messageHandlers.call.postMessage(before === null ? 'nothing' : before);
</script>)";

// Opens the page once and answers what it found in storage.
std::string stored_value(const std::string& data_directory) {
  Window window({.title = "storage", .start_url = "app://localhost/", .data_directory = data_directory});
  window.serve([](std::string_view) { return SchemeResponse{200, "text/html", {}, kStoragePage}; });
  std::string found = "<no call>";
  window.bind([&](std::string message) {
    // Written on the call's own thread before the close is requested, so the loop does not end on
    // that request too early.
    found = std::move(message);
    window.close();
    return CallReply::value("null");
  });
  EXPECT_FALSE(window.run().has_value());
  return found;
}

TEST(WindowStorage, LocalStorageOutlivesTheWindowOnlyWithADataDirectory) {
  if (!testing::display_available()) GTEST_SKIP() << "no display";
  const auto directory = std::filesystem::path(::testing::TempDir()) / ("storage-" + std::to_string(::getpid()));
  std::filesystem::remove_all(directory);

  EXPECT_EQ(stored_value(directory.string()), "nothing");
  EXPECT_EQ(stored_value(directory.string()), "kept 1");
  EXPECT_EQ(stored_value(directory.string()), "kept 2");
  // These runs must not see the "kept 3" that the run before left on disk.
  EXPECT_EQ(stored_value(""), "nothing");
  EXPECT_EQ(stored_value(""), "nothing");
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace platform::webview
