// This file implements the kernel mode: one run at a time, its output streamed to the IDE as it is
// written, Stop through the interpreter, and every resource the run left behind ended with it.
#include "brimvale/kernel/kernel_main.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "brimvale/app/library_startup.h"
#include "brimvale/kernel/frame_channel.h"
#include "brimvale/kernel/notebook_kernel.h"
#include "brimvale/kernel/protocol.h"
#include "brimvale/runner/working_directory.h"
#include "gointerp/interp/interpreter.h"
#include "platform/process/leftover_children.h"

namespace brimvale::kernel {
namespace {

using nlohmann::json;

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the IDE is gone; the reader thread ends the process
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Bytes written to the interpreter output pipe over the kernel's life: notebook frames carry it.
std::atomic<std::uint64_t> interpreter_output_written{0};

void write_interpreter_output(std::string_view text) {
  write_all(kInterpreterOutputFd, text);
  interpreter_output_written.fetch_add(text.size());
}

void flush_stdio() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
}

// Points standard output and error at the capture pipe for one run.
class CapturedStreams {
 public:
  CapturedStreams() {
    flush_stdio();
    ::dup2(kCapturedOutputFd, 1);
    ::dup2(kCapturedOutputFd, 2);
  }
  ~CapturedStreams() {
    flush_stdio();
    ::dup2(saved_stdout(), 1);
    ::dup2(saved_stderr(), 2);
  }
  CapturedStreams(const CapturedStreams&) = delete;
  CapturedStreams& operator=(const CapturedStreams&) = delete;

  // The streams the kernel was started with (the IDE's): the library's log lines keep going there.
  static void remember_original() {
    saved_stdout();
    saved_stderr();
  }

 private:
  static int saved_stdout() {
    static int fd = ::fcntl(1, F_DUPFD_CLOEXEC, 10);
    return fd;
  }
  static int saved_stderr() {
    static int fd = ::fcntl(2, F_DUPFD_CLOEXEC, 10);
    return fd;
  }
};

struct RunRequest {
  std::int64_t id = 0;
  std::string code;
  std::string folder;
  nlohmann::json notebook;  // a notebook request's frame; null for a script run
};

class Kernel {
 public:
  Kernel(const runner::EvaluatorFactory& make_evaluator)
      : make_evaluator_(make_evaluator),
        channel_(kSocketFd),
        notebooks_([this](std::string_view text) {
          write_interpreter_output(text);
          // Tests make a notebook cell crash its kernel by printing the directive.
          if (test_hooks_ && text.find(kTestCrashDirective) != std::string_view::npos) ::raise(SIGSEGV);
        }),
        test_hooks_(std::getenv(kTestHooksVariable.data()) != nullptr) {}

  int serve() {
    if (!channel_.send(json{{"type", "ready"}})) return 1;
    std::thread reader([this] { read_loop(); });
    reader.detach();  // it ends the process when the IDE goes away
    bool ran_file = false;
    for (;;) {
      RunRequest request = next_request(ran_file);
      ran_file = request.notebook.is_null();
      json result{{"error", nullptr}};
      if (request.notebook.is_null()) {
        std::optional<std::string> error = execute(request);
        if (error) result["error"] = *error;
      } else {
        result = execute_notebook(request);
      }
      result["type"] = "result";
      result["id"] = request.id;
      result["retire"] = gointerp::Interpreter::abandonedCount() > abandoned_at_start_;
      if (!channel_.send(result)) return 0;
    }
  }

 private:
  void read_loop() {
    for (;;) {
      std::optional<json> message = channel_.receive();
      // The IDE closed its end or went away: nothing more will be asked of this kernel.
      if (!message) std::_Exit(0);
      const std::string type = message->value("type", "");
      const std::int64_t id = message->value("id", std::int64_t{0});
      std::lock_guard lock(mu_);
      if (type == "run") {
        queue_.push_back({id, message->value("code", ""), message->value("folder", ""), nullptr});
        queue_cv_.notify_one();
      } else if (type == "notebook") {
        queue_.push_back({id, "", message->value("folder", ""), *message});
        queue_cv_.notify_one();
      } else if (type == "cancel") {
        cancelled_id_ = id;
        if (running_ != nullptr && running_id_ == id) running_->cancel();
        if (notebook_running_id_ == id) notebooks_.cancel(notebook_key_);
      }
    }
  }

  static constexpr std::chrono::milliseconds kIdleBeforePreparing{300};

  // The prepared evaluator when it is ready; a run that comes sooner gets a fresh one and
  // leaves the preparation for the run after it.
  std::unique_ptr<runner::ScriptEvaluator> take_evaluator() {
    if (next_evaluator_.valid() && next_evaluator_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      return next_evaluator_.get();
    }
    return make_evaluator_();
  }

  // Waits for the next request. A kernel that ran a file is likely to run another: when no
  // request follows within a moment, the next run's evaluator is prepared beside while it waits.
  // (Runs sent back to back, as agents send them, are not slowed by a preparation.)
  RunRequest next_request(bool after_file_run) {
    std::unique_lock lock(mu_);
    const auto has_request = [this] { return !queue_.empty(); };
    if (after_file_run && !next_evaluator_.valid() && !queue_cv_.wait_for(lock, kIdleBeforePreparing, has_request)) {
      next_evaluator_ = std::async(std::launch::async, [this] {
        std::unique_ptr<runner::ScriptEvaluator> evaluator = make_evaluator_();
        evaluator->prepare();
        return evaluator;
      });
    }
    queue_cv_.wait(lock, has_request);
    RunRequest request = std::move(queue_.front());
    queue_.pop_front();
    return request;
  }

  std::optional<std::string> execute(const RunRequest& request) {
    std::optional<std::string> error;
    {
      runner::WorkingDirectoryScope cwd(request.folder);
      runner::RunBuffer output([](std::string_view text) { write_interpreter_output(text); });
      std::unique_ptr<runner::ScriptEvaluator> evaluator = take_evaluator();
      {
        std::lock_guard lock(mu_);
        running_ = evaluator.get();
        running_id_ = request.id;
        if (cancelled_id_ == request.id) evaluator->cancel();
      }
      {
        CapturedStreams captured;
        try {
          error = evaluator->evaluate(request.code, output);
        } catch (const std::exception& e) {
          error = e.what();
        } catch (...) {
          error = "panic";
        }
        if (test_hooks_ && request.code.find(kTestCrashDirective) != std::string::npos) ::raise(SIGSEGV);
      }
      {
        std::lock_guard lock(mu_);
        running_ = nullptr;
      }
      // The interpreter goes here: its goroutines are ended and the files it left open closed.
      evaluator.reset();
    }
    // Child processes the run started and left running end with it.
    platform::process::end_child_processes();
    return error;
  }

  // A notebook run: its cells stream to the IDE as "cell" frames while it goes on.
  json execute_notebook(const RunRequest& request) {
    notebooks_.prepare(request.notebook);
    {
      // From here on a cancel of this request reaches the executor and stays until the run sees it.
      std::lock_guard lock(mu_);
      notebooks_.forget_stop(request.notebook);
      if (cancelled_id_ == request.id) return json{{"error", "execution stopped"}, {"stopped", true}};
      notebook_running_id_ = request.id;
      notebook_key_ = request.notebook.value("key", "");
    }
    json result;
    {
      runner::WorkingDirectoryScope cwd(request.folder);
      // Stray writes between segments go to the IDE's capture pipe, which it drains and drops.
      CapturedStreams captured;
      result = notebooks_.run(request.notebook, [this](json frame) {
        // The cell's output is in the pipe by now; later output belongs to the cells after it.
        frame["output_end"] = interpreter_output_written.load();
        channel_.send(frame);
      });
    }
    {
      std::lock_guard lock(mu_);
      notebook_running_id_ = 0;
    }
    // Child processes a stopped cell left running end with it; others may serve later cells.
    if (result.value("stopped", false)) platform::process::end_child_processes();
    return result;
  }

  const runner::EvaluatorFactory& make_evaluator_;
  // The next file run's evaluator, prepared ahead (see serve).
  std::future<std::unique_ptr<runner::ScriptEvaluator>> next_evaluator_;
  FrameChannel channel_;
  NotebookKernel notebooks_;
  const bool test_hooks_;
  const int abandoned_at_start_ = gointerp::Interpreter::abandonedCount();

  std::mutex mu_;
  std::condition_variable queue_cv_;
  std::deque<RunRequest> queue_;
  runner::ScriptEvaluator* running_ = nullptr;
  std::int64_t running_id_ = 0;
  std::int64_t cancelled_id_ = 0;
  std::int64_t notebook_running_id_ = 0;
  std::string notebook_key_;
};

}  // namespace

std::string this_program() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

bool is_kernel_invocation(int argc, char** argv) { return argc == 2 && argv[1] == kKernelArgument; }

int serve(const runner::EvaluatorFactory& make_evaluator) {
  // A write to a vanished IDE must fail, not kill the kernel mid-run.
  ::signal(SIGPIPE, SIG_IGN);
  CapturedStreams::remember_original();
  platform::process::adopt_orphaned_descendants();
  start_library();
  Kernel kernel(make_evaluator);
  return kernel.serve();
}

}  // namespace brimvale::kernel
