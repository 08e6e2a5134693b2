// encoding/json Marshal and Unmarshal of a slice of structs.
package main

import (
	"encoding/json"
	"fmt"
)

type Item struct {
	ID     int               `json:"id"`
	Name   string            `json:"name"`
	Price  float64           `json:"price"`
	Tags   []string          `json:"tags"`
	Active bool              `json:"active"`
	Attrs  map[string]string `json:"attrs,omitempty"`
}

func main() {
	items := make([]Item, 20000)
	for i := range items {
		items[i] = Item{i, fmt.Sprint("item ", i), float64(i) * 1.25, []string{"a", "b", "c"}, i%2 == 0,
			map[string]string{"k": "v"}}
	}
	total := 0
	for round := 0; round < 5; round++ {
		data, err := json.Marshal(items)
		if err != nil {
			panic(err)
		}
		var back []Item
		if err := json.Unmarshal(data, &back); err != nil {
			panic(err)
		}
		total += len(data) + len(back)
	}
	fmt.Println(total)
}
