// This file implements one kernel process seen from the IDE.
#include "brimvale/kernel/kernel_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "brimvale/kernel/protocol.h"
#include "platform/process/spawned_process.h"

namespace brimvale::kernel {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr std::string_view kProcessEnded = "the run's process ended: ";
constexpr std::string_view kStopped = "execution stopped";

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reads what is there without waiting, adding the count to `total` when given; false once the
// writers are all gone.
bool read_available(int fd, std::string* into, std::uint64_t* total = nullptr) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      if (into) into->append(buf, static_cast<std::size_t>(n));
      if (total) *total += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0;  // EAGAIN: open and empty; 0: end of file
  }
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

}  // namespace

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
StopSignal::~StopSignal() {
  if (fd_ >= 0) ::close(fd_);
}
void StopSignal::request() {
  requested_.store(true);
  std::uint64_t one = 1;
  if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
}

std::unique_ptr<KernelProcess> KernelProcess::start(const KernelOptions& options, std::string* error) {
  std::unique_ptr<KernelProcess> kernel(new KernelProcess(options));
  int sockets[2];
  int interpreter_pipe[2];
  int captured_pipe[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    if (error) *error = std::string("socketpair: ") + std::strerror(errno);
    return nullptr;
  }
  if (::pipe2(interpreter_pipe, O_CLOEXEC) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    ::close(sockets[0]);
    ::close(sockets[1]);
    return nullptr;
  }
  if (::pipe2(captured_pipe, O_CLOEXEC) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    for (int fd : {sockets[0], sockets[1], interpreter_pipe[0], interpreter_pipe[1]}) ::close(fd);
    return nullptr;
  }
  platform::process::SpawnOptions spawn;
  spawn.argv = {options.program, std::string(kKernelArgument)};
  spawn.fds = {{sockets[1], kSocketFd}, {interpreter_pipe[1], kInterpreterOutputFd}, {captured_pipe[1], kCapturedOutputFd}};
  spawn.extra_env = options.extra_env;
  auto [pid, spawn_error] = platform::process::spawn(spawn);
  // The kernel's ends live on in the kernel only, so that its death shows here as end of file.
  ::close(sockets[1]);
  ::close(interpreter_pipe[1]);
  ::close(captured_pipe[1]);
  kernel->channel_ = std::make_unique<FrameChannel>(sockets[0]);
  kernel->interpreter_output_ = interpreter_pipe[0];
  kernel->captured_output_ = captured_pipe[0];
  if (pid < 0) {
    if (error) *error = spawn_error;
    return nullptr;
  }
  kernel->pid_ = pid;
  ::fcntl(kernel->interpreter_output_, F_SETFL, O_NONBLOCK);
  ::fcntl(kernel->captured_output_, F_SETFL, O_NONBLOCK);
  return kernel;
}

KernelProcess::~KernelProcess() {
  channel_.reset();
  if (pid_ > 0 && !wait_status_) {
    platform::process::signal_group(pid_, SIGKILL);
    (void)platform::process::wait_for_exit(pid_, std::chrono::seconds(5));
  }
  close_fd(interpreter_output_);
  close_fd(captured_output_);
}

bool KernelProcess::ended() {
  if (wait_status_) return true;
  if (pid_ <= 0) return true;
  wait_status_ = platform::process::wait_for_exit(pid_, std::chrono::milliseconds(0));
  return wait_status_.has_value();
}

std::string KernelProcess::end_and_describe() {
  // Whatever is left of the kernel's process group goes, so no leftover holds the pipes open.
  if (!wait_status_) platform::process::signal_group(pid_, SIGKILL);
  if (!wait_status_) wait_status_ = platform::process::wait_for_exit(pid_, std::chrono::seconds(5));
  return wait_status_ ? platform::process::describe_wait_status(*wait_status_) : "killed";
}

KernelRunOutcome KernelProcess::run(const KernelRunRequest& request, const StopSignal& stop) {
  return exchange(json{{"type", "run"}, {"code", request.code}, {"folder", request.folder}}, stop, nullptr);
}

KernelRunOutcome KernelProcess::exchange(json request, const StopSignal& stop, const FrameHandler& on_frame) {
  KernelRunOutcome out;
  // Output that arrived between runs belongs to none.
  read_available(interpreter_output_, nullptr, &interpreter_read_);
  read_available(captured_output_, nullptr);
  out.interpreter_output_start = interpreter_read_;

  const std::int64_t id = next_run_id_++;
  request["id"] = id;
  bool sent = !ended() && channel_->send(request);
  std::optional<Clock::time_point> kill_at;
  bool cancel_sent = false;
  bool killed = false;
  while (sent) {
    if (stop.requested() && !cancel_sent) {
      out.stopped = true;
      cancel_sent = true;
      channel_->send(json{{"type", "cancel"}, {"id", id}});
      kill_at = Clock::now() + options_.stop_grace;
    }
    pollfd fds[4] = {{channel_->fd(), POLLIN, 0},
                     {interpreter_output_, POLLIN, 0},
                     {captured_output_, POLLIN, 0},
                     {stop.fd(), POLLIN, 0}};
    int count = cancel_sent ? 3 : 4;
    int n = ::poll(fds, count, kill_at ? remaining_ms(*kill_at) : -1);
    if (n < 0 && errno != EINTR) break;
    // A frame already waiting may be the result that ended the run just in time: it is read first.
    const bool frame_waiting = n > 0 && fds[0].revents != 0;
    if (kill_at && Clock::now() >= *kill_at && !frame_waiting) {
      // The interpreter did not end the run in time (a native call that does not notice stops).
      platform::process::signal_group(pid_, SIGKILL);
      kill_at.reset();
      killed = true;
    }
    if (n <= 0) continue;
    if (fds[1].revents) read_available(interpreter_output_, &out.interpreter_output, &interpreter_read_);
    if (fds[2].revents) read_available(captured_output_, &out.captured_output);
    if (fds[0].revents) {
      std::optional<json> message = channel_->receive();
      if (!message) break;  // the kernel is gone
      if (message->value("id", std::int64_t{0}) != id) continue;
      if (message->value("type", "") != "result") {
        read_available(interpreter_output_, &out.interpreter_output, &interpreter_read_);
        read_available(captured_output_, &out.captured_output);
        if (on_frame) on_frame(*message, out);
        continue;
      }
      // A result sent while the kill was on its way does not keep the kernel: it is going.
      if (killed) break;
      // Everything the run wrote is in the pipes by now.
      read_available(interpreter_output_, &out.interpreter_output, &interpreter_read_);
      read_available(captured_output_, &out.captured_output);
      const json& error = (*message)["error"];
      if (error.is_string()) out.error = error.get<std::string>();
      if (out.stopped && out.error) out.error = std::string(kStopped);
      out.retire = message->value("retire", false);
      out.result = std::move(*message);
      return out;
    }
  }

  // The kernel died (or was killed): keep what it printed, then say how it ended.
  std::string cause = end_and_describe();
  auto deadline = Clock::now() + options_.output_grace;
  bool interpreter_open = true;
  bool captured_open = true;
  while ((interpreter_open || captured_open) && Clock::now() < deadline) {
    if (interpreter_open) interpreter_open = read_available(interpreter_output_, &out.interpreter_output, &interpreter_read_);
    if (captured_open) captured_open = read_available(captured_output_, &out.captured_output);
    if (!interpreter_open && !captured_open) break;
    pollfd fds[2] = {{interpreter_open ? interpreter_output_ : -1, POLLIN, 0},
                     {captured_open ? captured_output_ : -1, POLLIN, 0}};
    ::poll(fds, 2, remaining_ms(deadline));
  }
  out.kernel_ended = true;
  out.error = out.stopped ? std::string(kStopped) : std::string(kProcessEnded) + cause;
  return out;
}

}  // namespace brimvale::kernel
