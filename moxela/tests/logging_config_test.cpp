// Tests of the log line format, the colour rules, the configuration and the fatal path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "govalue/methods.h"
#include "moxela/config.h"
#include "moxela/error_buffer.h"
#include "moxela/logger.h"
#include "moxela/tests/test_support.h"

namespace moxela {
namespace {

// Collects the log lines written while it lives.
class LogCapture {
 public:
  LogCapture() {
    // Lines logged earlier are written out first, so they do not end up in this capture.
    FlushLog();
    fd_ = fileno(tmpfile());
    SetLogOutputFd(fd_);
  }
  ~LogCapture() { SetLogOutputFd(-1); }
  std::string text() {
    FlushLog();
    std::string out;
    char buf[4096];
    off_t off = 0;
    ssize_t n;
    // pread works from its own offset and leaves the file position alone, so reading does not
    // disturb where the next log line is written and text() can be called repeatedly.
    while ((n = pread(fd_, buf, sizeof buf, off)) > 0) {
      out.append(buf, size_t(n));
      off += n;
    }
    return out;
  }
  // The lines without their date and time.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::string t = text();
    static const std::regex stamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
    size_t start = 0;
    while (start < t.size()) {
      size_t nl = t.find('\n', start);
      // If the last line has no newline, nl is npos and substr stops at the end of the text. The
      // next statement then ends the loop.
      std::string line = t.substr(start, nl - start);
      start = nl == std::string::npos ? t.size() : nl + 1;
      out.push_back(line);
    }
    // Lines without a stamp, such as later lines of one message, stay as they are.
    for (auto& l : out)
      if (std::regex_search(l, stamp)) l = std::regex_replace(l, stamp, "");
    return out;
  }

 private:
  int fd_;
};

class ConfigGuard {
 public:
  // Starts from the default settings whatever an earlier test left. The destructor resets them
  // again, even when an assertion ends the test early.
  ConfigGuard() { SetDefaultConfig(); }
  ~ConfigGuard() {
    SetDefaultConfig();
    unsetenv("NO_COLOR");
    unsetenv("TERM");
  }
};

TEST(Logger, LineFormatTable) {
  ConfigGuard guard;
  struct Case {
    std::function<void()> log;
    // Plain messages get a capital first letter ("hello" becomes "Hello"), but text that arrives
    // through %s keeps its case, as in the warning. A trailing newline adds no empty line, and a
    // debug message is dropped at the default level.
    std::vector<std::string> want;
  } cases[] = {
      {[] { LogInfo("", "", "hello"); }, {"[moxela - Info] Hello"}},
      {[] { LogWarning("DataList", "Get", "%s", "index out of bounds"); },
       {"[moxela - Warning] DataList.Get: index out of bounds"}},
      {[] { LogInfo("pkg", "", "x\n"); }, {"[moxela - Info] pkg.: X"}},
      {[] { LogInfo("p", "f", ""); }, {"[moxela - Info] p.f: "}},
      {[] { LogDebug("p", "f", "hidden"); }, {}},
      {[] { LogInfo("p", "f", "%d items", 3); }, {"[moxela - Info] p.f: 3 items"}},
  };
  for (auto& c : cases) {
    // A fresh capture for each case, so that no line carries over into the next comparison.
    LogCapture cap;
    c.log();
    auto got = cap.lines();
    EXPECT_EQ(got, c.want);
  }
  LogCapture cap;
  LogInfo("", "", "a");
  // Uses the raw text, because lines() strips the very stamp that is checked here.
  std::string raw = cap.text();
  EXPECT_TRUE(std::regex_match(raw, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \[moxela - Info\] A\n)"))) << raw;
}

TEST(Logger, LevelGateStillStoresWarnings) {
  ConfigGuard guard;
  internal::waitErrorQueueDrained();
  ClearErrors();
  // The level decides what is printed, not what is stored: the warning leaves no output but is
  // still found in the buffer, with its message unchanged.
  Config().SetLogLevel(LogLevelFatal);
  LogCapture cap;
  LogWarning("p", "f", "quiet");
  EXPECT_TRUE(cap.text().empty());
  internal::waitErrorQueueDrained();
  auto errs = GetErrorsByLevel(LogLevelWarning);
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].Message, "quiet");
  // A level below the named ones lets debug lines through.
  Config().SetLogLevel(LogLevel(-1));
  LogDebug("p", "f", "shown");
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"<moxela - Debug> p.f: Shown"});
}

TEST(Logger, ColourRules) {
  ConfigGuard guard;
  Value v = Value::Int(5);
  setenv("TERM", "xterm", 1);
  EXPECT_EQ(colorText("31", v), "\x1b[31m5\x1b[0m");
  // NO_COLOR wins over a terminal that could show colours.
  setenv("NO_COLOR", "1", 1);
  EXPECT_EQ(colorText("31", v), "5");
  unsetenv("NO_COLOR");
  setenv("TERM", "dumb", 1);
  EXPECT_EQ(colorText("31", v), "5");
  // A missing TERM does not turn colours off; only the value "dumb" did above.
  unsetenv("TERM");
  EXPECT_EQ(colorText("31", v), "\x1b[31m5\x1b[0m");
  Config().SetUseColoredOutput(false);
  EXPECT_EQ(colorText("31", v), "5");
}

TEST(Logger, FatalGoesThroughTheReplaceableHandler) {
  ConfigGuard guard;
  setenv("TERM", "xterm", 1);
  {
    LogCapture cap;
    // With this set LogFatal returns, and its line carries no colour codes although TERM allows
    // them.
    Config().SetDontPanic(true);
    LogFatal("p", "f", "plain %d", 1);
    EXPECT_EQ(cap.lines(), std::vector<std::string>{"<{[moxela - FATAL!]}> p.f: Plain 1"});
  }
  Config().SetDontPanic(false);
  // The handler must not return normally, so it throws, which lets the test go on after a fatal
  // call. It receives the bare message, without the header and the capital letter that the log
  // line gets.
  SetFatalHandler([](const std::string& msg) { throw govalue::GoPanic(Value::String(msg)); });
  LogCapture cap;
  try {
    LogFatal("p", "f", "boom %s", "now");
    FAIL() << "the handler must end the call";
  } catch (const govalue::GoPanic& p) {
    EXPECT_STREQ(p.what(), "boom now");
  }
  SetFatalHandler(nullptr);
  // The date, the time and the spaces after them take 20 characters. The colour starts after them,
  // and the reset code follows the message on a line of its own.
  EXPECT_EQ(cap.text().substr(20), "\x1b[31m<{[moxela - FATAL!]}> p.f: Boom now\n\x1b[0m\n");
}

TEST(Config, ThreadSafetySwitchAndDefaults) {
  ConfigGuard guard;
  internal::waitErrorQueueDrained();
  ClearErrors();
  Config().SetLogLevel(LogLevelFatal);
  Config().Dangerously_TurnOffThreadSafety();
  EXPECT_FALSE(Config().threadSafe());
  SetDefaultConfig();
  EXPECT_TRUE(Config().threadSafe());
  EXPECT_EQ(Config().GetLogLevel(), LogLevelInfo);
  internal::waitErrorQueueDrained();
  auto errs = GetErrorsByPackage("config");
  // The one record comes from turning thread safety off; setting the defaults adds none under this
  // package.
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].FuncName, "Dangerously_TurnOffThreadSafety");
  EXPECT_EQ(LogLevelString(LogLevel(7)), "UNKNOWN");
}

TEST(Config, DefaultHandlerSeesEveryStoredRecord) {
  ConfigGuard guard;
  // Records still queued by earlier tests would otherwise reach this handler too.
  internal::waitErrorQueueDrained();
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> seen;
  Config().SetDefaultErrHandlingFunc([&](LogLevel lvl, std::string_view pkg, std::string_view fn, std::string_view msg) {
    // The handler may run on another thread than the test, so both sides touch seen only under
    // this mutex.
    std::lock_guard lock(mu);
    seen.push_back(std::string(LogLevelString(lvl)) + " " + std::string(pkg) + "." + std::string(fn) + " " +
                   std::string(msg));
    cv.notify_all();
  });
  Config().SetLogLevel(LogLevelFatal);
  LogWarning("h", "one", "first");
  LogWarning("h", "two", "second");
  std::unique_lock lock(mu);
  // Waiting releases the lock so that the handler can add its records. After five seconds it gives
  // up without failing, and the comparison below then shows what is missing.
  cv.wait_for(lock, std::chrono::seconds(5), [&] { return seen.size() == 2; });
  EXPECT_EQ(seen, (std::vector<std::string>{"WARNING h.one first", "WARNING h.two second"}));
}

TEST(ErrorBuffer, CallbackRunsOutsideTheLock) {
  ConfigGuard guard;
  Config().SetLogLevel(LogLevelFatal);
  internal::waitErrorQueueDrained();
  ClearErrors();
  LogWarning("cb", "f", "m");
  internal::waitErrorQueueDrained();
  // Starts at a value no count can have, so the later check for 0 also proves that the callback
  // ran. The 0 means the record had left the buffer before the callback was called.
  int64_t countInside = -1;
  PopErrorAndCallback(ErrPoppingModeFIFO, [&](LogLevel, std::string_view pkg, std::string_view, std::string_view msg) {
    EXPECT_EQ(pkg, "cb");
    EXPECT_EQ(msg, "m");
    countInside = GetErrorCount();  // would deadlock under the buffer lock
  });
  EXPECT_EQ(countInside, 0);
  bool called = false;
  // With the buffer empty, the callback must not be called at all.
  PopErrorAndCallback(ErrPoppingModeLIFO, [&](LogLevel, std::string_view, std::string_view, std::string_view) {
    called = true;
  });
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace moxela
