// Tests that programs blocked inside standard packages stop promptly when their evaluation is cancelled.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "gointerp/tests/stdlib_harness.h"

namespace gointerp::stdlib {
namespace {

struct Case {
  const char* name;
  const char* imports;
  const char* body;
};

class CancelWhileBlocked : public ::testing::TestWithParam<Case> {};

TEST_P(CancelWhileBlocked, StopsPromptly) {
  const Case& c = GetParam();
  // The program says when main is about to block; the stop comes then, not while it compiles.
  std::string src = std::string("package main\n\nimport (\n") + c.imports + "\n)\n\nfunc main() {\n\tprintln(\"blocking\")\n" +
                    c.body + "\n\tfmt.Println(\"not reached\")\n}\n";
  testing::Program p;
  std::atomic<bool> ran{false};
  std::optional<std::chrono::steady_clock::time_point> cancelledAt;
  std::thread canceller([&] {
    while (!ran.load() && p.errSoFar().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ran.load()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancelledAt = std::chrono::steady_clock::now();
    p.cancel();
  });
  testing::Run r = p.run(src);
  auto end = std::chrono::steady_clock::now();
  ran.store(true);
  canceller.join();
  ASSERT_EQ(r.compileError, "");
  ASSERT_TRUE(cancelledAt) << "the program ended before it was stopped: " << r.out << r.err;
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "blocking\n");
  // Each program would block for an hour. How fast the stop comes is the benchmarks' matter:
  // a machine at load 200 may take seconds to schedule the threads involved.
  EXPECT_LT(end - *cancelledAt, std::chrono::seconds(60));
}

const Case kCases[] = {
    {"Sleep", R"("fmt"; "time")", "\ttime.Sleep(time.Hour)"},
    {"MutexLock", R"("fmt"; "sync"; "time")",
     "\tvar mu sync.Mutex\n\tmu.Lock()\n\tgo func() { time.Sleep(time.Hour) }()\n\tmu.Lock()"},
    {"WaitGroupWait", R"("fmt"; "sync"; "time")",
     "\tvar wg sync.WaitGroup\n\twg.Add(1)\n\tgo func() { time.Sleep(time.Hour); wg.Done() }()\n\twg.Wait()"},
    {"ContextDone", R"("context"; "fmt"; "time")",
     "\tctx, cancel := context.WithTimeout(context.Background(), time.Hour)\n\tdefer cancel()\n\t<-ctx.Done()"},
    {"TimerChannel", R"("fmt"; "time")", "\t<-time.After(time.Hour)"},
    {"HTTPServerServing", R"("fmt"; "net/http")", "\thttp.ListenAndServe(\"127.0.0.1:0\", nil)"},
    {"UDPReadFrom", R"("fmt"; "net")",
     "\tc, _ := net.ListenPacket(\"udp\", \"127.0.0.1:0\")\n\tc.ReadFrom(make([]byte, 10))"},
    // A small function that calls nothing runs without a frame of its own; its loop still stops.
    {"LoopInLeafFunction", R"("fmt")",
     "\tspin := func(n int) int {\n\t\ts := 0\n\t\tfor i := 0; i < n; i++ {\n\t\t\ts += i\n\t\t}\n\t\treturn s\n\t}\n"
     "\tfmt.Println(spin(1 << 62))"},
};

INSTANTIATE_TEST_SUITE_P(Stdlib, CancelWhileBlocked, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace gointerp::stdlib

namespace gointerp::stdlib {
namespace {

TEST(StdlibTimers, StoppedTimersLeaveDeadlocksVisible) {
  // Cancelled contexts stop their timers; nothing is left that could wake main.
  auto start = std::chrono::steady_clock::now();
  testing::Run r = testing::runGo(R"(package main

import (
	"context"
	"time"
)

func main() {
	for i := 0; i < 200; i++ {
		ctx, cancel := context.WithTimeout(context.Background(), time.Hour)
		cancel()
		<-ctx.Done()
	}
	t := time.NewTimer(time.Hour)
	t.Stop()
	block := make(chan int)
	<-block
}
)");
  ASSERT_EQ(r.compileError, "");
  EXPECT_EQ(r.panic, "fatal error: all goroutines are asleep - deadlock!");
  // Found at once, not when the hour-long timers would fire; generous for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

}  // namespace
}  // namespace gointerp::stdlib
