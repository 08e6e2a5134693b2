package main

import (
	"fmt"
	"sort"
	"strings"
	"sync"
)

type Rec struct {
	Name string
	Tags []string
	Hits map[string]int
}

// Values made by one goroutine and let go of by another: strings, slices,
// maps, records and closures cross channels, goroutine arguments and shared
// variables, and every result must come out whole.
func main() {
	// Strings built by producers, consumed and dropped by consumers.
	words := make(chan string, 16)
	lengths := make(chan int)
	var producers sync.WaitGroup
	for p := 0; p < 4; p++ {
		producers.Add(1)
		go func(p int) {
			defer producers.Done()
			for i := 0; i < 2000; i++ {
				words <- strings.Repeat(string(rune('a'+p)), 1+i%7)
			}
		}(p)
	}
	go func() { producers.Wait(); close(words) }()
	for c := 0; c < 3; c++ {
		go func() {
			n := 0
			for w := range words {
				n += len(w)
			}
			lengths <- n
		}()
	}
	total := 0
	for c := 0; c < 3; c++ {
		total += <-lengths
	}
	fmt.Println("string bytes", total)

	// Records holding slices and maps, handed over and changed by the receiver.
	recs := make(chan *Rec)
	out := make(chan Rec)
	go func() {
		for r := range recs {
			r.Hits["seen"]++
			r.Tags = append(r.Tags, "done")
			out <- *r
		}
		close(out)
	}()
	go func() {
		for i := 0; i < 500; i++ {
			recs <- &Rec{Name: fmt.Sprint("r", i), Tags: []string{"x", fmt.Sprint(i % 3)}, Hits: map[string]int{"made": i}}
		}
		close(recs)
	}()
	made, seen, tags := 0, 0, 0
	var last Rec
	for r := range out {
		made += r.Hits["made"]
		seen += r.Hits["seen"]
		tags += len(r.Tags)
		last = r
	}
	fmt.Println("records", made, seen, tags, last.Name, last.Tags)

	// One map guarded by a mutex, filled with keys made on many goroutines.
	var mu sync.Mutex
	counts := map[string]int{}
	var wg sync.WaitGroup
	for g := 0; g < 8; g++ {
		wg.Add(1)
		go func(g int) {
			defer wg.Done()
			for i := 0; i < 1000; i++ {
				k := fmt.Sprintf("k%d", (g*7+i)%50)
				mu.Lock()
				counts[k]++
				mu.Unlock()
			}
		}(g)
	}
	wg.Wait()
	keys := make([]string, 0, len(counts))
	sum := 0
	for k, v := range counts {
		keys = append(keys, k)
		sum += v
	}
	sort.Strings(keys)
	fmt.Println("map", len(keys), sum, keys[0], keys[len(keys)-1])

	// Closures capturing slices, run elsewhere, their results sent back.
	results := make(chan []int)
	for g := 0; g < 6; g++ {
		base := []int{g, g * g}
		f := func() []int { return append(append([]int{}, base...), len(base)) }
		go func() { results <- f() }()
	}
	acc := 0
	for g := 0; g < 6; g++ {
		for _, v := range <-results {
			acc += v
		}
	}
	fmt.Println("closures", acc)

	// A chain of goroutines passing one growing string along.
	first := make(chan string)
	in := first
	for i := 0; i < 50; i++ {
		next := make(chan string)
		go func(i int, in <-chan string, next chan<- string) {
			s := <-in
			next <- s + string(rune('A'+i%26))
		}(i, in, next)
		in = next
	}
	first <- ">"
	fmt.Println("chain", <-in)
}
