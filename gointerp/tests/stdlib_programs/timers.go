package main

import (
	"context"
	"fmt"
	"time"
)

func main() {
	t := time.NewTimer(time.Hour)
	fmt.Println(t.Stop(), t.Stop())
	t2 := time.NewTimer(10 * time.Millisecond)
	<-t2.C
	fmt.Println("fired", t2.Stop())
	fired := make(chan string, 1)
	time.AfterFunc(5*time.Millisecond, func() { fired <- "func ran" })
	fmt.Println(<-fired)
	t3 := time.AfterFunc(time.Hour, func() { fmt.Println("after reset") })
	fmt.Println(t3.Reset(5*time.Millisecond))
	time.Sleep(50 * time.Millisecond)
	tk := time.NewTicker(5 * time.Millisecond)
	n := 0
	for range tk.C {
		n++
		if n == 3 {
			break
		}
	}
	tk.Stop()
	fmt.Println("ticks", n)
	// Many short-lived contexts with long timeouts, cancelled at once.
	for i := 0; i < 200; i++ {
		ctx, cancel := context.WithTimeout(context.Background(), time.Hour)
		cancel()
		<-ctx.Done()
	}
	fmt.Println("contexts done")
}
