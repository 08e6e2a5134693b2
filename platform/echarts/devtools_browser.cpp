// This file implements the headless browser behind chart snapshots: started in its own process
// group, with the sandbox off only when we run as root (Chromium refuses to start otherwise), and
// always ended with its whole group, so no browser process outlives a snapshot.
#include "platform/echarts/devtools_browser.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/process/child_process.h"
#include "platform/process/spawned_process.h"

namespace platform::echarts {

namespace {

// An empty TMPDIR counts as unset, so the profile path never starts at the root folder by
// accident.
std::string tempRoot() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

}  // namespace

DevToolsBrowser::DevToolsBrowser(std::string_view program, Clock::time_point deadline) : deadline_(deadline) {
  start(program);
}

// A failed step records its text through fail() and returns; the members set up to then tell the
// destructor what to end, close and remove.
void DevToolsBrowser::start(std::string_view program) {
  process::LookPathResult found = process::lookPath(program);
  if (!found.error.empty()) return fail(found.error);

  std::string pattern = tempRoot() + "/brimvale-chromium-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real folder name. profileDir_ is
  // set only after success, which keeps the destructor from removing a folder we did not create.
  if (!::mkdtemp(pattern.data())) return fail(std::string("cannot create the browser profile: ") + std::strerror(errno));
  profileDir_ = pattern;

  int in[2], out[2];
  // Close-on-exec keeps our pipe ends out of the browser and of other programs this process
  // starts; a stray copy of a write end would hide the end of the stream from its reader.
  if (::pipe2(in, O_CLOEXEC) != 0) return fail(std::string("cannot create a pipe: ") + std::strerror(errno));
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    // The first pipe is closed by hand here because its ends are not yet in the members the
    // destructor closes.
    return fail(std::string("cannot create a pipe: ") + std::strerror(errno));
  }
  int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

  process::SpawnOptions options;
  options.argv = {found.path,
                  "--headless",
                  "--remote-debugging-pipe",
                  "--disable-gpu",
                  "--no-first-run",
                  "--no-default-browser-check",
                  "--disable-background-networking",
                  "--disable-component-update",
                  "--disable-sync",
                  "--disable-extensions",
                  "--mute-audio",
                  "--hide-scrollbars",
                  "--window-size=1600,1200",
                  "--user-data-dir=" + profileDir_};
  if (::geteuid() == 0) options.argv.push_back("--no-sandbox");
  options.argv.push_back("about:blank");
  // Each pair is our descriptor and the number it gets in the browser: Chromium reads commands
  // from 3 and writes answers and events to 4. Its standard streams go to /dev/null.
  options.fds = {{in[0], 3}, {out[1], 4}, {devNull, 0}, {devNull, 1}, {devNull, 2}};
  // The browser's own temporary files go inside its profile, which is removed with it, since an
  // ended browser cannot clean up after itself.
  std::string browserTmp = profileDir_ + "/tmp";
  ::mkdir(browserTmp.c_str(), 0700);
  options.extra_env = {"TMPDIR=" + browserTmp};
  // The browser's pipe ends are closed on our side after the spawn, whether it worked or not. With
  // our copy of out[1] still open, receive() would not see the stream end when the browser dies.
  auto [pid, spawnError] = process::spawn(options);
  ::close(in[0]);
  ::close(out[1]);
  if (devNull >= 0) ::close(devNull);
  // Stored before the pid check, so the destructor closes both ends even when the spawn failed.
  toBrowser_ = in[1];
  fromBrowser_ = out[0];
  if (pid < 0) return fail("cannot start " + found.path + ": " + spawnError);
  pid_ = pid;
}

DevToolsBrowser::~DevToolsBrowser() {
  // pid_ stays -1 when no browser was started.
  if (pid_ > 0) {
    // Nothing of the browser's state is worth keeping: end its whole group at once, then reap it.
    process::signal_group(pid_, SIGKILL);
    // The wait comes before the profile is removed, so the browser is not still writing files
    // there.
    process::wait_for_exit(pid_, std::chrono::milliseconds(10000));
  }
  if (toBrowser_ >= 0) ::close(toBrowser_);
  if (fromBrowser_ >= 0) ::close(fromBrowser_);
  if (!profileDir_.empty()) {
    // With an error_code, a failed removal throws nothing out of the destructor and is ignored.
    std::error_code ec;
    std::filesystem::remove_all(profileDir_, ec);
  }
}

void DevToolsBrowser::fail(std::string text) {
  // The first error is kept, since later ones tend to follow from it. Once it is set, ok() is
  // false and send() and receive() give up at once.
  if (error_.empty()) error_ = std::move(text);
}

bool DevToolsBrowser::send(const nlohmann::json& message) {
  if (!ok()) return false;
  std::string text = message.dump();
  // The NUL ends the message; it cannot occur inside, because JSON text writes control characters
  // as escapes.
  text.push_back('\0');
  size_t done = 0;
  // A pipe may take only part of a long message, so the rest is written from done onwards.
  while (done < text.size()) {
    ssize_t n = ::write(toBrowser_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail("the browser closed its connection");
      return false;
    }
    done += size_t(n);
  }
  return true;
}

bool DevToolsBrowser::receive(nlohmann::json& message) {
  while (ok()) {
    // One read may bring several messages or part of one, so pending_ is searched before reading
    // more. With "{}", a NUL and further bytes in it, end is 2 and three bytes are erased. A
    // message already complete is delivered even when the deadline has passed.
    if (size_t end = pending_.find('\0'); end != std::string::npos) {
      message = nlohmann::json::parse(std::string_view(pending_).substr(0, end), nullptr, false);
      pending_.erase(0, end + 1);
      if (message.is_discarded()) {
        fail("the browser sent a message that is not JSON");
        return false;
      }
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0) {
      fail("timed out");
      return false;
    }
    pollfd p{fromBrowser_, POLLIN, 0};
    // Waits at most one second per round and then checks the deadline again: with 2500 ms left, a
    // silent browser is polled for 1000, 1000 and about 500 ms. The cap also keeps the value
    // within int.
    int r = ::poll(&p, 1, int(std::min<long long>(left, 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    char buf[65536];
    ssize_t n = ::read(fromBrowser_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail("the browser ended before the snapshot was taken");
      return false;
    }
    pending_.append(buf, size_t(n));
  }
  return false;
}

nlohmann::json DevToolsBrowser::call(std::string_view method, nlohmann::json params, std::string_view sessionId) {
  // Answers are matched to commands by this number, so it is not used twice on one connection.
  int id = nextId_++;
  nlohmann::json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!sessionId.empty()) message["sessionId"] = sessionId;
  if (!send(message)) return {};
  nlohmann::json answer;
  while (receive(answer)) {
    auto it = answer.find("id");
    if (it == answer.end()) {
      events_.push_back(std::move(answer));  // kept for waitForEvent
      continue;
    }
    // An answer to another command is dropped, and reading goes on.
    if (!it->is_number_integer() || it->get<int>() != id) continue;
    if (auto e = answer.find("error"); e != answer.end()) {
      // An error answer to a single command marks the whole browser as failed, so later calls
      // return without sending.
      fail(std::string(method) + ": " + e->value("message", std::string("failed")));
      return {};
    }
    // A command without a result gives an empty object, while failure gives null; ok() tells them
    // apart for the caller.
    return answer.value("result", nlohmann::json::object());
  }
  return {};
}

bool DevToolsBrowser::waitForEvent(std::string_view method, std::string_view sessionId) {
  auto matches = [&](const nlohmann::json& m) {
    return m.value("method", std::string()) == method && m.value("sessionId", std::string()) == sessionId;
  };
  // The event may have arrived while call() was waiting for an answer, so the kept ones are
  // searched first. A match stays in the list.
  for (const nlohmann::json& m : events_)
    if (matches(m)) return true;
  nlohmann::json message;
  // Messages that do not match are not kept here, so wait for events in the order they are
  // expected.
  while (receive(message)) {
    if (matches(message)) return true;
  }
  return false;
}

}  // namespace platform::echarts
