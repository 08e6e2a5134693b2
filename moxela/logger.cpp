// This file implements the leveled logging functions and the log writer.
//
// Lines are formatted on the calling thread and handed to one writer thread
// that writes them in batches to a copy of the standard error the process
// started with, so a flood of per-element warnings costs little per line and
// script runs that swap descriptors 1 and 2 never capture library log lines.
#include "moxela/logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>
#include <thread>

#include "govalue/time.h"
#include "moxela/error_buffer.h"
#include "moxela/init.h"
#include "moxela/internal/utils.h"

namespace moxela {

namespace {

// This is 8388608 bytes (8 MiB). Below it a caller only appends to the buffer; at or above it the
// caller's own thread does the write, so a flood can't grow the buffer without limit.
constexpr size_t kSyncWriteThreshold = 8 << 20;  // back-pressure beyond this many pending bytes

class LogWriter {
 public:
  static LogWriter& get() {
    static LogWriter* w = new LogWriter();  // never destroyed: logging may happen during exit
    return *w;
  }

  void write(std::string_view entry) {
    std::unique_lock lock(mu_);
    std::string& buf = pending_;
    // Taken before the append, because only the line that ends the empty state can have to wake
    // the writer. Later lines join a buffer whose first line already did so.
    bool wasEmpty = buf.empty();
    appendTimePrefix(buf);
    buf.append(entry);
    if (entry.empty() || entry.back() != '\n') buf.push_back('\n');
    ++written_;
    if (buf.size() >= kSyncWriteThreshold) {
      drainLocked(lock);
      return;
    }
    // The flag is set only during the untimed wait in loop(). In the 2 ms wait no signal is sent,
    // and the timeout finds the line instead.
    if (wasEmpty && writerAsleep_) cv_.notify_one();
  }

  void flush() {
    std::unique_lock lock(mu_);
    drainLocked(lock);
  }

  void setFd(int fd) {
    std::unique_lock lock(mu_);
    // Drains first, so lines logged before the switch go to the old descriptor. drainLocked
    // returns with the lock held and no write in progress, so fd_ never changes under a batch.
    drainLocked(lock);
    fd_ = fd < 0 ? startFd_ : fd;
  }

 private:
  LogWriter() {
    // Asks for a number of at least 3, so the copy can't occupy a standard descriptor, and sets
    // close-on-exec so programs started later don't inherit it.
    startFd_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (startFd_ < 0) startFd_ = 2;
    fd_ = startFd_;
    std::thread([this] { loop(); }).detach();
    // The writer thread is detached and nobody joins it, so a normal exit needs this flush to get
    // the last lines out. _exit skips it, which is why defaultFatal flushes for itself.
    std::atexit([] { LogWriter::get().flush(); });
  }

  // Formats the local time once per second and reuses the text for other lines in that second. The
  // cache has no lock of its own, so call this with mu_ held.
  void appendTimePrefix(std::string& out) {
    time_t now = time(nullptr);
    if (now != cachedSec_) {
      struct tm tm;
      localtime_r(&now, &tm);
      char b[96];
      snprintf(b, sizeof b, "%04d/%02d/%02d %02d:%02d:%02d ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
               tm.tm_hour, tm.tm_min, tm.tm_sec);
      cachedPrefix_ = b;
      cachedSec_ = now;
    }
    out.append(cachedPrefix_);
  }

  // Writes everything pending; the lock is released while writing.
  void drainLocked(std::unique_lock<std::mutex>& lock) {
    while (writing_) doneCv_.wait(lock);
    if (pending_.empty()) return;
    std::string out;
    // Swapping empties the shared buffer in constant time, so other threads can go on appending
    // while this batch is written.
    out.swap(pending_);
    // Set before the lock is released: a second drain then waits for this batch, which keeps
    // batches in order and lets flush() return only once earlier lines are written.
    writing_ = true;
    int fd = fd_;
    lock.unlock();
    writeAll(fd, out);
    lock.lock();
    writing_ = false;
    doneCv_.notify_all();
  }

  // Continues after short writes and interrupted calls. Another error drops the rest of the batch,
  // since the log has nowhere to report its own failure.
  static void writeAll(int fd, std::string_view s) {
    while (!s.empty()) {
      ssize_t n = ::write(fd, s.data(), s.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      s.remove_prefix(size_t(n));
    }
  }

  // After each write the writer lingers briefly, so a flood of lines goes out
  // in few large writes without a wake-up per line.
  void loop() {
    std::unique_lock lock(mu_);
    for (;;) {
      if (pending_.empty()) {
        cv_.wait_for(lock, std::chrono::milliseconds(2), [&] { return !pending_.empty(); });
        if (pending_.empty()) {
          writerAsleep_ = true;
          cv_.wait(lock, [&] { return !pending_.empty(); });
          writerAsleep_ = false;
        }
      }
      drainLocked(lock);
    }
  }

  // Guards the mutable state below; only the write call itself runs without it.
  std::mutex mu_;
  std::condition_variable cv_, doneCv_;
  std::string pending_;
  bool writing_ = false;
  bool writerAsleep_ = false;
  int startFd_ = 2;
  int fd_ = 2;
  uint64_t written_ = 0;
  time_t cachedSec_ = -1;
  std::string cachedPrefix_;
};

// Take the copy of standard error before anything can swap descriptor 2.
[[maybe_unused]] const bool kWriterStarted = (LogWriter::get(), true);

std::mutex& fatalMu() {
  static std::mutex m;
  return m;
}
// A function-local static, so it exists on first use even during static initialisation. Read or
// replace it only while holding fatalMu().
FatalHandler& fatalHandler() {
  static FatalHandler h;
  return h;
}

[[noreturn]] void defaultFatal() {
  std::cout.flush();
  std::fflush(stdout);
  FlushLog();
  _exit(1);
}

// Step 3-5: line break ensured, first byte upper-cased, head in front.
std::string joinHead(std::string_view prefix, std::string_view pkg, std::string_view fn, std::string_view format) {
  std::string out;
  // The extra 4 bytes are the dot, the colon with its space, and the line break.
  out.reserve(prefix.size() + pkg.size() + fn.size() + format.size() + 4);
  out.append(prefix);
  if (!pkg.empty()) {
    out.append(pkg);
    out.push_back('.');
    out.append(fn);
    out.append(": ");
  }
  // Marks where the caller's format starts, so only its first letter is raised: "lp", "SolveModel"
  // and "failed: %v" give "lp.SolveModel: Failed: %v" after the prefix.
  size_t at = out.size();
  out.append(format);
  if (format.empty() || format.back() != '\n') out.push_back('\n');
  if (!format.empty() && out[at] >= 'a' && out[at] <= 'z') out[at] = char(out[at] - 'a' + 'A');
  return out;
}

void emit(LogLevel level, std::string_view prefix, std::string_view pkg, std::string_view fn,
          std::string_view format, std::span<const govalue::Value> args) {
  EnsureStarted();
  std::string message;
  // Warnings and fatals go to the error buffer before the level test below, so a level that hides
  // them from the log doesn't keep them out of the buffer.
  bool stored = level >= LogLevelWarning;
  if (stored) {
    message = govalue::fmt::Sprintf(format, args);
    internal::enqueueError(level, pkg, fn, message, govalue::gotime::Time::Now());
  }
  bool fatal = level == LogLevelFatal;
  // A fatal message is logged at whatever level is set. With no-panic on it skips the branch
  // below, is written like other lines, and control returns to the caller.
  if (!fatal && Config().GetLogLevel() > level) return;
  std::string joined = joinHead(prefix, pkg, fn, format);
  if (fatal && !Config().GetDontPanicStatus()) {
    joined = colorText("31", std::string_view(joined));
    LogWriter::get().write(govalue::fmt::Sprintf(joined, args));
    // Copied under the lock but called outside it, so a handler may throw or call SetFatalHandler
    // without a deadlock. If it returns, so does the logging call.
    FatalHandler handler;
    {
      std::lock_guard lock(fatalMu());
      handler = fatalHandler();
    }
    if (handler) {
      handler(message);
      return;
    }
    defaultFatal();
  }
  LogWriter::get().write(govalue::fmt::Sprintf(joined, args));
}

}  // namespace

void vLogDebug(std::string_view pkg, std::string_view fn, std::string_view format,
               std::span<const govalue::Value> args) {
  if (Config().GetLogLevel() > LogLevelDebug) return;  // nothing to store either
  emit(LogLevelDebug, "<moxela - Debug> ", pkg, fn, format, args);
}

void vLogInfo(std::string_view pkg, std::string_view fn, std::string_view format,
              std::span<const govalue::Value> args) {
  if (Config().GetLogLevel() > LogLevelInfo) return;
  emit(LogLevelInfo, "[moxela - Info] ", pkg, fn, format, args);
}

void vLogWarning(std::string_view pkg, std::string_view fn, std::string_view format,
                 std::span<const govalue::Value> args) {
  emit(LogLevelWarning, "[moxela - Warning] ", pkg, fn, format, args);
}

void vLogFatal(std::string_view pkg, std::string_view fn, std::string_view format,
               std::span<const govalue::Value> args) {
  emit(LogLevelFatal, "<{[moxela - FATAL!]}> ", pkg, fn, format, args);
}

void SetFatalHandler(FatalHandler handler) {
  std::lock_guard lock(fatalMu());
  fatalHandler() = std::move(handler);
}

// The value is turned into text before the colour test, so coloured and plain output hold the same
// characters between the escape codes.
std::string colorText(std::string_view code, const govalue::Value& value) {
  std::string text = govalue::fmt::toString(value);
  if (!Config().GetDoesUseColoredOutput() || !internal::IsColorSupported()) return text;
  std::string out;
  out.reserve(text.size() + code.size() + 8);
  out.append("\x1b[").append(code).append("m").append(text).append("\x1b[0m");
  return out;
}

std::string colorText(std::string_view code, std::string_view text) {
  if (!Config().GetDoesUseColoredOutput() || !internal::IsColorSupported()) return std::string(text);
  std::string out;
  out.reserve(text.size() + code.size() + 8);
  out.append("\x1b[").append(code).append("m").append(text).append("\x1b[0m");
  return out;
}

void SetLogOutputFd(int fd) { LogWriter::get().setFd(fd); }

void FlushLog() { LogWriter::get().flush(); }

// Bypasses the level test and the error buffer, but the line still gets the time prefix and, if it
// lacks one, a line break.
void LogPrint(std::string_view line) { LogWriter::get().write(line); }

}  // namespace moxela
