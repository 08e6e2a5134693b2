// Tests of goroutine parking: deadlocks found after heavy traffic, none found while goroutines still trade, and stops of waiting goroutines.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "gointerp/tests/stdlib_harness.h"

namespace gointerp::stdlib {
namespace {

constexpr const char* kDeadlock = "fatal error: all goroutines are asleep - deadlock!";

struct ParkCase {
  const char* name;
  const char* src;
  const char* out;
  const char* panic;  // "" when the program must end normally
};

class Parking : public ::testing::TestWithParam<ParkCase> {};

TEST_P(Parking, FindsDeadlocksExactly) {
  const ParkCase& c = GetParam();
  testing::Run r = testing::runGo(c.src);
  ASSERT_EQ(r.compileError, "");
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.panic, c.panic);
}

const ParkCase kParkCases[] = {
    // Thousands of sleeps and wake-ups before everyone blocks for good: the
    // count of sleepers must come out exact.
    {"DeadlockAfterTraffic", R"(package main

import "fmt"

func main() {
	c := make(chan int)
	done := make(chan bool)
	for i := 0; i < 4; i++ {
		go func() {
			for range c {
			}
			done <- true
		}()
	}
	for i := 0; i < 20000; i++ {
		c <- i
	}
	fmt.Println("sent")
	<-done
}
)",
     "sent\n", kDeadlock},
    {"DeadlockInSelectAfterAGoroutineEnded", R"(package main

import "fmt"

func main() {
	a, b := make(chan int), make(chan int)
	go func() { a <- 1 }()
	fmt.Println(<-a)
	select {
	case <-a:
	case b <- 1:
	}
}
)",
     "1\n", kDeadlock},
    {"DeadlockOnMutexAfterContention", R"(package main

import (
	"fmt"
	"sync"
)

func main() {
	var mu sync.Mutex
	var wg sync.WaitGroup
	n := 0
	for i := 0; i < 4; i++ {
		wg.Add(1)
		go func() {
			defer wg.Done()
			for j := 0; j < 2000; j++ {
				mu.Lock()
				n++
				mu.Unlock()
			}
		}()
	}
	wg.Wait()
	fmt.Println(n)
	mu.Lock()
	mu.Lock()
}
)",
     "8000\n", kDeadlock},
    // A token passed round a ring leaves all goroutines but one asleep at every
    // step; the one awake is never taken for asleep.
    {"NoDeadlockWhileATokenGoesRound", R"(package main

import "fmt"

func main() {
	first := make(chan int)
	in := first
	for i := 0; i < 32; i++ {
		out := make(chan int)
		go func(in, out chan int) {
			for v := range in {
				out <- v + 1
			}
			close(out)
		}(in, out)
		in = out
	}
	s := 0
	for r := 0; r < 300; r++ {
		first <- 0
		s += <-in
	}
	close(first)
	fmt.Println(s)
}
)",
     "9600\n", ""},
    {"NoDeadlockWhileAGoroutineSleeps", R"(package main

import (
	"fmt"
	"time"
)

func main() {
	c := make(chan string)
	go func() {
		time.Sleep(20 * time.Millisecond)
		c <- "woke"
	}()
	fmt.Println(<-c)
}
)",
     "woke\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Vm, Parking, ::testing::ValuesIn(kParkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Goroutines waiting in every kind of channel operation, while others trade
// over the same channels, stop soon after a cancel.
struct StopCase {
  const char* name;
  const char* wait;  // main's blocking statement; a and b see traffic meanwhile
};

class StopWhileWaiting : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopWhileWaiting, StopsSoonAfterCancel) {
  std::string src = std::string(R"(package main

func main() {
	a, b := make(chan int), make(chan int)
	for i := 0; i < 4; i++ {
		go func() {
			for {
				select {
				case a <- 1:
				case <-b:
				}
			}
		}()
		go func() {
			for {
				b <- <-a
			}
		}()
	}
	quiet := make(chan int)
	)") + GetParam().wait + R"(
	println("not reached")
}
)";
  testing::Program p;
  std::chrono::steady_clock::time_point cancelledAt;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancelledAt = std::chrono::steady_clock::now();
    p.cancel();
  });
  testing::Run r = p.run(src);
  auto stoppedAt = std::chrono::steady_clock::now();
  canceller.join();
  ASSERT_EQ(r.compileError, "");
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.out, "");
  // Without the stop it would never end; a loaded machine may take seconds to schedule the goroutines.
  EXPECT_LT(stoppedAt - cancelledAt, std::chrono::seconds(60));
}

const StopCase kStopCases[] = {
    {"ReceiveNobodySends", "<-quiet"},
    {"SendNobodyTakes", "quiet <- 1"},
    {"SelectOverQuietChannels", "select {\n\tcase <-quiet:\n\tcase quiet <- 2:\n\t}"},
    {"SelectOverBusyAndQuiet", "for {\n\t\tselect {\n\t\tcase <-a:\n\t\tcase <-quiet:\n\t\t}\n\t}"},
};

INSTANTIATE_TEST_SUITE_P(Vm, StopWhileWaiting, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gointerp::stdlib
