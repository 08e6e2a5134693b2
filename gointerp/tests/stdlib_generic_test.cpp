// Tests of the generic packages (slices, maps, cmp) and of errors.Join, which the reference toolchain here predates.
#include <gtest/gtest.h>

#include "gointerp/tests/stdlib_harness.h"

namespace gointerp::stdlib {
namespace {

// Runs short Go programs through the interpreter and compares what they print with the expected
// text. Each row of the table gives an import list, the statements of main and the expected
// output; program() joins the first two into one source, and the parameterized test runs it with
// runGo. Since runGo builds a new Program for each call, no row depends on one that ran before it.
struct Case {
  const char* name;
  // Quoted paths on one line, separated by semicolons, as they land inside the import parentheses.
  // Go rejects unused imports, so a row lists just what its body uses.
  const char* imports;
  const char* body;
  const char* want;
};

// The body becomes the inside of main, so a row can declare local types and function literals but
// no methods or named functions.
std::string program(const Case& c) {
  return std::string("package main\n\nimport (\n") + c.imports + "\n)\n\nfunc main() {\n" + c.body + "\n}\n";
}

class GenericPackages : public ::testing::TestWithParam<Case> {};

TEST_P(GenericPackages, PrintWhatGoPrints) {
  const Case& c = GetParam();
  testing::Run r = testing::runGo(program(c));
  // Stops here on a parse, check or compile error: the program never ran, so comparing its empty
  // output would only add noise.
  ASSERT_EQ(r.compileError, "");
  // Does not stop the test, so the comparison below still shows what was printed before a panic.
  EXPECT_EQ(r.panic, "");
  EXPECT_EQ(r.out, c.want);
}

// In SlicesSortFuncLikeGo, (i * 37) % 3 equals i % 3, so key 0 belongs to ids 0, 3, up to 39: 14
// elements, exactly the slice printed. In SlicesSortAndSearch, looking for 3 in [-1 2 2 5 8] gives
// 3 and false, the index where 3 would be inserted.
const Case kCases[] = {
    {"CmpCompare", R"("cmp"; "fmt"; "math")",
     R"(fmt.Println(cmp.Compare(1, 2), cmp.Compare("b", "a"), cmp.Compare(2.0, 2.0), cmp.Compare(math.NaN(), 1), cmp.Less(1, math.NaN())))",
     "-1 1 0 -1 false\n"},
    {"SlicesSortAndSearch", R"("fmt"; "slices")",
     R"(x := []int{5, 2, 8, 2, -1}
	slices.Sort(x)
	i, found := slices.BinarySearch(x, 5)
	j, found2 := slices.BinarySearch(x, 3)
	fmt.Println(x, i, found, j, found2, slices.IsSorted(x), slices.Max(x), slices.Min(x))
	s := []string{"pear", "Apple", "fig"}
	slices.Sort(s)
	fmt.Println(s))",
     "[-1 2 2 5 8] 3 true 3 false true 8 -1\n[Apple fig pear]\n"},
    {"SlicesSortStableFuncKeepsOrder", R"("fmt"; "slices"; "strings")",
     R"(type p struct { n string; a int }
	ps := []p{{"a", 3}, {"b", 1}, {"c", 3}, {"d", 1}, {"e", 2}}
	for i := 0; i < 30; i++ { ps = append(ps, p{strings.Repeat("z", i%3+1), i % 4}) }
	slices.SortStableFunc(ps, func(x, y p) int { return x.a - y.a })
	fmt.Println(ps[:6], slices.IsSortedFunc(ps, func(x, y p) int { return x.a - y.a })))",
     "[{z 0} {zz 0} {zzz 0} {z 0} {zz 0} {zzz 0}] true\n"},
    // The order of equal elements is the one sort.Slice (the same algorithm) gives in Go.
    {"SlicesSortFuncLikeGo", R"("fmt"; "slices")",
     R"(type p struct{ key, id int }
	xs := make([]p, 40)
	for i := range xs { xs[i] = p{(i * 37) % 3, i} }
	slices.SortFunc(xs, func(a, b p) int { return a.key - b.key })
	fmt.Println(xs[:14]))",
     "[{0 15} {0 39} {0 36} {0 3} {0 33} {0 30} {0 6} {0 27} {0 24} {0 9} {0 0} {0 21} {0 12} {0 18}]\n"},
    // Each call gets copies of the elements: changes stay in the call, and a kept pointer
    // to an argument keeps that call's value.
    {"SlicesSortFuncArgumentsAreCopies", R"("fmt"; "slices")",
     R"(type p struct{ key int; tag string }
	xs := []p{{3, "c"}, {1, "a"}, {4, "d"}, {2, "b"}}
	var kept []*p
	slices.SortFunc(xs, func(a, b p) int {
		if len(kept) < 2 { kept = append(kept, &a) }
		d := a.key - b.key
		a.key, a.tag = -1, "changed"
		b.key = -2
		return d
	})
	fmt.Println(xs, len(kept), *kept[0], *kept[1], kept[0] != kept[1]))",
     "[{1 a} {2 b} {3 c} {4 d}] 2 {-1 changed} {-1 changed} true\n"},
    {"SlicesEditing", R"("fmt"; "slices")",
     R"(x := []int{1, 2, 3, 4}
	x = slices.Insert(x, 1, 9, 8)
	fmt.Println(x, slices.Index(x, 3), slices.Contains(x, 7))
	x = slices.Delete(x, 0, 2)
	fmt.Println(x, len(x))
	fmt.Println(slices.Compact([]int{1, 1, 2, 2, 2, 3, 1}), slices.Equal([]int{1}, []int{1}), slices.Compare([]int{1, 2}, []int{1, 3}))
	y := slices.Clone(x)
	slices.Reverse(y)
	fmt.Println(x, y, slices.IndexFunc(y, func(v int) bool { return v > 3 }))
	fmt.Println(slices.DeleteFunc([]int{1, 2, 3, 4, 5, 6}, func(v int) bool { return v%2 == 0 })))",
     "[1 9 8 2 3 4] 4 false\n[8 2 3 4] 4\n[1 2 3 1] true -1\n[8 2 3 4] [4 3 2 8] 0\n[1 3 5]\n"},
    {"MapsCloneEqualDelete", R"("fmt"; "maps")",
     R"(m := map[string]int{"a": 1, "b": 2, "c": 3}
	c := maps.Clone(m)
	fmt.Println(maps.Equal(m, c), len(c))
	maps.DeleteFunc(c, func(k string, v int) bool { return v%2 == 1 })
	fmt.Println(c, maps.Equal(m, c))
	maps.Copy(c, map[string]int{"z": 26})
	fmt.Println(c))",
     "true 3\nmap[b:2] false\nmap[b:2 z:26]\n"},
    {"ErrorsJoin", R"("errors"; "fmt")",
     R"(a, b := errors.New("a"), errors.New("b")
	j := errors.Join(a, nil, b)
	fmt.Printf("%q %v %v %v\n", j.Error(), errors.Is(j, b), errors.Join(nil, nil) == nil, errors.Is(fmt.Errorf("x: %w and %w", a, b), b)))",
     "\"a\\nb\" true true true\n"},
};

// The row's name becomes part of the gtest name, so it must be unique in the table and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stdlib, GenericPackages, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace gointerp::stdlib
