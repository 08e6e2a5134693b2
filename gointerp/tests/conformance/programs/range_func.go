// Range loops over iterator functions (Go 1.23) and over integers (Go 1.22).
package main

import (
	"fmt"
	"iter"
	"maps"
	"slices"
	"strings"
)

func count(n int) iter.Seq[int] {
	return func(yield func(int) bool) {
		defer fmt.Println("  count done")
		for i := 0; i < n; i++ {
			if !yield(i) {
				return
			}
		}
	}
}

func pairs(s string) func(func(int, string) bool) {
	return func(yield func(int, string) bool) {
		for i, f := range strings.Fields(s) {
			if !yield(i, f) {
				return
			}
		}
	}
}

func times(n int) func(func() bool) {
	return func(yield func() bool) {
		for i := 0; i < n; i++ {
			if !yield() {
				return
			}
		}
	}
}

func find(words []string, w string) (int, bool) {
	for i, x := range slices.All(words) {
		if x == w {
			return i, true
		}
	}
	return -1, false
}

func named() (n int, err error) {
	for i := range count(10) {
		n = i
		if i == 2 {
			return
		}
	}
	return 99, nil
}

func deferInBody() (out []string) {
	defer func() { out = append(out, "outer defer") }()
	for i := range count(3) {
		defer func() { out = append(out, fmt.Sprint("body defer ", i)) }()
	}
	out = append(out, "after loop")
	return out
}

func nested() string {
	var b strings.Builder
outer:
	for i := range count(3) {
		for j := range count(3) {
			if j == 2 {
				continue outer
			}
			if i == 2 {
				break outer
			}
			fmt.Fprintf(&b, "%d%d ", i, j)
		}
	}
	return b.String()
}

func gotoOut() int {
	n := 0
	for i := range count(5) {
		if i == 3 {
			goto done
		}
		n += i
	}
	n = -1
done:
	return n
}

func misbehaving(yield func(int) bool) {
	yield(1)
	yield(2) // ignores false
}

func continued() (msg string) {
	defer func() { msg = fmt.Sprint(recover()) }()
	for x := range misbehaving {
		_ = x
		break
	}
	return "no panic"
}

func bodyPanics() (msg string) {
	defer func() { msg = fmt.Sprint("recovered: ", recover()) }()
	for i := range count(5) {
		if i == 1 {
			panic("boom")
		}
	}
	return "no panic"
}

func main() {
	for i := range 3 {
		fmt.Print(i, " ")
	}
	fmt.Println()
	for i := range count(5) {
		if i == 1 {
			continue
		}
		if i == 3 {
			break
		}
		fmt.Println("i =", i)
	}
	for i, w := range pairs("a b c") {
		fmt.Println(i, w)
	}
	k := 0
	for range times(4) {
		k++
	}
	fmt.Println("times:", k)
	fmt.Println(find([]string{"x", "y", "z"}, "y"))
	fmt.Println(find([]string{"x"}, "q"))
	fmt.Println(named())
	fmt.Println(deferInBody())
	fmt.Println(nested())
	fmt.Println(gotoOut())
	fmt.Println(continued())
	fmt.Println(bodyPanics())

	var funcs []func() int
	for i := range count(3) {
		funcs = append(funcs, func() int { return i * 10 })
	}
	for _, f := range funcs {
		fmt.Print(f(), " ")
	}
	fmt.Println()

	var key int
	var val string
	for key, val = range pairs("p q") {
	}
	fmt.Println("assigned:", key, val)

	m := map[string]int{"b": 2, "a": 1, "c": 3}
	fmt.Println(slices.Sorted(maps.Keys(m)))
	vals := slices.Collect(maps.Values(m))
	slices.Sort(vals)
	fmt.Println(vals)
	for i, v := range slices.Backward([]string{"x", "y"}) {
		fmt.Println("back", i, v)
	}
	sum := 0
	for v := range slices.Values([]int{1, 2, 3}) {
		sum += v
	}
	fmt.Println("sum", sum)
	keys := []string{}
	for k, v := range maps.All(m) {
		keys = append(keys, fmt.Sprint(k, "=", v))
	}
	slices.Sort(keys)
	fmt.Println(keys)

	next, stop := iter.Pull(count(3))
	a, ok := next()
	fmt.Println(a, ok)
	stop()
}

var saved func(int) bool

func keep(yield func(int) bool) {
	saved = yield
	yield(0)
}

func init() {
	defer func() { fmt.Println("after exit:", recover()) }()
	for range keep {
	}
	saved(1)
}
