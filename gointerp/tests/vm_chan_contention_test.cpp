// Tests of channel hand-offs between many goroutines at once: every value arrives exactly once, close and select under contention, and stops.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "gointerp/tests/stdlib_harness.h"

namespace gointerp::stdlib {
namespace {

// Many senders and receivers share one channel; the values are pointers in
// interfaces, so a value handed over twice or lost shows in the sums and a
// reference miscounted shows under the sanitizers.
struct HandOffCase {
  const char* name;
  int capacity;
};

class ContendedHandOff : public ::testing::TestWithParam<HandOffCase> {};

TEST_P(ContendedHandOff, EveryValueArrivesExactlyOnce) {
  std::string src = R"(package main

import "fmt"

type T struct{ v int }

func main() {
	c := make(chan interface{}, CAP)
	sums := make(chan int)
	const senders, receivers, each = 8, 8, 3000
	for s := 0; s < senders; s++ {
		go func(s int) {
			for j := 0; j < each; j++ {
				c <- &T{s*each + j}
			}
		}(s)
	}
	for r := 0; r < receivers; r++ {
		go func() {
			sum := 0
			for j := 0; j < senders*each/receivers; j++ {
				sum += (<-c).(*T).v
			}
			sums <- sum
		}()
	}
	total := 0
	for r := 0; r < receivers; r++ {
		total += <-sums
	}
	n := senders * each
	fmt.Println(total == n*(n-1)/2, len(c))
}
)";
  src.replace(src.find("CAP"), 3, std::to_string(GetParam().capacity));
  testing::Run r = testing::runGo(src);
  ASSERT_EQ(r.compileError, "");
  EXPECT_EQ(r.panic, "");
  EXPECT_EQ(r.out, "true 0\n");
}

const HandOffCase kHandOffs[] = {{"Unbuffered", 0}, {"OneSlot", 1}, {"Buffered", 16}};
INSTANTIATE_TEST_SUITE_P(Capacities, ContendedHandOff, ::testing::ValuesIn(kHandOffs),
                         [](const auto& info) { return std::string(info.param.name); });

// Selects that offer a value on two channels while receivers on both compete:
// each offer is taken exactly once, by one case.
TEST(ChanContention, SelectSendsAreTakenOnceAcrossChannels) {
  testing::Run r = testing::runGo(R"(package main

import "fmt"

func main() {
	a, b := make(chan int), make(chan int)
	done := make(chan int)
	const selectors, each = 6, 2000
	for s := 0; s < selectors; s++ {
		go func(s int) {
			for j := 1; j <= each; j++ {
				select {
				case a <- j:
				case b <- j:
				}
			}
			done <- 0
		}(s)
	}
	got := make(chan int)
	for _, ch := range []chan int{a, b, a, b} {
		go func(ch chan int) {
			sum := 0
			for v := range ch {
				sum += v
			}
			got <- sum
		}(ch)
	}
	for s := 0; s < selectors; s++ {
		<-done
	}
	close(a)
	close(b)
	total := 0
	for i := 0; i < 4; i++ {
		total += <-got
	}
	fmt.Println(total == selectors*each*(each+1)/2)
}
)");
  ASSERT_EQ(r.compileError, "");
  EXPECT_EQ(r.panic, "");
  EXPECT_EQ(r.out, "true\n");
}

// Closing a channel wakes every goroutine waiting on it, receivers with the
// zero value and senders with the panic; a value already handed over still counts.
TEST(ChanContention, CloseWakesAllWaiters) {
  testing::Run r = testing::runGo(R"(package main

import (
	"fmt"
	"time"
)

func main() {
	c := make(chan *int)
	woke := make(chan string)
	for i := 0; i < 10; i++ {
		go func() {
			v, ok := <-c
			woke <- fmt.Sprint(v == nil, ok)
		}()
	}
	time.Sleep(20 * time.Millisecond)
	close(c)
	counts := map[string]int{}
	for i := 0; i < 10; i++ {
		counts[<-woke]++
	}
	fmt.Println(counts)

	d := make(chan int)
	for i := 0; i < 5; i++ {
		go func() {
			defer func() { woke <- fmt.Sprint(recover()) }()
			d <- 1
		}()
	}
	time.Sleep(20 * time.Millisecond)
	close(d)
	for i := 0; i < 5; i++ {
		counts[<-woke]++
	}
	fmt.Println(counts)
}
)");
  ASSERT_EQ(r.compileError, "");
  EXPECT_EQ(r.panic, "");
  EXPECT_EQ(r.out,
            "map[true false:10]\n"
            "map[send on closed channel:5 true false:10]\n");
}

// Goroutines busy handing values to each other stop when the evaluation is cancelled.
TEST(ChanContention, CancelStopsBusyHandOffs) {
  testing::Program p;
  std::thread canceller([&p] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    p.cancel();
  });
  auto start = std::chrono::steady_clock::now();
  testing::Run r = p.run(R"(package main

func main() {
	c := make(chan int)
	for i := 0; i < 8; i++ {
		go func() {
			for {
				c <- 1
			}
		}()
	}
	for {
		<-c
	}
}
)");
  auto elapsed = std::chrono::steady_clock::now() - start;
  canceller.join();
  ASSERT_EQ(r.compileError, "");
  EXPECT_TRUE(r.cancelled);
  EXPECT_LT(elapsed, std::chrono::seconds(60));  // it would never end; generous for a loaded machine
}

}  // namespace
}  // namespace gointerp::stdlib
