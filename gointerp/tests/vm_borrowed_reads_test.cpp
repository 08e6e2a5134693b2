// Strings read out of a slice without counting stay alive while native code runs a script
// function on a thread of its own that overwrites the element (a Go data race: the reader may
// see the old or the new string, never a freed one).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "govalue/context.h"
#include "govalue/func.h"
#include "gointerp/interp/interpreter.h"

namespace gointerp {
namespace {

// The reader holds w across a busy stretch in which it counts nothing, then reads it again.
// With mine, the reader puts a string of its own in the slot each round; otherwise the slot
// holds what the writer made on its thread. THEN is the rest of the block after the stretch.
std::string program(const char* then) {
  std::string src = R"(
var shared = []string{"aaaaaaaa"}
var stop int

func write() {
	b := []byte("xxxxxxxx")
	shared[0] = string(b)
}

func finish() { stop = 1 }

func valid(w string) bool { return len(w) == 8 && (w[0] == 'a' || w[0] == 'x') }

func read(mine bool) int {
	words := shared
	buf := []byte("aaaaaaaa")
	bad := 0
	for rounds := 0; stop == 0 && rounds < 20000000; rounds++ {
		if mine {
			words[0] = string(buf)
		}
		w := words[0]
		for j := 0; j < 5000; j++ {
		}
		THEN
	}
	return bad
}
)";
  src.replace(src.find("THEN"), 4, then);
  return src;
}

struct Case {
  const char* name;
  const char* then;
  bool mine;
};

// A concatenation makes and frees strings: the reader takes back the string the writer let go
// of there, and would free it under w. Without one, the reader's own strings wait for it, but a
// string the writer made is freed by the writer at once.
const Case kCases[] = {
    {"ConcatenationAfterOwnString", "if len(w+\"!\") != 9 || w[0] != 'a' && w[0] != 'x' { bad++ }", true},
    {"ConcatenationAfterWritersString", "if len(w+\"!\") != 9 || w[0] != 'a' && w[0] != 'x' { bad++ }", false},
    {"ReadsOnlyAfterOwnString", "if len(w) != 8 || w[0] != 'a' && w[0] != 'x' || w[7] != w[0] { bad++ }", true},
    {"ReadsOnlyAfterWritersString", "if len(w) != 8 || w[0] != 'a' && w[0] != 'x' || w[7] != w[0] { bad++ }", false},
};

class BorrowedReads : public ::testing::TestWithParam<Case> {};

TEST_P(BorrowedReads, ElementOverwrittenByANativeThreadStaysReadable) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the program races on purpose: the address sanitizer is the one that tells";
#endif
  const Case& c = GetParam();
  Interpreter interp(InterpreterOptions{[](std::string_view) {}, [](std::string_view) {}});
  auto eval = [&](std::string_view text) { return interp.Eval(govalue::context::Background(), text); };
  EvalResult r = eval(program(c.then));
  ASSERT_TRUE(r.ok()) << r.errorText();
  EvalResult write = eval("write"), finish = eval("finish");
  ASSERT_TRUE(write.ok() && finish.ok());
  govalue::Ref<govalue::FuncObj> writeFn(static_cast<govalue::FuncObj*>(write.value.object()));
  govalue::Ref<govalue::FuncObj> finishFn(static_cast<govalue::FuncObj*>(finish.value.object()));
  // Each call starts the writer anew while the reader may be holding a string it read alone.
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      writeFn->call({});
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    finishFn->call({});
  });
  r = eval(c.mine ? "read(true)" : "read(false)");
  writer.join();
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_EQ(r.value.toInt(), 0) << "the reader saw a string that was neither value";
}

INSTANTIATE_TEST_SUITE_P(Cases, BorrowedReads, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gointerp
