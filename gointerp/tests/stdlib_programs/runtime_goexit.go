package main

import (
	"fmt"
	"runtime"
	"sync"
)

func worker(id int, wg *sync.WaitGroup, out chan<- string) {
	defer wg.Done()
	defer func() {
		// recover does not stop Goexit.
		out <- fmt.Sprint("worker ", id, " deferred, recover: ", recover())
	}()
	if id%2 == 0 {
		runtime.Goexit()
	}
	out <- fmt.Sprint("worker ", id, " finished")
}

func nested(out chan<- string) {
	defer func() { out <- "outer defer" }()
	func() {
		defer func() { out <- "inner defer" }()
		runtime.Goexit()
	}()
	out <- "not reached"
}

func main() {
	var wg sync.WaitGroup
	out := make(chan string, 16)
	for i := 0; i < 4; i++ {
		wg.Add(1)
		go worker(i, &wg, out)
	}
	wg.Wait()
	done := make(chan bool)
	go func() {
		defer close(done)
		nested(out)
	}()
	<-done
	close(out)
	var lines []string
	for l := range out {
		lines = append(lines, l)
	}
	// Goroutines finish in any order: print sorted.
	for i := 0; i < len(lines); i++ {
		for j := i + 1; j < len(lines); j++ {
			if lines[j] < lines[i] {
				lines[i], lines[j] = lines[j], lines[i]
			}
		}
	}
	for _, l := range lines {
		fmt.Println(l)
	}
	fmt.Println("main goes on")
}
