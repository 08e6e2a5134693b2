package main

import (
	"encoding/json"
	"fmt"
	"strings"
)

type Base struct {
	ID int `json:"id"`
}

type Item struct {
	Base
	Name   string `json:"name"`
	Hidden string `json:"-"`
	lower  int
}

func main() {
	for _, text := range []string{
		`{"id": 1, "name": "a"}`,
		`{"id": 2, "NAME": "b"}`,
		`{"id": 3, "name": "c", "extra": true}`,
		`{"Hidden": "x"}`,
		`{"lower": 5, "name": "d"}`,
		`{"name": 7, "other": 1}`,
	} {
		dec := json.NewDecoder(strings.NewReader(text))
		dec.DisallowUnknownFields()
		var it Item
		err := dec.Decode(&it)
		fmt.Printf("%+v %v\n", it, err)
		var loose Item
		fmt.Println(json.Unmarshal([]byte(text), &loose))
	}
	dec := json.NewDecoder(strings.NewReader(`{"a": 1, "b": 2}`))
	dec.DisallowUnknownFields()
	var m map[string]int
	fmt.Println(dec.Decode(&m), m)
}
