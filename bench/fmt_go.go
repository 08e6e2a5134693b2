// Command fmt_go runs the same fmt.Sprintf calls as bench/peer/fmt.cpp, compiled by Go: a million
// calls per task (bench/fmt_compare.sh builds it with bench/peer/peer_task.go).
package main

import "fmt"

type Point struct {
	X    int
	Y    float64
	Name string
}

const calls = 1000000

func sprintf(format string, args ...any) task {
	return func(string) (func(), func() string) {
		var last string
		return func() {
			for i := 0; i < calls; i++ {
				last = fmt.Sprintf(format, args...)
			}
		}, func() string { return last }
	}
}

func main() {
	runTasks(map[string]task{
		"sprintf_int":    sprintf("%v", 123456789),
		"sprintf_float":  sprintf("%v", 3.14159265358979),
		"sprintf_string": sprintf("%v", "hello, world"),
		"sprintf_mixed":  sprintf("%s=%d (%.2f)", "n", 42, 2.5),
		"sprintf_slice":  sprintf("%v", []int{0, 11, 22, 33}),
		"sprintf_record": sprintf("%+v", Point{3, 4.5, "pt"}),
	})
}
