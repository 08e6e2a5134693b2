// Goroutines writing one map without a lock: Go detects it and stops the program.
package main

import "sync"

func main() {
	m := map[int]int{}
	var wg sync.WaitGroup
	for g := 0; g < 8; g++ {
		wg.Add(1)
		go func(g int) {
			defer wg.Done()
			for i := 0; i < 1000000; i++ {
				m[i%1000+g] = i
			}
		}(g)
	}
	wg.Wait()
	println(len(m))
}
