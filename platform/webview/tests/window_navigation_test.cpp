// The page cannot hand the bound channel to other content by navigating the window away.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/webview/tests/gui_support.h"
#include "platform/webview/window.h"

namespace platform::webview {
namespace {

// Content elsewhere that would use the channel if it were loaded in the window.
constexpr std::string_view kElsewhere =
    "<!doctype html><script>window.webkit.messageHandlers.call.postMessage('escaped ' + location.protocol)</script>";

// Serves one page over loopback HTTP to every request, until destroyed.
class OnePageServer {
 public:
  explicit OnePageServer(std::string_view body) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port is 0 and the kernel picks a free one; getsockname below reads back
    // which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 8);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Built once, since the answer does not depend on the request. The length and "Connection:
    // close" tell the client where the page ends.
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
    // The response is copied because the local ends with the constructor, while the thread runs on
    // until the destructor joins it.
    thread_ = std::thread([this, response] {
      for (;;) {
        // Blocks until a client connects or the destructor shuts the listener down, which makes it
        // fail and ends the loop.
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;  // the listener was shut down
        char request[4096];
        (void)!::read(client, request, sizeof request);
        (void)!::write(client, response.data(), response.size());
        ::close(client);
      }
    });
  }
  // The order matters: shutdown wakes the blocked accept, join waits for the thread to leave, and
  // only then is the descriptor closed, so its number cannot be reused while the thread still
  // holds it.
  ~OnePageServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  [[nodiscard]] int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Encodes every byte that is not alphanumeric, which also removes the single quotes that would end
// the script string the target is pasted into. '<' is 0x3C: the high half gives '3' and the low
// half 12 gives 'C', so "%3C".
std::string percent_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // Unsigned, because a negative char would be invalid for isalnum and would index outside the
  // digit table.
  for (const unsigned char c : text) {
    if (std::isalnum(c)) {
      encoded += static_cast<char>(c);
    } else {
      encoded += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return encoded;
}

std::string page_that_leaves_for(const std::string& target) {
  return R"(<!doctype html><script>
const post = (m) => window.webkit.messageHandlers.call.postMessage(m);
if (location.pathname === '/') {
  post('start');
  location.href = ')" +
         target + R"(';
  setTimeout(() => post('stayed ' + location.href), 1500);
} else {
  post('moved within ' + location.pathname);
}
</script>)";
}

TEST(WindowNavigation, TheWindowStaysOnTheSchemeButMovesWithinIt) {
  if (!testing::display_available()) GTEST_SKIP() << "no display";
  const auto folder = std::filesystem::path(::testing::TempDir()) / ("navigation-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // window tries to load it.
  std::ofstream(folder / "elsewhere.html") << kElsewhere;

  OnePageServer server(kElsewhere);
  struct Case {
    std::string target;
    std::string last_report;
  };
  // The first three leave the scheme and must be refused; the last stays on it and must succeed,
  // which shows that navigation is not simply switched off.
  const Case cases[] = {
      {"data:text/html," + percent_encoded(kElsewhere), "stayed app://localhost/"},
      {"file://" + (folder / "elsewhere.html").string(), "stayed app://localhost/"},
      {"http://127.0.0.1:" + std::to_string(server.port()) + "/", "stayed app://localhost/"},
      {"app://localhost/second", "moved within /second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Window window({.title = "navigation", .start_url = "app://localhost/"});
    const std::string page = page_that_leaves_for(c.target);
    window.serve([&](std::string_view) { return SchemeResponse{200, "text/html", page, {}}; });
    testing::Record record;
    window.bind([&](std::string message) {
      record.add(std::move(message));
      return CallReply::value("null");
    });
    std::thread guard;
    window.set_hooks({.on_startup = [&](Window& w) {
      // Page calls run side by side, so "start" may be recorded after the final report: close once
      // both are in, or after a while when the window went somewhere silent.
      guard = std::thread([&] {
        // A window that did navigate to the other content would record an "escaped" line, which
        // then fails the comparison below.
        record.wait_for([](const auto& l) { return l.size() >= 2; }, std::chrono::seconds(10));
        w.close();
      });
    }});
    EXPECT_FALSE(window.run().has_value());
    guard.join();
    // Both lists are sorted because the two reports may arrive in either order; "moved within
    // /second", for one, sorts before "start".
    auto lines = record.lines();
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = {"start", c.last_report};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace platform::webview
