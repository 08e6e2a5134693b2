package main

import (
	"errors"
	"fmt"
	"sort"
	"strings"
	"sync"
)

type pair struct{ a, b int }

// Named results are set by return statements: a deferred closure sees the final value.
func namedResult() (n int, s string) {
	defer func() { fmt.Println("deferred sees", n, s) }()
	return 5, "five"
}

// A deferred closure that changes a named result.
func doubled(x int) (r int) {
	defer func() { r *= 2 }()
	return x + 1
}

// err is declared once and set again by the second :=.
func redeclared() {
	a, err := 1, errors.New("first")
	show := func() string { return fmt.Sprint(a, err) }
	b, err := 2, errors.New("second")
	fmt.Println(show(), b)
	var code int
	report := func() int { return code }
	code, b = 7, 3
	fmt.Println(report(), b)
}

// Values captured after their declaration never change: each closure sees them; a variable
// changed later, by assignment, op-assignment or ++, is seen changed.
func laterChanges() {
	fixed := 10
	moved := 10
	added := 10
	bumped := 10
	names := []string{"x", "y"}
	grown := []string{"x"}
	get := func() (int, int, int, int, int, int) {
		return fixed, moved, added, bumped, len(names), len(grown)
	}
	moved = 20
	added += 5
	bumped++
	names[0] = "changed element"
	grown = append(grown, "z")
	fmt.Println(get())
	fmt.Println(names)
}

// A closure changes the variable it captured: the enclosing function sees the change.
func changedInside() {
	count := 0
	seen := map[string]int{}
	inc := func(k string) { count++; seen[k]++ }
	inc("a")
	inc("b")
	inc("a")
	fmt.Println(count, seen["a"], seen["b"])
}

// Captured values reach closures nested two deep, through the middle one's own capture.
func nested(base int, label string, scale float64, f func(int) int) func() string {
	ptr := &pair{1, 2}
	mid := func() func() string {
		return func() string {
			return fmt.Sprintf("%s %d %.1f %d %d", label, base, scale, f(base), ptr.a+ptr.b)
		}
	}
	ptr.a = 40
	return mid()
}

// Parameters captured as they arrive, and a parameter assigned after the capture.
func params(x int, s string, changed int) (func() string, func() int) {
	read := func() string { return strings.Repeat(s, x) }
	later := func() int { return changed }
	changed = -changed
	return read, later
}

// A recursive function value is assigned after its declaration.
func recursive() {
	var fib func(int) int
	fib = func(n int) int {
		if n < 2 {
			return n
		}
		return fib(n-1) + fib(n-2)
	}
	fmt.Println(fib(15))
}

// Closures made per iteration over a value declared in the body keep their own values.
func perIteration() {
	var fns []func() int
	for i := 0; i < 3; i++ {
		sq := i * i
		name := fmt.Sprint("n", i)
		fns = append(fns, func() int { return sq + len(name) })
	}
	for _, f := range fns {
		fmt.Print(f(), " ")
	}
	fmt.Println()
}

// Goroutines share captured values and a captured channel, map and mutex.
func goroutines() {
	const workers = 4
	in := make(chan int)
	out := make(chan int, workers)
	var mu sync.Mutex
	var wg sync.WaitGroup
	totals := map[int]int{}
	factor := 3
	for w := 0; w < workers; w++ {
		wg.Add(1)
		go func(id int) {
			defer wg.Done()
			sum := 0
			for v := range in {
				sum += v * factor
			}
			mu.Lock()
			totals[id] = sum
			mu.Unlock()
			out <- sum
		}(w)
	}
	for i := 1; i <= 100; i++ {
		in <- i
	}
	close(in)
	wg.Wait()
	close(out)
	all := 0
	for s := range out {
		all += s
	}
	fmt.Println(all, len(totals))
}

// Values of wider types (complex numbers, interfaces, records, arrays) captured next to one-word ones.
func widerValues() {
	c := complex(1, 2)
	var any interface{} = pair{3, 4}
	p := pair{5, 6}
	arr := [3]int{7, 8, 9}
	n := 1
	f := func() string { return fmt.Sprint(c, any, p, arr, n) }
	p.a = 50
	arr[0] = 70
	fmt.Println(f())
}

// A comparison sorting a captured slice of records, and one sorting by a captured key table.
func sorts() {
	rows := []pair{{3, 1}, {1, 2}, {2, 0}, {1, 1}}
	sort.Slice(rows, func(i, j int) bool {
		if rows[i].a != rows[j].a {
			return rows[i].a < rows[j].a
		}
		return rows[i].b < rows[j].b
	})
	fmt.Println(rows)
	keys := map[string]int{"b": 2, "a": 3, "c": 1}
	names := []string{"a", "b", "c"}
	sort.Slice(names, func(i, j int) bool { return keys[names[i]] < keys[names[j]] })
	fmt.Println(names)
}

// A nil function value and a nil slice captured as they are.
func nils() {
	var f func() int
	var s []int
	call := func() (res string) {
		defer func() {
			if r := recover(); r != nil {
				res = fmt.Sprint("recovered: ", r)
			}
		}()
		return fmt.Sprint(len(s), f())
	}
	fmt.Println(call())
}

func main() {
	n, s := namedResult()
	fmt.Println(n, s, doubled(4))
	redeclared()
	laterChanges()
	changedInside()
	fmt.Println(nested(7, "lbl", 2.5, func(x int) int { return x * 10 })())
	read, later := params(3, "ab", 9)
	fmt.Println(read(), later())
	recursive()
	perIteration()
	goroutines()
	widerValues()
	sorts()
	nils()
}
