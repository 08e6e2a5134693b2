// Tests that the memory an evaluation's program freed goes back to the system when the evaluation ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "govalue/context.h"
#include "gointerp/interp/interpreter.h"

namespace gointerp {
namespace {

int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// A notebook keeps a few values of a large computation: the memory freed around
// them lies in holes between live blocks, which the allocator gives back only
// when asked. An IDE that kept every evaluation's peak would grow for ever.
TEST(EvalMemory, FreedMemoryAroundKeptValuesGoesBackWhenTheEvaluationEnds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers bring their own allocator, which keeps freed memory";
#endif
  Interpreter interp(InterpreterOptions{[](std::string_view) {}, [](std::string_view) {}});
  const int64_t before = residentBytes();
  EvalResult r = interp.Eval(govalue::context::Background(), R"(
var kept []*[64]int

func build() {
	all := make([]*[64]int, 400000)
	for i := range all {
		all[i] = new([64]int)
	}
	for i := 0; i < len(all); i += 64 {
		kept = append(kept, all[i])
	}
}

build()
)");
  ASSERT_TRUE(r.err.isNil()) << r.errorText();
  const int64_t grown = residentBytes() - before;
  // The program's peak is over 200 MB; what stays is the kept values and the pages they share.
  EXPECT_LT(grown, int64_t(100) << 20) << "resident memory grew by " << (grown >> 20) << " MB";
  EvalResult n = interp.Eval(govalue::context::Background(), "len(kept)");
  ASSERT_TRUE(n.err.isNil()) << n.errorText();
  EXPECT_EQ(n.value.toInt(), 6250);
}

}  // namespace
}  // namespace gointerp
