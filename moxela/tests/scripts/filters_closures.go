// Filters whose tests are script functions: every cell reaches the test in
// order with its column's letters and name (also past 26 columns, and after a
// column is renamed), cells of every kind keep their kind, a test may keep
// what it is given, and a panic in the test comes back to the caller.
package main

import (
	"fmt"
	"strings"

	"github.com/brimvale-works/moxela"
)

func main() {
	moxela.Config.SetUseColoredOutput(false)
	// 40 columns of two rows: "c0".."c39".
	lists := make([]*moxela.DataList, 40)
	for c := range lists {
		lists[c] = moxela.NewDataList(c, c*10).SetName(fmt.Sprintf("c%d", c))
	}
	wide := moxela.NewDataTable(lists...)
	var seen []string
	kept := wide.FilterRows(func(letters, name string, v any) bool {
		seen = append(seen, letters+"="+name)
		return name == "c39" && v.(int) > 100
	})
	fmt.Println(len(seen), strings.Join(seen[:3], " "), strings.Join(seen[25:29], " "), seen[39], seen[40])
	fmt.Println("kept:", kept.NumRows(), kept.NumCols())
	wide.SetColNameByIndex("AN", "renamed")
	seen = seen[:0]
	wide.FilterRows(func(letters, name string, v any) bool {
		if letters == "AN" {
			seen = append(seen, name)
		}
		return false
	})
	fmt.Println("after renaming:", seen)

	// Columns of one kind each, and one of mixed kinds.
	t := moxela.NewDataTable(
		moxela.NewDataList(1, 2, 3).SetName("i"),
		moxela.NewDataList("a", "b", "c").SetName("s"),
		moxela.NewDataList(0.5, 1.5, 2.5).SetName("f"),
		moxela.NewDataList(true, false, true).SetName("b"),
		moxela.NewDataList(1, "x", nil).SetName("m"))
	var kinds []string
	var keptCells []any
	rows := t.FilterRows(func(letters, name string, v any) bool {
		kinds = append(kinds, fmt.Sprintf("%T", v))
		keptCells = append(keptCells, v)
		s, ok := v.(string)
		return ok && s != "a"
	})
	fmt.Println(kinds[:5])
	fmt.Println(keptCells)
	fmt.Println(rows.To2DSlice())

	var calls []string
	cells := t.Filter(func(row int, letters string, v any) bool {
		calls = append(calls, fmt.Sprint(row, letters))
		f, ok := v.(float64)
		return ok && f > 1
	})
	fmt.Println(len(calls), calls[:6])
	fmt.Println(cells.To2DSlice())
	fmt.Println(t.FilterByCustomElement(func(v any) bool { return v == true }).To2DSlice())
	cols := t.FilterCols(func(row int, rowName string, v any) bool { return v == "b" || v == 3 })
	fmt.Println(cols.ColNames(), cols.To2DSlice())
	fmt.Println(moxela.NewDataList(5, 6, 7, 8).Filter(func(v any) bool { return v.(int)%2 == 0 }).Data())
	// A predicate that grows its own list: the values there were at the start are tested.
	grow := moxela.NewDataList(1, 2, 3)
	odd := grow.Filter(func(v any) bool {
		grow.Append(v.(int) * 10)
		return v.(int) != 2
	})
	fmt.Println(odd.Data(), grow.Data())

	func() {
		defer func() { fmt.Println("recovered:", recover()) }()
		t.FilterRows(func(letters, name string, v any) bool {
			if name == "f" {
				panic("no floats: " + letters)
			}
			return false
		})
	}()
	fmt.Println("table intact:", t.NumRows(), t.NumCols())
}
