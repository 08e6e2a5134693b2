package main

import (
	"context"
	"fmt"
	"log"
	"strings"
	"time"
)

type key string

func main() {
	contexts()
	logging()
}

func contexts() {
	ctx, cancel := context.WithCancel(context.Background())
	child, cancelChild := context.WithTimeout(ctx, time.Hour)
	defer cancelChild()
	vctx := context.WithValue(child, key("user"), "ann")
	fmt.Println(ctx.Err(), vctx.Value(key("user")), vctx.Value(key("none")))
	cancel()
	<-vctx.Done()
	fmt.Println(ctx.Err(), child.Err(), vctx.Err(), vctx.Err() == ctx.Err())
	_, hasDeadline := vctx.Deadline()
	fmt.Println(hasDeadline)

	tctx, tcancel := context.WithTimeout(context.Background(), 20*time.Millisecond)
	defer tcancel()
	select {
	case <-tctx.Done():
		fmt.Println("timeout:", tctx.Err())
	case <-time.After(5 * time.Second):
		fmt.Println("too slow")
	}
	fmt.Println(context.Background(), context.TODO())
}

func logging() {

	var sb strings.Builder
	logger := log.New(&sb, "app: ", 0)
	logger.Println("started", 1)
	logger.Printf("value=%d", 7)
	logger.SetPrefix("[x] ")
	logger.SetFlags(log.Lmsgprefix)
	logger.Print("msg")
	fmt.Print(sb.String())
	log.SetFlags(0)
	log.Println("to stderr")
	defer fmt.Println("deferred: not printed")
	log.Fatalf("fatal: %d", 3)
}
