package main

import (
	"fmt"
	"sync"
	"sync/atomic"
)

// A goroutine that keeps taking a mutex back cannot keep a waiter out for ever, and
// a counter under a contended mutex loses no increment.
func main() {
	var mu sync.Mutex
	var stop atomic.Bool
	var spins atomic.Int64
	done := make(chan bool)
	go func() {
		for !stop.Load() {
			mu.Lock()
			spins.Add(1)
			mu.Unlock()
		}
		done <- true
	}()
	for spins.Load() < 1000 {
	}
	mu.Lock()
	stop.Store(true)
	mu.Unlock()
	<-done
	fmt.Println("the waiter got the lock")

	var wg sync.WaitGroup
	n := 0
	for g := 0; g < 8; g++ {
		wg.Add(1)
		go func() {
			defer wg.Done()
			for i := 0; i < 20000; i++ {
				mu.Lock()
				n++
				mu.Unlock()
			}
		}()
	}
	wg.Wait()
	fmt.Println(n)

	var rw sync.RWMutex
	total := 0
	for g := 0; g < 4; g++ {
		wg.Add(2)
		go func() {
			defer wg.Done()
			for i := 0; i < 5000; i++ {
				rw.Lock()
				total++
				rw.Unlock()
			}
		}()
		go func() {
			defer wg.Done()
			for i := 0; i < 5000; i++ {
				rw.RLock()
				_ = total
				rw.RUnlock()
			}
		}()
	}
	wg.Wait()
	fmt.Println(total)
}
