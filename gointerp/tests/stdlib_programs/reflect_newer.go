// expected: documentation (Go 1.19 has no reflect.TypeFor, Value.SetZero, Comparable, Equal,
// Grow or Clear; the output follows their Go 1.20-1.22 documentation).
package main

import (
	"fmt"
	"reflect"
)

type P struct {
	X int
	S []int
}

func main() {
	fmt.Println(reflect.TypeFor[int](), reflect.TypeFor[error](), reflect.TypeFor[map[string]P]())

	p := P{X: 3, S: []int{1}}
	v := reflect.ValueOf(&p).Elem()
	v.Field(0).SetZero()
	v.Field(1).SetZero()
	fmt.Println(p.X, p.S == nil)

	fmt.Println(reflect.ValueOf(1).Comparable(), reflect.ValueOf([]int{}).Comparable(), reflect.ValueOf(p).Comparable(), reflect.ValueOf([2]any{1, "a"}).Comparable(), reflect.ValueOf([1]any{[]int{}}).Comparable())
	var e any = 5
	fmt.Println(reflect.ValueOf(1).Equal(reflect.ValueOf(1)), reflect.ValueOf(1).Equal(reflect.ValueOf(int64(1))), reflect.ValueOf(&e).Elem().Equal(reflect.ValueOf(5)), reflect.Value{}.Equal(reflect.Value{}), reflect.ValueOf("a").Equal(reflect.ValueOf("b")))
	func() {
		defer func() { fmt.Println(recover()) }()
		reflect.ValueOf([]int{}).Equal(reflect.ValueOf([]int{}))
	}()
	func() {
		defer func() { fmt.Println(recover()) }()
		reflect.ValueOf(p).Equal(reflect.ValueOf(p))
	}()

	s := make([]int, 2, 2)
	sv := reflect.ValueOf(&s).Elem()
	sv.Grow(10)
	fmt.Println(len(s), cap(s) >= 12)
	sv.Index(0).SetInt(9)
	sv.Clear()
	fmt.Println(s)
	m := map[string]int{"a": 1, "b": 2}
	reflect.ValueOf(m).Clear()
	fmt.Println(len(m))
	func() {
		defer func() { fmt.Println(recover()) }()
		sv.Grow(-1)
	}()
}
