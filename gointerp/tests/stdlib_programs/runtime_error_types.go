// Run-time errors recovered from panics have the types Go gives them: *runtime.TypeAssertionError
// for failed assertions, runtime.Error for all, and errors.As finds them.
package main

import (
	"errors"
	"fmt"
	"runtime"
)

func try(name string, f func()) {
	defer func() {
		r := recover()
		re, isRuntime := r.(runtime.Error)
		_, isAssert := r.(*runtime.TypeAssertionError)
		err, isErr := r.(error)
		fmt.Printf("%s: runtime.Error=%v assertion=%v error=%v %T\n", name, isRuntime, isAssert, isErr, r)
		if isRuntime {
			fmt.Println("  ", re.Error())
		}
		if isErr {
			var target runtime.Error
			fmt.Println("   errors.As:", errors.As(err, &target))
		}
	}()
	f()
}

type T struct{}

func main() {
	var x any = 1
	try("assert", func() { _ = x.(string) })
	try("assert iface", func() { _ = x.(fmt.Stringer) })
	try("index", func() { s := []int{}; i := 3; _ = s[i] })
	try("nil map", func() { var m map[string]int; m["a"] = 1 })
	try("divide", func() { a, b := 1, 0; _ = a / b })
	try("nil deref", func() { var p *T; _ = *p })
	try("slice bounds", func() { s := []int{1}; j := 5; _ = s[1:j] })
	try("closed chan", func() { c := make(chan int); close(c); close(c) })
	try("custom", func() { panic(fmt.Errorf("mine")) })
}
