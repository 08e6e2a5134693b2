package main

import (
	"fmt"
	"sort"
	"sync"
	"sync/atomic"
)

type counter struct {
	mu sync.Mutex
	n  map[string]int
}

func (c *counter) inc(k string) {
	c.mu.Lock()
	defer c.mu.Unlock()
	c.n[k]++
}

func main() {
	c := counter{n: map[string]int{}}
	var wg sync.WaitGroup
	var total int64
	var hits atomic.Int32
	for i := 0; i < 8; i++ {
		wg.Add(1)
		go func(id int) {
			defer wg.Done()
			for j := 0; j < 200; j++ {
				c.inc(fmt.Sprint("k", id%2))
				atomic.AddInt64(&total, 1)
				hits.Add(1)
			}
		}(i)
	}
	wg.Wait()
	fmt.Println(c.n["k0"], c.n["k1"], atomic.LoadInt64(&total), hits.Load())

	var once sync.Once
	for i := 0; i < 3; i++ {
		once.Do(func() { fmt.Println("once", i) })
	}

	var rw sync.RWMutex
	shared := 0
	var wg2 sync.WaitGroup
	for i := 0; i < 4; i++ {
		wg2.Add(2)
		go func() {
			defer wg2.Done()
			rw.Lock()
			shared += 10
			rw.Unlock()
		}()
		go func() {
			defer wg2.Done()
			rw.RLock()
			_ = shared
			rw.RUnlock()
		}()
	}
	wg2.Wait()
	fmt.Println(shared)

	var m sync.Map
	m.Store("a", 1)
	m.Store("b", 2)
	v, ok := m.Load("a")
	_, loaded := m.LoadOrStore("c", 3)
	var keys []string
	m.Range(func(k, v any) bool {
		keys = append(keys, k.(string))
		return true
	})
	sort.Strings(keys)
	fmt.Println(v, ok, loaded, keys)

	var x int32 = 5
	fmt.Println(atomic.CompareAndSwapInt32(&x, 5, 9), atomic.CompareAndSwapInt32(&x, 5, 1))
	fmt.Println(x)
	fmt.Println(atomic.AddInt32(&x, -10))
	var u uint32
	fmt.Println(atomic.AddUint32(&u, ^uint32(0)))

	var mu sync.Mutex
	fmt.Println(mu.TryLock(), mu.TryLock())
	mu.Unlock()

	results := make(chan int, 3)
	var wg3 sync.WaitGroup
	for i := 1; i <= 3; i++ {
		wg3.Add(1)
		go func(n int) {
			defer wg3.Done()
			results <- n * n
		}(i)
	}
	wg3.Wait()
	close(results)
	sum := 0
	for r := range results {
		sum += r
	}
	fmt.Println(sum)
}
