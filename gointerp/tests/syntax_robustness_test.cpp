// Damaged input: the parser must end with errors and a well-formed tree, never crash or loop.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gointerp/syntax/inspect.h"
#include "gointerp/syntax/parser.h"

namespace gointerp::syntax {
namespace {

// Parses 1500 damaged copies of one seed source and checks the shape of the resulting trees. The
// seed packs generics, methods, loops, switches and literals into a few lines, so random cuts,
// insertions and overwrites touch many grammar rules. Each copy is parsed in two modes, and
// Inspect then checks that node ranges run forwards and stay near the text.
constexpr std::string_view kSeed =
    "package p\n"
    "import (\n\t\"fmt\"\n\tm \"math\"\n)\n"
    "type List[T any, K ~int | string] struct {\n\thead *node[T] `tag`\n\tfmt.Stringer\n}\n"
    "type I interface{ M(x int) (y string, err error); ~int | float64 }\n"
    "func (l *List[T, K]) Push(v T) { l.head = &node[T]{val: v, next: l.head} }\n"
    "func F[T any](xs ...T) (r []T) {\n"
    "\tfor i, x := range xs { if i > 0 { r = append(r, x) } else { continue } }\n"
    "\tswitch v := any(xs).(type) { case int: _ = v; default: }\n"
    "\tselect { case c <- 1: case v, ok := <-c: _, _ = v, ok; default: }\n"
    "\tgo func() { defer recover() }()\n"
    "\tx := [...]int{1, 2: 3}[1:2:3]\n"
    "\tlabel: for ; ; { break label }\n"
    "\treturn m.Sqrt(2) + 'a' + 0x1p-2 + 1i, fmt.Sprint(`raw`)\n"
    "}\n";

TEST(SyntaxRobustness, MutatedSourcesGiveWellFormedTrees) {
  using namespace std::string_view_literals;
  // The NUL fragment needs its sv suffix: a plain literal would be measured up to its first NUL
  // and become an empty view.
  static constexpr std::string_view kFragments[] = {"(", ")", "{", "}", "[", "]", ",", ";", "\n", "func", "type", ":=", "...",
                                           "<-", "chan", "*", "\"", "'", "`", "/*", "//", "range", "case", ":", "0x",
                                           "~", "|", "interface", "[T any]", "\xff", "\0"sv,
                                           "import", "else", "."};
  // The fixed seed repeats the same inputs on each run, so the round number in a failure
  // identifies its text.
  std::mt19937 rng(12345);
  for (int round = 0; round < 1500; round++) {
    std::string s(kSeed);
    int mutations = 1 + static_cast<int>(rng() % 6);
    for (int m = 0; m < mutations; m++) {
      size_t pos = rng() % s.size();
      switch (rng() % 3) {
        case 0: s.erase(pos, rng() % 12); break;
        case 1: s.insert(pos, kFragments[rng() % std::size(kFragments)]); break;
        // The literal has 12 characters, so index 12 is its terminator and a NUL byte can be
        // written too.
        default: s[pos] = "(){}[],;\n.:*"[rng() % 13]; break;
      }
      // An empty string would make the next mutation's rng() % s.size() divide by zero.
      if (s.empty()) s = "x";
    }
    for (unsigned mode : {0u, unsigned{kAllErrors | kParseComments}}) {
      SyntaxTree tree = ParseFile("m.go", s, mode);
      ASSERT_NE(tree.file(), nullptr);
      Inspect(tree.file(), [&](Node* n) {
        Pos from = NodePos(n);
        Pos to = NodeEnd(n);
        if (IsValid(from) && IsValid(to)) {
          EXPECT_LE(from, to) << NodeKindName(n->kind) << " in round " << round;
          EXPECT_LE(OffsetOf(to), s.size() + 1) << NodeKindName(n->kind) << " in round " << round;
        }
        return !::testing::Test::HasFailure();
      });
      // Stopping at the first bad tree keeps later rounds from flooding the log.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace gointerp::syntax
