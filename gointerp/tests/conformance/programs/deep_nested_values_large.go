// Values nested two hundred thousand deep, past any thread's own stack: printing, ==, map keys and JSON.
package main

import (
	"encoding/json"
	"fmt"
)

type L struct {
	Next any
}

func main() {
	const n = 200000
	var v any = 1
	for i := 0; i < n; i++ {
		v = []any{v}
	}
	s := fmt.Sprint(v)
	fmt.Println(len(s), s[:10], s[len(s)-10:])
	data, err := json.Marshal(v)
	fmt.Println(len(data), err)
	var a any = [1]any{1}
	var b any = [1]any{1}
	for i := 0; i < n; i++ {
		a = [1]any{a}
		b = [1]any{b}
	}
	fmt.Println(a == b)
	m := map[any]int{}
	m[a] = 1
	fmt.Println(m[b])
	var l any = nil
	for i := 0; i < n; i++ {
		l = L{l}
	}
	fmt.Println(len(fmt.Sprintf("%v", l)))
	fmt.Println(len(fmt.Sprintf("%+v", l)))
}
