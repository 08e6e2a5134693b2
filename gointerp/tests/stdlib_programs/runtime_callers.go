package main

import (
	"fmt"
	"path/filepath"
	"runtime"
	"strings"
)

type T struct{}

func (T) Value() string  { return where(1) }
func (*T) Ptr() string   { return where(1) }
func where(skip int) string {
	pc, file, line, ok := runtime.Caller(skip)
	if !ok {
		return "unknown"
	}
	return fmt.Sprintf("%s %s:%d", runtime.FuncForPC(pc).Name(), short(file), line)
}

func inner() []string {
	pcs := make([]uintptr, 16)
	n := runtime.Callers(1, pcs)
	frames := runtime.CallersFrames(pcs[:n])
	var out []string
	for {
		f, more := frames.Next()
		if strings.HasPrefix(f.Function, "runtime.") {
			// The runtime's own frames: their files and lines are the runtime's.
			out = append(out, f.Function)
		} else {
			out = append(out, fmt.Sprintf("%s %s:%d", f.Function, short(f.File), f.Line))
		}
		if !more {
			break
		}
	}
	return out
}

func outer() []string { return inner() }

func stackOf() string {
	buf := make([]byte, 4096)
	n := runtime.Stack(buf, false)
	return string(buf[:n])
}

// The program's own file, named by its path: the test prints "self" for it.
var self string

func short(file string) string {
	if file == self {
		return "self"
	}
	return filepath.Base(file)
}

func main() {
	_, self, _, _ = runtime.Caller(0)
	fmt.Println(where(0))
	fmt.Println(T{}.Value())
	fmt.Println((&T{}).Ptr())
	func() {
		fmt.Println(where(1))
	}()
	for _, f := range outer() {
		fmt.Println(f)
	}

	// FuncForPC of the function itself and a line inside it.
	pc, _, line, _ := runtime.Caller(0)
	f := runtime.FuncForPC(pc)
	file, l := f.FileLine(pc)
	fmt.Println(f.Name(), short(file), l == line, f.Entry() <= pc)
	fmt.Println(runtime.FuncForPC(0) == nil, runtime.FuncForPC(0).Name() == "")
	_, _, _, ok := runtime.Caller(100)
	fmt.Println(ok)

	// Stack: the goroutine header, then function and file:line pairs.
	lines := strings.Split(stackOf(), "\n")
	fmt.Println(lines[0])
	for _, l := range lines[1:] {
		if strings.HasPrefix(l, "\t") {
			l = strings.TrimSpace(l)
			if i := strings.Index(l, " +0x"); i >= 0 {
				l = l[:i]
			}
			l = short(l[:strings.LastIndex(l, ":")]) + l[strings.LastIndex(l, ":"):]
		} else if i := strings.Index(l, "("); i >= 0 {
			l = l[:i]
		}
		fmt.Println(l)
	}

	// In another goroutine the stack ends in runtime.goexit.
	done := make(chan []string)
	go func() { done <- inner() }()
	for _, f := range <-done {
		fmt.Println(strings.Fields(f)[0])
	}
}
