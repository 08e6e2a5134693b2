// The Go side of a peer comparison (bench/peer/compare.py): runs one named task, best of N.
// The compare scripts build it together with the program that calls runTasks.
package main

import (
	"encoding/json"
	"flag"
	"fmt"
	"os"
	"syscall"
	"time"
)

// A task loads its inputs from the data folder (untimed) and returns the timed work and the
// canonical text of the last run's result.
type task func(data string) (run func(), result func() string)

func cpuSeconds() float64 {
	var u syscall.Rusage
	syscall.Getrusage(syscall.RUSAGE_SELF, &u)
	return float64(u.Utime.Nano()+u.Stime.Nano()) / 1e9
}

func runTasks(tasks map[string]task) {
	name := flag.String("task", "", "task to run")
	data := flag.String("data", ".", "folder with the inputs")
	runs := flag.Int("runs", 3, "runs, the best is reported")
	flag.Parse()
	make, ok := tasks[*name]
	if !ok {
		fmt.Fprintf(os.Stderr, "unknown task %q\n", *name)
		os.Exit(2)
	}
	run, result := make(*data)
	bestWall, bestCPU := 1e300, 0.0
	for i := 0; i < *runs || i == 0; i++ {
		w0, c0 := time.Now(), cpuSeconds()
		run()
		wall, cpu := time.Since(w0).Seconds(), cpuSeconds()-c0
		if wall < bestWall {
			bestWall, bestCPU = wall, cpu
		}
	}
	line, _ := json.Marshal(map[string]any{"task": *name, "wall": bestWall, "cpu": bestCPU, "result": result()})
	fmt.Println(string(line))
}
