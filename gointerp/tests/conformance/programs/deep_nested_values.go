// Values nested ten thousand deep: printing, ==, map keys and JSON.
package main

import (
	"encoding/json"
	"fmt"
	"strings"
)

type L struct {
	Next any
}

func main() {
	var v any = 1
	for i := 0; i < 10000; i++ {
		v = []any{v}
	}
	s := fmt.Sprint(v)
	fmt.Println(len(s), s[:10])
	var w any = 1
	for i := 0; i < 10000; i++ {
		w = []any{w}
	}
	var a any = [1]any{1}
	var b any = [1]any{1}
	for i := 0; i < 10000; i++ {
		a = [1]any{a}
		b = [1]any{b}
	}
	fmt.Println(a == b)
	m := map[any]int{}
	m[a] = 1
	fmt.Println(m[b])
	data, err := json.Marshal(v)
	fmt.Println(len(data), err)
	var back any
	err = json.Unmarshal([]byte(strings.Repeat("[", 20000)+strings.Repeat("]", 20000)), &back)
	fmt.Println(err)
	var l any = nil
	for i := 0; i < 10000; i++ {
		l = L{l}
	}
	fmt.Println(len(fmt.Sprintf("%v", l)))
}
