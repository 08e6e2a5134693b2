// A loopback stand-in for the store pages and the review endpoint: a crawler configuration (and refused
// ones), a search page, store pages and three pages of reviews, with stores that fail in each way.
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace moxela::testing {

using nlohmann::json;
using namespace std::chrono_literals;

// One review entry with the fields where the crawler looks for them.
inline json entry(const std::string& id, const std::string& name, int level, int rating, json date, const std::string& text) {
  // Positions are the contract here: the level must sit at index 9 of the person, so the nulls
  // cannot be dropped.
  json person = json::array({name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, level,
                             json::array({"Taipei"})});
  // The person ends up at [1][4][5] and the relative time at [1][6].
  json head = json::array({id, json::array({nullptr, nullptr, nullptr, nullptr,
                                            json::array({nullptr, nullptr, nullptr, nullptr, nullptr, person}),
                                            nullptr, "3 weeks ago"})});
  json dateHolder = json::array();
  // The 21 nulls put the date at [21][6][0] of this holder. A null date keeps the nesting and only
  // empties the last place.
  for (int i = 0; i < 21; ++i) dateHolder.push_back(nullptr);
  dateHolder.push_back(json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, json::array({date})}));
  json body = json::array({json::array({rating}), nullptr, json::array({json::array({nullptr, dateHolder})}),
                           json::array({json::array({text})})});
  return json::array({json::array({head[0], head[1], body}), 1, 2});
}

// The handlers run on the server's threads, so what they record for the tests is written under mu.
// Take mu as well when reading it while requests may still be running.
class StoreMock {
 public:
  StoreMock() {
    s.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
      // The addresses are built on each request, because the port is not known until after the
      // handlers are registered. The name placeholder occurs twice, so replacing only the first
      // one shows in searchTarget.
      json cfg = {{"headers", {{"x-api-key", "k1"}, {"ACCEPT-language", "zh-TW"}}},
                  {"storeNameUrl", base() + "/place?id={store_id}"},
                  {"storeSearchUrl", base() + "/search?q={store_name}&again={store_name}"},
                  {"reviewUrl", base() + "/reviews"},
                  {"unknown", 1}};
      // Two JSON values follow each other, so a strict parse of the whole body fails.
      res.set_content(cfg.dump() + "\n{\"second\": true}", "application/json");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    s.Get("/notjson", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html>", "text/html"); });
    s.Get("/evil-url", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"storeNameUrl":"file:///etc/passwd?{store_id}"})", "application/json");
    });
    s.Get("/evil-header", [](const httplib::Request&, httplib::Response& res) {
      // The raw string keeps \r\n as a JSON escape. Parsing turns it into a real line break inside
      // the header value.
      res.set_content(R"({"headers":{"x-a":"v\r\nX-Injected: 1"}})", "application/json");
    });
    s.Get("/search", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> l(mu);
      searchTarget = req.target;
      // Header names are looked up without regard to case, so the "x-api-key" of the configuration
      // is found here.
      apiKey = req.get_header_value("X-Api-Key");
      // The bare x and the backslash make this invalid JSON, so the ids must be picked out of the
      // text. The first id comes twice, and the second matches /place only without its backslash.
      res.set_content(R"(["0x1111111111111111:0x2222222222222222",x,"0x1111111111111111:0x2222222222222222",)"
                      R"("0x\333333333333333:0x4444444444444444","0x5555555555555555:0x6666666666666666"])",
                      "text/plain");
    });
    s.Get("/place", [this](const httplib::Request& req, httplib::Response& res) {
      std::string id = req.get_param_value("id");
      {
        std::lock_guard<std::mutex> l(mu);
        // The count per id shows whether a repeated search hit was looked up again.
        ++lookups[id];
      }
      // The name belongs to the meta tag with itemprop, whatever the order of the attributes. The
      // second store has single quotes and nothing after its middle dot, and other ids fail with
      // 500.
      if (id == "0x1111111111111111:0x2222222222222222")
        res.set_content(R"(<meta content="other"><meta content="Cafe One · Taipei" itemprop="name">)", "text/html");
      else if (id == "0x333333333333333:0x4444444444444444")
        res.set_content("<meta itemprop='name' content=\"Shop \xC2\xB7\"><meta itemprop=name>", "text/html");
      else
        res.status = 500;
    });
    s.Get("/reviews", [this](const httplib::Request& req, httplib::Response& res) {
      std::string pb = req.get_param_value("pb");
      // The store id runs from offset 7 to the next '!', and the page token follows "!2s". An
      // empty token asks for page 1, and "page2" gives 2.
      std::string store = pb.substr(7, pb.find('!', 7) - 7);
      size_t t = pb.find("!2s") + 3;
      std::string token = pb.substr(t, pb.find('!', t) - t);
      {
        std::lock_guard<std::mutex> l(mu);
        pbs.push_back(pb);
      }
      int page = token.empty() ? 1 : std::stoi(token.substr(4));
      // The first page still succeeds, so the failure arrives when reviews have already been
      // collected.
      if (store == "S429" && page == 2) {
        res.status = 429;
        return;
      }
      if (store == "BAD") {
        res.set_content("abc", "text/plain");
        return;
      }
      // An empty token on page 3 ends the paging. NOTEXT sends a number where a string belongs.
      json next = page < 3 ? json("page" + std::to_string(page + 1)) : json("");
      if (store == "NOTEXT") next = 7;
      // The second entry lacks the nested arrays, so each page mixes a readable review with an
      // unreadable one.
      json entries = json::array({entry("u" + std::to_string(page), "Amy", 4, 5, json::array({2024, 3, 7}), "good"),
                                  json::array({1, 2})});
      if (page == 2) entries.push_back(entry("u9", "Bo", 1, 2, nullptr, "meh"));
      // The four characters in front are not JSON and must be removed before parsing.
      res.set_content(")]}'" + json::array({nullptr, next, entries}).dump(), "application/json");
    });
    // The port must be bound before the thread starts listening, and base() is valid only from
    // here on. The wait below keeps callers from using or stopping a server that is not yet
    // running.
    port = s.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { s.listen_after_bind(); });
    while (!s.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~StoreMock() {
    // Stopping first lets listen_after_bind return; joining first would wait forever.
    s.stop();
    thread.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

  httplib::Server s;
  int port = 0;
  std::thread thread;
  std::mutex mu;
  std::string searchTarget, apiKey;
  std::map<std::string, int> lookups;
  std::vector<std::string> pbs;
};

}  // namespace moxela::testing
