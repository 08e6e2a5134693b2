// encoding/xml Marshal and Unmarshal of a slice of tagged structs.
package main

import (
	"encoding/xml"
	"fmt"
)

type Item struct {
	ID    int     `xml:"id,attr"`
	Name  string  `xml:"name"`
	Price float64 `xml:"price"`
	Tags  []string `xml:"tags>tag"`
}

type Doc struct {
	XMLName xml.Name `xml:"items"`
	Items   []Item   `xml:"item"`
}

func main() {
	var d Doc
	for i := 0; i < 2000; i++ {
		d.Items = append(d.Items, Item{ID: i, Name: fmt.Sprintf("item <%d>", i), Price: float64(i) / 8, Tags: []string{"a", "b"}})
	}
	size, count := 0, 0
	for round := 0; round < 5; round++ {
		out, err := xml.Marshal(d)
		if err != nil {
			panic(err)
		}
		size += len(out)
		var back Doc
		if err := xml.Unmarshal(out, &back); err != nil {
			panic(err)
		}
		count += len(back.Items)
	}
	fmt.Println(size, count)
}
