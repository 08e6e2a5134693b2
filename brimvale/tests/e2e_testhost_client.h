// Helpers of the end-to-end tests: the test host program as a child process and a client of its call bridge.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace brimvale::testing {

// The programs sit in <build>/bin; the test program runs from <build>/brimvale.
inline std::filesystem::path built_program(const std::string& name) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return self.parent_path().parent_path() / "bin" / name;
}

// The test host started as its own process in `cwd`, with TMPDIR pointing at a folder the test
// owns so that its temporary workspace can be found and checked. Killed at scope end if still running.
class TestHostProcess {
 public:
  TestHostProcess(const std::filesystem::path& program, const std::string& tmpdir, const std::string& cwd,
                  const std::vector<std::string>& extra_env = {}) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "TMPDIR=", 7) != 0) env_text.emplace_back(*e);
    }
    env_text.push_back("TMPDIR=" + tmpdir);
    env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> env;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::string program_text = program.string();
    std::string port_flag = "--port";
    std::string port_value = "0";
    char* argv[] = {program_text.data(), port_flag.data(), port_value.data(), nullptr};
    if (::posix_spawn(&pid_, program_text.c_str(), &actions, nullptr, argv, env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    output_fd_ = fds[0];
    if (pid_ > 0) port_ = read_port();
    reader_ = std::thread([this] { drain(); });
  }

  ~TestHostProcess() {
    if (pid_ > 0 && !exit_status_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (reader_.joinable()) reader_.join();
    if (output_fd_ >= 0) ::close(output_fd_);
  }
  TestHostProcess(const TestHostProcess&) = delete;
  TestHostProcess& operator=(const TestHostProcess&) = delete;

  // The port it listens on, 0 when it never said so.
  [[nodiscard]] int port() const { return port_; }

  // Asks it to stop as an interrupted host would be and waits; the exit code, or nullopt when it
  // did not end in time (it is then killed at scope end) or ended by a signal.
  std::optional<int> stop(std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (pid_ <= 0) return std::nullopt;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_status_ = status;
        if (reader_.joinable()) reader_.join();
        if (!WIFEXITED(status)) return std::nullopt;
        return WEXITSTATUS(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  // Everything it printed so far.
  [[nodiscard]] std::string output() const {
    std::lock_guard lock(mutex_);
    return output_;
  }

 private:
  // Reads its output until the "listening on" line (30 s at most).
  int read_port() {
    constexpr std::string_view kPrefix = "listening on http://127.0.0.1:";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string seen;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{output_fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(n));
      auto at = seen.find(kPrefix);
      if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
        std::lock_guard lock(mutex_);
        output_ += seen;
        return std::atoi(seen.c_str() + at + kPrefix.size());
      }
    }
    std::lock_guard lock(mutex_);
    output_ += seen;
    return 0;
  }

  void drain() {
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      std::lock_guard lock(mutex_);
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int output_fd_ = -1;
  int port_ = 0;
  std::optional<int> exit_status_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::string output_;  // guarded by mutex_
};

// One page's view of the bridge: the event stream read in the background, calls posted with
// the headers a page served by the host sends, and each call's result picked by its id.
class BridgeClient {
 public:
  using Json = nlohmann::json;

  struct Result {
    bool ok = false;
    Json value;         // when ok
    std::string error;  // when not
  };

  explicit BridgeClient(int port) : port_(port), stream_("127.0.0.1", port) {
    stream_.set_read_timeout(120, 0);
    stream_.set_default_headers({{"Origin", origin()}});
    reader_ = std::thread([this] {
      stream_.Get("/bridge/events", [this](const char* data, std::size_t len) {
        std::lock_guard lock(mutex_);
        buffer_.append(data, len);
        for (std::size_t end; (end = buffer_.find("\n\n")) != std::string::npos;) {
          std::string block = buffer_.substr(0, end);
          buffer_.erase(0, end + 2);
          take_block(block);
        }
        changed_.notify_all();
        return !stop_;
      });
      std::lock_guard lock(mutex_);
      closed_ = true;
      changed_.notify_all();
    });
  }

  ~BridgeClient() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stream_.stop();
    reader_.join();
  }
  BridgeClient(const BridgeClient&) = delete;
  BridgeClient& operator=(const BridgeClient&) = delete;

  // Waits until the stream is open: the host answers calls only on streams that exist.
  bool wait_until_open(std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      // A call whose result comes back proves the stream is listening.
      Result r = call("GetVersion", Json::array(), std::chrono::milliseconds(200));
      if (r.ok) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Posts one call and waits for its result on the stream.
  Result call(const std::string& method, const Json& args,
              std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const long id = next_id_++;
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    auto res = client.Post("/bridge/call", {{"Origin", origin()}},
                           Json{{"id", id}, {"method", method}, {"args", args}}.dump(), "application/json");
    if (!res || res->status != 202) {
      return {false, {}, "call refused: " + (res ? std::to_string(res->status) : httplib::to_string(res.error()))};
    }
    std::unique_lock lock(mutex_);
    bool arrived = changed_.wait_for(lock, limit, [&] { return results_.contains(id) || closed_; });
    if (!arrived || !results_.contains(id)) return {false, {}, "no result for " + method};
    Result r = std::move(results_[id]);
    results_.erase(id);
    return r;
  }

 private:
  [[nodiscard]] std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // One "event: ...\ndata: ..." block; keepalive comments start with ':'. Only results matter here.
  void take_block(const std::string& block) {
    if (block.empty() || block.front() == ':') return;
    auto nl = block.find('\n');
    if (nl == std::string::npos || block.rfind("event: ", 0) != 0) return;
    std::string kind = block.substr(7, nl - 7);
    Json data = Json::parse(block.substr(nl + 1 + std::strlen("data: ")), nullptr, false);
    if (data.is_discarded()) return;
    if (kind == "result" && data.contains("id") && data["id"].is_number_integer()) {
      Result r;
      r.ok = data.value("ok", false);
      if (r.ok) r.value = data.value("value", Json());
      else r.error = data.value("error", std::string());
      results_[data["id"].get<long>()] = std::move(r);
    }
  }

  int port_;
  httplib::Client stream_;
  std::thread reader_;
  std::atomic<long> next_id_{1};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string buffer_;                                   // guarded by mutex_
  std::map<long, Result> results_;                       // guarded by mutex_
  bool stop_ = false;                                    // guarded by mutex_
  bool closed_ = false;                                  // guarded by mutex_
};

}  // namespace brimvale::testing
