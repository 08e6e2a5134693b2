package main

import (
	"fmt"
	"time"
)

func main() {
	t := time.Date(2024, 3, 5, 10, 20, 30, 400, time.UTC)
	fmt.Printf("%#v\n", t)
	fmt.Println(t.GoString())
	loc := time.FixedZone("X", 3600)
	fmt.Printf("%#v\n", t.In(loc))
	fmt.Printf("%#v\n", time.Time{})
	type S struct{ At time.Time }
	fmt.Printf("%#v\n", S{t})
}
