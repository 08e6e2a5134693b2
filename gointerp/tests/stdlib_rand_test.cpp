// math/rand's global source: random until seeded, and one per program.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "gointerp/stdlib/rand_rng.h"
#include "gointerp/tests/stdlib_harness.h"

namespace gointerp::stdlib {
namespace {

// Runs Go programs through runGo and looks at what math/rand's global source gave them. Two runs
// of one unseeded program must print different numbers, while two seeded programs running on
// separate threads must each print the sum that goSum works out from a GoRng of its own.
TEST(RandGlobal, UnseededProgramsDrawDifferentValues) {
  const std::string src = R"(package main

import (
	"fmt"
	"math/rand"
)

func main() { fmt.Println(rand.Int63(), rand.Int63()) }
)";
  testing::Run a = testing::runGo(src);
  testing::Run b = testing::runGo(src);
  ASSERT_EQ(a.compileError, "");
  ASSERT_EQ(b.compileError, "");
  EXPECT_NE(a.out, b.out);
}

// The sum of the first n values of Go's generator for seed, as int64 arithmetic wraps.
int64_t goSum(int64_t seed, int n) {
  GoRng rng(seed);
  uint64_t sum = 0;
  // The mask clears the top bit, as Int63 does, and adding in uint64_t keeps overflow defined
  // while giving the same bits as Go's wrapping int64 sum.
  for (int i = 0; i < n; ++i) sum += rng.next() & ((uint64_t(1) << 63) - 1);
  return int64_t(sum);
}

TEST(RandGlobal, ProgramsRunningTogetherKeepTheirOwnSource) {
  auto program = [](int seed) {
    return "package main\n\nimport (\n\t\"fmt\"\n\t\"math/rand\"\n)\n\nfunc main() {\n\trand.Seed(" +
           std::to_string(seed) +
           ")\n\tvar s int64\n\tfor i := 0; i < 50000; i++ {\n\t\ts += rand.Int63()\n\t}\n\tfmt.Println(s)\n}\n";
  };
  testing::Run one, two;
  std::thread t1([&] { one = testing::runGo(program(1)); });
  std::thread t2([&] { two = testing::runGo(program(2)); });
  t1.join();
  t2.join();
  ASSERT_EQ(one.compileError, "");
  ASSERT_EQ(two.compileError, "");
  EXPECT_EQ(one.out, std::to_string(goSum(1, 50000)) + "\n");
  EXPECT_EQ(two.out, std::to_string(goSum(2, 50000)) + "\n");
}

}  // namespace
}  // namespace gointerp::stdlib
