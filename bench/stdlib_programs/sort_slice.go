// sort.Slice on a slice of records by two keys.
package main

import (
	"fmt"
	"sort"
)

type row struct {
	Name  string
	Score float64
	N     int
}

func main() {
	const n = 300000
	rows := make([]row, n)
	x := uint32(12345)
	for i := range rows {
		x = x*1664525 + 1013904223
		rows[i] = row{fmt.Sprint("r", x%1000), float64(x%100000) / 7, i}
	}
	sort.Slice(rows, func(i, j int) bool {
		if rows[i].Score != rows[j].Score {
			return rows[i].Score < rows[j].Score
		}
		return rows[i].N < rows[j].N
	})
	fmt.Println(rows[0], rows[n/2], rows[n-1])
}
