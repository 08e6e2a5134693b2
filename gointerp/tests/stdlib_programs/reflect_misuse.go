package main

import (
	"fmt"
	"reflect"
)

type T struct {
	Public  int
	private int
	inner   struct{ X int }
}

func (T) M() {}

func try(name string, f func()) {
	defer func() {
		r := recover()
		if err, ok := r.(error); ok {
			fmt.Printf("%s: %T %v\n", name, r, err)
			return
		}
		fmt.Printf("%s: %v\n", name, r)
	}()
	f()
}

func main() {
	var zero reflect.Value
	t := T{}
	cases := []struct {
		name string
		f    func()
	}{
		{"zero Elem", func() { zero.Elem() }},
		{"zero Type", func() { zero.Type() }},
		{"zero Interface", func() { zero.Interface() }},
		{"zero Int", func() { zero.Int() }},
		{"zero NumMethod", func() { zero.NumMethod() }},
		{"zero Set", func() { zero.Set(reflect.ValueOf(1)) }},
		{"Int of string", func() { reflect.ValueOf("x").Int() }},
		{"Len of int", func() { reflect.ValueOf(1).Len() }},
		{"Elem of int", func() { reflect.ValueOf(1).Elem() }},
		{"Field of slice", func() { reflect.ValueOf([]int{}).Field(0) }},
		{"Field out of range", func() { reflect.ValueOf(t).Field(5) }},
		{"Index out of range", func() { reflect.ValueOf([]int{1}).Index(3) }},
		{"array Index out of range", func() { reflect.ValueOf([2]int{}).Index(2) }},
		{"IsNil of int", func() { reflect.ValueOf(1).IsNil() }},
		{"SetInt unaddressable", func() { reflect.ValueOf(3).SetInt(4) }},
		{"SetInt on string", func() { s := "a"; reflect.ValueOf(&s).Elem().SetInt(4) }},
		{"SetString unexported", func() { reflect.ValueOf(&t).Elem().Field(1).SetInt(1) }},
		{"Set unexported nested", func() { reflect.ValueOf(&t).Elem().Field(2).Field(0).SetInt(1) }},
		{"Interface unexported", func() { reflect.ValueOf(t).Field(1).Interface() }},
		{"Set wrong type", func() { reflect.ValueOf(&t).Elem().Field(0).Set(reflect.ValueOf("s")) }},
		{"Set from unexported", func() { reflect.ValueOf(&t).Elem().Field(0).Set(reflect.ValueOf(t).Field(1)) }},
		{"Call non-func", func() { reflect.ValueOf(1).Call(nil) }},
		{"Call too few", func() { reflect.ValueOf(func(int) {}).Call(nil) }},
		{"Call too many", func() { reflect.ValueOf(func() {}).Call([]reflect.Value{reflect.ValueOf(1)}) }},
		{"Call wrong type", func() { reflect.ValueOf(func(int) {}).Call([]reflect.Value{reflect.ValueOf("x")}) }},
		{"Call nil func", func() { var f func(); reflect.ValueOf(f).Call(nil) }},
		{"Method out of range", func() { reflect.ValueOf(t).Method(3) }},
		{"MapIndex of slice", func() { reflect.ValueOf([]int{}).MapIndex(reflect.ValueOf(1)) }},
		{"SetMapIndex nil map", func() { var m map[string]int; reflect.ValueOf(m).SetMapIndex(reflect.ValueOf("a"), reflect.ValueOf(1)) }},
		{"MapIndex wrong key", func() { reflect.ValueOf(map[string]int{}).MapIndex(reflect.ValueOf(1)) }},
		{"unhashable key", func() { reflect.ValueOf(map[any]int{}).SetMapIndex(reflect.ValueOf([]int{1}), reflect.ValueOf(1)) }},
		{"unhashable lookup", func() { reflect.ValueOf(map[any]int{}).MapIndex(reflect.ValueOf(map[int]int{})) }},
		{"close nil chan", func() { var c chan int; reflect.ValueOf(c).Close() }},
		{"send on closed chan", func() { c := make(chan int, 1); close(c); reflect.ValueOf(c).Send(reflect.ValueOf(1)) }},
		{"MakeSlice non-slice", func() { reflect.MakeSlice(reflect.TypeOf(1), 0, 0) }},
		{"MakeSlice len > cap", func() { reflect.MakeSlice(reflect.TypeOf([]int{}), 3, 1) }},
		{"MakeMap non-map", func() { reflect.MakeMap(reflect.TypeOf(1)) }},
		{"Type Elem of int", func() { reflect.TypeOf(1).Elem() }},
		{"Type Field of int", func() { reflect.TypeOf(1).Field(0) }},
		{"Type Key of slice", func() { reflect.TypeOf([]int{}).Key() }},
		{"Type In of int", func() { reflect.TypeOf(1).In(0) }},
		{"Implements non-interface", func() { reflect.TypeOf(1).Implements(reflect.TypeOf(1)) }},
		{"Convert impossible", func() { reflect.ValueOf("x").Convert(reflect.TypeOf(1.0)) }},
		{"Addr unaddressable", func() { reflect.ValueOf(1).Addr() }},
		{"Slice of unaddressable array", func() { reflect.ValueOf([3]int{}).Slice(0, 1) }},
		{"Slice out of bounds", func() { reflect.ValueOf([]int{1}).Slice(0, 5) }},
		{"Bytes of ints", func() { reflect.ValueOf([]int{}).Bytes() }},
		{"Send on recv-only", func() { reflect.ValueOf(make(<-chan int)).Send(reflect.ValueOf(1)) }},
		{"Swapper of int", func() { reflect.Swapper(1) }},
		{"MapIter Key before Next", func() { reflect.ValueOf(map[int]int{}).MapRange().Key() }},
		{"Zero nil", func() { reflect.Zero(nil) }},
		{"MakeFunc wrong result", func() {
			f := reflect.MakeFunc(reflect.TypeOf(func() int { return 0 }), func([]reflect.Value) []reflect.Value { return []reflect.Value{reflect.ValueOf("s")} })
			f.Call(nil)
		}},
	}
	for _, c := range cases {
		try(c.name, c.f)
	}
	// An unrecovered misuse ends the program with Go's text.
	reflect.ValueOf(map[string]int{}).Index(0)
}
