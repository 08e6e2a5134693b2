// Script functions called by the library: on the caller's thread and on library threads.
package main

import (
	"errors"
	"fmt"
	"sync/atomic"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/parallel"
)

func try(name string, f func()) {
	defer func() {
		if r := recover(); r != nil {
			fmt.Printf("%-24s recovered: %v\n", name, r)
		}
	}()
	f()
}

func main() {
	list := moxela.NewDataList(1, 2, 3, 4)
	evens := list.Filter(func(v any) bool { return v.(int)%2 == 0 })
	tens := list.Map(func(i int, v any) any { return v.(int) * 10 })
	fmt.Println(evens.Data(), tens.Data())
	list.AtomicDo(func(l *moxela.DataList) { l.Append(5) })
	fmt.Println(list.Len())

	// Each function of a group runs on a thread of its own.
	var count atomic.Int64
	g := parallel.GroupUp(
		func() int { count.Add(1); return 1 },
		func() (string, error) { count.Add(1); return "two", errors.New("second") },
		func() { count.Add(1) },
	)
	fmt.Println(g.Run().AwaitResult(), count.Load())

	// A panic inside a callback comes back to the caller as a panic it can recover.
	try("Filter", func() { list.Filter(func(v any) bool { panic("filter failed") }) })
	try("Filter on a thread", func() {
		parallel.GroupUp(func() { list.Filter(func(v any) bool { panic("filter on a thread") }) }).Run().AwaitNoResult()
	})
	try("AtomicDo", func() { list.AtomicDo(func(*moxela.DataList) { panic(errors.New("job failed")) }) })
	try("group thread", func() { parallel.GroupUp(func() { panic("thread failed") }).Run().AwaitNoResult() })
	try("group member", func() { parallel.GroupUp(42) })
	try("table filter", func() {
		moxela.NewDataTable(list).Filter(func(row int, col string, v any) bool { panic("cell " + col) })
	})
	// The list is intact after each failed call.
	fmt.Println(list.Data())

	// Assigning a conversion changes what the library uses; restoring brings the first one back.
	mixed := moxela.NewDataList(1, "2", 3)
	saved := moxela.ToFloat64Safe
	moxela.ToFloat64Safe = func(v any) (float64, bool) {
		if s, ok := v.(string); ok && s == "2" {
			return 2, true
		}
		return saved(v)
	}
	fmt.Println(mixed.Sum())
	moxela.ToFloat64Safe = saved
	moxela.Config.SetLogLevel(moxela.LogLevelFatal)
	fmt.Println(mixed.Sum())
	moxela.Config.SetLogLevel(moxela.LogLevelInfo)
}
