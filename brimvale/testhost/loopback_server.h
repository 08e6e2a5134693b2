// The loopback test host: the backend's calls, events and dialogs over 127.0.0.1 HTTP with one event stream per page.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "brimvale/app/app.h"
#include "platform/webview/scripted_dialogs.h"

namespace brimvale::testhost {

class LoopbackServer {
 public:
  // How often an idle event stream carries a keepalive comment.
  static constexpr int kKeepaliveSeconds = 2;

  LoopbackServer(App& app, platform::webview::ScriptedDialogs& dialogs);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds 127.0.0.1:port (0 = any free port) and serves on a thread of its own. Returns the bound
  // port, or -1 when binding failed.
  int start(int port);
  // Ends every open stream, stops serving and waits up to `grace` for calls still running (a run
  // may never end by itself). True when none is left running.
  bool stop(std::chrono::milliseconds grace = std::chrono::milliseconds::max());

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace brimvale::testhost
