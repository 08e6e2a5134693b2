// Signals a program sends itself reach the channels it registered: without blocking, on
// every channel, not after Stop, not while ignored, and NotifyContext's context ends.
package main

import (
	"context"
	"fmt"
	"os"
	"os/exec"
	"os/signal"
	"strconv"
)

var self, _ = os.FindProcess(os.Getpid())

func interrupt() {
	if err := self.Signal(os.Interrupt); err != nil {
		fmt.Println("signal:", err)
	}
}

// raise sends the signal of kill(1)'s name.
func raise(name string) {
	if err := exec.Command("kill", "-"+name, strconv.Itoa(os.Getpid())).Run(); err != nil {
		fmt.Println("kill:", err)
	}
}

// settle returns once the signals sent so far have been relayed: witness gets each one
// too, and Stop waits for those already sent.
func settle(witness chan os.Signal) {
	<-witness
	signal.Stop(witness)
}

func pending(c chan os.Signal) int {
	n := 0
	for {
		select {
		case <-c:
			n++
		default:
			return n
		}
	}
}

func main() {
	fmt.Println("one channel:")
	c := make(chan os.Signal, 1)
	signal.Notify(c, os.Interrupt)
	interrupt()
	fmt.Println(" ", <-c)

	fmt.Println("every channel, without blocking:")
	d := make(chan os.Signal, 3)
	unread := make(chan os.Signal) // no one receives: the signal is dropped
	signal.Notify(d, os.Interrupt)
	signal.Notify(unread, os.Interrupt)
	for i := 0; i < 3; i++ {
		w := make(chan os.Signal, 1)
		signal.Notify(w, os.Interrupt)
		interrupt()
		settle(w)
	}
	fmt.Println("  c", pending(c), "d", pending(d))

	fmt.Println("stopped channels get nothing:")
	signal.Stop(d)
	signal.Stop(unread)
	w := make(chan os.Signal, 1)
	signal.Notify(w, os.Interrupt)
	interrupt()
	settle(w)
	fmt.Println("  c", pending(c), "d", pending(d))

	fmt.Println("ignored:")
	signal.Ignore(os.Interrupt)
	fmt.Println(" ", signal.Ignored(os.Interrupt))
	interrupt()
	interrupt()
	signal.Notify(c, os.Interrupt)
	fmt.Println(" ", signal.Ignored(os.Interrupt), pending(c))
	interrupt()
	fmt.Println(" ", <-c)

	fmt.Println("the other signals:")
	all := make(chan os.Signal, 8)
	signal.Notify(all)
	for _, name := range []string{"HUP", "TERM", "USR1", "USR2"} {
		raise(name)
		// Waits for this one: others arrive as well (a child's end, for one).
		for s := range all {
			if fmt.Sprint(s) != "child exited" && fmt.Sprint(s) != "urgent I/O condition" {
				fmt.Println(" ", s)
				break
			}
		}
	}
	signal.Reset()

	fmt.Println("NotifyContext:")
	ctx, stop := signal.NotifyContext(context.Background(), os.Interrupt)
	fmt.Println(" ", ctx, ctx.Err())
	interrupt()
	<-ctx.Done()
	fmt.Println(" ", ctx.Err())
	stop()
	ctx, stop = signal.NotifyContext(context.Background())
	stop()
	fmt.Println(" ", ctx, ctx.Err())
	// Waiting for a signal is not a deadlock, as one may come.
	signal.Notify(c, os.Interrupt)
	go interrupt()
	fmt.Println(" ", <-c)
}
