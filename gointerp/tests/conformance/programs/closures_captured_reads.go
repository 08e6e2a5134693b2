package main

import (
	"fmt"
	"sort"
	"sync"
)

type row struct {
	Name  string
	Score float64
	N     int
}

type cell [3]int

var table = []row{{"g0", 1.5, 7}, {"g1", 0.5, 8}}

// Element and field reads of captured and global slices, with the slice replaced between calls.
func capturedSlices() {
	rows := []row{{"a", 2, 1}, {"b", 1, 2}, {"c", 2, 0}}
	less := func(i, j int) bool {
		if rows[i].Score != rows[j].Score {
			return rows[i].Score < rows[j].Score
		}
		return rows[i].N < rows[j].N
	}
	sort.Slice(rows, less)
	fmt.Println(rows)
	name := func(i int) string { return rows[i].Name }
	rows = append(rows, row{"d", 0, 9})
	rows[0].Name = "first"
	fmt.Println(name(0), name(3), len(rows))
	rows = nil
	func() {
		defer func() { fmt.Println("recovered:", recover()) }()
		fmt.Println(name(0))
	}()

	idx := []int{2, 0, 1}
	grid := []cell{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}
	pick := func(k int) int { return grid[idx[k]][idx[(k+1)%3]] + table[k%2].N }
	fmt.Println(pick(0), pick(1), pick(2))
	table = append(table[:1], row{"g2", 3, 70})
	grid[2][0] = 100
	fmt.Println(pick(0), pick(1), pick(2))
}

// An index that runs code replacing the slice: the element comes from one slice or the other,
// never from a dropped one.
func indexRunsCode() {
	s := []string{"x0", "x1", "x2"}
	next := func() int {
		s = []string{"y0", "y1", "y2"}
		return 1
	}
	v := s[next()]
	fmt.Println(v == "x1" || v == "y1", s[2])
	grid := [][2]int{{1, 2}, {3, 4}}
	at := func() int {
		grid = [][2]int{{5, 6}, {7, 8}}
		return 0
	}
	w := grid[1][at()]
	fmt.Println(w == 3 || w == 7, grid[0][1])
}

// Reads while other goroutines run, some of them reading the same slices.
func withGoroutines() {
	rows := make([]row, 100)
	for i := range rows {
		rows[i] = row{fmt.Sprint("r", i), float64(i % 7), i}
	}
	sum := func(lo, hi int) (t float64) {
		for i := lo; i < hi; i++ {
			t += rows[i].Score + float64(rows[i].N)
		}
		return t
	}
	var wg sync.WaitGroup
	results := make([]float64, 4)
	for k := 0; k < 4; k++ {
		wg.Add(1)
		go func(k int) {
			defer wg.Done()
			for rep := 0; rep < 50; rep++ {
				results[k] = sum(k*25, k*25+25)
			}
		}(k)
	}
	fmt.Println(sum(0, 100))
	wg.Wait()
	fmt.Println(results)
	sort.Slice(rows, func(i, j int) bool {
		if rows[i].Score != rows[j].Score {
			return rows[i].Score > rows[j].Score
		}
		return rows[i].N < rows[j].N
	})
	fmt.Println(rows[0], rows[50], rows[99])
}

func main() {
	capturedSlices()
	indexRunsCode()
	withGoroutines()
}
