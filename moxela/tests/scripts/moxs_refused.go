// Kinds the shorthands refuse: with the library set not to end the process on fatal messages,
// the operations carry on and give no table, no list or nothing.
package main

import (
	"fmt"
	"time"

	"github.com/brimvale-works/moxela"
	"github.com/brimvale-works/moxela/moxs"
)

func try(name string, f func()) {
	defer func() {
		if r := recover(); r != nil {
			fmt.Println(name, "panics:", r)
		}
	}()
	f()
}

func main() {
	moxela.Config.SetDontPanic(true)
	sources := map[string]any{
		"a one-dimensional list":  []any{1, 2},
		"a table":                 moxela.NewDataTable(),
		"a list shorthand value":  *moxs.DL.Of(1),
		"a list of lists of time": [][]time.Time{{time.Unix(0, 0)}},
		"a map of texts":          map[string]string{"A": "x"},
		"an empty 2D list":        [][]any{},
		"a 2D list without cells": [][]any{{}},
		"a missing CSV file":      moxs.CSV{FilePath: "no-such-file.csv"},
		"an Excel source":         moxs.Excel{SheetName: "Sheet1"},
	}
	for _, what := range []string{"a one-dimensional list", "a table", "a list shorthand value", "a list of lists of time",
		"a map of texts", "an empty 2D list", "a 2D list without cells", "a missing CSV file", "an Excel source"} {
		fmt.Println(what, moxs.DT.Of(sources[what]).DataTable == nil)
	}
	mixed := moxs.DT.Of(moxs.Rows{{0: 1, "B": 2}, {moxs.Name("b"): 3}})
	fmt.Println("mixed keys:", mixed.ColNames(), mixed.To2DSlice())

	tab := moxs.DT.Of([][]any{{1, 2}})
	fmt.Println(tab.Col(1.5).DataList == nil, tab.Row("0").DataList == nil, tab.At("0", 1), tab.At(0, 1.5))
	fmt.Println(tab.Push([][]any{{3}}) == tab, tab.Push(*moxs.DL.Of(3)) == tab, tab.To2DSlice())

	// The ready value has no table: table operations on it panic as on a nil table.
	try("DT.Col", func() { moxs.DT.Col(0) })
	try("DT.Push", func() { moxs.DT.Push(moxs.Row{}) })
	try("DT.NumRows", func() { moxs.DT.NumRows() })
	fmt.Println("outside an empty list:", moxs.DL.Of().At(0))
}
