package main

import (
	"context"
	"errors"
	"fmt"
	"io"
	"os"
	"strconv"
	"time"
)

func main() {
	fmt.Fprintln(os.Stdout, "to stdout", 3)
	fmt.Fprintf(os.Stderr, "to stderr %d\n", 4)
	_, err := strconv.ParseInt("300", 10, 8)
	fmt.Println(errors.Is(err, strconv.ErrRange), errors.Is(fmt.Errorf("x: %w", io.EOF), io.EOF))
	_, err = os.ReadFile("/nonexistent/file")
	fmt.Println(err, errors.Is(err, os.ErrNotExist))
	ctx, cancel := context.WithTimeout(context.Background(), time.Hour)
	cancel()
	fmt.Println(errors.Is(ctx.Err(), context.Canceled), context.DeadlineExceeded)
	fmt.Println(len(os.Args) > 0, time.Date(2020, 1, 2, 3, 4, 5, 0, time.UTC))
}
