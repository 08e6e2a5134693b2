// Goroutines racing on one reference slot (a Go data race): readers may see the
// old or the new value, but never a freed or torn one, and the heap stays sound.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "gointerp/tests/stdlib_harness.h"

namespace gointerp::stdlib {
namespace {

// A shape of value: its Go type, a non-zero value for writer i, and a test that
// a value read back is either the zero value or one some writer wrote.
struct Shape {
  const char* name;
  const char* type;
  const char* make;   // expression of i
  const char* valid;  // expression of v (the value read) and vals
};

// Writers store through every writing path (element store, copy, a clearing
// range loop, a field store, a store through a pointer); readers load through
// the matching reading paths. Each of them checks what it reads.
std::string program(const Shape& s) {
  std::string src = R"(package main

import "fmt"

type T = TYPE

type rec struct{ f T }

const P = 4
const N = 4000

func valid(vals []T, v T) bool { return VALID }

func main() {
	vals := make([]T, P)
	for i := 0; i < P; i++ {
		vals[i] = MAKE
	}
	slots := make([]T, P)
	recs := make([]*rec, P)
	cells := make([]*T, P)
	for i := range recs {
		recs[i] = &rec{}
		cells[i] = new(T)
	}
	done := make(chan bool, 2*P)
	for i := 0; i < P; i++ {
		i := i
		go func() {
			var zero T
			for j := 0; j < N; j++ {
				copy(slots[i:i+1], vals[i:i+1])
				r := slots[i : i+1]
				for k := range r {
					r[k] = zero
				}
				slots[i] = vals[i]
				recs[i].f = vals[i]
				recs[i].f = zero
				*cells[i] = vals[i]
				*cells[i] = zero
			}
			done <- true
		}()
	}
	for i := 0; i < P; i++ {
		i := i
		go func() {
			ok := true
			for j := 0; j < N; j++ {
				var a [1]T
				copy(a[:], slots[i:i+1])
				ok = ok && valid(vals, a[0])
				v := slots[i]
				ok = ok && valid(vals, v)
				f := recs[i].f
				ok = ok && valid(vals, f)
				c := *cells[i]
				ok = ok && valid(vals, c)
				var x any = slots[i]
				if y, isT := x.(T); isT {
					ok = ok && valid(vals, y)
				}
			}
			if !ok {
				panic("bad value read")
			}
			done <- true
		}()
	}
	for i := 0; i < 2*P; i++ {
		<-done
	}
	fmt.Println("ok")
}
)";
  auto put = [&src](std::string_view key, const std::string& value) {
    for (size_t at; (at = src.find(key)) != std::string::npos;) src.replace(at, key.size(), value);
  };
  put("TYPE", s.type);
  put("MAKE", s.make);
  put("VALID", s.valid);
  return src;
}

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class RacingSlots : public ::testing::TestWithParam<Shape> {};

TEST_P(RacingSlots, ReadersSeeOldOrNewValuesOnly) {
  testing::Run r = testing::runGo(program(GetParam()));
  ASSERT_EQ(r.compileError, "");
  EXPECT_EQ(r.panic, "");
  EXPECT_EQ(r.out, "ok\n");
}

// The checks look through the value (dereference, index, call) so that a freed one is noticed.
const Shape kShapes[] = {
    {"Pointer", "*int", "func() *int { p := new(int); *p = i + 1; return p }()",
     "v == nil || *v >= 1 && *v <= P && v == vals[*v-1]"},
    {"String", "string", "fmt.Sprint(\"value-\", i*1000003)",
     "v == \"\" || len(v) > 6 && v[:6] == \"value-\""},
    {"Slice", "[]int", "[]int{i, i + 1, i + 2}", "v == nil || len(v) == 3 && v[1] == v[0]+1 && v[2] == v[0]+2"},
    {"Interface", "any", "any(fmt.Sprint(i))", "v == nil || len(v.(string)) == 1"},
    {"Func", "func() int", "func() int { return i + 1 }", "v == nil || v() >= 1"},
    {"Map", "map[int]int", "map[int]int{1: i}", "v == nil || len(v) == 1"},
};

INSTANTIATE_TEST_SUITE_P(Shapes, RacingSlots, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// Library functions read the elements of a slice argument themselves (strings.Join
// gets a []string): while goroutines replace the elements, each string it reads is
// an old or a new one, never one freed under it.
TEST(RacingSlots, LibraryReadsOfASliceOthersWrite) {
  testing::Run r = testing::runGo(R"(package main

import (
	"fmt"
	"strings"
)

func main() {
	const P, N = 4, 3000
	words := make([]string, 8)
	done := make(chan bool, 2*P)
	for w := 0; w < P; w++ {
		w := w
		go func() {
			for j := 0; j < N; j++ {
				words[(w+j)%len(words)] = fmt.Sprint("word-", w*N+j)
			}
			done <- true
		}()
		go func() {
			ok := true
			for j := 0; j < N; j++ {
				for _, piece := range strings.Split(strings.Join(words, ","), ",") {
					ok = ok && (piece == "" || strings.HasPrefix(piece, "word-"))
				}
			}
			if !ok {
				panic("bad element read")
			}
			done <- true
		}()
	}
	for i := 0; i < 2*P; i++ {
		<-done
	}
	fmt.Println("ok")
}
)");
  ASSERT_EQ(r.compileError, "");
  EXPECT_EQ(r.panic, "");
  EXPECT_EQ(r.out, "ok\n");
}

}  // namespace
}  // namespace gointerp::stdlib
