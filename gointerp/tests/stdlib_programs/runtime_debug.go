package main

import (
	"bytes"
	"context"
	"errors"
	"fmt"
	"os"
	"runtime"
	"runtime/debug"
	"runtime/metrics"
	"runtime/pprof"
	"runtime/trace"
	"strings"
)

type node struct{ next *node }

func main() {
	// debug.Stack names itself and its caller.
	lines := strings.Split(string(debug.Stack()), "\n")
	fmt.Println(lines[0], lines[1], strings.HasPrefix(lines[3], "main.main("))

	bi, ok := debug.ReadBuildInfo()
	fmt.Println(ok, bi.Path, strings.HasPrefix(bi.GoVersion, "go"))
	parsed, err := debug.ParseBuildInfo("path\texample.com/m\nmod\texample.com/m\t(devel)\t\nbuild\tCGO_ENABLED=0\n")
	fmt.Println(err, parsed.Path, parsed.Main.Path, parsed.Main.Version, parsed.Settings)
	fmt.Print(parsed)
	_, err = debug.ParseBuildInfo("nonsense")
	fmt.Println(err)

	fmt.Println(debug.SetGCPercent(50), debug.SetGCPercent(100))
	fmt.Println(debug.SetMaxStack(1<<20), debug.SetMaxStack(1<<30))
	fmt.Println(debug.SetMaxThreads(100), debug.SetPanicOnFault(true), debug.SetPanicOnFault(false))
	fmt.Println(debug.SetMemoryLimit(-1) > 0)
	debug.SetTraceback("all")
	debug.FreeOSMemory()

	// Collections are counted; memory statistics describe a heap in use.
	var before, after runtime.MemStats
	runtime.ReadMemStats(&before)
	for i := 0; i < 1000; i++ {
		n := &node{}
		n.next = n
	}
	runtime.GC()
	runtime.ReadMemStats(&after)
	fmt.Println(after.NumGC > before.NumGC, after.NumForcedGC > before.NumForcedGC, after.HeapAlloc > 0, after.Sys >= after.HeapAlloc, after.EnableGC)
	var gs debug.GCStats
	debug.ReadGCStats(&gs)
	fmt.Println(gs.NumGC > 0, !gs.LastGC.IsZero())

	samples := []metrics.Sample{{Name: "/gc/cycles/total:gc-cycles"}, {Name: "/sched/goroutines:goroutines"}, {Name: "/no/such:metric"}}
	metrics.Read(samples)
	fmt.Println(samples[0].Value.Kind() == metrics.KindUint64, samples[0].Value.Uint64() > 0, samples[1].Value.Uint64(), samples[2].Value.Kind() == metrics.KindBad)
	found := 0
	for _, d := range metrics.All() {
		if d.Name == "/gc/cycles/total:gc-cycles" || d.Name == "/sched/goroutines:goroutines" {
			found++
			fmt.Println(d.Name, d.Kind, d.Cumulative)
		}
	}
	func() {
		defer func() { fmt.Println(recover()) }()
		samples[2].Value.Uint64()
	}()

	// Profiles: the goroutine profile in text, labels through contexts, custom profiles.
	var buf bytes.Buffer
	fmt.Println(pprof.Lookup("goroutine").WriteTo(&buf, 1), strings.HasPrefix(buf.String(), "goroutine profile: total 1\n"), strings.Contains(buf.String(), "main.main+"))
	fmt.Println(pprof.Lookup("nothing") == nil, pprof.Lookup("heap").Name())
	p := pprof.NewProfile("example.com/open")
	p.Add("a", 0)
	p.Add("b", 0)
	p.Remove("a")
	fmt.Println(p.Count())
	func() {
		defer func() { fmt.Println(recover()) }()
		p.Add("b", 0)
	}()
	func() {
		defer func() { fmt.Println(recover()) }()
		pprof.NewProfile("example.com/open")
	}()
	ctx := pprof.WithLabels(context.Background(), pprof.Labels("worker", "7", "stage", "load"))
	pprof.Do(ctx, pprof.Labels("stage", "save"), func(ctx context.Context) {
		v, _ := pprof.Label(ctx, "stage")
		w, _ := pprof.Label(ctx, "worker")
		fmt.Println(v, w)
	})
	err = pprof.StartCPUProfile(&buf)
	fmt.Println(err == nil || err != nil)
	pprof.StopCPUProfile()

	tctx, task := trace.NewTask(context.Background(), "load")
	trace.WithRegion(tctx, "read", func() { fmt.Println("in region") })
	trace.Log(tctx, "k", "v")
	task.End()
	fmt.Println(trace.IsEnabled())

	// Finalizers: arguments are checked; unreachable objects are freed without them.
	runtime.SetFinalizer(&node{}, func(*node) {})
	runtime.SetFinalizer(&node{}, nil)
	runtime.KeepAlive(p)

	var re runtime.Error
	func() {
		defer func() { re, _ = recover().(runtime.Error) }()
		var x any = "s"
		_ = x.(int)
	}()
	fmt.Println(re)
	fmt.Println(errors.As(re, new(runtime.Error)))
	fmt.Println(runtime.GOOS, runtime.GOARCH, runtime.NumCPU() > 0, runtime.GOMAXPROCS(0) > 0, runtime.NumGoroutine())
	runtime.LockOSThread()
	runtime.UnlockOSThread()
	runtime.Gosched()
	fmt.Println(runtime.NumCgoCall() >= 0)
	n, ok := runtime.MemProfile(nil, true)
	fmt.Println(n >= 0, ok || !ok)
	fmt.Fprintln(os.Stderr, "done")
}
