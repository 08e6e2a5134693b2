package main

import (
	"fmt"
	"sync"
	"sync/atomic"
)

type config struct{ name string }

func main() {
	var p atomic.Pointer[config]
	fmt.Println(p.Load() == nil)
	a, b := &config{"a"}, &config{"b"}
	p.Store(a)
	fmt.Println(p.Load().name, p.CompareAndSwap(b, a), p.CompareAndSwap(a, b), p.Load().name)
	old := p.Swap(a)
	fmt.Println(old.name, p.Load().name)

	var u atomic.Uintptr
	var wg sync.WaitGroup
	for i := 0; i < 8; i++ {
		wg.Add(1)
		go func() {
			defer wg.Done()
			for j := 0; j < 1000; j++ {
				u.Add(1)
			}
		}()
	}
	wg.Wait()
	fmt.Println(u.Load(), u.CompareAndSwap(8000, 1), u.Swap(5), u.Load())
	var raw uintptr = 3
	fmt.Println(atomic.AddUintptr(&raw, 2), atomic.LoadUintptr(&raw), atomic.SwapUintptr(&raw, 9), atomic.CompareAndSwapUintptr(&raw, 9, 1), raw)
	atomic.StoreUintptr(&raw, ^uintptr(0))
	fmt.Println(atomic.AddUintptr(&raw, 1))
}
