// Tests of the HTTP client against a loopback server: answers, headers, cookies, refused addresses and
// headers, bounded redirects, time limits and body sizes; and the address text helpers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <thread>

#include "platform/http/client.h"

namespace platform::http {
namespace {

using namespace std::chrono_literals;

// Runs the client against a real httplib server on a free loopback port and checks both its
// answers and its failures. LoopbackServer binds first, so the port is known, then listens on its
// own thread and waits until the server runs. Its destructor stops the server before the join,
// which would otherwise wait on a thread that keeps listening. Each test registers its handlers on
// the server before sending requests to them; the text helpers are tested without a server.
class LoopbackServer {
 public:
  LoopbackServer() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~LoopbackServer() {
    server.stop();
    thread_.join();
  }
  std::string url(std::string_view path) const { return "http://127.0.0.1:" + std::to_string(port_) + std::string(path); }
  httplib::Server server;

 private:
  int port_ = 0;
  std::thread thread_;
};

TEST(HttpClient, AnswersWithHeadersAndUserAgent) {
  LoopbackServer s;
  // The handler sends back what it received, so one round trip checks the headers in both
  // directions. Status 201 shows that the code is passed on as sent.
  s.server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Seen", req.get_header_value("X-Token"));
    res.status = 201;
    res.set_content(req.get_header_value("User-Agent"), "text/plain");
  });
  Client client({.userAgent = "brimvale-test/1"});
  Response r = client.get(s.url("/echo"), {{"X-Token", "abc"}});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.body, "brimvale-test/1");
  EXPECT_EQ(r.header("x-seen"), "abc");
}

TEST(HttpClient, CookiesAreKeptOnlyWhenAsked) {
  LoopbackServer s;
  s.server.Get("/login", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "session=s1; Path=/");
    res.set_content("", "text/plain");
  });
  s.server.Get("/check", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Cookie"), "text/plain");
  });
  // Each get uses its own curl handle, so session=s1 can reach the second request only through the
  // client's shared jar.
  Client withJar({.cookies = true});
  withJar.get(s.url("/login"));
  EXPECT_EQ(withJar.get(s.url("/check")).body, "session=s1");
  Client without;
  without.get(s.url("/login"));
  EXPECT_EQ(without.get(s.url("/check")).body, "");
}

TEST(HttpClient, RefusesOtherSchemesAndUnsafeHeaders) {
  LoopbackServer s;
  s.server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/passwd");
  });
  Client client;
  // The first five cases fail in checkUrl and the last two in the header check, so none reaches
  // the server and /echo needs no handler here.
  struct Case {
    std::string url;
    Headers headers;
  } refused[] = {
      {"file:///etc/passwd", {}},
      {"ftp://127.0.0.1/x", {}},
      {"http:///nohost", {}},
      {s.url("/a b"), {}},
      {s.url("/x\r\nHost: evil"), {}},
      {s.url("/echo"), {{"X-A", "v\r\nX-Injected: 1"}}},
      {s.url("/echo"), {{"X-A\n", "v"}}},
  };
  for (const Case& c : refused) {
    Response r = client.get(c.url, c.headers);
    EXPECT_EQ(r.failure, Failure::BadRequest) << c.url;
    EXPECT_FALSE(r.error.empty());
  }
  // A redirect may not lead off http and https either.
  Response r = client.get(s.url("/to-file"));
  // This refusal comes from curl after the redirect answer has arrived, not from checkUrl, so the
  // status is only required not to be 200.
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.status, 200);
}

TEST(HttpClient, RedirectsAreFollowedUpToTheBound) {
  LoopbackServer s;
  // /hop/n takes n redirects to arrive: 3 goes to 2, 1 and 0, which just fits a bound of 3, while
  // /hop/4 needs one more.
  s.server.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    int n = std::stoi(req.matches[1]);
    if (n == 0) {
      res.set_content("arrived", "text/plain");
    } else {
      res.set_redirect("/hop/" + std::to_string(n - 1));
    }
  });
  Client client({.maxRedirects = 3});
  Response r = client.get(s.url("/hop/3"));
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.body, "arrived");
  Response tooMany = client.get(s.url("/hop/4"));
  EXPECT_EQ(tooMany.failure, Failure::Network);
  EXPECT_TRUE(tooMany.body.empty());
}

TEST(HttpClient, SlowAnswersHitTheTimeLimit) {
  LoopbackServer s;
  // Holds the handler until the client has given up; the 30 s wait is only a backstop.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  s.server.Get("/slow", [released](const httplib::Request&, httplib::Response& res) {
    released.wait_for(30s);
    res.set_content("late", "text/plain");
  });
  Client client({.timeout = 200ms});
  Response r = client.get(s.url("/slow"));
  // Must come before the server is destroyed at the end of the test, since stopping it waits for
  // the running handler.
  release.set_value();
  EXPECT_EQ(r.failure, Failure::Timeout);
  EXPECT_TRUE(r.body.empty());
  // A zero limit does not mean "wait forever" or "fail at once": it is raised to the minimum.
  EXPECT_EQ(Client({.timeout = 0ms}).options().timeout, kMinTimeout);
  EXPECT_EQ(Client({.timeout = -5ms}).options().timeout, kMinTimeout);
}

TEST(HttpClient, BodiesAreBounded) {
  LoopbackServer s;
  s.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(5000, 'x'), "text/plain");
  });
  Response r = Client({.maxBodyBytes = 1000}).get(s.url("/big"));
  EXPECT_EQ(r.failure, Failure::TooLarge);
  EXPECT_TRUE(r.body.empty());
  // The default cap of 64 << 20, or 67108864 bytes, lets the same 5000 bytes through.
  EXPECT_EQ(Client().get(s.url("/big")).body.size(), 5000u);
  // Nothing listens: a network failure, not an answer.
  LoopbackServer gone;
  // The address is taken while the server runs, then the server is stopped so that connecting to
  // the port fails.
  std::string dead = gone.url("/x");
  gone.server.stop();
  EXPECT_EQ(Client().get(dead).failure, Failure::Network);
}

TEST(HttpText, EscapesAndHeaderKeys) {
  EXPECT_EQ(queryEscape("a b&c=d/é~"), "a+b%26c%3Dd%2F%C3%A9~");
  // The dots of ".." stay but the slashes become %2F, so the text remains one path segment.
  EXPECT_EQ(pathEscape("BRK B/../x?y#z"), "BRK%20B%2F..%2Fx%3Fy%23z");
  EXPECT_EQ(pathEscape("^GSPC"), "%5EGSPC");
  EXPECT_EQ(canonicalHeaderKey("user-agent"), "User-Agent");
  EXPECT_EQ(canonicalHeaderKey("X-API-KEY"), "X-Api-Key");
  EXPECT_EQ(canonicalHeaderKey("bad key"), "bad key");
  EXPECT_TRUE(isSafeHeaderText("Mozilla/5.0 (X11)"));
  // The length 3 keeps the NUL and the "b" in the string; without it the string would end at "a".
  EXPECT_FALSE(isSafeHeaderText(std::string("a\0b", 3)));
  EXPECT_EQ(checkUrl("HTTPS://example.test/x"), "");
  EXPECT_NE(checkUrl("javascript:alert(1)"), "");
}

}  // namespace
}  // namespace platform::http
