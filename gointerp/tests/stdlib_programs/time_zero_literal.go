package main

import (
	"fmt"
	"time"
)

type event struct {
	At   time.Time
	Name string
}

func stamp(t time.Time, name string) event { return event{At: t, Name: name} }

func main() {
	var z time.Time
	lit := time.Time{}
	fmt.Println(z.IsZero(), lit.IsZero(), lit == z, lit.Unix(), lit.Nanosecond())
	e := stamp(time.Time{}, "start")
	fmt.Println(e.At.IsZero(), e.At, e.Name)
	ts := []time.Time{{}, time.Date(2024, 5, 1, 0, 0, 0, 0, time.UTC)}
	fmt.Println(ts[0].IsZero(), ts[1].IsZero(), ts[1].Year())
	m := map[string]time.Time{"a": {}}
	fmt.Println(m["a"].IsZero(), time.Time{}.Before(ts[1]))
}
